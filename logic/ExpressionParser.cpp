/*
 * Compiles an expression text into the postfix program that RunExpression executes.
 * CompileExpression uppercases the text and drops spaces, and Parser::run then pairs the brackets,
 * limits operator runs and parses from the top down. Each part is split at its loosest operator
 * outside brackets, and its operands are parsed recursively before the operator's instruction is
 * appended, so the code comes out in postfix order. Constants go to a table, each distinct name
 * gets one variable slot, and the deepest stack reached becomes stackSize. The first failure
 * stores a message in the result's error and stops parsing.
 */
#include "ExpressionParser.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace {

bool isOperatorCharacter(char16_t c) {
    switch (c) {
    case u'|':
    case u'&':
    case u'!':
    case u'=':
    case u'<':
    case u'>':
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'%':
    case u'^':
        return true;
    default:
        return false;
    }
}

// Only capitals count as letters, because the source is uppercased before parsing.
bool isLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || c == u'_';
}
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isNameCharacter(char16_t c) {
    return isLetter(c) || isDigit(c);
}
// Both digits and the decimal point may start a number, so .5 is read as a number.
bool isMantissaCharacter(char16_t c) {
    return isDigit(c) || c == u'.';
}

struct FunctionInfo {
    const char16_t* name;
    FunctionId id;
    int arity;
};

// Looked up by exact uppercase name; the arity is the argument count a call must have, and the
// evaluator's arityOf derives the same counts from FunctionId order.
constexpr FunctionInfo functionTable[] = {
    {u"SQR", FunctionId::Sqr, 1},       {u"SIN", FunctionId::Sin, 1},       {u"COS", FunctionId::Cos, 1},
    {u"TAN", FunctionId::Tan, 1},       {u"COTAN", FunctionId::Cotan, 1},   {u"ATAN", FunctionId::Atan, 1},
    {u"ACOS", FunctionId::Acos, 1},     {u"SINH", FunctionId::Sinh, 1},     {u"COSH", FunctionId::Cosh, 1},
    {u"EXP", FunctionId::Exp, 1},       {u"LN", FunctionId::Ln, 1},         {u"LOG", FunctionId::Log, 1},
    {u"SQRT", FunctionId::Sqrt, 1},     {u"ABS", FunctionId::Abs, 1},       {u"SIGN", FunctionId::Sign, 1},
    {u"TRUNC", FunctionId::Trunc, 1},   {u"CEIL", FunctionId::Ceil, 1},     {u"FLOOR", FunctionId::Floor, 1},
    {u"RND", FunctionId::Rnd, 1},       {u"RANDOM", FunctionId::Random, 1}, {u"POW", FunctionId::Pow, 2},
    {u"INTPOW", FunctionId::IntPow, 2}, {u"LOGN", FunctionId::LogN, 2},     {u"MIN", FunctionId::Min, 2},
    {u"MAX", FunctionId::Max, 2},       {u"MOD", FunctionId::Mod, 2},       {u"AND", FunctionId::BitAnd, 2},
    {u"OR", FunctionId::BitOr, 2},      {u"IF", FunctionId::If, 3},
};

const FunctionInfo* findFunction(QStringView name) {
    for (const FunctionInfo& function : functionTable)
        if (name == QStringView(function.name))
            return &function;
    return nullptr;
}

// Binary operators by binding level; 1 is the loosest. Levels 1 and 2 (| and
// &) and the prefix ! (level 3) are handled apart.
int levelOf(OpCode op) {
    // Higher numbers bind tighter; 0 keeps Or, And and the unary codes out of the level loop in
    // parse.
    switch (op) {
    case OpCode::Equal:
        return 4;
    case OpCode::Less:
    case OpCode::Greater:
    case OpCode::LessEqual:
    case OpCode::GreaterEqual:
    case OpCode::NotEqual:
        return 5;
    case OpCode::Add:
    case OpCode::Subtract:
        return 6;
    case OpCode::Multiply:
    case OpCode::Divide:
    case OpCode::IntegerDivide:
        return 7;
    case OpCode::Power:
        return 8;
    default:
        return 0;
    }
}

// An operator occurrence: where it starts in the source, how many characters it spans (2 for <>,
// <= and >=) and the instruction it emits.
struct OperatorToken {
    int position;
    int length;
    OpCode op;
};

class Parser {
public:
    // text points into the UTF-16 buffer of out.source, which the parser reads but never changes,
    // so it stays valid while the parser works.
    explicit Parser(CompiledExpression& output)
        : out(output), text(reinterpret_cast<const char16_t*>(output.source.utf16())) {}

    void run() {
        const int length = int(out.source.size());
        // An empty text, including one made only of spaces that CompileExpression removed, stops
        // here.
        if (length == 0) {
            out.error = QStringLiteral("Expression is empty.");
            return;
        }
        if (!matchBrackets(length) || !checkOperatorRuns(length))
            return;
        const TextSpan whole{0, length};
        // The top flag makes a failure of the whole text read as a syntax error rather than as an
        // invalid sub-expression.
        if (parse(whole, FailureContext{true, whole, whole})) {
            out.stackSize = maxDepth;
        } else {
            // On failure the partial code and constants are dropped, and stackSize is set only on
            // success; names gathered so far stay.
            out.code.clear();
            out.constants.clear();
        }
    }

private:
    CompiledExpression& out;
    const char16_t* text;
    std::vector<int> partner; // for each "(" the position of its ")"
    // Maps each distinct name to its slot in out.names, so A+A reads one variable twice.
    QHash<QString, int> nameIndex;
    // depth is the stack height left by the code emitted so far; maxDepth is its peak.
    int depth = 0;
    int maxDepth = 0;

    bool matchBrackets(int length) {
        partner.assign(size_t(length), -1);
        std::vector<int> open;
        for (int i = 0; i < length; ++i) {
            if (text[i] == u'(') {
                open.push_back(i);
                // The limit is checked as each bracket opens, so the error comes at the first
                // bracket beyond MaxExpressionNesting.
                if (int(open.size()) > MaxExpressionNesting) {
                    out.error =
                        QStringLiteral("Expression ") + out.source +
                        QStringLiteral(" is nested too deeply. At most %1 levels of brackets are allowed.")
                            .arg(MaxExpressionNesting);
                    return false;
                }
            } else if (text[i] == u')') {
                // A ")" with nothing open: for A)+(B the reported index is 2.
                if (open.empty()) {
                    // Positions count from 1, in the text without spaces.
                    out.error = QStringLiteral("Bracket mismatch in expression ") + out.source +
                                QStringLiteral(" at index ") + QString::number(i + 1) + QStringLiteral(".");
                    return false;
                }
                partner[size_t(open.back())] = i;
                open.pop_back();
            }
        }
        if (!open.empty()) {
            out.error =
                QStringLiteral("Missing bracket \")\" in expression ") + out.source + QStringLiteral(".");
            return false;
        }
        return true;
    }

    // At most two operator characters may stand next to each other.
    bool checkOperatorRuns(int length) {
        int run = 0;
        for (int i = 0; i < length; ++i) {
            // Runs count characters that are adjacent in the space-free text, so A<=-B (three)
            // fails while A<=B and A*-B pass.
            run = isOperatorCharacter(text[i]) ? run + 1 : 0;
            if (run > 2) {
                out.error = QStringLiteral("Syntax error in expression ") + out.source;
                return false;
            }
        }
        return true;
    }

    bool fail(const FailureContext& context) {
        out.error = FailureMessage(out, context);
        return false;
    }

    void appendInstruction(Instruction instruction, int stackEffect) {
        out.code.push_back(instruction);
        depth += stackEffect;
        maxDepth = std::max(maxDepth, depth);
    }

    // Positions of the operator characters outside brackets.
    std::vector<int> topLevelOperators(TextSpan span) const {
        std::vector<int> positions;
        for (int i = span.begin; i < span.end; ++i) {
            // Jumping to the partner skips the bracket's contents, and the loop's increment then
            // moves past the ")".
            if (text[i] == u'(')
                i = partner[size_t(i)];
            else if (isOperatorCharacter(text[i]))
                positions.push_back(i);
        }
        return positions;
    }

    // A "+" or "-" right after the "E" of a number such as 1.5E-3 is the
    // exponent's sign, not an operator.
    bool isExponentSign(int position, int spanBegin) const {
        const int e = position - 1;
        // The E must not be the first character of the span, since a mantissa has to come before
        // it.
        if (e <= spanBegin || text[e] != u'E')
            return false;
        int start = e;
        bool digit = false;
        // Walks back over digits and points; that run must hold a digit and must not continue a
        // name, so in 1.5E-3 the minus is the exponent's sign, but in X1E-3 it subtracts 3 from
        // the name X1E.
        while (start > spanBegin && isMantissaCharacter(text[start - 1])) {
            --start;
            digit = digit || isDigit(text[start]);
        }
        if (start == e || !digit)
            return false;
        return start == spanBegin || !isNameCharacter(text[start - 1]);
    }

    // The binary operators of levels 4 to 8 among the given positions, with
    // the two-character comparisons joined and prefix signs left out.
    std::vector<OperatorToken> binaryOperators(const std::vector<int>& positions, size_t count,
                                               int spanBegin) const {
        // count stops before the first top-level !, so operators behind a ! are left to the part
        // it prefixes.
        std::vector<OperatorToken> tokens;
        for (size_t k = 0; k < count; ++k) {
            const int i = positions[k];
            // Only a directly following operator character can complete a two-character
            // comparison, and ++k then skips the character it used.
            const bool nextAdjacent = k + 1 < count && positions[k + 1] == i + 1;
            const char16_t next = nextAdjacent ? text[i + 1] : u'\0';
            switch (text[i]) {
            case u'=':
                tokens.push_back({i, 1, OpCode::Equal});
                break;
            case u'<':
                if (next == u'>' || next == u'=') {
                    tokens.push_back({i, 2, next == u'>' ? OpCode::NotEqual : OpCode::LessEqual});
                    ++k;
                } else {
                    tokens.push_back({i, 1, OpCode::Less});
                }
                break;
            case u'>':
                if (next == u'=') {
                    tokens.push_back({i, 2, OpCode::GreaterEqual});
                    ++k;
                } else {
                    tokens.push_back({i, 1, OpCode::Greater});
                }
                break;
            case u'+':
            case u'-':
                if (isExponentSign(i, spanBegin))
                    break;
                // In A*-B the minus follows *, so it is a prefix sign and only * becomes a token.
                if (i == spanBegin || isOperatorCharacter(text[i - 1]))
                    break; // a prefix sign
                tokens.push_back({i, 1, text[i] == u'+' ? OpCode::Add : OpCode::Subtract});
                break;
            case u'*':
                tokens.push_back({i, 1, OpCode::Multiply});
                break;
            case u'/':
                tokens.push_back({i, 1, OpCode::Divide});
                break;
            case u'%':
                tokens.push_back({i, 1, OpCode::IntegerDivide});
                break;
            case u'^':
                tokens.push_back({i, 1, OpCode::Power});
                break;
            default:
                break;
            }
        }
        return tokens;
    }

    bool parse(TextSpan span, const FailureContext& context) {
        // Brackets around the whole part only group.
        while (span.begin < span.end && text[span.begin] == u'(' &&
               partner[size_t(span.begin)] == span.end - 1) {
            // Strips brackets that enclose the whole span: ((A+B)) becomes A+B, but (A)+(B) stays,
            // since its first bracket closes early.
            ++span.begin;
            --span.end;
        }
        // An empty span, as in () or a missing operand, fails with the context of the part that
        // held it.
        if (span.begin == span.end)
            return fail(context);

        const std::vector<int> positions = topLevelOperators(span);
        // | is looser than &, and both are looser than every other operator, so A=1&B=2 splits at
        // & first.
        for (char16_t logical : {u'|', u'&'}) {
            std::vector<OperatorToken> tokens;
            for (int position : positions)
                if (text[position] == logical)
                    tokens.push_back({position, 1, logical == u'|' ? OpCode::Or : OpCode::And});
            if (!tokens.empty())
                return parseChain(span, tokens);
        }

        // A prefix "!" takes everything after it up to the next & or | of
        // its level of brackets; no operator after a "!" splits this part.
        if (text[span.begin] == u'!')
            return parsePrefix(span, OpCode::Not);
        const size_t beforeNot = size_t(
            std::find_if(positions.begin(), positions.end(), [this](int i) { return text[i] == u'!'; }) -
            positions.begin());
        const std::vector<OperatorToken> tokens = binaryOperators(positions, beforeNot, span.begin);
        // The loosest level present splits the part. A leading sign is handled only once levels 4
        // and 5 are empty, so -2^2 is the negation of 2^2 and gives -4, while -A=B compares -A
        // with B.
        for (int level = 4; level <= 8; ++level) {
            std::vector<OperatorToken> ofLevel;
            for (const OperatorToken& token : tokens)
                if (levelOf(token.op) == level)
                    ofLevel.push_back(token);
            if (!ofLevel.empty())
                return parseChain(span, ofLevel);
            if (level == 6 && text[span.begin] == u'-')
                return parsePrefix(span, OpCode::Negate);
            if (level == 6 && text[span.begin] == u'+')
                return parsePrefix(span, std::nullopt);
        }
        // No top-level operator or prefix is left, so the span must be a single operand.
        return parseOperand(span, context);
    }

    // Operands joined by operators of one level, grouped from the left.
    bool parseChain(TextSpan span, const std::vector<OperatorToken>& tokens) {
        const size_t count = tokens.size();
        // Operand k ends where token k starts, and the last operand ends at the end of the span.
        auto operandEnd = [&](size_t k) { return k < count ? tokens[k].position : span.end; };
        for (size_t k = 0; k <= count; ++k) {
            const TextSpan operand{k == 0 ? span.begin : tokens[k - 1].position + tokens[k - 1].length,
                                   operandEnd(k)};
            // The sub-expression that holds an operand is the one the loosest
            // operator splits off: the chain up to the operand (at least up
            // to the second operand).
            const TextSpan container{span.begin, operandEnd(std::max<size_t>(k, 1))};
            // For A+B+C, the operands A and B are reported within A+B, and C within A+B+C.
            if (!parse(operand, FailureContext{false, operand, container}))
                return false;
            // Appending each operator after its right operand groups from the left: A-B-C emits A
            // B - C -, that is (A-B)-C.
            if (k > 0)
                appendInstruction({tokens[k - 1].op}, -1);
        }
        return true;
    }

    bool parsePrefix(TextSpan span, std::optional<OpCode> op) {
        const TextSpan operand{span.begin + 1, span.end};
        if (!parse(operand, FailureContext{false, operand, span}))
            return false;
        // Negate and Not replace the top value, a stack effect of 0; a unary plus appends nothing.
        if (op)
            appendInstruction({*op}, 0);
        return true;
    }

    // A number, a name or a function call.
    bool parseOperand(TextSpan span, const FailureContext& context) {
        const char16_t first = text[span.begin];
        // A leading digit or point means a number, a letter or underscore starts a name or a
        // function call, and anything else fails.
        if (isMantissaCharacter(first))
            return parseNumber(span, context);
        if (!isLetter(first))
            return fail(context);
        int nameEnd = span.begin;
        while (nameEnd < span.end && isNameCharacter(text[nameEnd]))
            ++nameEnd;
        if (nameEnd == span.end)
            return parseName(span, context);
        // A call needs the bracket right after the name to close the whole span, so SIN(X)Y fails
        // here.
        if (text[nameEnd] == u'(' && partner[size_t(nameEnd)] == span.end - 1)
            return parseCall(span, nameEnd, context);
        return fail(context);
    }

    bool parseNumber(TextSpan span, const FailureContext& context) {
        // The length includes any point and exponent; a leading zero is allowed only alone or
        // before the point, so 0 and 0.5 pass while 05 fails.
        const int length = span.end - span.begin;
        // "01" and "0x10" are no numbers.
        if (length >= 2 && text[span.begin] == u'0' && text[span.begin + 1] != u'.')
            return fail(context);
        int i = span.begin;
        int digits = 0;
        // digits counts mantissa digits on both sides of the point, so a lone point fails.
        while (i < span.end && isDigit(text[i]))
            ++i, ++digits;
        if (i < span.end && text[i] == u'.')
            for (++i; i < span.end && isDigit(text[i]); ++i)
                ++digits;
        if (digits == 0)
            return fail(context);
        // The exponent needs at least one digit after an optional sign: 1E5 and 1E-5 pass, while
        // 1E and 1E+ fail.
        if (i < span.end && text[i] == u'E') {
            ++i;
            if (i < span.end && (text[i] == u'+' || text[i] == u'-'))
                ++i;
            int exponentDigits = 0;
            while (i < span.end && isDigit(text[i]))
                ++i, ++exponentDigits;
            if (exponentDigits == 0)
                return fail(context);
        }
        if (i != span.end)
            return fail(context);

        ExpressionReal value = 0;
        // digits equal to length means there is no point and no exponent; 18 digits at most stay
        // below the qint64 limit, so the loop cannot overflow.
        if (digits == length && length <= 18) {
            // Plain whole numbers are the common case; they convert exactly.
            qint64 whole = 0;
            for (int k = span.begin; k < span.end; ++k)
                whole = whole * 10 + (text[k] - u'0');
            value = ExpressionReal(whole);
        } else if (!convertNumber(span, value)) {
            return fail(context);
        }
        out.constants.push_back(value);
        // RunExpression does not read the function field for constants or variables; index selects
        // the constant just added.
        appendInstruction({OpCode::Constant, FunctionId::Sqr, int(out.constants.size() - 1)}, 1);
        return true;
    }

    bool convertNumber(TextSpan span, ExpressionReal& value) const {
        const int length = span.end - span.begin;
        // Narrowing to char keeps every character, since parseNumber admitted only digits, the
        // point, E and signs.
        std::string ascii(size_t(length), '\0');
        for (int k = 0; k < length; ++k)
            ascii[size_t(k)] = char(text[span.begin + k]);
        const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        // An out-of-range text such as 1E99999 makes from_chars report an error code and fails, as
        // does a value that is not finite.
        return error == std::errc() && end == ascii.data() + ascii.size() && std::isfinite(value);
    }

    // Whether a variable of that name exists is known only when the
    // expression runs; the context says how to report it if not.
    bool parseName(TextSpan span, const FailureContext& context) {
        const QString name = out.source.mid(span.begin, span.end - span.begin);
        // The first occurrence fixes both the slot and the failure context kept for reporting a
        // name that turns out to be unknown.
        auto found = nameIndex.constFind(name);
        int index;
        if (found == nameIndex.cend()) {
            index = int(out.names.size());
            out.names.push_back({name, context});
            nameIndex.insert(name, index);
        } else {
            index = *found;
        }
        appendInstruction({OpCode::Variable, FunctionId::Sqr, index}, 1);
        return true;
    }

    bool parseCall(TextSpan span, int nameEnd, const FailureContext& context) {
        // The length is checked before the lookup, so an overlong name gets its own message
        // instead of a sub-expression error.
        if (nameEnd - span.begin > MaxExpressionNameLength) {
            out.error = QStringLiteral("Function name in ") + out.source +
                        QStringLiteral(" is too long. Maximum possible name length is ") +
                        QString::number(MaxExpressionNameLength) + QStringLiteral(".");
            return false;
        }
        const FunctionInfo* function = findFunction(QStringView(text + span.begin, nameEnd - span.begin));
        if (!function)
            return fail(context);

        std::vector<TextSpan> arguments;
        int argumentBegin = nameEnd + 1;
        const int inside = span.end - 1;
        // Commas split arguments only at the call's own level, and nested brackets are skipped
        // through partner, so MAX(A,MIN(B,C)) has two arguments.
        for (int i = argumentBegin; i < inside; ++i) {
            if (text[i] == u'(') {
                i = partner[size_t(i)];
            } else if (text[i] == u',') {
                arguments.push_back({argumentBegin, i});
                argumentBegin = i + 1;
            }
        }
        // The last argument is always added, so SIN() yields one empty argument that then fails to
        // parse.
        arguments.push_back({argumentBegin, inside});
        if (int(arguments.size()) != function->arity)
            return fail(context);
        for (const TextSpan& argument : arguments)
            if (!parse(argument, FailureContext{false, argument, span}))
                return false;
        // A call pops its arguments and pushes one result, so IF has an effect of -2 and a
        // one-argument function 0.
        appendInstruction({OpCode::Function, function->id}, 1 - function->arity);
        return true;
    }
};

} // namespace

// Checks a name against the parser's identifier rules without uppercasing it, so lowercase letters
// fail.
bool IsExpressionName(QStringView name) {
    if (name.isEmpty() || !isLetter(name.front().unicode()))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return isNameCharacter(c.unicode()); });
}

// A syntax error quotes the whole text (brackets around it included); a
// failed operand quotes itself as split off (brackets included) and the
// sub-expression that was split.
QString FailureMessage(const CompiledExpression& expression, const FailureContext& context) {
    // Set only for the whole text, so a failure at the top level quotes the full source.
    if (context.top)
        return QStringLiteral("Syntax error in expression ") + expression.source;
    const QString& source = expression.source;
    return QStringLiteral("Sub expression <") +
           source.mid(context.operand.begin, context.operand.end - context.operand.begin) +
           QStringLiteral("> in <") +
           source.mid(context.container.begin, context.container.end - context.container.begin) +
           QStringLiteral("> is not valid.");
}

CompiledExpression CompileExpression(const QString& text) {
    CompiledExpression compiled;
    // Names and words are case-insensitive; spaces are ignored altogether,
    // so messages quote the text without them.
    compiled.source = text.toUpper();
    // Only the space character is removed; other whitespace stays and fails as a character no rule
    // accepts.
    compiled.source.remove(QChar(u' '));
    // run fills compiled in place: code, constants, names and stackSize on success, or error
    // otherwise.
    Parser(compiled).run();
    return compiled;
}
