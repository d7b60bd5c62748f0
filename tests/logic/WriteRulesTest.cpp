// Before- and after-write rules, and the registers a register depends on.
#include "WriteRules.h"
#include "ConfirmationHook.h"
#include "FormattingTestDevice.h"
#include "Translation.h"

#include <gtest/gtest.h>

namespace {

class WriteRulesTest : public CurrentDeviceTest {
protected:
    // The hook lambda captures this, so it is cleared before the fixture is destroyed. Otherwise a
    // later confirmation would call into a dead fixture.
    void TearDown() override {
        SetConfirmationHook({});
        CurrentDeviceTest::TearDown();
    }

    // A hook that records every question and gives the scripted answers.
    void ScriptAnswers(QList<bool> answers) {
        answers_ = std::move(answers);
        SetConfirmationHook([this](const QString& message) {
            questions_.append(message);
            // Once the scripted answers run out, every further question is declined.
            return answers_.isEmpty() ? false : answers_.takeFirst();
        });
    }

    QList<bool> answers_;
    QStringList questions_;
};

// Neither the base rule nor PreWriteValidation calls the hook; both pass.
TEST_F(WriteRulesTest, OnlyAConfirmationAsks) {
    ScriptAnswers({});
    EXPECT_TRUE(RunBeforeWriteRule(BeforeWriteRule()));
    EXPECT_TRUE(RunBeforeWriteRule(PreWriteValidation()));
    EXPECT_TRUE(questions_.isEmpty());
}

TEST_F(WriteRulesTest, AConfirmationAnswersWhatTheUserAnswers) {
    ScriptAnswers({true, false});
    EXPECT_TRUE(RunBeforeWriteRule(RequestUserConfirmation("Restart the controller?")));
    EXPECT_FALSE(RunBeforeWriteRule(RequestUserConfirmation("Erase the log?")));
    // A text that is no language text is shown as it stands.
    EXPECT_EQ(questions_, (QStringList{"Restart the controller?", "Erase the log?"}));
}

TEST_F(WriteRulesTest, AConfirmationShowsAKnownTextInTheCurrentLanguage) {
    // The language is saved so that it can be set back at the end for later tests.
    const int savedLanguage = GetLanguage();
    LoadLanguages(VANTREL_FIXTURES_DIR "/confirmation_messages");
    SetLanguage(0);
    ScriptAnswers({true});
    EXPECT_TRUE(RunBeforeWriteRule(RequestUserConfirmation("Restart the controller?")));
    EXPECT_EQ(questions_, (QStringList{"Reiniciar o controlador?"}));
    SetLanguage(savedLanguage);
    LoadLanguages(VANTREL_FIXTURES_DIR "/confirmation_messages/no_such_folder");
}

// Each rule is run through its base pointer, so the kind of rule stored, not the pointer type,
// decides whether the hook is asked. PreWriteValidation passes without using up a scripted answer,
// so Second? gets the false.
TEST_F(WriteRulesTest, TheEntriesOfRegistersRunThroughTheirPointers) {
    auto first = MakePhysical("HR_A", 1);
    first->SpecialDependency.BeforeWriteRules = std::make_shared<RequestUserConfirmation>("First?");
    auto plain = MakePhysical("HR_B", 2);
    plain->SpecialDependency.BeforeWriteRules = std::make_shared<PreWriteValidation>();
    auto second = MakePhysical("HR_C", 3);
    second->SpecialDependency.BeforeWriteRules = std::make_shared<RequestUserConfirmation>("Second?");
    ScriptAnswers({true, false});
    QList<bool> answers;
    for (const auto& reg : {first, plain, second})
        answers.append(RunBeforeWriteRule(reg->SpecialDependency.BeforeWriteRules));
    EXPECT_EQ(answers, (QList<bool>{true, true, false}));
    EXPECT_EQ(questions_, (QStringList{"First?", "Second?"}));
    // A null rule pointer of either kind passes.
    EXPECT_TRUE(RunBeforeWriteRule(Ptr<BeforeWriteRule>()));
    EXPECT_TRUE(RunAfterWriteRule(Ptr<AfterWriteRule>()));
}

TEST_F(WriteRulesTest, WithoutAHookAConfirmationDeclines) {
    // TearDown cleared the hook, so there is nobody to ask and the confirmation declines.
    EXPECT_FALSE(RunBeforeWriteRule(RequestUserConfirmation("Restart the controller?")));
    EXPECT_TRUE(RunBeforeWriteRule(PreWriteValidation()));
}

TEST_F(WriteRulesTest, ARegistersListForgetsEveryNamedRegister) {
    SetCurrentDevice(MakeDevice({MakePhysical("HR_A", 1), MakePhysical("HR_B", 2)}));
    SetRegisterValue("HR_A", 1);
    SetRegisterValue("HR_B", 2);
    // The rule makes the listed registers unknown and leaves the others alone.
    EXPECT_TRUE(RunAfterWriteRule(RegistersList({"HR_A", "HR_NOWHERE"})));
    EXPECT_EQ(GetRegisterValue("HR_A"), UnknownValue);
    EXPECT_EQ(GetRegisterValue("HR_B"), 2);
    // A name of no register gets an entry all the same.
    EXPECT_EQ(CurrentValues().count("HR_NOWHERE"), 1u);
}

TEST_F(WriteRulesTest, AnAddressIntervalForgetsTheRegistersAtItsAddresses) {
    SetCurrentDevice(
        MakeDevice({MakePhysical("HR_9", 9), MakePhysical("HR_10", 10), MakePhysical("HR_12", 12),
                    MakePhysical("HR_13", 13), MakeVirtual("HR_V", {"HR_10"})}));
    for (const char* name : {"HR_9", "HR_10", "HR_12", "HR_13", "HR_V"})
        SetRegisterValue(name, 7);
    const size_t entries = CurrentValues().size();

    // Both ends of the interval count, so HR_10 and HR_12 become unknown. HR_V is virtual, and one
    // of its components sits at address 10, yet it keeps its value: only registers located at the
    // addresses are affected.
    EXPECT_TRUE(RunAfterWriteRule(AddressInterval(10, 12)));
    EXPECT_EQ(GetRegisterValue("HR_10"), UnknownValue);
    EXPECT_EQ(GetRegisterValue("HR_12"), UnknownValue);
    EXPECT_EQ(GetRegisterValue("HR_9"), 7);
    EXPECT_EQ(GetRegisterValue("HR_13"), 7);
    EXPECT_EQ(GetRegisterValue("HR_V"), 7);
    EXPECT_EQ(CurrentValues().size(), entries); // address 11 added nothing
}

TEST_F(WriteRulesTest, AddressIntervalsReachingBeyondSixteenBitsStopAtTheEnds) {
    SetCurrentDevice(MakeDevice({MakePhysical("HR_FIRST", 0), MakePhysical("HR_LAST", 65535)}));
    SetRegisterValue("HR_FIRST", 1);
    SetRegisterValue("HR_LAST", 1);
    // The interval is held to addresses 0 through 65535. An upper end as large as the qint32
    // maximum therefore reaches HR_LAST and stops there.
    EXPECT_TRUE(RunAfterWriteRule(AddressInterval(65535, std::numeric_limits<qint32>::max())));
    EXPECT_EQ(GetRegisterValue("HR_LAST"), UnknownValue);
    EXPECT_EQ(GetRegisterValue("HR_FIRST"), 1);
    EXPECT_TRUE(RunAfterWriteRule(AddressInterval(-65536, 0)));
    EXPECT_EQ(GetRegisterValue("HR_FIRST"), UnknownValue);
    // An empty interval does nothing.
    SetRegisterValue("HR_FIRST", 1);
    // A start above the end is an empty interval.
    EXPECT_TRUE(RunAfterWriteRule(AddressInterval(5, 0)));
    EXPECT_EQ(GetRegisterValue("HR_FIRST"), 1);
}

// These after-write rules pass without changing any value.
TEST_F(WriteRulesTest, OtherAfterWriteRulesDoNothing) {
    SetCurrentDevice(MakeDevice({MakePhysical("HR_A", 1)}));
    SetRegisterValue("HR_A", 1);
    EXPECT_TRUE(RunAfterWriteRule(AfterWriteRule()));
    EXPECT_TRUE(RunAfterWriteRule(ModificationDependency()));
    EXPECT_TRUE(RunAfterWriteRule(ClearCachedRegisterValues()));
    EXPECT_EQ(GetRegisterValue("HR_A"), 1);
}

// HR_SP is also found inside HR_SPLL; HR_SELF names itself only.
class DependencyTest : public WriteRulesTest {
protected:
    // The expressions are placed so that register names occur inside one another and inside a
    // register's own texts. The virtual HR_DATE adds its components as texts as well.
    void SetUp() override {
        WriteRulesTest::SetUp();
        auto spll = MakePhysical("HR_SPLL", 1);
        auto sp = MakePhysical("HR_SP", 2);
        sp->Constraints.Range.LowerLimit = std::make_shared<Expression>("VALUE >= HR_SPLL");
        sp->Constraints.Access.Dynamic = std::make_shared<Expression>("HR_MODE = 3"); // not a dependency
        auto mode = MakePhysical("HR_MODE", 3);
        mode->Constraints.Access.Writable = std::make_shared<Expression>("true");
        // The else branch is a plain Statement and adds no text.
        mode->Constraints.Access.Displayable = std::make_shared<IfConditional>(
            Expression("HR_ALARM > 0"), std::make_shared<Expression>("HR_UNIT"),
            std::make_shared<Statement>());
        mode->VisualFormatting.ValueTransformation.TransformationFormulae =
            std::make_shared<Expression>("VALUE*HR_K");
        mode->VisualFormatting.ComplexRepresentation = std::make_shared<DecimalFormatting>("HR_DPPO");
        auto alarm = MakePhysical("HR_ALARM", 4);
        auto al = MakePhysical("HR_AL", 5);
        auto unit = MakePhysical("HR_UNIT", 6);
        unit->Constraints.Range.UpperLimit = std::make_shared<Expression>("VALUE <= HR_SPLL");
        auto k = MakePhysical("HR_K", 7);
        auto dppo = MakePhysical("HR_DPPO", 8);
        auto self = MakePhysical("HR_SELF", 9);
        self->VisualFormatting.ValueTransformation.TransformationFormulae =
            std::make_shared<Expression>("HR_SELF + VALUE");
        self->VisualFormatting.ComplexRepresentation = std::make_shared<DecimalFormatting>("");
        auto date = MakeVirtual("HR_DATE", {"HR_UNIT", "HR_K"});
        SetCurrentDevice(MakeDevice({spll, sp, mode, alarm, al, unit, k, dppo, self, date}));
    }
};

// For HR_MODE, the texts come in this order: the Writable text, the Displayable condition and
// then-branch, the transformation, and the decimal formatting.
TEST_F(DependencyTest, ExpressionTextsInTheirOrder) {
    EXPECT_EQ(RegisterExpressionTexts("HR_MODE"),
              (QStringList{"true", "HR_ALARM > 0", "HR_UNIT", "VALUE*HR_K", "HR_DPPO"}));
    // Dynamic is left out; an empty exponent is kept.
    EXPECT_EQ(RegisterExpressionTexts("HR_SP"), (QStringList{"VALUE >= HR_SPLL"}));
    EXPECT_EQ(RegisterExpressionTexts("HR_SELF"), (QStringList{"HR_SELF + VALUE", ""}));
    // A virtual register gives a VALUE text before the name of each component.
    EXPECT_EQ(RegisterExpressionTexts("HR_DATE"), (QStringList{"VALUE", "HR_UNIT", "VALUE", "HR_K"}));
    EXPECT_TRUE(RegisterExpressionTexts("HR_NOWHERE").isEmpty());
}

// Names are found as substrings of the texts, in the order the device lists the registers. So
// HR_SP matches inside HR_SPLL, and HR_AL inside HR_ALARM.
TEST_F(DependencyTest, ReferencedRegistersAreFoundInsideTheTexts) {
    // Textual: HR_SP is found inside HR_SPLL, in description order.
    EXPECT_EQ(ReferencedRegisters("HR_UNIT"), (QStringList{"HR_SPLL", "HR_SP"}));
    // A register is never its own reference.
    EXPECT_EQ(ReferencedRegisters("HR_SP"), (QStringList{"HR_SPLL"}));
    EXPECT_EQ(ReferencedRegisters("HR_SPLL"), QStringList());
    EXPECT_EQ(ReferencedRegisters("HR_MODE"),
              (QStringList{"HR_ALARM", "HR_AL", "HR_UNIT", "HR_K", "HR_DPPO"}));
    EXPECT_TRUE(ReferencedRegisters("HR_SELF").isEmpty());
    EXPECT_EQ(ReferencedRegisters("HR_DATE"), (QStringList{"HR_UNIT", "HR_K"}));
}

// The union of the references keeps the order of first appearance, and duplicates such as HR_UNIT
// from HR_MODE are dropped. The flag chooses whether listed registers are taken out.
TEST_F(DependencyTest, ReferencedRegistersOfAListLeaveOutTheListedOnes) {
    const RegisterIdentificationList screen = IdentificationsOf({"HR_DATE", "HR_MODE", "hr_k"});
    EXPECT_EQ(IdentifiersOf(ReferencedRegisters(screen, false)),
              (QStringList{"HR_UNIT", "HR_K", "HR_ALARM", "HR_AL", "HR_DPPO"}));
    // HR_K is listed as hr_k: letter case is ignored.
    EXPECT_EQ(IdentifiersOf(ReferencedRegisters(screen, true)),
              (QStringList{"HR_UNIT", "HR_ALARM", "HR_AL", "HR_DPPO"}));
}

// The result keeps the list's order and holds the listed registers whose names occur in some
// Displayable text. Here those texts are HR_ALARM > 0, which also contains HR_AL, and HR_UNIT.
TEST_F(DependencyTest, VisibilityInputsAreNamedByDisplayableStatements) {
    const RegisterIdentificationList screen =
        IdentificationsOf({"HR_SP", "HR_UNIT", "HR_AL", "HR_ALARM", "HR_K"});
    EXPECT_EQ(IdentifiersOf(VisibilityInputs(screen)), (QStringList{"HR_UNIT", "HR_AL", "HR_ALARM"}));
    // The same identification objects come back.
    EXPECT_EQ(VisibilityInputs(screen).first().get(), screen[1].get());
}

// The new device has none of the fixture's expressions, so both queries come back empty; nothing
// from the earlier device is reused.
TEST_F(DependencyTest, TheCurrentDeviceIsReadOnEveryCall) {
    SetCurrentDevice(MakeDevice({MakePhysical("HR_SP", 2)}));
    EXPECT_TRUE(ReferencedRegisters("HR_SP").isEmpty());
    EXPECT_TRUE(VisibilityInputs(IdentificationsOf({"HR_ALARM"})).isEmpty());
}

} // namespace
