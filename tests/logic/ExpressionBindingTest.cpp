// Binding of the current device's registers as expression variables, and
// compiled texts reused across changes of values and devices.
#include "ExpressionTestDevice.h"
#include "Expressions.h"

#include <gtest/gtest.h>

#include <limits>

using namespace expression_test;

namespace {

class ExpressionBinding : public LogicTest {
protected:
    static qint64 Eval(const QString& text, qint64 value = 0) {
        return EvaluateExpression(Expression(text), value);
    }

    static QString MessageOf(const QString& text) {
        try {
            Eval(text);
        } catch (const ExpressionError& error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    }
};

TEST_F(ExpressionBinding, RegistersBindByUpperCasedIdentifierToTheirCurrentValues) {
    SetCurrentDevice(DeviceWith({Physical("HR_A"), Physical("hr_Low"), Virtual("VR_SUM")}));
    StoreReadValue("HR_A", 1);
    SetRegisterValue("HR_A", 5); // edited, not yet written: the current value counts
    SetRegisterValue("hr_Low", 3);
    SetRegisterValue("VR_SUM", 100);
    EXPECT_EQ(Eval("hr_a * 2"), 10);
    EXPECT_EQ(Eval("HR_LOW + Hr_Low"), 6);
    EXPECT_EQ(Eval("VR_SUM - HR_A"), 95);
    // Values are looked up by the identifier as written; the table is case-sensitive.
    SetRegisterValue("HR_LOW", 50);
    EXPECT_EQ(Eval("HR_LOW"), 3);
}

TEST_F(ExpressionBinding, UnknownValuesAndPrecision) {
    SetCurrentDevice(DeviceWith({Physical("HR_A"), Physical("HR_B")}));
    // A register without a value is bound as 2^63 - 1.
    EXPECT_EQ(Eval("HR_A = 9223372036854775807"), 1);
    EXPECT_EQ(Eval("HR_A > 1E18"), 1);
    EXPECT_EQ(Eval("HR_A"), UnknownValue); // saturates
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        EXPECT_EQ(Eval("HR_A - 9223372036854775806"), 1);
    }
    // VALUE goes through single precision; register variables do not.
    EXPECT_EQ(Eval("VALUE = 9223372036854775808", UnknownValue), 1);
    EXPECT_EQ(Eval("VALUE - 16777216", 16777217), 0);
    SetRegisterValue("HR_B", 16777217);
    EXPECT_EQ(Eval("HR_B - 16777216"), 1);
    SetRegisterValue("HR_B", -5);
    EXPECT_EQ(Eval("HR_B"), -5);
}

TEST_F(ExpressionBinding, LaterRegisterOfTheSameNameWins) {
    SetRegisterValue("hr_x", 1);
    SetRegisterValue("HR_X", 2);
    SetCurrentDevice(DeviceWith({Physical("hr_x"), Physical("HR_X")}));
    EXPECT_EQ(Eval("HR_X"), 2);
    SetCurrentDevice(DeviceWith({Physical("HR_X"), Physical("hr_x")}));
    EXPECT_EQ(Eval("hr_x"), 1);
}

TEST_F(ExpressionBinding, RegistersReplacePredefinedVariables) {
    SetCurrentDevice(DeviceWith({Physical("Value"), Physical("PI"), Physical("true"), Physical("x")}));
    SetRegisterValue("Value", 7);
    SetRegisterValue("PI", 3);
    SetRegisterValue("true", 0);
    SetRegisterValue("x", 4);
    EXPECT_EQ(Eval("VALUE", 100), 7);
    EXPECT_EQ(Eval("PI * 10"), 30);
    EXPECT_EQ(Eval("TRUE"), 0);
    EXPECT_EQ(Eval("X + Y + FALSE"), 4);
}

TEST_F(ExpressionBinding, AnIdentifierThatCannotBeBoundFailsEveryEvaluation) {
    // The message names the identifier as bound, that is upper-cased.
    SetCurrentDevice(DeviceWith({Physical("HR_A"), Physical("hr-b"), Physical("1C")}));
    for (const char* text : {"1", "HR_A", "", "FOO"})
        EXPECT_EQ(MessageOf(text), "HR-B is not a valid variable name.") << text;

    const QString longest(255, QChar('L'));
    const QString tooLong(256, QChar('L'));
    SetCurrentDevice(DeviceWith({Physical(longest)}));
    EXPECT_EQ(Eval(longest + " + 1"), UnknownValue);
    SetCurrentDevice(DeviceWith({Physical("HR_A"), Physical(tooLong.toLower()), Physical("BAD NAME")}));
    EXPECT_EQ(MessageOf("1"), tooLong + " is too long. Maximum variable or function name length is 255.");

    SetCurrentDevice(DeviceWith({Physical("_ok_9"), Physical("9_BAD")}));
    EXPECT_EQ(MessageOf("TRUE"), "9_BAD is not a valid variable name.");
    SetCurrentDevice(DeviceWith({Physical("")}));
    EXPECT_EQ(MessageOf("TRUE"), " is not a valid variable name.");
}

TEST_F(ExpressionBinding, NamesOutsideTheDeviceAreUnknown) {
    SetCurrentDevice(DeviceWith({Physical("HR_A")}));
    EXPECT_EQ(MessageOf("HR_B"), "Syntax error in expression HR_B");
    EXPECT_EQ(MessageOf("HR_A + HR_B"), "Sub expression <HR_B> in <HR_A+HR_B> is not valid.");
}

TEST_F(ExpressionBinding, ReusedTextsFollowValuesAndDeviceChanges) {
    const Device withA = DeviceWith({Physical("HR_A")});
    SetCurrentDevice(withA);
    SetRegisterValue("HR_A", 1);
    EXPECT_EQ(Eval("HR_A + VALUE", 1), 2);
    SetRegisterValue("HR_A", 5);
    EXPECT_EQ(Eval("HR_A + VALUE", 2), 7);
    ResetRegisterValues();
    EXPECT_EQ(Eval("HR_A + VALUE", 2), UnknownValue);
    SetRegisterValue("HR_A", 5);

    // Another device without the register: the same text no longer binds.
    SetCurrentDevice(DeviceWith({Physical("HR_B")}));
    EXPECT_EQ(MessageOf("HR_A + VALUE"), "Sub expression <HR_A> in <HR_A+VALUE> is not valid.");
    // A device with an identifier that cannot be bound.
    SetCurrentDevice(DeviceWith({Physical("HR_A"), Physical("HR A")}));
    EXPECT_EQ(MessageOf("HR_A + VALUE"), "HR A is not a valid variable name.");
    // Back to the first description.
    SetCurrentDevice(withA);
    EXPECT_EQ(Eval("HR_A + VALUE", 3), 8);

    // A text first seen with an unknown name binds once the device has it.
    EXPECT_EQ(MessageOf("HR_C * 2"), "Sub expression <HR_C> in <HR_C*2> is not valid.");
    SetCurrentDevice(DeviceWith({Physical("HR_C")}));
    SetRegisterValue("HR_C", 4);
    EXPECT_EQ(Eval("HR_C * 2"), 8);

    // A description changed and set again is seen afresh.
    Device grown = withA;
    grown.Registers.Registers.append(Physical("hr_a"));
    SetRegisterValue("hr_a", 40);
    SetCurrentDevice(grown);
    EXPECT_EQ(Eval("HR_A + VALUE", 3), 43);
    SetCurrentDevice(Device());
    EXPECT_EQ(MessageOf("HR_A"), "Syntax error in expression HR_A");
}

} // namespace
