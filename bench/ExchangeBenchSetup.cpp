/*
 * Reads the benchmark description into the current device, loads the build's language files and
 * replaces the log sink with a line counter. It then picks registers for the exchange benchmarks
 * and turns them into an identification list. prepareController must run first: exchangedRegisters
 * reads CurrentDeviceRef, and loggedLines reports a counter that only the sink installed there
 * increments.
 */
#include "ExchangeBenchSetup.h"

#include "BenchSimulator.h"
#include "DeviceReader.h"
#include "Log.h"
#include "Settings.h"
#include "Translation.h"

#include <QSet>

#include <cstdio>

namespace {

// Shared by the sink lambda and loggedLines; it starts at zero and is never reset.
long long lineCount = 0;

} // namespace

bool prepareController() {
    QString failure;
    // Failure is signalled by a non-empty failure string, not by the returned device.
    const Device device = readDeviceDescription(benchmarkDescriptionFile(), &failure);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(benchmarkDescriptionFile()),
                     qPrintable(failure));
        return false;
    }
    SetCurrentDevice(device);
    LoadLanguages(QStringLiteral(VANTREL_OUTPUT_DIR "/strings"));
    SetLogSink([](const QString&) { ++lineCount; });
    return true;
}

QList<ExchangedRegister> exchangedRegisters(qsizetype count) {
    const Device& device = CurrentDeviceRef();
    QList<ExchangedRegister> chosen;
    QSet<quint16> addresses;
    for (const Ptr<Register>& reg : device.Registers.Registers) {
        if (chosen.size() >= count)
            break;
        // A register is skipped when it has no physical information, an empty identifier, is the
        // personalization register, or shares an already taken address, so the first register seen
        // at an address wins; with too few candidates the list comes back shorter than count.
        const auto* information = dynamic_cast<const PhysicalInformation*>(reg->information());
        if (!information || information->UniqueIdentifier.isEmpty() ||
            information->UniqueIdentifier == device.Registers.ProtectionRegisters.Personalization ||
            addresses.contains(information->Address))
            continue;
        addresses.insert(information->Address);
        chosen.append({information->UniqueIdentifier, information->Address});
    }
    return chosen;
}

RegisterIdentificationList identificationsOf(const QList<ExchangedRegister>& registers) {
    QStringList identifiers;
    for (const ExchangedRegister& reg : registers)
        identifiers.append(reg.uniqueIdentifier);
    return IdentificationsOf(identifiers);
}

long long loggedLines() {
    return lineCount;
}
