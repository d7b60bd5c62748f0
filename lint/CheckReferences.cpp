// Registers named by identifier that must exist: base registers (which must
// also come earlier in the file, or the register silently inherits nothing
// but empty statements), after-write register lists, compositions of virtual
// registers, the configuration registers, and the screens and monitoring
// list of interface descriptions.
#include "LintChecks.h"
#include "LintSupport.h"

#include <QFileInfo>

#include <set>

namespace {

// Shared message for every reference to an absent register. `what` describes the place that makes
// the reference.
void unknownRegister(Findings& findings, const QString& file, int line, const QString& what,
                     const QString& name) {
    addError(findings, file, line, QStringLiteral("unknown-register"),
             QStringLiteral("%1 names %2, which is no register of this description").arg(what, quoted(name)));
}

// The line of the entry holding `text` inside the first element `element`
// of the register, else of that element.
int entryLine(const DeviceFile& file, qsizetype index, const char* element, const QString& text) {
    const pugi::xml_node container = firstDescendant(file.registerNode(index), element);
    // Falls back to the register's own line for that element when the container is absent or no
    // entry's text matches.
    if (const pugi::xml_node entry = elementWithText(container, text))
        return file.source->lineOf(entry);
    return file.registerLine(index, element);
}

// An empty BaseRegister means the register has none. A negative index from registerIndex is
// treated as no such register.
void checkBaseRegister(const DeviceFile& file, qsizetype index, Findings& findings) {
    const PtrList<Register>& registers = file.device.Registers.Registers;
    const QString& base = registers[index]->SpecialDependency.BaseRegister;
    if (base.isEmpty())
        return;
    const QString own = uniqueIdentifierOf(*registers[index]);
    const qsizetype found = registerIndex(file.device, base);
    const int line = file.registerLine(index, "BaseRegister");
    if (found < 0) {
        unknownRegister(findings, file.file, line, QStringLiteral("the base register of ") + own, base);
    } else if (found >= index) {
        addError(
            findings, file.file, line, QStringLiteral("base-after-use"),
            found == index
                ? QStringLiteral("%1 names itself as its base register; it inherits empty statements and no "
                                 "formatting")
                      .arg(own)
                : QStringLiteral("base register %1 (line %2) comes after %3; a base register must be read "
                                 "first (physical registers before virtual ones), else %3 inherits empty "
                                 "statements and no formatting")
                      .arg(base)
                      .arg(file.registerLine(found))
                      .arg(own));
    }
}

void checkRegisterParts(const DeviceFile& file, qsizetype index, const QSet<QString>& identifiers,
                        std::set<const void*>& seen, Findings& findings) {
    const Register& reg = *file.device.Registers.Registers[index];
    const QString own = uniqueIdentifierOf(reg);

    // After-write rules are tracked by object address in `seen`, so a rule object shared by
    // several registers is checked once, on the first of them. A null rule is inserted once and
    // matches neither cast.
    const AfterWriteRule* rule = reg.SpecialDependency.AfterWriteRules.get();
    if (seen.insert(rule).second) {
        // Names must match an identifier of this device exactly; case is not folded.
        if (const auto* list = dynamic_cast<const RegistersList*>(rule)) {
            for (const QString& name : list->Registers) {
                if (!identifiers.contains(name))
                    unknownRegister(findings, file.file, entryLine(file, index, "RegistersList", name),
                                    QStringLiteral("the after-write rule of ") + own, name);
            }
        } else if (const auto* interval = dynamic_cast<const AddressInterval*>(rule)) {
            // The bounds are inclusive, and only physical registers with information count.
            // Example: an interval of 100 to 110 with registers at 50 and 120 is warned about. So
            // is an interval whose first address exceeds its last.
            bool holdsRegister = false;
            for (const Ptr<Register>& other : file.device.Registers.Registers) {
                const auto* physical = dynamic_cast<const PhysicalRegister*>(other.get());
                holdsRegister = holdsRegister || (physical && physical->Information &&
                                                  physical->Information->Address >= interval->FirstAddress &&
                                                  physical->Information->Address <= interval->LastAddress);
            }
            if (!holdsRegister)
                addWarning(
                    findings, file.file, file.registerLine(index, "AddressInterval"),
                    QStringLiteral("empty-address-interval"),
                    QStringLiteral("the after-write rule of %1 clears addresses %2 to %3, where no register "
                                   "lies; it does nothing")
                        .arg(own)
                        .arg(interval->FirstAddress)
                        .arg(interval->LastAddress));
        }
    }

    // Only virtual registers have compositions. The key is the address of the composition's
    // element storage, so compositions sharing storage are checked once, and empty ones are
    // skipped.
    if (const auto* virtualRegister = dynamic_cast<const VirtualRegister*>(&reg)) {
        const PtrList<Concatenation>& composition = virtualRegister->Composition;
        if (!composition.isEmpty() && seen.insert(composition.constData()).second) {
            for (const Ptr<Concatenation>& part : composition) {
                if (!identifiers.contains(part->RegisterIdentifier))
                    unknownRegister(
                        findings, file.file,
                        entryLine(file, index,
                                  file.formatVersion == 1 ? "VirtualTransformation" : "Composition",
                                  part->RegisterIdentifier),
                        QStringLiteral("the composition of ") + own, part->RegisterIdentifier);
            }
        }
    }
}

// Six optional configuration slots, each of which may name a register. An empty slot is skipped,
// and a non-empty one must be an identifier of this device.
void checkConfigurationRegisters(const DeviceFile& file, const QSet<QString>& identifiers,
                                 Findings& findings) {
    const DeviceRegisters& registers = file.device.Registers;
    // Each entry binds a reference to the name held in `registers` rather than copying it.
    const struct {
        const char* path;
        const QString& name;
    } named[] = {
        {"Device/Registers/ConfigurationRegisters/IdentificationRegisters/DeviceIdentifier",
         registers.IdentificationRegisters.DeviceIdentifier},
        {"Device/Registers/ConfigurationRegisters/IdentificationRegisters/HardwareVersion",
         registers.IdentificationRegisters.HardwareVersion},
        {"Device/Registers/ConfigurationRegisters/IdentificationRegisters/FirmwareVersion",
         registers.IdentificationRegisters.FirmwareVersion},
        {"Device/Registers/ConfigurationRegisters/CommunicationRegisters/Address",
         registers.CommunicationRegisters.Address},
        {"Device/Registers/ConfigurationRegisters/ProtectionRegisters/Autentication",
         registers.ProtectionRegisters.Autentication},
        {"Device/Registers/ConfigurationRegisters/ProtectionRegisters/Personalization",
         registers.ProtectionRegisters.Personalization},
    };
    for (const auto& entry : named) {
        if (entry.name.isEmpty() || identifiers.contains(entry.name))
            continue;
        const QString path = QString::fromLatin1(entry.path);
        // The line comes from resolving the fixed path. The message names its last two parts, for
        // example "ProtectionRegisters/Autentication".
        unknownRegister(findings, file.file, file.source->lineOf(file.source->resolvePath(path)),
                        QStringLiteral("the configuration register ") + path.section(QLatin1Char('/'), -2),
                        entry.name);
    }
}

void checkDevice(const DeviceFile& file, Findings& findings) {
    // The identifier set is built once per device. `seen` is shared by all registers of the file,
    // so shared rules and compositions are checked once per file.
    const QSet<QString> identifiers = registerIdentifiers(file.device);
    std::set<const void*> seen;
    for (qsizetype i = 0; i < file.device.Registers.Registers.size(); ++i) {
        checkBaseRegister(file, i, findings);
        checkRegisterParts(file, i, identifiers, seen, findings);
    }
    checkConfigurationRegisters(file, identifiers, findings);
}

// Each screen entry and monitoring entry must exist in every partner device, with one error per
// entry per partner that lacks it. With no partners, nothing is reported here.
void checkInterface(const LintInput& input, const InterfaceFile& file, Findings& findings) {
    const std::vector<const DeviceFile*> partners = partnersOf(input, file);
    // `node` is the XML container of the list. The k-th child gives the entry's line, which
    // assumes the list order follows the order of the XML children.
    const auto checkList = [&](const PtrList<RegisterIdentification>& list, const pugi::xml_node& node,
                               const QString& what) {
        for (qsizetype k = 0; k < list.size(); ++k) {
            for (const DeviceFile* partner : partners) {
                if (registerIndex(partner->device, list[k]->UniqueIdentifier) >= 0)
                    continue;
                addError(
                    findings, file.file, file.source->lineOf(childNodeAt(node, static_cast<int>(k))),
                    QStringLiteral("unknown-register"),
                    QStringLiteral("%1 names %2, which is no register of %3")
                        .arg(what, quoted(list[k]->UniqueIdentifier), QFileInfo(partner->file).fileName()));
            }
        }
    };

    const pugi::xml_node root = file.source->root();
    const PtrList<Category>& categories = file.structure.Categories;
    QSet<QString> categoryIdentifiers;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        // Collects category identifiers for the Order check below. The Screens node is found by
        // the category's position under Categories.
        categoryIdentifiers.insert(categories[i]->CategoryInformation.UniqueIdentifier);
        const pugi::xml_node screensNode =
            childNodeAt(root.child("Categories"), static_cast<int>(i)).child("Screens");
        const PtrList<InterfaceScreen>& screens = categories[i]->Screens;
        for (qsizetype j = 0; j < screens.size(); ++j) {
            checkList(screens[j]->Registers, childNodeAt(screensNode, static_cast<int>(j)).child("Registers"),
                      QStringLiteral("screen ") + quoted(screens[j]->ScreenInformation.UniqueIdentifier));
        }
    }
    checkList(file.structure.Monitoring.Registers, root.child("Monitoring").child("Registers"),
              QStringLiteral("the monitoring list"));

    // An Order entry naming no category is only a warning, unlike the register references.
    const PtrList<CategoryOrder>& order = file.structure.Order;
    for (qsizetype k = 0; k < order.size(); ++k) {
        if (categoryIdentifiers.contains(order[k]->UniqueIdentifier))
            continue;
        addWarning(findings, file.file,
                   file.source->lineOf(childNodeAt(root.child("Order"), static_cast<int>(k))),
                   QStringLiteral("unknown-category"),
                   QStringLiteral("Order names %1, which is no category of this interface description")
                       .arg(quoted(order[k]->UniqueIdentifier)));
    }
}

} // namespace

// Runs all device checks first, then all interface checks.
void checkReferences(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) { checkDevice(file, findings); });
    forEachCheckedInterface(input, [&](const InterfaceFile& file) { checkInterface(input, file, findings); });
}
