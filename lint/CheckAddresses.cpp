// Physical addresses: Vantrel finds the register of an address (for the
// address intervals of after-write rules) as the first at it, and two
// registers at one address read and write the same instrument register.
#include "LintChecks.h"
#include "LintSupport.h"

#include <QHash>

void checkAddresses(const LintInput& input, Findings& findings) {
    forEachCheckedDevice(input, [&](const DeviceFile& file) {
        const PtrList<Register>& registers = file.device.Registers.Registers;
        QHash<quint16, qsizetype> firstAt;
        for (qsizetype i = 0; i < registers.size(); ++i) {
            const auto* physical = dynamic_cast<const PhysicalRegister*>(registers[i].get());
            if (!physical || !physical->Information)
                continue;
            const quint16 address = physical->Information->Address;
            const auto first = firstAt.constFind(address);
            if (first == firstAt.cend()) {
                firstAt.insert(address, i);
                continue;
            }
            addError(findings, file.file, file.registerLine(i, "Address"),
                     QStringLiteral("duplicate-address"),
                     QStringLiteral("%1 has address %2, as %3 (line %4) has; both read and write the same "
                                    "register of the instrument")
                         .arg(physical->Information->UniqueIdentifier)
                         .arg(address)
                         .arg(uniqueIdentifierOf(*registers[*first]))
                         .arg(file.registerLine(*first)));
        }
    });
}
