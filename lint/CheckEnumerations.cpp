// Enumerations: a value is shown with the first association of that value,
// and a typed text is taken as the first association with that text (letter
// case ignored). A repeated value makes a choice that writes the same value
// as another; a repeated text makes a value that cannot be typed.
#include "LintChecks.h"
#include "LintSupport.h"

#include <QHash>

#include <set>

namespace {

// Reports, for one register's enumeration, each association whose value repeats an earlier one (as
// an error) and each whose text repeats an earlier one with letter case ignored (as a warning).
// Each finding points back at the first association that holds the value or text.
void checkEnumeration(const DeviceFile& file, qsizetype index, const Enumeration& enumeration,
                      Findings& findings) {
    const pugi::xml_node list = firstDescendant(file.registerNode(index), "Enumeration");
    // The k-th association is located as the k-th child of the register's Enumeration element.
    // When there is no such child, the finding falls back to the register's Enumeration line.
    const auto lineOf = [&](qsizetype position) {
        const pugi::xml_node entry = childNodeAt(list, static_cast<int>(position));
        return entry ? file.source->lineOf(entry) : file.registerLine(index, "Enumeration");
    };
    const QString own = uniqueIdentifierOf(*file.device.Registers.Registers[index]);
    // Both maps keep the index of the first association for each key. Later duplicates are
    // reported against it and never replace it, so three equal values give two findings, both
    // naming the first.
    QHash<QString, qsizetype> values;
    QHash<QString, qsizetype> texts;
    const PtrList<Association>& associations = enumeration.Associations;
    for (qsizetype k = 0; k < associations.size(); ++k) {
        const Association& association = *associations[k];
        if (const auto first = values.constFind(association.Value); first != values.cend()) {
            addError(
                findings, file.file, lineOf(k), QStringLiteral("duplicate-enumeration-value"),
                QStringLiteral("%1: value %2 is also that of %3 (line %4); the value always shows as %3 and "
                               "choosing %5 writes it too")
                    .arg(own, quoted(association.Value), quoted(associations[*first]->Representation))
                    .arg(lineOf(*first))
                    .arg(quoted(association.Representation)));
        } else {
            values.insert(association.Value, k);
        }
        // Case folding makes "Off" and "OFF" the same key, so the second of them is reported.
        const QString text = association.Representation.toCaseFolded();
        if (const auto first = texts.constFind(text); first != texts.cend()) {
            addWarning(
                findings, file.file, lineOf(k), QStringLiteral("duplicate-enumeration-text"),
                QStringLiteral("%1: %2 is also the text of value %3 (line %4), letter case ignored; typing "
                               "it always gives %3")
                    .arg(own, quoted(association.Representation), quoted(associations[*first]->Value))
                    .arg(lineOf(*first)));
        } else {
            texts.insert(text, k);
        }
    }
}

} // namespace

void checkEnumerations(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) {
        // Several registers can share one Enumeration object. The set checks each object once,
        // under the first register that holds it.
        std::set<const void*> seen;
        const PtrList<Register>& registers = file.device.Registers.Registers;
        for (qsizetype i = 0; i < registers.size(); ++i) {
            const auto* enumeration =
                dynamic_cast<const Enumeration*>(registers[i]->VisualFormatting.ComplexRepresentation.get());
            if (enumeration && seen.insert(enumeration).second)
                checkEnumeration(file, i, *enumeration, findings);
        }
    });
}
