/*
 * Walks a list of device descriptions and makes each one the current device in turn. For each it
 * reads the identifier register and the two version registers, stopping at the first description
 * whose values match. CandidateOrder fixes the order they are tried in, IdentifierMatches filters
 * by identifier, and VersionsMatch compares the versions after RoundDownToTen. RecogniseDevice
 * reports its progress through optional hooks and writes the three recognition flags.
 */
#include "Recognition.h"

#include "Catalogue.h"
#include "CommunicationController.h"
#include "RegisterIdentifications.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <map>

// RecognitionRunning is set at every start of RecogniseDevice and cleared only on a match, so it
// stays true after the NoAnswer, PageLeft, VersionsDiffer and NotFound outcomes.
bool RecognitionRunning = false;
bool DeviceRecognised = false;
quint16 RecognisedDeviceIdentifier = 0;

// Null entries are dropped and the rest are sorted by the identifier register's name; for example,
// names B, A, B give A first, then both B entries in their list order.
QList<Device*> CandidateOrder(const QList<Device*>& candidates) {
    // A multimap keeps equal keys in insertion order; QString compares by
    // UTF-16 code units.
    std::multimap<QString, Device*> ordered;
    for (Device* device : candidates) {
        if (device)
            ordered.emplace(device->Registers.IdentificationRegisters.DeviceIdentifier, device);
    }
    QList<Device*> result;
    result.reserve(static_cast<qsizetype>(ordered.size()));
    for (const auto& [key, device] : ordered)
        result.append(device);
    return result;
}

qint64 RoundDownToTen(qint64 value) {
    return value - value % 10;
}

bool IdentifierMatches(const Device& device, qint64 identifierRead) {
    return identifierRead == device.Identification.DeviceIdentifier;
}

// Only the tens must agree: a read of 123 against a description value of 129 gives 120 on both
// sides and matches, while 119 against 120 gives 110 and 120 and does not.
bool VersionsMatch(const Device& device, qint64 hardwareVersionRead, qint64 firmwareVersionRead) {
    return RoundDownToTen(hardwareVersionRead) == RoundDownToTen(device.Identification.FirmwareVersion) &&
           RoundDownToTen(firmwareVersionRead) == RoundDownToTen(device.Identification.HardwareVersion);
}

RecognitionResult RecogniseDevice(const QList<Device*>& candidates, const RecognitionHooks& hooks) {
    // Every hook is optional: a missing status or panel hook does nothing, and a missing page test
    // counts as still on the page.
    const auto status = [&hooks](StringsList::String text, int position) {
        if (hooks.status)
            hooks.status(text, position);
    };
    const auto stillOnPage = [&hooks] { return !hooks.stillOnPage || hooks.stillOnPage(); };
    const auto showFoundDevice = [&hooks] {
        if (hooks.showFoundDevice)
            hooks.showFoundDevice();
    };

    RecognitionRunning = true;
    if (DeviceRecognised)
        showFoundDevice();

    for (qsizetype i = 0; i < candidates.size(); ++i)
        status(RecognitionTextLoading, static_cast<int>(i));
    const QList<Device*> ordered = CandidateOrder(candidates);

    // Searching positions continue after the loading ones; with three candidates, loading shows 0,
    // 1, 2 and searching shows 4, 5, 6.
    int position = static_cast<int>(candidates.size());
    const Device* match = nullptr;
    bool identifierMatched = false;
    for (const Device* candidate : ordered) {
        if (!stillOnPage())
            break;
        status(RecognitionTextSearching, ++position);

        const IdentificationRegisters& identification = candidate->Registers.IdentificationRegisters;
        const RegisterIdentificationList registers =
            IdentificationsOf({identification.DeviceIdentifier, identification.HardwareVersion,
                               identification.FirmwareVersion});
        SetCurrentDevice(*candidate);
        if (hooks.refreshSerialPort)
            hooks.refreshSerialPort();

        // A failed read ends the whole walk instead of moving on to the next candidate, and the
        // failing code is returned to the caller.
        if (const int result = ReadRegisters(registers); result != ReadDone) {
            status(RecognitionTextNoAnswer, RecognitionProgressMaximum);
            DeviceRecognised = false;
            return {RecognitionOutcome::NoAnswer, nullptr, RecognitionTextNoAnswer, result};
        }

        // A wrong identifier skips the candidate silently; only an identifier match with wrong
        // versions can make the final outcome VersionsDiffer.
        if (!IdentifierMatches(*candidate, GetReadValue(identification.DeviceIdentifier)))
            continue;
        identifierMatched = true;
        if (VersionsMatch(*candidate, GetReadValue(identification.HardwareVersion),
                          GetReadValue(identification.FirmwareVersion))) {
            match = candidate;
            break;
        }
    }

    // Leaving the page overrides any match already found: no final status is shown and the last
    // candidate tried stays current.
    if (!stillOnPage()) {
        DeviceRecognised = false;
        return {RecognitionOutcome::PageLeft, nullptr, StringsList::NoText, 0};
    }

    // Clears the last candidate tried, so a walk without a match ends with an empty current
    // device.
    SetCurrentDevice(Device{});
    if (match) {
        status(RecognitionTextRecognised, RecognitionProgressMaximum);
        SetCurrentDevice(*match);
        RecognitionRunning = false;
        // The status line let window messages run: the user may have left.
        DeviceRecognised = stillOnPage();
        RecognisedDeviceIdentifier = match->Identification.DeviceIdentifier;
        showFoundDevice();
        ResetRegisterValues();
        return {RecognitionOutcome::Recognised, match, RecognitionTextRecognised, 0};
    }

    const StringsList::String text =
        identifierMatched ? RecognitionTextVersionsDiffer : RecognitionTextNotFound;
    status(text, RecognitionProgressMaximum);
    DeviceRecognised = false;
    return {identifierMatched ? RecognitionOutcome::VersionsDiffer : RecognitionOutcome::NotFound, nullptr,
            text, 0};
}

RecognitionResult RecogniseDevice(const RecognitionHooks& hooks) {
    return RecogniseDevice(listDevices(), hooks);
}
