// Register identifiers. Every evaluation binds every register of the device
// as a variable named by its upper-cased identifier: one identifier that is
// not a name of the expression language fails them all, and one that reads
// like a variable of the language replaces it.
#include "LintChecks.h"
#include "LintSupport.h"

#include "ExpressionParser.h"

#include <QHash>

namespace {

const QStringList LanguageVariables = {QStringLiteral("VALUE"), QStringLiteral("TRUE"),
                                       QStringLiteral("FALSE"), QStringLiteral("PI"),
                                       QStringLiteral("X"),     QStringLiteral("Y")};

// Walks the registers once in file order and keeps three maps from a text to the index of the
// first register that has it: the identifier as written, its upper-cased form, and the mnemonic.
// Only later registers are compared with earlier ones, so the first occurrence is never reported
// and every repeat points back at it.
void checkDevice(const DeviceFile& file, Findings& findings) {
    const PtrList<Register>& registers = file.device.Registers.Registers;
    // Identifier exactly as written, mapped to the first register index that uses it.
    QHash<QString, qsizetype> exact;
    // Upper-cased identifier, mapped to its first register index; this is how "Temp" and "TEMP"
    // are found to collide.
    QHash<QString, qsizetype> upper;
    QHash<QString, qsizetype> mnemonics;
    for (qsizetype i = 0; i < registers.size(); ++i) {
        const RegisterInformation* information = registers[i]->information();
        // A register without information counts as having an empty identifier, so it gets the
        // empty-identifier error below.
        const QString identifier = information ? information->UniqueIdentifier : QString();
        const QString name = identifier.toUpper();
        const int line = file.registerLine(i, "UniqueIdentifier");

        // This is an else-if chain, so a register gets at most one of these errors. The
        // reserved-name test only sees names that passed the empty, length and syntax tests. The
        // length is measured on the upper-cased form.
        if (identifier.isEmpty()) {
            addError(findings, file.file, line, QStringLiteral("invalid-identifier"),
                     QStringLiteral(
                         "a register without UniqueIdentifier cannot be bound as an expression variable; "
                         "every evaluation of this description fails"));
        } else if (name.size() > MaxExpressionNameLength) {
            addError(
                findings, file.file, line, QStringLiteral("invalid-identifier"),
                QStringLiteral("%1 is longer than %2 characters; every evaluation of this description fails")
                    .arg(quoted(identifier))
                    .arg(MaxExpressionNameLength));
        } else if (!IsExpressionName(name)) {
            addError(
                findings, file.file, line, QStringLiteral("invalid-identifier"),
                QStringLiteral(
                    "%1 is not a valid expression name (a letter or _, then letters, digits and _); "
                    "every evaluation of this description fails with \"%2 is not a valid variable name.\"")
                    .arg(quoted(identifier), name));
        } else if (LanguageVariables.contains(name)) {
            addError(findings, file.file, line, QStringLiteral("reserved-identifier"),
                     QStringLiteral(
                         "%1 replaces the expression variable %2 in every expression of this description")
                         .arg(quoted(identifier), name));
        }

        // Empty identifiers are left out of both maps. Several registers without an identifier
        // therefore get only their invalid-identifier errors and no duplicate reports.
        if (!identifier.isEmpty()) {
            if (const auto first = exact.constFind(identifier); first != exact.cend()) {
                addError(
                    findings, file.file, line, QStringLiteral("duplicate-identifier"),
                    QStringLiteral("%1 is also the identifier of the register on line %2; Vantrel only ever "
                                   "finds the first")
                        .arg(quoted(identifier))
                        .arg(file.registerLine(*first)));
            } else if (const auto clash = upper.constFind(name); clash != upper.cend()) {
                addWarning(
                    findings, file.file, line, QStringLiteral("identifier-case-clash"),
                    QStringLiteral("%1 differs from %2 (line %3) only in letter case; in expressions both "
                                   "are %4 and this register hides the other")
                        .arg(quoted(identifier), quoted(uniqueIdentifierOf(*registers[*clash])))
                        .arg(file.registerLine(*clash))
                        .arg(name));
            }
            // value(key, i) returns the stored index when the key is present, so these inserts
            // never move an entry off its first register.
            exact.insert(identifier, exact.value(identifier, i));
            upper.insert(name, upper.value(name, i));
        }

        // Mnemonics are checked whatever the identifier checks found. A register with no
        // information or an empty mnemonic is skipped.
        const QString mnemonic = information ? information->Mnemonic : QString();
        if (mnemonic.isEmpty())
            continue;
        // Format version 1 keeps the mnemonic in InternalName, so the reported line is looked up
        // under that element. Only the first holder is inserted, which keeps the warnings pointing
        // at it.
        if (const auto first = mnemonics.constFind(mnemonic); first != mnemonics.cend())
            addWarning(
                findings, file.file,
                file.registerLine(i, file.formatVersion == 1 ? "InternalName" : "Mnemonic"),
                QStringLiteral("duplicate-mnemonic"),
                QStringLiteral("mnemonic %1 of %2 is also that of %3 (line %4); the configuration page "
                               "finds an edited row by its mnemonic")
                    .arg(quoted(mnemonic), identifier, uniqueIdentifierOf(*registers[*first]))
                    .arg(file.registerLine(*first)));
        else
            mnemonics.insert(mnemonic, i);
    }
}

} // namespace

void checkIdentifiers(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) { checkDevice(file, findings); });
}
