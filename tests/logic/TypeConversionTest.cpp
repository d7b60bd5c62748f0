// Raw values to text and back by the type keyword of a register, through
// RegisterValueToText and TextToRegisterValue.
#include "ConversionError.h"
#include "FormattingTestDevice.h"
#include "ValueFormatting.h"

#include <gtest/gtest.h>

namespace {

// Each test describes a device whose only register is HR_X. The conversions then find HR_X by name
// on the current device and use the type keywords set on it, so a new device replaces the old one
// before every case.
class TypeConversionTest : public CurrentDeviceTest {
protected:
    // Makes HR_X, of the given types, the only register of the current device.
    void UseTypes(const QString& sourceType, const QString& targetType) {
        auto reg = MakePhysical("HR_X", 1);
        SetTypes(*reg, sourceType, targetType);
        // Replacing the whole device keeps the types of one loop case from reaching the next.
        SetCurrentDevice(MakeDevice({reg}));
    }

    // Stores the raw value as the register's current value first, because RegisterValueToText
    // reads the stored value and not an argument.
    static QString Shown(qint64 raw) {
        SetRegisterValue("HR_X", raw);
        return RegisterValueToText("HR_X");
    }
};

struct ShownCase {
    const char* sourceType;
    const char* targetType;
    qint64 raw;
    const char* shown;
};

TEST_F(TypeConversionTest, EveryKeywordShowsTheRawValue) {
    UseDotLocale();
    // Traced from the cases. Hexadecimal pads to at least four digits (255 gives 00FF) and shows
    // -1 as its sixteen two's-complement digits. Binary pads to sixteen digits, keeps only the low
    // 32 bits (2^32 + 5 shows as 5), and shows -1 as 32 ones. BCD reads the hex digits as decimal
    // ones and stops at the first letter (0x12AB gives 12). Float shows fifteen significant
    // digits, then switches to exponent form. In the BCD2 case 130000000123, the leading 1 goes
    // with the minus and the 3 matches the three digits of 123.
    const ShownCase cases[] = {
        {"int", "int", -5, "-5"},
        {"int", "INTEGER", 123, "123"},
        {"int", "float", 123, "123"},
        {"int", "Double", -7, "-7"},
        {"int", "float", 123456789012345, "123456789012345"},
        {"int", "float", 1234567890123456, "1.23456789012346E+15"},
        {"int", "hexa", 255, "00FF"},
        {"int", "hexadecimal", 0x12345, "12345"},
        {"int", "HEXA", -1, "FFFFFFFFFFFFFFFF"},
        {"int", "bin", 5, "0000000000000101"},
        {"int", "binary", 0x1FFFF, "11111111111111111"},
        {"int", "bin", (qint64(1) << 32) + 5, "0000000000000101"},
        {"int", "bin", -1, "11111111111111111111111111111111"},
        {"int", "BCD", 0x1234, "1234"},
        {"int", "bcd", 0x12AB, "12"},
        {"int", "BCD1", 0x100000000123, "-123"},
        {"int", "BCD1", 0x019876543210, "9876543210"},
        {"int", "BCD1", 0x123, "123"},
        {"int", "BCD1", 0xAAAAAAAAAAAA, "0"},
        {"int", "BCD2", 130000000123, "-123"},
        {"int", "BCD2", 123, "123"},
        {"int", "BCD2", 0, "0"},
        {"int", "word", 42, "42"},
        {"int", "", 42, "42"},
        // Only an integer source type is converted by the target type.
        {"", "hexa", 255, "255"},
        {"float", "hexa", 255, "255"},
        {"INTEGER", "hexa", 255, "00FF"},
    };
    // The streamed text names the failing case, since one test covers every keyword.
    for (const ShownCase& c : cases) {
        UseTypes(c.sourceType, c.targetType);
        EXPECT_EQ(Shown(c.raw), c.shown) << c.sourceType << " -> " << c.targetType << " of " << c.raw;
    }
}

TEST_F(TypeConversionTest, BcdTwoPadsNegativeValuesOneDigitShort) {
    // "-123" takes four of the twelve places, so the digits are padded to
    // eleven: 00000000123, whose first digit is no sign and whose field from
    // the third digit on is 123.
    UseTypes("int", "BCD2");
    EXPECT_EQ(Shown(-123), "123");
}

TEST_F(TypeConversionTest, FloatingPointUsesTheRegionalSeparatorAndExponentForm) {
    UseTypes("int", "float");
    UseDotLocale();
    // UnknownValue - 1 has nineteen digits, more than the fifteen shown in full, so it shows
    // rounded in exponent form.
    EXPECT_EQ(Shown(UnknownValue - 1), "9.22337203685478E+18");
    UseCommaLocale();
    EXPECT_EQ(Shown(UnknownValue - 1), "9,22337203685478E+18");
    // Under the comma locale a whole number still shows plain, with no group separators.
    EXPECT_EQ(Shown(1234567), "1234567");
}

struct TypedCase {
    const char* targetType;
    const char* typed;
    qint64 raw;
};

// Traced from the cases. Int accepts a leading plus sign and the full qint64 minimum. Float
// truncates toward zero (12.7 gives 12, -12.7 gives -12). Hexadecimal ignores letter case and any
// number of leading zeros. In binary, a character that is not a digit still takes a place and
// counts as 0, so 1x1 reads as 101, which is 5. BCD1 and BCD2 give UnknownValue for text they
// cannot read instead of throwing.
TEST_F(TypeConversionTest, EveryKeywordReadsTheTypedText) {
    UseDotLocale();
    const TypedCase cases[] = {
        {"int", "123", 123},
        {"integer", "-5", -5},
        {"int", "+7", 7},
        {"int", "-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"float", "12", 12},
        {"float", "12.7", 12},
        {"double", "-12.7", -12},
        {"float", "1E+15", 1000000000000000},
        {"hexa", "ff", 255},
        {"hexa", "FF", 255},
        {"hexadecimal", "00ff", 255},
        {"hexa", "FFFFFFFFFFFFFFFF", -1},
        {"hexa", "0000000000000000001", 1},
        {"bin", "101", 5},
        {"binary", "1x1", 5},
        {"bin", "0000000000000101", 5},
        {"bin", "1111111111111111111111111111111", 0x7FFFFFFF},
        {"BCD", "1234", 0x1234},
        {"BCD1", "-123", 0x100000000123},
        {"BCD1", "9876543210", 0x019876543210},
        {"BCD1", "123", 0x123},
        {"BCD1", "12.5", UnknownValue},
        {"BCD1", "abc", UnknownValue},
        {"BCD2", "-123", 130000000123},
        {"BCD2", "123", 123},
        {"BCD2", "x", UnknownValue},
        {"word", "42", 42},
    };
    for (const TypedCase& c : cases) {
        UseTypes("int", c.targetType);
        EXPECT_EQ(TextToRegisterValue("HR_X", c.typed), c.raw) << c.targetType << " of " << c.typed;
    }
}

TEST_F(TypeConversionTest, BinaryTextsBeyondSixtyThreeDigitsIgnoreTheHighBits) {
    // Digits are weighted from the right. In the 66-digit text the leading 11 falls at positions
    // 65 and 64, and only the final 1 counts, so the result is 1.
    UseTypes("int", "bin");
    EXPECT_EQ(TextToRegisterValue("HR_X", "1" + QString(31, u'0')), qint64(1) << 31);
    EXPECT_EQ(TextToRegisterValue("HR_X", "1" + QString(62, u'0')), qint64(1) << 62);
    // A "1" at position 63 or beyond adds nothing; the sum stays positive.
    EXPECT_EQ(TextToRegisterValue("HR_X", "11" + QString(63, u'0') + "1"), 1);
}

// Only the separator of the current locale is accepted. The other one makes the text unreadable
// and throws, rather than being taken as a grouping mark.
TEST_F(TypeConversionTest, FloatingPointReadsOnlyTheRegionalSeparator) {
    UseTypes("int", "float");
    UseCommaLocale();
    EXPECT_EQ(TextToRegisterValue("HR_X", "12,7"), 12);
    EXPECT_THROW(TextToRegisterValue("HR_X", "12.7"), ConversionError);
    UseDotLocale();
    EXPECT_EQ(TextToRegisterValue("HR_X", "12.7"), 12);
    EXPECT_THROW(TextToRegisterValue("HR_X", "12,7"), ConversionError);
}

TEST_F(TypeConversionTest, ShownTextsReadBack) {
    UseDotLocale();
    const qint64 raws[] = {0, 1, 255, -1, 123456, -98765, std::numeric_limits<qint64>::min()};
    for (const char* type : {"int", "float", "hexa"}) {
        UseTypes("int", type);
        for (const qint64 raw : raws) {
            // The qint64 minimum has nineteen digits, so the float keyword skips it. Float shows
            // only fifteen significant digits, and those could not read back to the same raw
            // value.
            if (QString(type) == "float" && (raw > 999999999999999 || raw < -999999999999999))
                continue; // 15 significant digits only
            EXPECT_EQ(TextToRegisterValue("HR_X", Shown(raw)), raw) << type << " " << raw;
        }
    }
}

struct FailureCase {
    const char* targetType;
    const char* typed;
    const char* message;
};

// Each message quotes the typed text exactly, spaces included. The three message kinds follow the
// keyword: word shares the integer message and BCD the hexadecimal one. Float values that are
// readable but lie outside qint64 get a range message instead. Hexadecimal rejects a sign, a 0x
// prefix and a seventeenth significant digit.
TEST_F(TypeConversionTest, TextsThatDoNotConvertNameTheText) {
    UseDotLocale();
    const FailureCase cases[] = {
        {"int", "12.5", "'12.5' is not a valid integer value"},
        {"int", " 5", "' 5' is not a valid integer value"},
        {"int", "5 ", "'5 ' is not a valid integer value"},
        {"int", "1 000", "'1 000' is not a valid integer value"},
        {"int", "abc", "'abc' is not a valid integer value"},
        {"int", "-", "'-' is not a valid integer value"},
        {"int", "9223372036854775808", "'9223372036854775808' is not a valid integer value"},
        {"word", "0x10", "'0x10' is not a valid integer value"},
        {"float", "1,5", "'1,5' is not a valid floating point value"},
        {"float", "1,000.5", "'1,000.5' is not a valid floating point value"},
        {"float", " 1.5", "' 1.5' is not a valid floating point value"},
        {"float", "abc", "'abc' is not a valid floating point value"},
        {"float", "inf", "'inf' is not a valid floating point value"},
        {"float", "nan", "'nan' is not a valid floating point value"},
        {"float", "1E30", "'1E30' is out of the 64-bit integer range"},
        {"float", "-9.3E18", "'-9.3E18' is out of the 64-bit integer range"},
        {"hexa", "xyz", "'xyz' is not a valid hexadecimal value"},
        {"hexa", "-1", "'-1' is not a valid hexadecimal value"},
        {"hexa", "0x10", "'0x10' is not a valid hexadecimal value"},
        {"hexa", "1 F", "'1 F' is not a valid hexadecimal value"},
        {"hexa", "10000000000000000", "'10000000000000000' is not a valid hexadecimal value"},
        {"BCD", "12G", "'12G' is not a valid hexadecimal value"},
        // No encoding for counts of ten digits or more: the built text fails.
        {"BCD2", "-1234567890", "'1:1234567890' is not a valid integer value"},
    };
    for (const FailureCase& c : cases) {
        UseTypes("int", c.targetType);
        // Only ConversionError is caught here. Any other exception escapes to gtest and fails the
        // test, and a call that returns counts as a failure.
        try {
            TextToRegisterValue("HR_X", c.typed);
            ADD_FAILURE() << c.targetType << " accepted " << c.typed;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.message(), c.message) << c.targetType;
        }
    }
}

TEST_F(TypeConversionTest, UnknownValuesAndEmptyTexts) {
    auto reg = MakePhysical("HR_X", 1);
    SetTypes(*reg, "int", "hexa");
    // The affixes, and an enumeration entry for 0000 (the hexadecimal text of zero), are set so
    // that an empty result shows that unknown values skip all of this formatting.
    reg->VisualFormatting.AffixAppend = AffixAppend{"x", " °C"};
    reg->VisualFormatting.ComplexRepresentation = MakeEnumeration({{"0000", "zero"}});
    SetCurrentDevice(MakeDevice({reg}));

    // Never read: empty whatever the formatting.
    EXPECT_EQ(RegisterValueToText("HR_X"), "");
    // An empty text reads as UnknownValue instead of failing as an integer.
    EXPECT_EQ(TextToRegisterValue("HR_X", ""), UnknownValue);
    // Storing UnknownValue explicitly behaves like never having read the register.
    SetRegisterValue("HR_X", UnknownValue);
    EXPECT_EQ(RegisterValueToText("HR_X"), "");
}

// HR_NOWHERE is on no device, yet a value can be stored for it. Both directions then use plain
// decimal, and it has no enumeration texts.
TEST_F(TypeConversionTest, UnknownRegistersConvertAsPlainDecimals) {
    SetCurrentDevice(MakeDevice({MakePhysical("HR_X", 1)}));
    SetRegisterValue("HR_NOWHERE", -42);
    EXPECT_EQ(RegisterValueToText("HR_NOWHERE"), "-42");
    EXPECT_EQ(TextToRegisterValue("HR_NOWHERE", "17"), 17);
    EXPECT_TRUE(EnumerationRepresentations("HR_NOWHERE").isEmpty());
}

} // namespace
