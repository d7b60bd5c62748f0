// What the window tests share: a data folder with a small catalogue (the
// bundled KX-110 and KT-220) and the built language files, a settings folder
// of their own, recorded message boxes, and the main window itself.
#pragma once

#include "AppPrompts.h"
#include "FMain.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Data folders of the test: which of descriptors, strings and images it
    // has.
    struct DataFolders {
        bool descriptors = true;
        bool strings = true;
        bool images = true;
    };
    void prepareData(DataFolders folders);
    // Writes default.ini into the test's settings folder before start-up.
    void writeSettingsFile(const QByteArray& content);
    // Creates and shows the main window (start-up runs here).
    void startWindow();

    void useTcp(const QString& host, int port);
    // Runs a function as soon as the window lets messages run (for example
    // during a recognition).
    static void whenMessagesRun(std::function<void()> action, int delayMs = 0);
    // Deletes the pages a switch has taken out of the window.
    static void deleteLeftPages();

    QString settingsFolder() const { return settingsDir_.path(); }
    QString dataFolder() const { return dataDir_.path(); }

    QStringList messages_;
    std::unique_ptr<TFormMain> window_;

private:
    QTemporaryDir settingsDir_;
    QTemporaryDir dataDir_;
};

// The text of a language-file identifier in the language of the tests.
QString text(int identifier);
// A fixture file of the window tests.
QString windowFixture(const QString& name);
