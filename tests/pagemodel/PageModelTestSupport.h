// What the page model's tests share: a data folder with the bundled
// descriptions of the KX-110, KT-220, KC-340 and KM-800 and the KV-190 test
// instrument, the language files of the build (English), a simulated
// instrument over loopback TCP, and page hooks and user answers that the
// tests script and record.
#pragma once

#include "ConfigurationPage.h"
#include "PageGrids.h"
#include "SimulatorProcess.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

class PageModelTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Makes the description of this model current, with empty value tables.
    void useDevice(int deviceIdentifier);
    // Starts a simulator of the model (the current device) and points the
    // communication settings at it over Modbus TCP.
    void startSimulator(int deviceIdentifier, const QStringList& extra = {});
    void useTcp(const QString& host, int port);

    // A screen of the current device's interface description.
    Ptr<InterfaceScreen> screen(const QString& uniqueIdentifier) const;
    // Makes the screen current and shows it.
    void showScreen(const QString& uniqueIdentifier);
    // The screen grid's row of a mnemonic; -1 when none.
    int rowOf(const QString& mnemonic) const;
    const GridRow& row(const QString& mnemonic) const;
    // Types or chooses a value in the screen grid.
    void edit(const QString& mnemonic, const QString& text);
    QStringList shownIdentifiers() const;
    QStringList gridNames(PageGrid grid) const;

    // The "write ADDR=VALUE" lines of the simulator since the last call.
    QStringList writes();
    // The mnemonics that the log shows read since the last clearLog().
    QStringList readMnemonics() const;
    void clearLog() { log_.clear(); }

    // Plain message boxes (ShowMessage) so far.
    QStringList messages_;
    QStringList log_;
    // Write confirmations asked and the answer given to each.
    QStringList confirmations_;
    bool confirmAnswer_ = true;
    // AUTOWRITE and AUTOSAVE questions asked, answered with these.
    int writeQuestions_ = 0;
    bool writeAnswer_ = true;
    int saveQuestions_ = 0;
    bool saveAnswer_ = true;
    // Password prompts; each takes the next answer (cancel when none left).
    int passwordPrompts_ = 0;
    std::deque<std::optional<QString>> passwordAnswers_;
    int pageRefreshes_ = 0;
    QList<RegisterIdentificationList> saves_;

    std::unique_ptr<SimulatorProcess> simulator_;
};

// The folder with the page model's fixtures.
QString pageFixture(const QString& name);
// The text of a language-file identifier in the language of the tests.
QString text(int identifier);
