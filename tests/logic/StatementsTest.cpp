// Executing statements and conditionals, their expression texts, and the
// constraint checks of registers.
#include "Statements.h"
#include "ExpressionTestDevice.h"
#include "Registers.h"

#include <gtest/gtest.h>

using namespace expression_test;

namespace {

// The condition text is wrapped in an Expression; either branch may be a plain Statement, which
// yields 0.
Ptr<IfConditional> If(const QString& condition, Ptr<Statement> thenStatement, Ptr<Statement> elseStatement) {
    return std::make_shared<IfConditional>(Expression(condition), std::move(thenStatement),
                                           std::move(elseStatement));
}

// Cases keep the order given. Without a default argument the default is a plain Statement, so a
// selector that matches no case yields 0.
Ptr<SwitchConditional> Switch(const QString& selector,
                              std::initializer_list<std::pair<QString, Ptr<Statement>>> cases,
                              Ptr<Statement> defaultCase = std::make_shared<Statement>()) {
    PtrList<Case> entries;
    for (const auto& [value, statement] : cases)
        entries.append(std::make_shared<Case>(Case{value, statement}));
    return std::make_shared<SwitchConditional>(Expression(selector), std::move(defaultCase),
                                               std::move(entries));
}

// A plain Statement runs to 0 and counts as not executable.
Ptr<Statement> None() {
    return std::make_shared<Statement>();
}

// Inherits LogicTest, so each test begins and ends with no current device and no register values.
class Statements : public LogicTest {};

// A plain Statement, a bare Conditional and a null pointer all yield 0 whatever VALUE is;
// expressions see VALUE as 5.
TEST_F(Statements, PlainStatementsYieldZeroAndExpressionsEvaluate) {
    EXPECT_EQ(ExecuteStatement(Statement(), 5), 0);
    EXPECT_EQ(ExecuteStatement(Conditional(), 5), 0);
    EXPECT_EQ(ExecuteStatement(Ptr<Statement>(), 5), 0);
    EXPECT_EQ(ExecuteStatement(Expression("VALUE * 3"), 5), 15);
    EXPECT_EQ(ExecuteStatement(Expr("VALUE + 1"), 5), 6);
}

TEST_F(Statements, IfRunsThenOrElse) {
    const auto ifElse = If("VALUE > 10", Expr("1"), Expr("2"));
    EXPECT_EQ(ExecuteStatement(*ifElse, 11), 1);
    EXPECT_EQ(ExecuteStatement(*ifElse, 10), 2);
    // Any nonzero condition counts as true: VALUE 0 takes the empty else branch and yields 0,
    // while -1 takes the then branch and yields 7.
    EXPECT_EQ(ExecuteStatement(*If("VALUE", Expr("7"), None()), 0), 0);
    EXPECT_EQ(ExecuteStatement(*If("VALUE", Expr("7"), None()), -1), 7);
    // Nested statements receive the same VALUE.
    const auto nested =
        If("VALUE > 0", If("VALUE > 100", Expr("VALUE * 2"), Switch("VALUE", {{"5", Expr("VALUE + 1")}})),
           Expr("VALUE - 1"));
    // Traced: 200 passes both conditions and doubles to 400. 5 reaches the switch and matches case
    // "5", giving 6. 6 matches no case and falls to the plain default, giving 0. -4 fails the
    // outer condition and gives -5.
    EXPECT_EQ(ExecuteStatement(*nested, 200), 400);
    EXPECT_EQ(ExecuteStatement(*nested, 5), 6);
    EXPECT_EQ(ExecuteStatement(*nested, 6), 0);
    EXPECT_EQ(ExecuteStatement(*nested, -4), -5);
}

TEST_F(Statements, SwitchMatchesCaseValuesAsText) {
    const auto selector =
        Switch("VALUE", {{"1", Expr("10")}, {"2", Expr("20")}, {"2", Expr("21")}}, Expr("99"));
    // Two cases share "2"; the first one listed wins, giving 20 and not 21.
    EXPECT_EQ(ExecuteStatement(*selector, 2), 20);
    EXPECT_EQ(ExecuteStatement(*selector, 1), 10);
    EXPECT_EQ(ExecuteStatement(*selector, 3), 99);
    EXPECT_EQ(ExecuteStatement(*Switch("VALUE", {{"1", Expr("10")}, {"2", Expr("20")}}), 3), 0);
    // The comparison is textual: 01 and +1 never match 1; -1 matches -1.
    const auto odd = Switch(
        "VALUE", {{"01", Expr("1")}, {"+1", Expr("2")}, {" 1", Expr("3")}, {"-1", Expr("4")}}, Expr("5"));
    // VALUE 1 is compared as the text "1", so "01", "+1" and " 1" miss and the default 5 is taken.
    EXPECT_EQ(ExecuteStatement(*odd, 1), 5);
    EXPECT_EQ(ExecuteStatement(*odd, -1), 4);
    // The selector is rounded like any expression.
    EXPECT_EQ(ExecuteStatement(*Switch("VALUE / 2", {{"3", Expr("30")}}), 5), 0);
    EXPECT_EQ(ExecuteStatement(*Switch("VALUE / 2", {{"3", Expr("30")}}), 6), 30);
}

// Errors from evaluating a condition, selector or branch reach the caller as ExpressionError; an
// empty or blank expression text also fails this way.
TEST_F(Statements, FailuresPropagate) {
    try {
        ExecuteStatement(*If("", Expr("1"), Expr("2")), 0);
        FAIL();
    } catch (const ExpressionError& error) {
        EXPECT_EQ(error.message(), "Expression is empty.");
    }
    EXPECT_THROW(ExecuteStatement(*Switch(" ", {}), 0), ExpressionError);
    EXPECT_THROW(ExecuteStatement(*If("1", Expr("1 / 0"), Expr("1")), 0), ExpressionError);
    // Only the branch taken runs.
    EXPECT_EQ(ExecuteStatement(*If("0", Expr("1 / 0"), Expr("1")), 0), 1);
}

// Only a null pointer and a plain Statement are not executable; any Expression, even an empty one,
// and any Conditional are.
TEST_F(Statements, IsExecutable) {
    EXPECT_FALSE(IsExecutable(Statement()));
    EXPECT_FALSE(IsExecutable(Ptr<Statement>()));
    EXPECT_TRUE(IsExecutable(Expression("")));
    EXPECT_TRUE(IsExecutable(Conditional()));
    EXPECT_TRUE(IsExecutable(*If("1", None(), None())));
    EXPECT_TRUE(IsExecutable(Ptr<Statement>(Switch("1", {}))));
}

// Texts are collected depth-first. A condition or selector comes first, then switch cases in
// order, then the switch default, then the else branch. Plain statements add nothing, as the case
// "2" and the inner None show.
TEST_F(Statements, ExpressionTextsDepthFirst) {
    EXPECT_TRUE(ExpressionTexts(Statement()).isEmpty());
    EXPECT_TRUE(ExpressionTexts(Conditional()).isEmpty());
    EXPECT_TRUE(ExpressionTexts(Ptr<Statement>()).isEmpty());
    EXPECT_EQ(ExpressionTexts(Expression("A + 1")), QStringList{"A + 1"});
    const auto statement = If(
        "C1",
        Switch("S", {{"1", Expr("CASE1")}, {"2", None()}, {"3", If("C2", Expr("T2"), None())}}, Expr("DEF")),
        Expr("E1"));
    EXPECT_EQ(ExpressionTexts(*statement), (QStringList{"C1", "S", "CASE1", "C2", "T2", "DEF", "E1"}));
}

// Access expressions see the register's current value as VALUE, so the write check passes at 99
// and fails at 100. A null Dynamic statement and the plain default statements both answer false.
TEST_F(Statements, AccessChecksRunAgainstTheCurrentValue) {
    auto limited = Physical("HR_LIMITED");
    limited->Constraints.Access.Writable = Expr("VALUE < 100");
    limited->Constraints.Access.Displayable = Expr("HR_MODE = 1");
    limited->Constraints.Access.Dynamic = nullptr;
    auto mode = Physical("HR_MODE");
    mode->Constraints.Access.Dynamic = Expr("true");
    SetCurrentDevice(DeviceWith({limited, mode}));

    SetRegisterValue("HR_LIMITED", 99);
    EXPECT_TRUE(IsWritable("HR_LIMITED"));
    SetRegisterValue("HR_LIMITED", 100);
    EXPECT_FALSE(IsWritable("HR_LIMITED"));
    // HR_MODE has no value yet, so "HR_MODE = 1" fails until the value is set.
    EXPECT_FALSE(IsDisplayable("HR_LIMITED"));
    SetRegisterValue("HR_MODE", 1);
    EXPECT_TRUE(IsDisplayable("HR_LIMITED"));
    EXPECT_FALSE(IsDynamic("HR_LIMITED")); // missing statement
    EXPECT_TRUE(IsDynamic("HR_MODE"));
    EXPECT_FALSE(IsWritable("HR_MODE")); // plain statements say no
    EXPECT_FALSE(IsDisplayable("HR_MODE"));

    // Registers unknown to the description (also by letter case).
    for (const char* unknown : {"HR_NONE", "hr_mode"}) {
        EXPECT_FALSE(IsWritable(unknown));
        EXPECT_FALSE(IsDisplayable(unknown));
        EXPECT_FALSE(IsDynamic(unknown));
        EXPECT_TRUE(IsInRange(unknown, -123456));
    }
}

// Range limits see the candidate value as VALUE, not the register's current value. A missing limit
// lets any value through on that side.
TEST_F(Statements, RangeLimitsAreConditionsOnTheCandidate) {
    auto lowerOnly = Physical("HR_LOWER");
    lowerOnly->Constraints.Range.LowerLimit = Expr("VALUE >= 0");
    auto both = Physical("HR_BOTH");
    both->Constraints.Range.LowerLimit = Expr("VALUE >= HR_LOWER");
    both->Constraints.Range.UpperLimit = Expr("VALUE <= 10");
    auto upperOnly = Physical("HR_UPPER");
    upperOnly->Constraints.Range.UpperLimit = If("HR_LOWER > 0", Expr("VALUE <= 5"), Expr("VALUE <= 50"));
    auto zeroLimit = Physical("HR_ZERO");
    zeroLimit->Constraints.Range.UpperLimit = Expr("0");
    SetCurrentDevice(DeviceWith({lowerOnly, both, upperOnly, zeroLimit}));
    // HR_LOWER's current value of -1000 would fail its own lower limit, yet candidates 0 and above
    // still pass.
    SetRegisterValue("HR_LOWER", -1000); // the current value plays no part
    SetRegisterValue("HR_BOTH", 5);

    EXPECT_TRUE(IsInRange("HR_LOWER", 0));
    EXPECT_TRUE(IsInRange("HR_LOWER", 1000000000));
    EXPECT_FALSE(IsInRange("HR_LOWER", -1));

    SetRegisterValue("HR_LOWER", 3);
    EXPECT_FALSE(IsInRange("HR_BOTH", 2));
    EXPECT_TRUE(IsInRange("HR_BOTH", 3));
    EXPECT_TRUE(IsInRange("HR_BOTH", 10));
    EXPECT_FALSE(IsInRange("HR_BOTH", 11));

    // The upper limit is an If on HR_LOWER: with 3 the bound is 5, and after HR_LOWER becomes 0 it
    // is 50. With no lower limit, -50 passes.
    EXPECT_TRUE(IsInRange("HR_UPPER", 5));
    EXPECT_FALSE(IsInRange("HR_UPPER", 6));
    SetRegisterValue("HR_LOWER", 0);
    EXPECT_TRUE(IsInRange("HR_UPPER", 50));
    EXPECT_TRUE(IsInRange("HR_UPPER", -50));

    // A present limit that yields 0 rejects every value.
    EXPECT_FALSE(IsInRange("HR_ZERO", 0));
}

// Lookups return the first match in device order: by exact identifier, or by physical address.
// Virtual registers are found by identifier too.
TEST_F(Statements, FindRegisterByIdentifierAndAddress) {
    auto first = Physical("HR_A", 10);
    auto duplicate = Physical("HR_A", 11);
    auto lower = Physical("hr_a", 10);
    auto virtualRegister = Virtual("VR_A");
    SetCurrentDevice(DeviceWith({virtualRegister, first, duplicate, lower}));

    EXPECT_EQ(FindRegister("HR_A"), first);
    EXPECT_EQ(FindRegister("hr_a"), lower);
    EXPECT_EQ(FindRegister("VR_A"), virtualRegister);
    EXPECT_EQ(FindPhysicalRegister(10), first);
    EXPECT_EQ(FindPhysicalRegister(11), duplicate);

    // A miss yields a fresh plain Register with no information and plain-Statement constraints,
    // not a null pointer. Such a register is not writable and accepts every value in range.
    for (const Ptr<Register>& missing :
         {FindRegister("Hr_A"), FindRegister(""), FindPhysicalRegister(0), FindPhysicalRegister(12)}) {
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->information(), nullptr);
        const Register& reg = *missing;
        const Statement& writable = *reg.Constraints.Access.Writable;
        const Statement& upperLimit = *reg.Constraints.Range.UpperLimit;
        EXPECT_EQ(typeid(reg), typeid(Register));
        EXPECT_EQ(typeid(writable), typeid(Statement));
        EXPECT_EQ(typeid(upperLimit), typeid(Statement));
    }
    // Each miss makes a register of its own.
    EXPECT_NE(FindRegister("NONE"), FindRegister("NONE"));

    // After the device is replaced only the new registers are found, so address 10 now misses.
    SetCurrentDevice(DeviceWith({duplicate}));
    EXPECT_EQ(FindRegister("HR_A"), duplicate);
    EXPECT_EQ(FindPhysicalRegister(10)->information(), nullptr);
}

} // namespace
