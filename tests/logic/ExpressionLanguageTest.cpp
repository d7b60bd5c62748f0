// The expression language: operator levels and grouping, the prefix rules,
// numbers, names, functions and the rounding of results.
#include "ExpressionTestDevice.h"
#include "Expressions.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace expression_test;

namespace {

// One evaluation: the text, the expected integer result, and the number bound to VALUE (0 unless a
// case sets it).
struct Case {
    const char* text;
    qint64 expected;
    qint64 value = 0;
};

// gtest uses this to print a parameter; only the quoted text is shown, not the expected value.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ExpressionValue : public LogicTest, public ::testing::WithParamInterface<Case> {};

// The text is read as UTF-8, compiled and evaluated with c.value as VALUE; the rounded integer
// result must equal c.expected.
TEST_P(ExpressionValue, Evaluates) {
    const Case& c = GetParam();
    EXPECT_EQ(EvaluateExpression(Expression(QString::fromUtf8(c.text)), c.value), c.expected);
}

// Level 1 binds loosest and level 8 tightest. Traced examples: "1 + !0 = 1" is 1 + !(0 = 1) = 2;
// "2 * !0 + 1" is 2 * !(0 + 1) = 0; "!2 - 2" is !(0) = 1. "3 > 2 > 1" is (3 > 2) > 1, that is 1 >
// 1 = 0. "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2 = 64, and "-2 ^ 2" gives -4, so the sign applies after the
// power. "1 / 4 * 8" keeps the fraction 0.25 and gives 2. "7.9 % 2.9" gives 3, which is 7 divided
// by 2 with both operands truncated.
INSTANTIATE_TEST_SUITE_P(OperatorLevels, ExpressionValue,
                         ::testing::Values(
                             // 1: logical or, 2: logical and; any nonzero value is true
                             Case{"1 | 0", 1}, Case{"0 | 0", 0}, Case{"-2 | 0", 1}, Case{"1 & 2", 1},
                             Case{"1 & 0", 0}, Case{"6 & 3", 1}, Case{"0 & 0 | 1", 1}, Case{"1 | 1 & 0", 1},
                             // 3: prefix not, up to the next & or | of its level of brackets
                             Case{"!0", 1}, Case{"!5", 0}, Case{"!0 & 0", 0}, Case{"!(0 & 0)", 1},
                             Case{"!1 = 0", 1}, Case{"!2 - 2", 1}, Case{"!!3", 1}, Case{"1 + !0 = 1", 2},
                             Case{"2 * !0 + 1", 0}, Case{"!1 | 1", 1}, Case{"(!0) + 1", 2},
                             // 4: equal, looser than the comparisons
                             Case{"2 = 2", 1}, Case{"1 = 1 < 2", 1}, Case{"3 = 1 + 2", 1},
                             Case{"1 < 2 = 1", 1},
                             // 5: comparisons, grouped from the left
                             Case{"1 < 2", 1}, Case{"2 < 1", 0}, Case{"2 > 1", 1}, Case{"2 <= 2", 1},
                             Case{"3 <= 2", 0}, Case{"2 >= 3", 0}, Case{"3 >= 3", 1}, Case{"1 <> 2", 1},
                             Case{"2 <> 2", 0}, Case{"3 > 2 > 1", 0}, Case{"1 < -2", 0},
                             // 6: addition and subtraction, prefix signs
                             Case{"1 + 2", 3}, Case{"5 - 2 - 1", 2}, Case{"-3 + 5", 2}, Case{"2 - -3", 5},
                             Case{"+5", 5}, Case{"2 * -3", -6}, Case{"1 - 2 * 3", -5}, Case{"-2 ^ 2", -4},
                             // 7: multiplication, division, integer quotient
                             Case{"7 * 3", 21}, Case{"8 / 2 / 2", 2}, Case{"5 % 2", 2}, Case{"-7 % 2", -3},
                             Case{"7.9 % 2.9", 3}, Case{"2 * 3 ^ 2", 18}, Case{"1 / 4 * 8", 2},
                             // 8: power, grouped from the left
                             Case{"2 ^ 3", 8}, Case{"2 ^ 3 ^ 2", 64}, Case{"4 ^ 0.5", 2},
                             Case{"2 ^ -1 * 4", 2},
                             // brackets group
                             Case{"(1 + 2) * 3", 9}, Case{"((2))", 2}, Case{"-(2 + 3)", -5}));

// Because spaces are removed first, "2 3" is read as the number 23. A leading dot (".5") is
// accepted. X and Y evaluate to 0 here, TRUE to 1, and PI lies between 3.14 and 3.15. VALUE takes
// c.value, whatever case it is written in.
INSTANTIATE_TEST_SUITE_P(NumbersNamesAndSpaces, ExpressionValue,
                         ::testing::Values(Case{"1.5E3", 1500}, Case{"2E-2 * 100", 2}, Case{"1.5e+1", 15},
                                           Case{"0.5 * 4", 2}, Case{"0", 0}, Case{".5 * 4", 2},
                                           Case{"1.25E2", 125}, Case{"0.0", 0},
                                           // spaces are dropped before parsing, even inside a number
                                           Case{"  1  +  2 ", 3}, Case{"2 3", 23},
                                           // the text is upper-cased first
                                           Case{"true", 1}, Case{"True", 1}, Case{"TRUE", 1},
                                           Case{"false", 0}, Case{"pi > 3.14 & pi < 3.15", 1},
                                           Case{"x + Y", 0}, Case{"value * 2", 42, 21},
                                           Case{"Value", -7, -7}));

// Results are integers, so some cases scale by 100 to show a fraction: ATAN(1) * 4 * 100 is
// 314.159…, which gives 314. ACOS outside -1 to 1 returns 999999 rather than failing. MOD keeps
// the sign of the first argument (MOD(-5, 2) = -1). AND and OR act on bits: AND(6, 3) = 2, OR(6,
// 3) = 7, AND(-1, 255) = 255. RND(1) and RND(0) give 0, since RND gives whole numbers below its
// argument. A space between a function name and its bracket is dropped.
INSTANTIATE_TEST_SUITE_P(
    Functions, ExpressionValue,
    ::testing::Values(Case{"SQR(3)", 9}, Case{"SIN(0)", 0}, Case{"COS(0)", 1}, Case{"TAN(0)", 0},
                      Case{"COTAN(PI / 4)", 1}, Case{"ATAN(1) * 4 * 100", 314}, Case{"ACOS(1)", 0},
                      Case{"ACOS(-1) * 100", 314}, Case{"ACOS(2)", 999999}, Case{"ACOS(-1.5)", 999999},
                      Case{"SINH(0)", 0}, Case{"COSH(0)", 1}, Case{"EXP(0)", 1}, Case{"LN(EXP(3))", 3},
                      Case{"LOG(1000)", 3}, Case{"SQRT(16)", 4}, Case{"ABS(-5)", 5}, Case{"SIGN(-3)", -1},
                      Case{"SIGN(0)", 0}, Case{"SIGN(0.2)", 1}, Case{"TRUNC(-2.7) * 10", -20},
                      Case{"CEIL(2.1)", 3}, Case{"FLOOR(-2.1)", -3}, Case{"POW(2, 10)", 1024},
                      Case{"INTPOW(2.5, 2) * 4", 24}, Case{"LOGN(2, 8)", 3}, Case{"MIN(3, -1)", -1},
                      Case{"MAX(3, -1)", 3}, Case{"MOD(5, 2)", 1}, Case{"MOD(-5, 2)", -1},
                      Case{"MOD(7.9, 2.9)", 1}, Case{"AND(6, 3)", 2}, Case{"OR(6, 3)", 7},
                      Case{"AND(2.5, 3)", 2}, Case{"AND(3.5, 7)", 4}, Case{"AND(-1, 255)", 255},
                      Case{"AND(1E12, 1E12) > 0", 1}, Case{"IF(1, 2, 3)", 2}, Case{"IF(0, 2, 3)", 3},
                      Case{"IF(VALUE > 1, 10, 20)", 10, 5}, Case{"MAX(1, MIN(5, 3)) + IF(2 > 1, 10, 20)", 13},
                      Case{"sqrt (9) + abs(-1)", 4}, Case{"RND(1)", 0}, Case{"RND(0)", 0},
                      Case{"RANDOM(0)", 0}));

// Results go to single precision, 0.4 away from zero, then are truncated.
INSTANTIATE_TEST_SUITE_P(Rounding, ExpressionValue,
                         ::testing::Values(Case{"2.5", 2}, Case{"2.6", 3}, Case{"-2.5", -2}, Case{"-2.6", -3},
                                           Case{"0.59", 0}, Case{"0.6", 1}, Case{"7 / 2", 3},
                                           Case{"-7 / 2", -3}, Case{"5 / 3", 2},
                                           // single precision: 16777217 is not a float
                                           Case{"16777217", 16777216}, Case{"VALUE", 16777216, 16777217},
                                           // beyond the 64-bit range the result saturates
                                           Case{"1E30", std::numeric_limits<qint64>::max()},
                                           Case{"-1E30", std::numeric_limits<qint64>::min()},
                                           Case{"9223372036854775807", std::numeric_limits<qint64>::max()},
                                           Case{"-9223372036854775808", std::numeric_limits<qint64>::min()},
                                           Case{"1 / EXP(100000)", 0}));

class ExpressionRandom : public LogicTest {};

// Each RND(10) * 10 result must be a multiple of 10, so RND gives whole numbers. Over 300 draws
// the values seen must run from 0 to 9, with at least 8 of them distinct. Each RANDOM(1000) must
// lie between 0 and 1000, bounds included.
TEST_F(ExpressionRandom, RndGivesWholeNumbersBelowItsArgumentAndRandomAFraction) {
    // A fixed seed makes the sequence repeat from run to run, so the counts checked below come out
    // the same each time for this generator.
    SeedExpressionRandom(7);
    std::set<qint64> seen;
    for (int i = 0; i < 300; ++i) {
        // The expression is built again on each pass; the random state carries over between
        // evaluations.
        const qint64 whole = EvaluateExpression(Expression("RND(10) * 10"), 0);
        EXPECT_EQ(whole % 10, 0);
        seen.insert(whole / 10);
        const qint64 scaled = EvaluateExpression(Expression("RANDOM(1000)"), 0);
        EXPECT_GE(scaled, 0);
        EXPECT_LE(scaled, 1000);
    }
    // A std::set is ordered, so begin() holds the smallest value seen and rbegin() the largest.
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 9);
    EXPECT_GE(seen.size(), 8u);
}

// Seeding again restarts the sequence: the first draw after seed 42 must be the same both times.
TEST_F(ExpressionRandom, SameSeedSameNumbers) {
    SeedExpressionRandom(42);
    const qint64 first = EvaluateExpression(Expression("RANDOM(1000000)"), 0);
    SeedExpressionRandom(42);
    EXPECT_EQ(EvaluateExpression(Expression("RANDOM(1000000)"), 0), first);
}

} // namespace
