// The settings store: the persistent settings of default.ini and the values
// that several parts of the program share while it runs (the description of
// the recognised device, the device password, display flags). Window thread
// only.
#pragma once

#include "DeviceModel.h"

#include <QString>

#include <array>

// The communication settings record; copied whole.
struct ParametersCommunication {
    // Serial port name, 8-bit characters, zero-terminated. A device path:
    // the stable /dev/serial/by-id/ names of USB adapters run to some 80
    // characters, so the field holds up to 255.
    std::array<char, 256> Port{};
    int BaudRateIndex = 7;  // into 1200 … 256000, see BaudRates
    int DataBitsCode = 3;   // bits per character - 5
    int ParitySetting = 2;  // 0 even, 1 odd, 2 none, 3 mark, 4 space
    int StopBitsCode = 1;   // 0 one stop bit, other two
    int TimeoutMs = 3000;
    int ModbusAddress = 1;  // also the unit identifier on TCP
    int ConnectionType = 0; // 0 serial, 1 TCP
    int TcpProtocol = 0;    // 0 Modbus TCP, 1 Modbus RTU over TCP
    int TcpPort = 502;
    QByteArray IpUrl;       // host address or name, 8-bit text
};

inline constexpr int BaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 256000};

// Persistent settings, read from and written to default.ini (SettingsFile.h
// tells where it is). Load takes a default for every missing or non-numeric
// value and for values that cannot be right (SettingsWarnings says which);
// Save writes all fourteen keys, keeps whatever else the file holds, and
// raises SettingsFileError when the folder or file cannot be written.
void LoadSettings();
void SaveSettings();

ParametersCommunication GetCommunicationSettings();
void SetCommunicationSettings(const ParametersCommunication& parameters);

int GetAutoWrite();
void SetAutoWrite(int policy);
int GetAutoSave();
void SetAutoSave(int policy);
int GetLanguage();
void SetLanguage(int language);

// Run-time values.
bool GetShowMessages();
void SetShowMessages(bool show);
bool GetShowActivity();
void SetShowActivity(bool show);
int GetDeviceHardwareVersion();
void SetDeviceHardwareVersion(int version);
bool GetLanguageChanged();
void SetLanguageChanged(bool changed);
QString GetDevicePassword();
void SetDevicePassword(const QString& password);

// A full copy of the current device description (its lists are shared).
Device GetCurrentDevice();
// The current description without a copy, for hot paths that only read it
// during one call.
const Device& CurrentDeviceRef();
// Copies the description in, takes its default password as the device
// password and seeds both protection registers with it.
void SetCurrentDevice(const Device& device);

// For tests only: every value as when the program starts (before
// LoadSettings), and no load warnings.
void ResetSettingsForTesting();
