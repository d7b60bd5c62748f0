// Helpers for the device description reader tests: fixtures, small edits of
// a fixture's text, and short names for the kinds of statements and rules.
#pragma once

#include "DataPaths.h"
#include "DeviceReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

inline QString descriptionFixturePath(const char* name) {
    return QStringLiteral(VANTREL_FIXTURES_DIR "/descriptions/") + QString::fromUtf8(name);
}

inline QByteArray descriptionFixture(const char* name) {
    QFile file(descriptionFixturePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The document with one passage replaced; the passage must occur exactly once.
inline QByteArray withReplaced(QByteArray document, const QByteArray& passage,
                               const QByteArray& replacement) {
    EXPECT_EQ(document.count(passage), 1) << "passage: " << passage.constData();
    return document.replace(passage, replacement);
}

// The document with one element renamed (start and end tag, each once).
inline QByteArray withElementRenamed(const QByteArray& document, const QByteArray& name,
                                     const QByteArray& newName) {
    return withReplaced(withReplaced(document, "<" + name + ">", "<" + newName + ">"), "</" + name + ">",
                        "</" + newName + ">");
}

// Which statement class an object is, by its dynamic type.
inline std::string kindOf(const Ptr<Statement>& statement) {
    if (!statement)
        return "none";
    if (dynamic_cast<const Expression*>(statement.get()))
        return "Expression";
    if (dynamic_cast<const IfConditional*>(statement.get()))
        return "IfConditional";
    if (dynamic_cast<const SwitchConditional*>(statement.get()))
        return "SwitchConditional";
    if (dynamic_cast<const Conditional*>(statement.get()))
        return "Conditional";
    return "Statement";
}

// The statement as "Kind:text", e.g. "Expression:true" or "Statement:".
inline std::string describe(const Ptr<Statement>& statement) {
    return kindOf(statement) + ":" + statementText(statement).toStdString();
}

// A default Device: what an unreadable file gives.
inline bool isDefaultDevice(const Device& device) {
    const DeviceIdentification& id = device.Identification;
    return id.DeviceIdentifier == 0 && id.Version == 0 && id.HardwareVersion == 0 &&
           id.FirmwareVersion == 0 && id.SpecialFontName == DefaultSpecialFontName &&
           device.ExtensionAddress == -1 && device.DefaultPassword.isEmpty() &&
           device.About.ProductName.isEmpty() && device.Registers.Registers.isEmpty() &&
           device.Communication.SupportedProtocols.isEmpty();
}

inline const Register& registerNamed(const Device& device, const QString& uniqueIdentifier,
                                     int occurrence = 1) {
    for (const Ptr<Register>& reg : device.Registers.Registers)
        if (uniqueIdentifierOf(*reg) == uniqueIdentifier && --occurrence == 0)
            return *reg;
    ADD_FAILURE() << "no register " << uniqueIdentifier.toStdString();
    static const Register none;
    return none;
}

// Points the data folder (extensions.ini, descriptors) at a fresh empty
// folder for the test's duration.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataFolder.isValid());
        DataPaths::setDataDirectory(dataFolder.path().toStdString());
    }
    void TearDown() override { DataPaths::setDataDirectory({}); }

    void writeDataFile(const QString& relativePath, const QByteArray& contents) {
        QFile file(dataFolder.filePath(relativePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relativePath.toStdString();
        file.write(contents);
    }

    QTemporaryDir dataFolder;
};
