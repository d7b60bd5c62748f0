/*
 * Lookups shared by the check families: they match interface descriptions to readable device
 * descriptions by four identification numbers, find registers by unique identifier, and format
 * numbers and quoted texts for messages.
 */
#include "LintSupport.h"

std::vector<const DeviceFile*> partnersOf(const LintInput& input, const InterfaceFile& interface) {
    std::vector<const DeviceFile*> partners;
    for (const DeviceFile& device : input.devices) {
        // Unreadable descriptions are skipped; the partners come in input order, and there can be
        // several.
        if (device.readable &&
            device.device.Identification.sameNumbers(interface.structure.Identification.DeviceIdentification))
            partners.push_back(&device);
    }
    return partners;
}

qsizetype registerIndex(const Device& device, const QString& uniqueIdentifier) {
    const PtrList<Register>& registers = device.Registers.Registers;
    for (qsizetype i = 0; i < registers.size(); ++i) {
        // Exact, case-sensitive comparison; when an identifier repeats, the earliest register
        // wins.
        if (uniqueIdentifierOf(*registers[i]) == uniqueIdentifier)
            return i;
    }
    return -1;
}

QSet<QString> registerIdentifiers(const Device& device) {
    QSet<QString> identifiers;
    // The set drops repeated identifiers.
    for (const Ptr<Register>& reg : device.Registers.Registers)
        identifiers.insert(uniqueIdentifierOf(*reg));
    return identifiers;
}

QString numbersText(const DeviceIdentification& identification) {
    return QStringLiteral("device identifier %1, version %2, hardware version %3, firmware version %4")
        .arg(identification.DeviceIdentifier)
        .arg(identification.Version)
        .arg(identification.HardwareVersion)
        .arg(identification.FirmwareVersion);
}

QString quoted(const QString& text) {
    // Quotes inside the text are not escaped.
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}
