// Common ground of the dialog tests: the bundled language files, settings as
// at program start in a temporary settings folder, and the plain message
// boxes recorded instead of shown.
#pragma once

#include "AppPrompts.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "Translation.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class DialogTestBase : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsFolder.isValid());
        qputenv(SettingsFolderVariable, settingsFolder.path().toUtf8());
        ResetSettingsForTesting();
        LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/strings"));
        ASSERT_EQ(GetTextIn(36, 1), QStringLiteral("OK")) << "the bundled language files were not found";
        SetLanguage(0);
        AppPrompts prompts;
        prompts.message = [this](QWidget*, const QString& message) { messages.append(message); };
        SetAppPrompts(prompts);
    }

    void TearDown() override {
        SetAppPrompts({});
        ResetSettingsForTesting();
        qunsetenv(SettingsFolderVariable);
    }

    QTemporaryDir settingsFolder;
    // The texts of the message boxes shown so far, in order.
    QStringList messages;
};

// Lets GoogleTest print the texts it compares.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}
