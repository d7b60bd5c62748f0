// ExtensionAddress of a model from extensions.ini in the data folder:
// section "IRQ", key = the device identifier in decimal, value a decimal
// integer (default -1 for a missing file, key or malformed value), minus the
// identifier, minus ExtensionAddressOffset.
#include "DataPaths.h"
#include "DeviceReader.h"
#include "DeviceReaderParts.h"

#include <SimpleIni.h>

#include <memory>

namespace {

using ExtensionsIni = CSimpleIniA;

// The reading of this thread's active session, if any (each reading lane
// opens its own).
std::unique_ptr<ExtensionsIni>& sessionIni() {
    thread_local std::unique_ptr<ExtensionsIni> ini;
    return ini;
}

int& sessionDepth() {
    thread_local int depth = 0;
    return depth;
}

// The file as it is now; an empty table when it is missing or unreadable.
std::unique_ptr<ExtensionsIni> loadExtensionsIni() {
    auto ini = std::make_unique<ExtensionsIni>();
    const std::filesystem::path file = DataPaths::dataDirectory() / "extensions.ini";
    if (ini->LoadFile(file.c_str()) < 0)
        ini->Reset();
    return ini;
}

qint32 configuredValue(const ExtensionsIni& ini, quint16 deviceIdentifier) {
    const std::string key = std::to_string(deviceIdentifier);
    const char* value = ini.GetValue("IRQ", key.c_str(), nullptr);
    if (!value)
        return -1;
    return parseDecimalInteger(value).value_or(-1);
}

} // namespace

ExtensionsIniSession::ExtensionsIniSession() {
    if (sessionDepth()++ == 0)
        sessionIni() = loadExtensionsIni();
}

ExtensionsIniSession::~ExtensionsIniSession() {
    if (--sessionDepth() == 0)
        sessionIni().reset();
}

qint32 extensionAddressFor(quint16 deviceIdentifier) {
    qint32 value = -1;
    if (sessionIni())
        value = configuredValue(*sessionIni(), deviceIdentifier);
    else
        value = configuredValue(*loadExtensionsIni(), deviceIdentifier);
    // Computed in 64 bits; a value near the lower limit wraps rather than overflowing.
    return static_cast<qint32>(qint64(value) - deviceIdentifier - ExtensionAddressOffset);
}
