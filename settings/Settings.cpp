/*
 * Holds the settings store in file-scope variables with plain getter and setter pairs;
 * LoadSettings and SaveSettings in SettingsFile.cpp read and fill it only through these functions.
 * SetCurrentDevice is the one setter with side effects: it derives the device password from the
 * description and writes it into the protection registers. ResetSettingsForTesting puts every
 * variable back to its start value and clears the load warnings, so one test does not see
 * another's state.
 */
#include "Settings.h"

#include "RegisterValues.h"
#include "SettingsFile.h"

#include <stdexcept>

namespace {

// Start-up values, in force until LoadSettings runs; ResetSettingsForTesting repeats them and must
// be kept in step with them.
int autoWrite = 2;
int autoSave = 1;
int language = 1;
ParametersCommunication communication;

Device currentDevice;
QString devicePassword;
bool showMessages = true;
bool showActivity = true;
int deviceHardwareVersion = 0;
bool languageChanged = false;

} // namespace

ParametersCommunication GetCommunicationSettings() { return communication; }
void SetCommunicationSettings(const ParametersCommunication& parameters) { communication = parameters; }

int GetAutoWrite() { return autoWrite; }
void SetAutoWrite(int policy) { autoWrite = policy; }
int GetAutoSave() { return autoSave; }
void SetAutoSave(int policy) { autoSave = policy; }
int GetLanguage() { return language; }
void SetLanguage(int value) { language = value; }

bool GetShowMessages() { return showMessages; }
void SetShowMessages(bool show) { showMessages = show; }
bool GetShowActivity() { return showActivity; }
void SetShowActivity(bool show) { showActivity = show; }
int GetDeviceHardwareVersion() { return deviceHardwareVersion; }
void SetDeviceHardwareVersion(int version) { deviceHardwareVersion = version; }
bool GetLanguageChanged() { return languageChanged; }
void SetLanguageChanged(bool changed) { languageChanged = changed; }
QString GetDevicePassword() { return devicePassword; }
void SetDevicePassword(const QString& password) { devicePassword = password; }

Device GetCurrentDevice() { return currentDevice; }
// The reference is to the store's own variable, so what it shows changes at the next
// SetCurrentDevice.
const Device& CurrentDeviceRef() { return currentDevice; }

void SetCurrentDevice(const Device& device) {
    currentDevice = device;
    devicePassword = device.DefaultPassword;
    // An empty default password leaves the device password empty and the protection registers
    // untouched.
    if (devicePassword.isEmpty())
        return;
    bool isNumber = false;
    const qint64 password = devicePassword.toLongLong(&isNumber);
    // When this throws, the description and the password text are already stored; only the
    // registers are left unseeded.
    if (!isNumber)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(devicePassword).toStdString());
    const ProtectionRegisters& protection = device.Registers.ProtectionRegisters;
    // Both protection registers get the same number, stored as a value read from the device.
    StoreReadValue(protection.Autentication, password);
    StoreReadValue(protection.Personalization, password);
}

void ResetSettingsForTesting() {
    autoWrite = 2;
    autoSave = 1;
    language = 1;
    communication = ParametersCommunication{};
    currentDevice = Device{};
    devicePassword.clear();
    showMessages = true;
    showActivity = true;
    deviceHardwareVersion = 0;
    languageChanged = false;
    clearSettingsWarnings();
}
