// A temporary installation of the application, with the updater's INI, a
// settings folder for Vantrel's default.ini and a current folder of its own;
// the updater's prompts are answered from queues and recorded.
#pragma once

#include "KeldaUpdater.h"
#include "QtPrinting.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>

class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The installation folder (the updater's executable folder), with "/".
    QString install() const { return work_.filePath(QStringLiteral("install")) + QLatin1Char('/'); }
    QString updaterIni() const { return install() + QStringLiteral("updater/updater.ini"); }
    QString settingsFolder() const { return work_.filePath(QStringLiteral("settings")); }
    QString vantrelIni() const { return settingsFolder() + QStringLiteral("/default.ini"); }
    // The current folder while the test runs.
    QString current() const { return work_.filePath(QStringLiteral("current")); }

    // Points the updater at a server, with the test key, and sets CHECKUPDATE
    // unless it is empty.
    void configureUpdater(const QString& baseAddress, const QString& checkUpdate = QStringLiteral("1"));
    QString iniValue(const QString& path, const char* section, const char* key) const;
    void writeFile(const QString& path, const QByteArray& content) const;
    QByteArray readFile(const QString& path) const;

    bool start(const QStringList& parameters) { return StartUpdater(parameters, install()); }

    QStringList captions;
    QStringList messages;
    QStringList questions;
    QList<QUrl> opened;
    // Answers to the next questions; an empty queue answers No / Cancel.
    std::deque<bool> answers;

private:
    QTemporaryDir work_;
    QString previousCurrent_;
};
