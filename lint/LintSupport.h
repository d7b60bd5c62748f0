// Small helpers shared by the check families.
#pragma once

#include "LintInput.h"

#include <QSet>

// The descriptions the run reports on and Vantrel could read.
template <class Visit> void forEachCheckedDevice(const LintInput& input, Visit&& visit) {
    for (const DeviceFile& file : input.devices) {
        if (file.reported && file.readable)
            visit(file);
    }
}

template <class Visit> void forEachCheckedInterface(const LintInput& input, Visit&& visit) {
    for (const InterfaceFile& file : input.interfaces) {
        if (file.reported && file.readable)
            visit(file);
    }
}

// The readable descriptions with the same four numbers as the interface description.
std::vector<const DeviceFile*> partnersOf(const LintInput& input, const InterfaceFile& interface);

// Index of the first register with exactly this identifier; -1 when none.
qsizetype registerIndex(const Device& device, const QString& uniqueIdentifier);
QSet<QString> registerIdentifiers(const Device& device);

// "device identifier 10, version 1, hardware version 2, firmware version 3"
QString numbersText(const DeviceIdentification& identification);

// A text quoted for a message.
QString quoted(const QString& text);
