// Enumerations, decimal points, affixes and formulas around the type
// conversion, in both directions.
#include "ConversionError.h"
#include "FormattingTestDevice.h"
#include "ValueFormatting.h"

#include <gtest/gtest.h>

namespace {

class RepresentationTest : public CurrentDeviceTest {
protected:
    void SetUp() override {
        CurrentDeviceTest::SetUp();
        reg_ = MakePhysical("HR_X", 1);
        SetTypes(*reg_, "int", "int");
        decimalPoint_ = MakePhysical("HR_DPPO", 2);
    }

    // Makes the register under test current, with its formatting as set.
    void Install() { SetCurrentDevice(MakeDevice({reg_, decimalPoint_})); }

    void UseExponent(const QString& exponent) {
        reg_->VisualFormatting.ComplexRepresentation = std::make_shared<DecimalFormatting>(exponent);
    }

    QString Shown(qint64 raw) {
        SetRegisterValue("HR_X", raw);
        return RegisterValueToText("HR_X");
    }
    static qint64 Typed(const QString& text) { return TextToRegisterValue("HR_X", text); }

    static QString ConversionMessage(const QString& text) {
        try {
            Typed(text);
        } catch (const ConversionError& error) {
            return error.message();
        }
        return "(converted)";
    }

    Ptr<PhysicalRegister> reg_;
    Ptr<PhysicalRegister> decimalPoint_;
};

TEST_F(RepresentationTest, EnumerationMatchesValuesExactlyAndTextsInAnyCase) {
    reg_->VisualFormatting.ComplexRepresentation =
        MakeEnumeration({{"0", "Off"}, {"1", "On"}, {"01", "Other"}});
    Install();

    EXPECT_EQ(Shown(1), "On");
    EXPECT_EQ(Shown(0), "Off");
    EXPECT_EQ(Shown(2), ""); // no association
    EXPECT_EQ(Typed("On"), 1);
    EXPECT_EQ(Typed("oN"), 1);
    EXPECT_EQ(Typed("OTHER"), 1);
    // An unknown text leaves nothing to convert.
    EXPECT_EQ(ConversionMessage("Maybe"), "'' is not a valid integer value");
    EXPECT_EQ(EnumerationRepresentations("HR_X"), (QStringList{"Off", "On", "Other"}));
}

TEST_F(RepresentationTest, EnumerationOfHexadecimalValues) {
    SetTypes(*reg_, "int", "hexa");
    reg_->VisualFormatting.ComplexRepresentation = MakeEnumeration({{"00FF", "Full"}, {"ff", "Never shown"}});
    Install();
    EXPECT_EQ(Shown(255), "Full");
    EXPECT_EQ(Typed("full"), 255);
    EXPECT_EQ(Typed("NEVER SHOWN"), 255);
}

TEST_F(RepresentationTest, DecimalPointScalesByTheExponent) {
    UseExponent("2");
    Install();
    UseDotLocale();
    EXPECT_EQ(Shown(1234), "12.34");
    EXPECT_EQ(Shown(-5), "-0.05");
    EXPECT_EQ(Shown(0), "0.00");
    EXPECT_EQ(Typed("12.34"), 1234);
    EXPECT_EQ(Typed("-0.05"), -5);
    EXPECT_EQ(Typed("12"), 1200);
    // 12.345 scales to 1234.5, which is no integer.
    EXPECT_EQ(ConversionMessage("12.345"), "'1234.5' is not a valid integer value");
    EXPECT_EQ(ConversionMessage("12,34"), "'12,34' is not a valid integer value");

    UseCommaLocale();
    EXPECT_EQ(Shown(1234), "12,34");
    EXPECT_EQ(Shown(123456789), "1234567,89"); // never grouped
    EXPECT_EQ(Typed("12,34"), 1234);
    EXPECT_EQ(ConversionMessage("12.34"), "'12.34' is not a valid integer value");
}

TEST_F(RepresentationTest, DecimalPointOfAFloatingPointRegisterTruncates) {
    SetTypes(*reg_, "int", "float");
    UseExponent("2");
    Install();
    UseDotLocale();
    EXPECT_EQ(Typed("12.345"), 1234);
    EXPECT_EQ(Typed("-12.349"), -1234);
    EXPECT_EQ(Shown(1234), "12.34");
}

TEST_F(RepresentationTest, ZeroOrNegativeExponentsShowTheNumberUnscaled) {
    UseDotLocale();
    UseExponent("0");
    Install();
    EXPECT_EQ(Shown(1234), "1234");
    EXPECT_EQ(Typed("1234"), 1234);

    UseExponent("-1");
    Install();
    EXPECT_EQ(Shown(1234), "1234");
    // Backwards a negative exponent divides.
    EXPECT_EQ(Typed("1230"), 123);
    EXPECT_EQ(ConversionMessage("1234"), "'123.4' is not a valid integer value");
}

TEST_F(RepresentationTest, ExponentFromAnotherRegisterOrFromTheValue) {
    UseDotLocale();
    UseExponent("HR_DPPO");
    Install();
    SetRegisterValue("HR_DPPO", 1);
    EXPECT_EQ(Shown(1234), "123.4");
    EXPECT_EQ(Typed("123.4"), 1234);
    SetRegisterValue("HR_DPPO", 3);
    EXPECT_EQ(Shown(1234), "1.234");
    EXPECT_EQ(Typed("1.234"), 1234);

    // VALUE is the number being converted, truncated: 2 decimals below 100.
    UseExponent("IF(VALUE < 100, 2, 1)");
    Install();
    EXPECT_EQ(Shown(99), "0.99");
    EXPECT_EQ(Shown(150), "15.0");
    EXPECT_EQ(Typed("0.99"), 99);
    EXPECT_EQ(Typed("150"), 1500);
}

// A 64-bit value has at most 19 digits: more decimals than that only show
// zeros. An exponent register never read (bound as 2^63 - 1) must not turn
// a value into a text of a thousand zeros.
TEST_F(RepresentationTest, DecimalsAreBoundedByTheDigitsOfA64BitValue) {
    UseDotLocale();
    UseExponent("HR_DPPO");
    Install();
    const struct {
        qint64 exponent;
        qint64 raw;
        const char* shown;
    } cases[] = {
        {18, 1234, "0.000000000000001234"},
        {19, 1234, "0.0000000000000001234"},
        {20, 1234, "0.0000000000000000123"},
        {UnknownValue, 1234, "0.0000000000000000000"},
    };
    for (const auto& c : cases) {
        SetRegisterValue("HR_DPPO", c.exponent);
        EXPECT_EQ(Shown(c.raw), c.shown) << c.exponent;
    }
}

TEST_F(RepresentationTest, DecimalPointLeavesTextsThatAreNoNumbers) {
    UseDotLocale();
    SetTypes(*reg_, "int", "hexa");
    UseExponent("2");
    Install();
    EXPECT_EQ(Shown(255), "00FF");
    EXPECT_EQ(Typed("00ff"), 255);
    // A hexadecimal text of digits only is read as a number, though.
    EXPECT_EQ(Shown(0x1234), "12.34");

    SetTypes(*reg_, "int", "int");
    UseExponent("");
    Install();
    EXPECT_EQ(Shown(1234), "1234");
    EXPECT_EQ(Typed("1234"), 1234);
}

TEST_F(RepresentationTest, AffixesAreCutWithoutComparison) {
    reg_->VisualFormatting.AffixAppend = AffixAppend{"x", " °C"};
    Install();
    EXPECT_EQ(Shown(5), "x5 °C");
    EXPECT_EQ(Typed("x5 °C"), 5);
    EXPECT_EQ(Typed("y5 °C"), 5);      // the prefix is not compared
    EXPECT_EQ(Typed("x5 °C tail"), 5); // everything from the suffix on goes
    // Without the prefix the digit is cut instead; without the suffix all goes.
    EXPECT_EQ(ConversionMessage("5 °C"), "'' is not a valid integer value");
    EXPECT_EQ(ConversionMessage("x5"), "'' is not a valid integer value");
    EXPECT_EQ(ConversionMessage("x"), "'' is not a valid integer value");

    reg_->VisualFormatting.AffixAppend = AffixAppend{"", "A"};
    Install();
    EXPECT_EQ(Typed("12A34A"), 12); // cut at the first occurrence
}

TEST_F(RepresentationTest, FormulasWrapTheConversion) {
    reg_->VisualFormatting.ValueTransformation.TransformationFormulae =
        std::make_shared<Expression>("VALUE * 2");
    reg_->VisualFormatting.ValueTransformation.ReverseFormulae = std::make_shared<Expression>("VALUE / 2");
    Install();
    EXPECT_EQ(Shown(21), "42");
    EXPECT_EQ(Typed("42"), 21);

    // A formula is applied even when its result is 0; an absent one is not.
    reg_->VisualFormatting.ValueTransformation.TransformationFormulae = std::make_shared<Expression>("0");
    reg_->VisualFormatting.ValueTransformation.ReverseFormulae = std::make_shared<Statement>();
    Install();
    EXPECT_EQ(Shown(21), "0");
    EXPECT_EQ(Typed("42"), 42);
}

TEST_F(RepresentationTest, AllStepsTogether) {
    reg_->VisualFormatting.ValueTransformation.TransformationFormulae =
        std::make_shared<Expression>("VALUE + 1");
    reg_->VisualFormatting.ValueTransformation.ReverseFormulae = std::make_shared<Expression>("VALUE - 1");
    UseExponent("2");
    reg_->VisualFormatting.AffixAppend = AffixAppend{"", " V"};
    Install();
    UseCommaLocale();
    EXPECT_EQ(Shown(1233), "12,34 V");
    EXPECT_EQ(Typed("12,34 V"), 1233);
    UseDotLocale();
    EXPECT_EQ(Shown(1233), "12.34 V");
    EXPECT_EQ(Typed("12.34 V"), 1233);
}

} // namespace
