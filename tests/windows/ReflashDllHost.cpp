// A host program of ours, as a Windows host uses ReflashDll.dll: it loads
// the library with LoadLibrary, finds each function with GetProcAddress and
// runs one whole update in the firmware window's calling order.
//
//   ReflashDllHost FIRMWARE MODEL-NAME COM-NUMBER [--register-port FRIENDLY-NAME]
//
// --register-port first registers a device of the "Ports" setup class with
// that friendly name for COM<COM-NUMBER> (as an instrument's USB driver
// does), so that the library's port checks find the instrument by its name,
// and removes it at the end. Prints each step; exit 0 when the update
// completed, 1 naming the step that failed, 2 for wrong arguments.
#include "ReflashDll.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

HMODULE library = nullptr;

// The exported function name, typed as the header declares it.
template <typename Function> Function* Resolve(Function*, const char* name) {
    auto* function = reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!function) {
        std::fprintf(stderr, "ReflashDll.dll exports no %s\n", name);
        std::exit(1);
    }
    return function;
}
#define REFLASH_FUNCTION(name) const auto call##name = Resolve(&name, #name)

// The instrument's port as the system lists it while the update runs.
class RegisteredPort {
public:
    RegisteredPort(const std::wstring& friendlyName, const std::wstring& portName)
        : set_(SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr)) {
        device_.cbSize = sizeof device_;
        registered_ = SetupDiCreateDeviceInfoW(set_, L"Ports", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                               DICD_GENERATE_ID, &device_) &&
                      SetupDiRegisterDeviceInfo(set_, &device_, 0, nullptr, nullptr, nullptr);
        if (!registered_)
            return;
        SetupDiSetDeviceRegistryPropertyW(set_, &device_, SPDRP_FRIENDLYNAME,
                                          reinterpret_cast<const BYTE*>(friendlyName.c_str()),
                                          static_cast<DWORD>((friendlyName.size() + 1) * sizeof(wchar_t)));
        const HKEY key = SetupDiCreateDevRegKeyW(set_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
        if (key != INVALID_HANDLE_VALUE) {
            RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName.c_str()),
                           static_cast<DWORD>((portName.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    ~RegisteredPort() {
        if (registered_)
            SetupDiRemoveDevice(set_, &device_);
        SetupDiDestroyDeviceInfoList(set_);
    }
    bool registered() const { return registered_; }

private:
    HDEVINFO set_;
    SP_DEVINFO_DATA device_{};
    bool registered_ = false;
};

std::wstring Widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

int Failed(const char* step) {
    std::printf("failed: %s\n", step);
    return 1;
}

int RunUpdate(const char* firmware, const char* modelName, std::uint8_t port) {
    REFLASH_FUNCTION(ReflashInit);
    REFLASH_FUNCTION(ReflashTerminate);
    REFLASH_FUNCTION(ReflashGetKeldaIDFromName);
    REFLASH_FUNCTION(ReflashSetCommPort);
    REFLASH_FUNCTION(ReflashOpen);
    REFLASH_FUNCTION(ReflashGetError);
    REFLASH_FUNCTION(ReflashIsValidFirmwareFile);
    REFLASH_FUNCTION(ReflashEnterBootloaderMode);
    REFLASH_FUNCTION(ReflashSelectDevice);
    REFLASH_FUNCTION(ReflashGetBootloaderID);
    REFLASH_FUNCTION(ReflashInitBootloaderMode);
    REFLASH_FUNCTION(ReflashEraseMemory);
    REFLASH_FUNCTION(ReflashWriteMemory);
    REFLASH_FUNCTION(ReflashWriteProgramSize);
    REFLASH_FUNCTION(ReflashEnterAppMode);
    REFLASH_FUNCTION(ReflashVerifyFirmwareUpdate);
    REFLASH_FUNCTION(ReflashGetFirmwareVersion);
    REFLASH_FUNCTION(ReflashGetDllVersion);

    std::printf("library %s\n", callReflashGetDllVersion());
    if (!callReflashInit())
        return Failed("ReflashInit");
    const std::uint16_t model = callReflashGetKeldaIDFromName(modelName);
    std::printf("model %u\n", model);
    if (model == 0)
        return Failed("ReflashGetKeldaIDFromName");
    callReflashSetCommPort(port);
    if (!callReflashOpen(firmware, 100, model))
        return Failed("ReflashOpen");
    if (const unsigned error = callReflashGetError(); error != 0) {
        std::printf("error %u\n", error);
        return Failed("ReflashGetError");
    }
    std::printf("firmware %u\n", callReflashGetFirmwareVersion());
    if (!callReflashIsValidFirmwareFile(model))
        return Failed("ReflashIsValidFirmwareFile");
    if (!callReflashEnterBootloaderMode(0, 0))
        return Failed("ReflashEnterBootloaderMode");
    callReflashSelectDevice(0x2044, 0x0810, callReflashGetBootloaderID(model));
    // Each step only after the previous one succeeded.
    const std::pair<const char*, std::function<bool()>> steps[] = {
        {"ReflashInitBootloaderMode", [=] { return callReflashInitBootloaderMode() != 0; }},
        {"ReflashEraseMemory", [=] { return callReflashEraseMemory() != 0; }},
        {"ReflashWriteMemory", [=] { return callReflashWriteMemory() != 0; }},
        {"ReflashWriteProgramSize", [=] { return callReflashWriteProgramSize(0) != 0; }},
        {"ReflashEnterAppMode", [=] { return callReflashEnterAppMode(0, 0) != 0; }},
        {"ReflashVerifyFirmwareUpdate", [=] { return callReflashVerifyFirmwareUpdate() != 0; }},
    };
    for (const auto& [name, run] : steps) {
        if (!run())
            return Failed(name);
        std::printf("done: %s\n", name);
    }
    callReflashTerminate();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fputs("usage: ReflashDllHost FIRMWARE MODEL-NAME COM-NUMBER [--register-port FRIENDLY-NAME]\n", stderr);
        return 2;
    }
    const int port = std::atoi(argv[3]);
    if (port < 1 || port > 255)
        return 2;
    library = LoadLibraryW(L"ReflashDll.dll");
    if (!library) {
        std::fprintf(stderr, "ReflashDll.dll cannot be loaded (error %lu)\n", GetLastError());
        return 1;
    }
    int result = 1;
    {
        std::unique_ptr<RegisteredPort> registered;
        if (argc == 6) {
            registered = std::make_unique<RegisteredPort>(Widened(argv[5]), L"COM" + std::to_wstring(port));
            if (!registered->registered()) {
                std::fputs("the port device cannot be registered\n", stderr);
                return 1;
            }
        }
        result = RunUpdate(argv[1], argv[2], static_cast<std::uint8_t>(port));
    }
    FreeLibrary(library);
    std::fflush(stdout);
    return result;
}
