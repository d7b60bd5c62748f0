#include "CliDevice.h"

#include "CliArguments.h"
#include "DeviceReader.h"
#include "RegisterValues.h"
#include "Settings.h"

#include <stdexcept>

void useDescriptionFile(const QString& fileName, const QStringList& assignments) {
    QString failure;
    const Device device = readDeviceDescription(fileName, &failure);
    if (!failure.isEmpty())
        throw UsageError{fileName + QStringLiteral(" could not be read: ") + failure};
    try {
        SetCurrentDevice(device);
    } catch (const std::invalid_argument&) {
        // A default password that is not a number only matters to the
        // password registers; the description is current all the same.
    }
    // Start from nothing known, as right after a recognition.
    ResetRegisterValues();
    for (const QString& assignment : assignments) {
        const auto [identifier, value] = splitAssignment(assignment, QStringLiteral("--set"));
        SetRegisterValue(identifier, parseInteger(value, QStringLiteral("--set ") + identifier));
    }
}
