// The number texts under the conversions: the general floating-point form,
// the fixed form and the strict parsers, in a dot and a comma locale.
#include "NumberText.h"
#include "ConversionError.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Every test here calls QLocale::setDefault, so the fixture saves the default first and restores
// it after each test.
class NumberTextTest : public ::testing::Test {
protected:
    void SetUp() override { savedLocale_ = QLocale(); }
    void TearDown() override { QLocale::setDefault(savedLocale_); }

private:
    QLocale savedLocale_;
};

// Expected text for one value, once with a dot and once with a comma as decimal separator.
struct GeneralCase {
    double value;
    const char* dotText;
    const char* commaText;
};

// Traced from the cases: 1233.9999999999998 rounds to 1234 at 15 significant digits, and 2^63 - 1
// becomes 9.22337203685478E+18. From 1e15 on the exponent form is used, with a capital E and a
// signed exponent. 0.0001 stays plain while 1.5e-7 switches to the exponent form, and -0.0 prints
// as "0" with no sign.
TEST_F(NumberTextTest, GeneralFormHasFifteenSignificantDigits) {
    const GeneralCase cases[] = {
        {123.0, "123", "123"},
        {-7.0, "-7", "-7"},
        {0.1, "0.1", "0,1"},
        {-0.0, "0", "0"},
        {1233.9999999999998, "1234", "1234"}, // 12.34 * 100
        {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E+15", "1E+15"},
        {1e20, "1E+20", "1E+20"},
        {9223372036854775807.0, "9.22337203685478E+18", "9,22337203685478E+18"},
        {0.0001, "0.0001", "0,0001"},
        {1.5e-7, "1.5E-7", "1,5E-7"},
        {-1.25e-100, "-1.25E-100", "-1,25E-100"},
    };
    // Each value is checked under both locales; German, like Portuguese, uses a comma.
    for (const GeneralCase& c : cases) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(FloatToText(c.value), c.dotText);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(FloatToText(c.value), c.commaText);
    }
}

// The fixed form rounds to the requested decimals, so 2.7 with 0 decimals gives "3". A negative
// count acts like 0. Digits are never grouped, as "1234567,89" shows.
TEST_F(NumberTextTest, FixedFormHasExactlyTheDecimalsAndNoGrouping) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(FloatToFixedText(12.34, 2), "12,34");
    EXPECT_EQ(FloatToFixedText(1234567.891, 2), "1234567,89");
    EXPECT_EQ(FloatToFixedText(-0.05, 3), "-0,050");
    EXPECT_EQ(FloatToFixedText(2.7, 0), "3");
    EXPECT_EQ(FloatToFixedText(7, -3), "7");
    // Here 400 decimals give "0", the comma and 400 digits, 402 characters in all.
    EXPECT_EQ(FloatToFixedText(1e-300, 400).size(), 402);
    QLocale::setDefault(QLocale::c());
    // Even 1e20 stays in plain digits in the fixed form; it never switches to an exponent.
    EXPECT_EQ(FloatToFixedText(1e20, 1), "100000000000000000000.0");
}

// Only a complete number in the current locale passes. A dot, grouping, surrounding spaces, a bare
// or dangling exponent, inf, nan, an overflowing 1e400 and a hexadecimal prefix are all rejected.
TEST_F(NumberTextTest, ParsersAcceptOnlyTheWholeNumber) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(TryTextToFloat("-1,5"), -1.5);
    EXPECT_EQ(TryTextToFloat("+2E3"), 2000.0);
    EXPECT_EQ(TryTextToFloat("2e-3"), 0.002);
    for (const char* text :
         {"", "1.5", "1.000,5", " 1", "1 ", "1e", "e1", "+-1", "inf", "nan", "1e400", "0x1"})
        EXPECT_FALSE(TryTextToFloat(text).has_value()) << text;

    // The whole qint64 range is accepted, while one past the maximum, a lone sign, decimals,
    // exponents and non-ASCII digits give no value.
    EXPECT_EQ(TryTextToInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(TryTextToInteger(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    for (const char16_t* text : {u"", u"+", u"1.0", u"1,0", u"1e3", u"\u0661", u"9223372036854775808"})
        EXPECT_FALSE(TryTextToInteger(text).has_value());

    // Sixteen hexadecimal digits fill all 64 bits, so a leading 8 gives the most negative value;
    // letter case does not matter.
    EXPECT_EQ(HexadecimalToInteger("8000000000000000"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(HexadecimalToInteger("7fffFFFFffffFFFF"), std::numeric_limits<qint64>::max());
}

// Truncation goes toward zero. 9223372036854774784 is the largest double below 2^63 and still
// fits, 2^63 itself throws, -2^63 fits exactly, and NaN throws.
TEST_F(NumberTextTest, TruncationNeverLeavesSixtyFourBits) {
    EXPECT_EQ(TruncateToInteger(-2.9, "x"), -2);
    EXPECT_EQ(TruncateToInteger(9223372036854774784.0, "x"), 9223372036854774784);
    EXPECT_THROW(TruncateToInteger(9223372036854775808.0, "x"), ConversionError);
    EXPECT_EQ(TruncateToInteger(-9223372036854775808.0, "x"), std::numeric_limits<qint64>::min());
    EXPECT_THROW(TruncateToInteger(std::nan(""), "x"), ConversionError);

    // The saturating variant never throws: out-of-range values clamp to the qint64 limits and NaN
    // gives 0.
    EXPECT_EQ(SaturatingTruncate(1e30), std::numeric_limits<qint64>::max());
    EXPECT_EQ(SaturatingTruncate(-1e30), std::numeric_limits<qint64>::min());
    EXPECT_EQ(SaturatingTruncate(std::nan("")), 0);
    EXPECT_EQ(SaturatingTruncate(-3.7), -3);
}

} // namespace
