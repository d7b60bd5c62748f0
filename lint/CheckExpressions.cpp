// Expressions: each text of each statement (conditions, selectors, branches)
// and each decimal exponent is parsed by the expression language and its
// names resolved against the registers of the description, so that what
// every evaluation of it would fail with is reported once, with the
// language's own message.
#include "LintChecks.h"
#include "LintSupport.h"

#include "ExpressionParser.h"

#include <QHash>
#include <QRegularExpression>

#include <set>

namespace {

// Names that need no register. The keys of variables are upper-cased, so the names from
// CompileExpression are compared in that form against both lists.
const QStringList LanguageVariables = {QStringLiteral("VALUE"), QStringLiteral("TRUE"),
                                       QStringLiteral("FALSE"), QStringLiteral("PI"),
                                       QStringLiteral("X"),     QStringLiteral("Y")};

// State shared by every checkText call for one description. file and findings are references, so a
// context must not outlive the arguments of checkDevice.
struct DeviceContext {
    const DeviceFile& file;
    // Upper-cased identifier -> identifier as written, of the register that
    // binds the name (the last one of that name).
    QHash<QString, QString> variables;
    Findings& findings;
};

// Gives at most one error per text and then stops. Unknown names are checked before syntax, so a
// text with both an unknown name and a syntax error reports only the name.
void checkText(DeviceContext& context, const QString& text, int line, const QString& owner) {
    const CompiledExpression compiled = CompileExpression(text);
    for (const NameUse& use : compiled.names) {
        if (context.variables.contains(use.name) || LanguageVariables.contains(use.name))
            continue;
        addError(context.findings, context.file.file, line, QStringLiteral("unknown-name"),
                 QStringLiteral("%1: %2 is neither a register of this description nor a variable of the "
                                "expression language: \"%3\"")
                     .arg(owner, use.name, FailureMessage(compiled, use.context)));
        return;
    }
    if (!compiled.error.isEmpty()) {
        addError(context.findings, context.file.file, line, QStringLiteral("expression-syntax"),
                 QStringLiteral("%1: %2 does not parse: \"%3\"").arg(owner, quoted(text), compiled.error));
        return;
    }
    // Reached only when the text parses. For example, with a register "Temp", the text "temp + 1"
    // gives the name "TEMP" and the identifier "Temp"; the text does not contain "Temp", so
    // register-case warns.
    for (const NameUse& use : compiled.names) {
        const QString identifier = context.variables.value(use.name);
        // A register that replaces a variable of the language is reported as such.
        if (identifier.isEmpty() || text.contains(identifier) || LanguageVariables.contains(use.name))
            continue;
        addWarning(context.findings, context.file.file, line, QStringLiteral("register-case"),
                   QStringLiteral("%1: %2 names %3 in another letter case; Vantrel finds the registers an "
                                  "expression depends on by exact text and misses this one")
                       .arg(owner, quoted(text), identifier));
    }
}

// A case value is compared as text with the selector's signed decimal form.
bool canMatchSelector(const QString& value) {
    // Anchored, so it accepts "0", "7" and "-12", and rejects "007", "-0", "+3" and "1.0", none of
    // which a selector's signed decimal form can be.
    static const QRegularExpression decimal(QStringLiteral("^(0|-?[1-9][0-9]*)$"));
    return decimal.match(value).hasMatch();
}

// Walks the statement tree recursively. Nested statements keep the same node and owner, so each of
// their findings is placed by searching that node for the text.
void checkStatement(DeviceContext& context, const Statement& statement, const pugi::xml_node& node,
                    const QString& owner) {
    const XmlSource& source = *context.file.source;
    // Gives the line of the element under node whose text is exactly the given text. Failing that
    // it uses node itself, and when node is null it uses the document root.
    const auto lineOfText = [&](const QString& text) {
        const pugi::xml_node found = elementWithText(node, text);
        return source.lineOf(found ? found : node ? node : source.root());
    };
    if (const auto* expression = dynamic_cast<const Expression*>(&statement)) {
        checkText(context, expression->Text, lineOfText(expression->Text), owner);
    } else if (const auto* ifConditional = dynamic_cast<const IfConditional*>(&statement)) {
        checkText(context, ifConditional->Condition.Text, lineOfText(ifConditional->Condition.Text), owner);
        if (ifConditional->Then)
            checkStatement(context, *ifConditional->Then, node, owner);
        if (ifConditional->Else)
            checkStatement(context, *ifConditional->Else, node, owner);
    } else if (const auto* switchConditional = dynamic_cast<const SwitchConditional*>(&statement)) {
        checkText(context, switchConditional->Selector.Text, lineOfText(switchConditional->Selector.Text),
                  owner);
        for (const Ptr<Case>& entry : switchConditional->Cases) {
            if (!canMatchSelector(entry->Value))
                addWarning(
                    context.findings, context.file.file, lineOfText(entry->Value),
                    QStringLiteral("unmatchable-case"),
                    QStringLiteral("%1: case value %2 never equals a selector's value written in decimal; "
                                   "this case is never taken")
                        .arg(owner, quoted(entry->Value)));
            if (entry->Statement)
                checkStatement(context, *entry->Statement, node, owner);
        }
        if (switchConditional->DefaultCase)
            checkStatement(context, *switchConditional->DefaultCase, node, owner);
    }
}

void checkDevice(const DeviceFile& file, Findings& findings) {
    DeviceContext context{file, {}, findings};
    // Every register is entered before any text is checked, so an expression may name a register
    // defined later. A later register whose upper-cased name is the same overwrites the earlier
    // one.
    for (const Ptr<Register>& reg : file.device.Registers.Registers) {
        const QString identifier = uniqueIdentifierOf(*reg);
        context.variables.insert(identifier.toUpper(), identifier);
    }

    // Keyed by object address and shared by the statement roles and the exponents, so a statement
    // reached from several registers is checked only once.
    std::set<const void*> seen;
    const PtrList<Register>& registers = file.device.Registers.Registers;
    for (qsizetype i = 0; i < registers.size(); ++i) {
        const Register& reg = *registers[i];
        const QString own = uniqueIdentifierOf(reg);
        const pugi::xml_node entry = file.registerNode(i);
        // Pairs the element name used to find a role's line with a reference to the register's
        // statement pointer.
        const struct {
            const char* element;
            const Ptr<Statement>& statement;
        } roles[] = {
            {"Writable", reg.Constraints.Access.Writable},
            {"Displayable", reg.Constraints.Access.Displayable},
            {"Dynamic", reg.Constraints.Access.Dynamic},
            {"LowerLimit", reg.Constraints.Range.LowerLimit},
            {"UpperLimit", reg.Constraints.Range.UpperLimit},
            {"TransformationFormulae", reg.VisualFormatting.ValueTransformation.TransformationFormulae},
            {"ReverseFormulae", reg.VisualFormatting.ValueTransformation.ReverseFormulae},
        };
        for (const auto& role : roles) {
            // Inherited statements are the base register's objects: checked there.
            if (!role.statement || !seen.insert(role.statement.get()).second)
                continue;
            // When no such element lies under the register's entry, the entry itself places the
            // findings.
            const pugi::xml_node node = firstDescendant(entry, role.element);
            checkStatement(context, *role.statement, node ? node : entry,
                           own + QLatin1Char(' ') + QString::fromLatin1(role.element));
        }
        const ComplexRepresentation* representation = reg.VisualFormatting.ComplexRepresentation.get();
        // An exponent is a single expression text, not a statement, so it goes straight to
        // checkText and is located by registerLine rather than by text search.
        if (const auto* decimal = dynamic_cast<const DecimalFormatting*>(representation);
            decimal && !decimal->Exponent.isEmpty() && seen.insert(decimal).second)
            checkText(context, decimal->Exponent, file.registerLine(i, "Exponent"),
                      own + QStringLiteral(" Exponent"));
    }
}

} // namespace

void checkExpressions(const LintInput& input, Findings& findings) {
    // Each device gets a fresh context, so the register names of one description never resolve an
    // expression in another description.
    forEachCheckedDevice(input, [&](const DeviceFile& file) { checkDevice(file, findings); });
}
