// Writing the configuration page: edited texts back to raw values, what
// counts as changed, range checks with their messages, the password check,
// confirmations, a write that fails half-way, the decimal-point rebuild,
// applying without writing and the AUTOWRITE and AUTOSAVE policies. The
// simulated instrument reports what reached it.
#include "PageModelTestSupport.h"

#include "DevicePassword.h"
#include "RegisterValues.h"
#include "ScreenDisplay.h"
#include "ScreenWriting.h"
#include "Settings.h"
#include "Translation.h"

#include <QLocale>

namespace {

using namespace ConfigurationPage;

class ScreenWriting : public PageModelTest {};

// Fills the [PARAM] and [VALUE] placeholders of a language text. With no value given, [VALUE] is
// removed; text 71 below is used that way.
QString replaced(QString message, const QString& parameter, const QString& value = {}) {
    return message.replace(QStringLiteral("[PARAM]"), parameter).replace(QStringLiteral("[VALUE]"), value);
}

} // namespace

TEST_F(ScreenWriting, EditedValueTurnsTheGridTextBackIntoARawValue) {
    startSimulator(110, {QStringLiteral("--password"), QStringLiteral("4321")});
    struct Case {
        const char* screen;
        const char* mnemonic;
        const char* id;
        QString typed;
        qint64 value;
    };
    // Matching is exact, so "on" fails where "On" works. The untranslated "Ligado" is accepted
    // too. Typed 5 goes through the reverse formula to 1005, "2.5 s" becomes 5, and empty or
    // non-numeric text gives UnknownValue.
    const QList<Case> cases{
        {"SCR_INPUT", "CJC", "HR_CJC", QStringLiteral("On"), 1},     // a translated representation
        {"SCR_INPUT", "CJC", "HR_CJC", QStringLiteral("Ligado"), 1}, // the description's own
        {"SCR_INPUT", "CJC", "HR_CJC", QStringLiteral("on"), UnknownValue},
        {"SCR_SCALE", "OFFS", "HR_OFFS", QStringLiteral("5"), 1005}, // through the reverse formula
        {"SCR_SCALE", "OFFS", "HR_OFFS", QStringLiteral("abc"), UnknownValue},
        {"SCR_SCALE", "OFFS", "HR_OFFS", QString(), UnknownValue},
        {"SCR_SCALE", "FILT", "HR_FILT", QLocale().toString(2.5, 'f', 1) + QStringLiteral(" s"), 5},
        {"SCR_PASSWORD", "PASS", "HR_PASS", QStringLiteral("****"), 4321}, // what the device reported
        {"SCR_PASSWORD", "PASS", "HR_PASS", QStringLiteral("77"), 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case shows its screen again, so the edit is made on a freshly read grid.
        showScreen(QLatin1String(c.screen));
        edit(QLatin1String(c.mnemonic), c.typed);
        EXPECT_EQ(EditedValue(QLatin1String(c.id)), c.value);
    }
    // A register without a row of its own on the screen.
    EXPECT_EQ(EditedValue(QStringLiteral("HR_AL1F")), UnknownValue);
}

TEST_F(ScreenWriting, ChangedRegistersCompareWithTheReadOrTheCurrentValues) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_SCALE"));
    edit(QStringLiteral("OFFS"), QStringLiteral("5"));
    const RegisterIdentificationList shown = ShownRegisters();
    EXPECT_EQ(IdentifiersOf(ChangedRegisters(shown, ValueReference::ReadValues)), QStringList{"HR_OFFS"});
    EXPECT_EQ(IdentifiersOf(ChangedRegisters(shown, ValueReference::CurrentValues)), QStringList{"HR_OFFS"});

    // Setting the current value to 1005 matches the edit. The change now counts only against the
    // read value, which the simulator left at 0.
    SetRegisterValue(QStringLiteral("HR_OFFS"), 1005);
    EXPECT_EQ(IdentifiersOf(ChangedRegisters(shown, ValueReference::ReadValues)), QStringList{"HR_OFFS"});
    EXPECT_TRUE(ChangedRegisters(shown, ValueReference::CurrentValues).isEmpty());
    // A text that does not convert is no change at all.
    edit(QStringLiteral("OFFS"), QStringLiteral("x"));
    EXPECT_TRUE(ChangedRegisters(shown, ValueReference::ReadValues).isEmpty());
}

TEST_F(ScreenWriting, ChangedSetPointLimitsWarnOnceWheneverPendingWritesAreComputed) {
    startSimulator(340);
    showScreen(QStringLiteral("SCR_SETPOINT"));
    // A single edit of RPRT is pending and warns about nothing.
    edit(QStringLiteral("RPRT"), QStringLiteral("3"));
    EXPECT_EQ(IdentifiersOf(PendingWrites(ValueReference::ReadValues)), QStringList{"HR_RPRT"});
    EXPECT_TRUE(messages_.isEmpty());

    edit(QStringLiteral("SPLL"), QStringLiteral("-10"));
    edit(QStringLiteral("SPHL"), QStringLiteral("500"));
    EXPECT_EQ(PendingWrites(ValueReference::ReadValues).size(), 3);
    // Editing both set-point limits warns once with the same text each time the pending list is
    // computed.
    EXPECT_EQ(messages_, QStringList{text(1182)});
    // The write computes them again: warned again, and written.
    messages_.clear();
    EXPECT_TRUE(WriteScreen());
    EXPECT_EQ(messages_, QStringList{text(1182)});
    // The three pending registers are written in the order 31, 32, 33.
    EXPECT_EQ(writes(), (QStringList{"write 31=-10", "write 32=500", "write 33=3"}));
}

TEST_F(ScreenWriting, CandidatesAreCheckedAgainstEachOthersNewValues) {
    useDevice(110);
    SetRegisterValue(QStringLiteral("HR_INLL"), 0);
    SetRegisterValue(QStringLiteral("HR_INHL"), 0);
    const RegisterIdentificationList scale = IdentificationsOf({"HR_INLL", "HR_INHL"});

    // Each limit alone is out of range against the other's old value.
    EXPECT_TRUE(ValidateValues(scale, {500, 900}));
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_INLL")), 0) << "current values are restored";
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_INHL")), 0);

    // 950 is above the new INHL 900, so INLL is reported with the value 950.
    EXPECT_FALSE(ValidateValues(scale, {950, 900}));
    EXPECT_EQ(messages_, QStringList{replaced(text(70), "INLL (HR_INLL)", "950")});
    messages_.clear();
    // An unknown new INHL is reported without a value, and the current value stays 0.
    EXPECT_FALSE(ValidateValues(scale, {-5, UnknownValue}));
    EXPECT_EQ(messages_, QStringList{replaced(text(71), "INHL (HR_INHL)")});
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_INHL")), 0);
    // Nothing to check counts as valid.
    EXPECT_TRUE(ValidateValues({}, {}));
}

TEST_F(ScreenWriting, WriteScreenSendsOnlyTheChangedParametersAndShowsThemAgain) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_SCALE"));
    edit(QStringLiteral("OFFS"), QStringLiteral("5"));
    EXPECT_TRUE(WriteScreen());
    // Only OFFS is sent, as raw 1005. Its read value follows, and the row still shows 5.
    EXPECT_EQ(writes(), QStringList{"write 25=1005"});
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_OFFS")), 1005);
    EXPECT_EQ(row("OFFS").Value, QStringLiteral("5"));
    EXPECT_TRUE(messages_.isEmpty());

    // Nothing changed: nothing sent.
    EXPECT_TRUE(WriteScreen());
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ScreenWriting, TheAccessPasswordIsWrittenOnlyWhenANewOneIsTyped) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_PASSWORD"));
    EXPECT_TRUE(WriteScreen());
    // The untouched "****" row converts to the password the device reported, so nothing counts as
    // changed.
    EXPECT_TRUE(writes().isEmpty()) << "the masked row stands for the password the device has";
    edit(QStringLiteral("PASS"), QStringLiteral("77"));
    EXPECT_TRUE(WriteScreen());
    EXPECT_EQ(writes(), QStringList{"write 50=77"});
}

TEST_F(ScreenWriting, ConfirmationsAreAskedBeforeAnythingIsSent) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        confirmations_.clear();
        clearLog();
        confirmAnswer_ = accept;
        // Each pass starts a fresh simulator, so the declined pass is not affected by the accepted
        // one.
        startSimulator(110);
        showScreen(QStringLiteral("SCR_INPUT"));
        edit(QStringLiteral("TYPE"), QStringLiteral("K"));
        edit(QStringLiteral("CJC"), QStringLiteral("On"));
        // The log is cleared after the edits, so readMnemonics covers only the write and the
        // redisplay that follows it.
        clearLog();
        EXPECT_EQ(WriteScreen(), accept);
        // Both edits together raise one confirmation, asked before anything is sent.
        EXPECT_EQ(confirmations_,
                  QStringList{TranslateKnownText(QStringLiteral(
                      "Alterar o tipo de entrada reinicia a escala, o ponto decimal e os setpoints "
                      "dos alarmes. Continuar?"))});
        if (accept) {
            EXPECT_EQ(writes(), (QStringList{"write 20=1", "write 27=1"}));
            // The input type's after-write rule makes the decimal point
            // unknown, so the redisplay reads it again.
            EXPECT_TRUE(readMnemonics().contains(QStringLiteral("DPPO")))
                << readMnemonics().join(u' ').toStdString();
            EXPECT_EQ(row("TYPE").Value, QStringLiteral("K"));
        } else {
            // Declining sends nothing and keeps the read value 0, while the grid keeps K.
            EXPECT_TRUE(writes().isEmpty());
            EXPECT_EQ(GetReadValue(QStringLiteral("HR_TYPE")), 0);
            EXPECT_EQ(row("TYPE").Value, QStringLiteral("K")) << "the grid keeps the edit";
        }
    }
}

TEST_F(ScreenWriting, AWriteThatFailsHalfWayStoresNothingAndKeepsTheEdits) {
    // The new address moves the instrument at once, so the parity write
    // after it goes to an address that no longer answers.
    startSimulator(110);
    showScreen(QStringLiteral("SCR_SERIAL"));
    const QString odd = TranslateKnownText(QStringLiteral("Impar"));
    edit(QStringLiteral("ADDR"), QStringLiteral("5"));
    edit(QStringLiteral("PRTY"), odd);
    // Only the address write reaches the instrument. The write returns false with one message,
    // stores nothing (read ADDR stays 1, current PRTY stays 0) and leaves both edits in the grid.
    EXPECT_FALSE(WriteScreen());
    EXPECT_EQ(writes(), QStringList{"write 40=5"});
    EXPECT_EQ(messages_, QStringList{text(68)});
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_ADDR")), 1);
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_PRTY")), 0);
    EXPECT_EQ(row("ADDR").Value, QStringLiteral("5"));
    EXPECT_EQ(row("PRTY").Value, odd);
}

TEST_F(ScreenWriting, TheDevicePasswordIsAskedForUntilItMatchesOrTheUserCancels) {
    struct Case {
        const char* name;
        int model;
        QStringList simulator;
        std::deque<std::optional<QString>> answers;
        bool passes;
        int prompts;
        QString passwordAfter;
    };
    // Model 220 has no access password and needs no prompt. The 110 simulator's default matches
    // "1234" without a prompt. A wrong answer followed by a cancel takes two prompts, fails, and
    // leaves "1111" as the device password.
    const QList<Case> cases{
        {"no access password", 220, {}, {}, true, 0, NoAccessPasswordText},
        {"matches", 110, {}, {}, true, 0, "1234"},
        {"typed right", 110, {"--password", "4321"}, {QStringLiteral("4321")}, true, 1, "4321"},
        {"typed wrong, then cancelled",
         110,
         {"--password", "4321"},
         {QStringLiteral("1111"), std::nullopt},
         false,
         2,
         "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompt counts and scripted answers are reset for each case because the fixture lives
        // across the loop.
        passwordPrompts_ = 0;
        passwordAnswers_ = c.answers;
        startSimulator(c.model, c.simulator);
        EXPECT_EQ(CheckPagePassword(), c.passes);
        EXPECT_EQ(passwordPrompts_, c.prompts);
        EXPECT_EQ(GetDevicePassword(), c.passwordAfter);
        EXPECT_TRUE(messages_.isEmpty());
    }
}

TEST_F(ScreenWriting, AnAccessCodeThatCannotBeReadStopsTheWrite) {
    // The instrument answers the private codes at another address.
    startSimulator(110, {QStringLiteral("--extension-address"), QStringLiteral("700")});
    showScreen(QStringLiteral("SCR_SCALE"));
    edit(QStringLiteral("OFFS"), QStringLiteral("5"));
    WriteAll();
    // A password that cannot be read stops the write with one message, before any prompt.
    EXPECT_EQ(messages_, QStringList{PasswordReadErrorMessage});
    EXPECT_EQ(passwordPrompts_, 0);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ScreenWriting, WriteAllRebuildsThePageOnlyAfterTheDecimalPointWasWritten) {
    struct Case {
        const char* name;
        const char* mnemonic;
        const char* typed;
        std::deque<std::optional<QString>> password;
        QStringList written;
        int refreshes;
    };
    // The decimal point refreshes the page once after it is written, and CJC does not. A cancelled
    // password or an out-of-range value writes nothing and refreshes nothing.
    const QList<Case> cases{
        {"decimal point", "DPPO", "000.0", {}, {"write 22=1"}, 1},
        {"another parameter", "CJC", "On", {}, {"write 27=1"}, 0},
        {"password cancelled", "DPPO", "000.0", {std::nullopt}, {}, 0},
        // A thermocouple allows one decimal at most: the write stops, and the
        // grid keeps the edit instead of being read afresh.
        {"out of range", "DPPO", "00.00", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pageRefreshes_ = 0;
        passwordAnswers_ = c.password;
        // The simulator gets password 4321 only when an answer is scripted, so the cancel case
        // really prompts.
        startSimulator(110, c.password.empty() ? QStringList{} : QStringList{"--password", "4321"});
        showScreen(QStringLiteral("SCR_INPUT"));
        edit(QLatin1String(c.mnemonic), QLatin1String(c.typed));
        WriteAll();
        EXPECT_EQ(writes(), c.written);
        EXPECT_EQ(pageRefreshes_, c.refreshes);
        // When nothing was written, the row must still show what was typed instead of being read
        // again.
        if (c.written.isEmpty()) {
            EXPECT_EQ(row(QLatin1String(c.mnemonic)).Value, QLatin1String(c.typed));
        }
    }
}

TEST_F(ScreenWriting, ApplyScreenTakesTheEditsWithoutWriting) {
    startSimulator(110);
    showScreen(QStringLiteral("SCR_SCALE"));
    edit(QStringLiteral("OFFS"), QStringLiteral("5"));
    // The edit is taken into the current value, 1005, while the read value stays 0 and nothing is
    // written.
    ApplyScreen();
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_OFFS")), 1005);
    EXPECT_EQ(GetReadValue(QStringLiteral("HR_OFFS")), 0);
    EXPECT_EQ(row("OFFS").Value, QStringLiteral("5"));

    // Out of range: reported with the raw value, nothing taken.
    edit(QStringLiteral("OFFS"), QStringLiteral("1500"));
    ApplyScreen();
    // 1500 passes through the formula to raw 2500, which is reported. The current value keeps
    // 1005.
    EXPECT_EQ(messages_, QStringList{replaced(text(70), "OFFS (HR_OFFS)", "2500")});
    EXPECT_EQ(GetRegisterValue(QStringLiteral("HR_OFFS")), 1005);
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ScreenWriting, LeavingAScreenSettlesItsChangesByTheWritePolicy) {
    struct Case {
        int policy;
        bool answer;
        int questions;
        QStringList written;
    };
    // Policy 0 writes without asking. Policy 1 neither asks nor writes. Policy 2 asks once and
    // writes only on yes.
    const QList<Case> cases{
        {0, true, 0, {"write 25=1005"}},
        {1, true, 0, {}},
        {2, true, 1, {"write 25=1005"}},
        {2, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "AUTOWRITE " << c.policy << (c.answer ? " yes" : " no"));
        writeQuestions_ = 0;
        writeAnswer_ = c.answer;
        SetAutoWrite(c.policy);
        startSimulator(110);
        showScreen(QStringLiteral("SCR_SCALE"));
        // Leaving a screen with no pending change asks nothing under any policy.
        LeaveScreen();
        EXPECT_EQ(writeQuestions_, 0) << "nothing pending, nothing asked";
        edit(QStringLiteral("OFFS"), QStringLiteral("5"));
        LeaveScreen();
        EXPECT_EQ(writeQuestions_, c.questions);
        EXPECT_EQ(writes(), c.written);
    }
}

TEST_F(ScreenWriting, LeavingThePageSettlesTheConfigurationFileByTheSavePolicy) {
    struct Case {
        int policy;
        bool answer;
        int questions;
        int saves;
    };
    // Policy 0 saves without asking. Policy 1 asks and saves on yes. Policy 2 neither asks nor
    // saves.
    for (const Case& c :
         {Case{0, true, 0, 1}, Case{1, true, 1, 1}, Case{1, false, 1, 0}, Case{2, true, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "AUTOSAVE " << c.policy << (c.answer ? " yes" : " no"));
        saveQuestions_ = 0;
        saveAnswer_ = c.answer;
        saves_.clear();
        SetAutoSave(c.policy);
        useDevice(110);
        // With no current screen, leaving the page neither asks nor saves.
        SetCurrentScreen(nullptr);
        SaveOnLeave();
        EXPECT_EQ(saveQuestions_, 0) << "no screen shown, nothing to save";
        SetCurrentScreen(screen(QStringLiteral("SCR_INPUT")));
        SaveOnLeave();
        EXPECT_EQ(saveQuestions_, c.questions);
        ASSERT_EQ(saves_.size(), c.saves);
        if (c.saves) {
            // Every register of the description, in description order.
            EXPECT_EQ(saves_[0].size(), CurrentDeviceRef().Registers.Registers.size());
            EXPECT_EQ(saves_[0].constFirst()->UniqueIdentifier, QStringLiteral("HR_ID"));
            EXPECT_EQ(saves_[0].constLast()->UniqueIdentifier, QStringLiteral("VR_HOURS"));
        }
    }
}
