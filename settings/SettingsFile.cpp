#include "SettingsFile.h"

#include "Settings.h"
#include "DataPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <SimpleIni.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr const char* Interface = "INTERFACE";
constexpr const char* CommunicationSection = "COMMUNICATION";
constexpr const char* SettingsFileName = "default.ini";
constexpr const char* SettingsFolderName = "Vantrel";
// The port-name field holds this many characters before its terminating zero.
constexpr qsizetype PortNameCapacity = static_cast<qsizetype>(sizeof(ParametersCommunication::Port)) - 1;

QStringList warnings;

bool folderIsOverridden() {
    return !qEnvironmentVariableIsEmpty(SettingsFolderVariable);
}

QString localApplicationDataFolder() {
    const std::filesystem::path folder = DataPaths::localApplicationDataFolder();
    return folder.empty() ? QString() : QDir::fromNativeSeparators(QString::fromStdU16String(folder.u16string()));
}

std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// A whole decimal integer (optionally signed) that fits an int; anything
// else, an empty value included, gives the default.
int readInteger(const CSimpleIniA& ini, const char* section, const char* key, int defaultValue) {
    const char* value = ini.GetValue(section, key, nullptr);
    if (!value)
        return defaultValue;
    const char* end = value + std::strlen(value);
    if (value != end && *value == '+')
        ++value;
    int result = 0;
    const auto [stop, error] = std::from_chars(value, end, result, 10);
    if (error != std::errc() || stop != end || value == end)
        return defaultValue;
    return result;
}

QString readString(const CSimpleIniA& ini, const char* section, const char* key) {
    return QString::fromUtf8(ini.GetValue(section, key, ""));
}

// Each UTF-16 character keeps its low byte; the field keeps its terminating
// zero, so a longer name is cut and the cut is reported instead of spilling
// over the field.
void readPortName(const QString& name, ParametersCommunication& communication) {
    communication.Port.fill('\0');
    const qsizetype kept = std::min(name.size(), PortNameCapacity);
    for (qsizetype i = 0; i < kept; ++i)
        communication.Port[static_cast<std::size_t>(i)] = static_cast<char>(name[i].unicode() & 0xFF);
    if (name.size() > PortNameCapacity)
        warnings << QStringLiteral("The serial port name \"%1\" in %2 is longer than %3 characters; "
                                   "only \"%4\" is used.")
                        .arg(name, SettingsFilePath())
                        .arg(PortNameCapacity)
                        .arg(name.left(PortNameCapacity));
}

// The port-name field as text: its bytes up to the first zero, each byte
// becoming the character of the same code (the inverse of readPortName).
QByteArray portNameForFile(const ParametersCommunication& communication) {
    const auto& port = communication.Port;
    const auto length = static_cast<qsizetype>(std::find(port.begin(), port.end(), '\0') - port.begin());
    return QString::fromLatin1(port.data(), length).toUtf8();
}

enum class FileLoad { Loaded, Missing, NotRegular, Unreadable };

// Parses the file when there is one. Only a regular file is opened: a FIFO
// or a device there would hold the program on opening or reading it.
FileLoad loadFile(const QString& fileName, CSimpleIniA& ini) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(toPath(fileName), error);
    if (status.type() == std::filesystem::file_type::not_found)
        return FileLoad::Missing;
    if (error)
        return FileLoad::Unreadable;
    if (!std::filesystem::is_regular_file(status))
        return FileLoad::NotRegular;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return FileLoad::Unreadable;
    const QByteArray content = file.readAll();
    // The parser skips lines it does not understand; it fails only when out
    // of memory, which leaves the defaults.
    ini.LoadData(content.constData(), static_cast<std::size_t>(content.size()));
    return FileLoad::Loaded;
}

// Settings that cannot be right are reported and not used: an address that
// does not fit a Modbus address would reach another instrument once cut to
// its byte (257 is unit 1), and a negative time-out has no meaning.
void replaceImpossibleValues(ParametersCommunication& communication) {
    const ParametersCommunication defaults;
    if (communication.ModbusAddress < 1 || communication.ModbusAddress > 247) {
        warnings << QStringLiteral("The Modbus address %1 in %2 is not one of 1 to 247; address %3 is used.")
                        .arg(communication.ModbusAddress)
                        .arg(SettingsFilePath())
                        .arg(defaults.ModbusAddress);
        communication.ModbusAddress = defaults.ModbusAddress;
    }
    if (communication.TimeoutMs < 0) {
        warnings << QStringLiteral("The time-out %1 ms in %2 is negative; %3 ms are used.")
                        .arg(communication.TimeoutMs)
                        .arg(SettingsFilePath())
                        .arg(defaults.TimeoutMs);
        communication.TimeoutMs = defaults.TimeoutMs;
    }
}

void setInteger(CSimpleIniA& ini, const char* section, const char* key, int value) {
    ini.SetValue(section, key, std::to_string(value).c_str());
}

void createSettingsFolder(const QString& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(toPath(folder), error))
        return;
    if (!folderIsOverridden()) {
        // The per-user data folder always exists on Windows; on a fresh Linux
        // account ~/.local/share may not, and the platform would create it.
        const QString base = localApplicationDataFolder();
        if (base.isEmpty())
            throw SettingsFileError(QStringLiteral("Cannot create the settings folder: the user's local "
                                                   "application-data folder is unknown"),
                                    std::make_error_code(std::errc::no_such_file_or_directory));
        QDir().mkpath(base);
    }
    // One level only: the parent must exist.
    if (!std::filesystem::create_directory(toPath(folder), error) && error)
        throw SettingsFileError(QStringLiteral("Cannot create the settings folder \"%1\"").arg(folder),
                                error);
}

} // namespace

QString SettingsFolderPath() {
    if (folderIsOverridden())
        return QDir::cleanPath(qEnvironmentVariable(SettingsFolderVariable));
    const QString base = localApplicationDataFolder();
    return base.isEmpty() ? QString()
                          : QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(SettingsFolderName));
}

QString SettingsFilePath() {
    const QString folder = SettingsFolderPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(SettingsFileName));
}

QStringList SettingsWarnings() {
    return warnings;
}

void clearSettingsWarnings() {
    warnings.clear();
}

void LoadSettings() {
    warnings.clear();
    CSimpleIniA ini;
    const QString fileName = SettingsFilePath();
    switch (fileName.isEmpty() ? FileLoad::Missing : loadFile(fileName, ini)) {
    case FileLoad::Loaded:
    case FileLoad::Missing:
        break;
    case FileLoad::NotRegular:
        warnings << QStringLiteral("%1 is not a regular file; the default settings are used.").arg(fileName);
        break;
    case FileLoad::Unreadable:
        warnings << QStringLiteral("Cannot read %1; the default settings are used.").arg(fileName);
        break;
    }

    SetAutoWrite(readInteger(ini, Interface, "AUTOWRITE", 1));
    SetAutoSave(readInteger(ini, Interface, "AUTOSAVE", 1));
    SetLanguage(readInteger(ini, Interface, "LANGUAGE", 1));

    ParametersCommunication communication;
    readPortName(readString(ini, CommunicationSection, "PORT"), communication);
    communication.BaudRateIndex = readInteger(ini, CommunicationSection, "BAUDRATE", 7);
    communication.DataBitsCode = readInteger(ini, CommunicationSection, "DATABITS", 3);
    communication.ParitySetting = readInteger(ini, CommunicationSection, "PARITY", 2);
    communication.StopBitsCode = readInteger(ini, CommunicationSection, "STOPBITS", 1);
    communication.TimeoutMs = readInteger(ini, CommunicationSection, "TIMEOUT", 3000);
    communication.ModbusAddress = readInteger(ini, CommunicationSection, "ADDRESS", 1);
    communication.TcpPort = readInteger(ini, CommunicationSection, "PORTATCP", 502);
    communication.ConnectionType = readInteger(ini, CommunicationSection, "TIPOCOMUNICACAO", 0);
    communication.TcpProtocol = readInteger(ini, CommunicationSection, "TIPOPROTOCOLOTCP", 0);
    communication.IpUrl = QByteArray(ini.GetValue(CommunicationSection, "IPURL", ""));
    replaceImpossibleValues(communication);
    SetCommunicationSettings(communication);
}

void SaveSettings() {
    const QString folder = SettingsFolderPath();
    createSettingsFolder(folder);
    const QString fileName = SettingsFilePath();

    // Keys are updated where they stand; other sections, keys and comments
    // of the file are kept.
    CSimpleIniA ini;
    ini.SetSpaces(false);
    switch (loadFile(fileName, ini)) {
    case FileLoad::Loaded:
    case FileLoad::Missing:
        break;
    case FileLoad::NotRegular:
        // Whatever stands there (a FIFO, a folder) is left alone.
        throw SettingsFileError(
            QStringLiteral("The settings file \"%1\" is not a regular file").arg(fileName),
            std::make_error_code(std::errc::invalid_argument));
    case FileLoad::Unreadable:
        throw SettingsFileError(QStringLiteral("Cannot read the settings file \"%1\"").arg(fileName),
                                std::make_error_code(std::errc::io_error));
    }

    setInteger(ini, Interface, "AUTOWRITE", GetAutoWrite());
    setInteger(ini, Interface, "AUTOSAVE", GetAutoSave());
    setInteger(ini, Interface, "LANGUAGE", GetLanguage());

    const ParametersCommunication communication = GetCommunicationSettings();
    ini.SetValue(CommunicationSection, "PORT", portNameForFile(communication).constData());
    setInteger(ini, CommunicationSection, "BAUDRATE", communication.BaudRateIndex);
    setInteger(ini, CommunicationSection, "DATABITS", communication.DataBitsCode);
    setInteger(ini, CommunicationSection, "PARITY", communication.ParitySetting);
    setInteger(ini, CommunicationSection, "STOPBITS", communication.StopBitsCode);
    setInteger(ini, CommunicationSection, "TIMEOUT", communication.TimeoutMs);
    setInteger(ini, CommunicationSection, "ADDRESS", communication.ModbusAddress);
    ini.SetValue(CommunicationSection, "IPURL", communication.IpUrl.constData());
    setInteger(ini, CommunicationSection, "PORTATCP", communication.TcpPort);
    setInteger(ini, CommunicationSection, "TIPOCOMUNICACAO", communication.ConnectionType);
    setInteger(ini, CommunicationSection, "TIPOPROTOCOLOTCP", communication.TcpProtocol);

    std::string content;
    if (ini.Save(content) < 0)
        throw SettingsFileError(QStringLiteral("Cannot write the settings file \"%1\"").arg(fileName),
                                std::make_error_code(std::errc::not_enough_memory));

    // Written beside the file and renamed over it, so that a failure leaves
    // the previous file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(content.data(), static_cast<qint64>(content.size())) < 0 || !file.commit())
        throw SettingsFileError(
            QStringLiteral("Cannot write the settings file \"%1\" (%2)").arg(fileName, file.errorString()),
            std::make_error_code(std::errc::io_error));
}
