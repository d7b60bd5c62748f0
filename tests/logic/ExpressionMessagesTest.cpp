// The failures of the expression language and their exact messages.
//
// Messages quote the text as the parser holds it: upper-cased, with every
// space removed. A malformed operand is quoted with the sub-expression that
// the loosest operator splits off around it ("1 + FOO + 2" splits into
// "1+FOO" and "2", so FOO is reported in <1+FOO>); a malformed whole
// expression, even inside brackets, is a syntax error of the whole text.
#include "ExpressionTestDevice.h"
#include "Expressions.h"

#include <gtest/gtest.h>

using namespace expression_test;

namespace {

struct Failure {
    QString text;
    QString message;
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << '"' << f.text.toStdString() << '"';
}

QString MessageOf(const QString& text, qint64 value = 0) {
    try {
        EvaluateExpression(Expression(text), value);
    } catch (const ExpressionError& error) {
        EXPECT_EQ(QString::fromStdString(error.what()), error.message());
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

class ExpressionFailure : public LogicTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(ExpressionFailure, RaisesMessage) {
    EXPECT_EQ(MessageOf(GetParam().text), GetParam().message);
}

Failure Sub(const char* text, const char* operand, const char* container) {
    return {QString::fromUtf8(text), QStringLiteral("Sub expression <%1> in <%2> is not valid.")
                                         .arg(QString::fromUtf8(operand), QString::fromUtf8(container))};
}

Failure Syntax(const char* text, const char* quoted) {
    return {QString::fromUtf8(text),
            QStringLiteral("Syntax error in expression ") + QString::fromUtf8(quoted)};
}

INSTANTIATE_TEST_SUITE_P(
    EmptyAndBrackets, ExpressionFailure,
    ::testing::Values(Failure{"", "Expression is empty."}, Failure{"   ", "Expression is empty."},
                      Failure{"(1 + 2", "Missing bracket \")\" in expression (1+2."},
                      Failure{"((1)", "Missing bracket \")\" in expression ((1)."},
                      // the index counts from 1 in the text without spaces
                      Failure{"1 + 2)", "Bracket mismatch in expression 1+2) at index 4."},
                      Failure{")(", "Bracket mismatch in expression )( at index 1."}));

INSTANTIATE_TEST_SUITE_P(
    WholeExpression, ExpressionFailure,
    ::testing::Values(Syntax("foo", "FOO"), Syntax("(foo)", "(FOO)"), Syntax("((Foo))", "((FOO))"),
                      Syntax("()", "()"), Syntax("01", "01"), Syntax("0x10", "0X10"), Syntax("00.5", "00.5"),
                      Syntax("0E1", "0E1"), Syntax("1.2.3", "1.2.3"), Syntax("1E", "1E"), Syntax(".", "."),
                      Syntax("1E99999", "1E99999"), Syntax("foo(1)", "FOO(1)"),
                      Syntax("sin(1, 2)", "SIN(1,2)"), Syntax("if(1, 2)", "IF(1,2)"), Syntax("sin", "SIN"),
                      Syntax("pi()", "PI()"), Syntax("2(3)", "2(3)"), Syntax("1, 2", "1,2"),
                      Syntax("1 $", "1$"),
                      // at most two operator characters stand next to each other
                      Syntax("1 +++ 2", "1+++2"), Syntax("1 <= -2", "1<=-2"), Syntax("!!!1", "!!!1")));

INSTANTIATE_TEST_SUITE_P(
    Operands, ExpressionFailure,
    ::testing::Values(Sub("1 + foo", "FOO", "1+FOO"), Sub("foo + 1", "FOO", "FOO+1"),
                      Sub("1 + 2 + foo", "FOO", "1+2+FOO"), Sub("1 + foo + 2", "FOO", "1+FOO"),
                      Sub("foo + 1 + 2", "FOO", "FOO+1"), Sub("2 * (1 + foo)", "FOO", "1+FOO"),
                      Sub("(foo) + 1", "(FOO)", "(FOO)+1"), Sub("-foo", "FOO", "-FOO"),
                      Sub("!foo", "FOO", "!FOO"), Sub("1 = !foo", "FOO", "!FOO"),
                      Sub("1 | foo", "FOO", "1|FOO"), Sub("1 & 2 < foo", "FOO", "2<FOO"),
                      Sub("sin(foo)", "FOO", "SIN(FOO)"), Sub("1 + max(1, foo)", "FOO", "MAX(1,FOO)"),
                      Sub("1 + 01", "01", "1+01"), Sub("1 + 0x10", "0X10", "1+0X10"), Sub("1 +", "", "1+"),
                      Sub("* 2", "", "*2"), Sub("-", "", "-"), Sub("sin()", "", "SIN()"),
                      Sub("1 + foo(1)", "FOO(1)", "1+FOO(1)"), Sub("1 + #", "#", "1+#"),
                      Sub("1E-2 + foo", "FOO", "1E-2+FOO"), Sub("2 ** 3", "", "2*"), Sub("1 =< 2", "", "<2"),
                      // the first failure in reading order wins, unknown names included
                      Sub("foo + 01", "FOO", "FOO+01"), Sub("01 + foo", "01", "01+FOO"),
                      Sub("foo + bar", "FOO", "FOO+BAR")));

TEST_F(ExpressionFailure, LongNames) {
    const QString longName(256, QChar('A'));
    EXPECT_EQ(MessageOf(longName + "(1)"),
              "Function name in " + longName + "(1) is too long. Maximum possible name length is 255.");
    EXPECT_EQ(MessageOf("1 + " + longName + "(1)"),
              "Function name in 1+" + longName + "(1) is too long. Maximum possible name length is 255.");
    // A function name of 255 characters is only unknown.
    EXPECT_EQ(MessageOf(QString(255, QChar('A')) + "(1)"),
              "Syntax error in expression " + QString(255, QChar('A')) + "(1)");
    // A variable name that long cannot exist.
    EXPECT_EQ(MessageOf(longName), "Syntax error in expression " + longName);
}

// A division by zero, the logarithm of a number that is not positive and the
// square root of a negative number raise; other non-finite values carry on
// and only a non-finite result raises.
INSTANTIATE_TEST_SUITE_P(
    Computation, ExpressionFailure,
    ::testing::Values(Failure{"1 / 0", "Division by zero in expression 1/0."},
                      Failure{"0 / 0", "Division by zero in expression 0/0."},
                      Failure{"5 % 0.5", "Division by zero in expression 5%0.5."},
                      Failure{"mod(5, 0.9)", "Division by zero in expression MOD(5,0.9)."},
                      Failure{"logn(1, 5)", "Division by zero in expression LOGN(1,5)."},
                      // every argument of IF and both sides of & are evaluated
                      Failure{"if(1, 1, 1 / 0)", "Division by zero in expression IF(1,1,1/0)."},
                      Failure{"0 & 1 / 0", "Division by zero in expression 0&1/0."},
                      Failure{"ln(0)", "Logarithm of a non-positive number in expression LN(0)."},
                      Failure{"log(-1)", "Logarithm of a non-positive number in expression LOG(-1)."},
                      Failure{"logn(-2, 5)", "Logarithm of a non-positive number in expression LOGN(-2,5)."},
                      Failure{"logn(2, 0)", "Logarithm of a non-positive number in expression LOGN(2,0)."},
                      Failure{"sqrt(-1)", "Square root of a negative number in expression SQRT(-1)."},
                      Failure{"exp(100000)", "Result of expression EXP(100000) is not a finite number."},
                      Failure{"pow(-8, 0.5)", "Result of expression POW(-8,0.5) is not a finite number."},
                      Failure{"1E4000 * 1E4000",
                              "Result of expression 1E4000*1E4000 is not a finite number."}));

TEST_F(ExpressionFailure, NestingIsBounded) {
    const auto nested = [](int depth) {
        return QString(depth, QChar('(')) + "1" + QString(depth, QChar(')'));
    };
    EXPECT_EQ(EvaluateExpression(Expression(nested(256)), 0), 1);
    const QString tooDeep = nested(257);
    EXPECT_EQ(MessageOf(tooDeep),
              "Expression " + tooDeep + " is nested too deeply. At most 256 levels of brackets are allowed.");
    EXPECT_TRUE(MessageOf(nested(10000)).contains("is nested too deeply"));
    EXPECT_TRUE(MessageOf(QString(10000, QChar('('))).contains("is nested too deeply"));

    // Every operator level inside every bracket level.
    QString deep;
    for (int i = 0; i < 256; ++i)
        deep += "0|1&!0=1<1+-1*1^-(";
    deep += "1" + QString(256, QChar(')'));
    EXPECT_NO_THROW(EvaluateExpression(Expression(deep), 0));
}

TEST_F(ExpressionFailure, LongTexts) {
    QString sum = "1";
    for (int i = 1; i < 50000; ++i)
        sum += "+1";
    EXPECT_EQ(EvaluateExpression(Expression(sum), 0), 50000);
    EXPECT_EQ(MessageOf(QString(100000, QChar('#'))),
              "Syntax error in expression " + QString(100000, QChar('#')));
    EXPECT_TRUE(MessageOf(sum + "+FOO").startsWith("Sub expression <FOO> in <1+1+1+"));
    EXPECT_TRUE(MessageOf(QString(100000, QChar('9'))).startsWith("Syntax error in expression 999"));
}

TEST_F(ExpressionFailure, LeavesTheValueTablesAlone) {
    SetRegisterValue("HR_A", 5);
    StoreReadValue("HR_B", 6);
    const RegisterValueTable current = CurrentValues();
    const RegisterValueTable read = ReadValues();
    EXPECT_THROW(EvaluateExpression(Expression("1 / 0"), 0), ExpressionError);
    EXPECT_THROW(EvaluateExpression(Expression("HR_A + "), 0), ExpressionError);
    EXPECT_EQ(CurrentValues(), current);
    EXPECT_EQ(ReadValues(), read);
}

} // namespace
