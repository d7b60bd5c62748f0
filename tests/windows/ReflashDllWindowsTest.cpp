// ReflashDll.dll as Windows hosts see it: loaded with LoadLibrary, its
// export table holds exactly the documented names (undecorated, also in the
// 32-bit build), and ReflashGetDllVersion reads the version block of the
// library's own file: the built version, or "1.00" for a copy whose
// resources were removed.
#include "ReflashDll.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The expected export table, compared as a set, so order does not matter and each name counts
// once. A missing export and an extra one both fail the first test.
const std::set<std::string> DocumentedNames = {
    "ReflashInit", "ReflashTerminate", "ReflashSetCommPort", "ReflashOpen", "ReflashIsOpened",
    "ReflashGetDllVersion", "ReflashGetKeldaIDFromName", "ReflashGetKeldaIDFromBootID", "ReflashGetDeviceName",
    "ReflashGetBootloaderID", "ReflashGetBootloaderIDFromFirmwareFile", "ReflashGetFirmwareVersion",
    "ReflashIsValidFirmwareFile", "ReflashGetSerialNumber", "ReflashSetSerialNumber", "ReflashGetSerialPortList",
    "ReflashGetDeviceList", "ReflashSelectDevice", "ReflashWaitDeviceListChange", "ReflashWrite", "ReflashRead",
    "ReflashEnterBootloaderMode", "ReflashInitBootloaderMode", "ReflashEraseMemory", "ReflashWriteMemory",
    "ReflashWriteProgramSize", "ReflashEnterAppMode", "ReflashVerifyFirmwareUpdate", "ReflashGetError",
    "ReflashGetUpdateStepIndex", "ReflashGetUpdateStepDescription", "ReflashGetWriteProgress",
    "ReflashGetTimeLeft", "ReflashShow", "ReflashHide",
    // The additions of this library (its header documents them).
    "ReflashSetPortName", "ReflashSetMessagePump", "ReflashGetSerialPortListBounded",
    "ReflashGetDeviceListBounded"};

// Each test loads the built library from the build's output folder.
const fs::path ShippedLibrary = fs::path(VANTREL_OUTPUT_DIR) / "ReflashDll.dll";

// The names in a loaded module's export directory.
std::set<std::string> ExportedNames(HMODULE module) {
    // A loaded module's handle is its base address, so every relative virtual address in the
    // headers is added to base directly.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew is the offset of the NT headers from the start of the image; IMAGE_NT_HEADERS has
    // the layout of the test's own bitness, which matches the library it loads.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::set<std::string> names;
    // A module without an export directory yields an empty set, which then differs from
    // DocumentedNames.
    if (entry.VirtualAddress == 0)
        return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    // AddressOfNames points to NumberOfNames offsets, each to a zero-terminated name. Exports
    // reached only by ordinal have no name and do not appear here.
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
    return names;
}

std::string VersionOf(HMODULE module) {
    using GetDllVersion = const char*(REFLASH_CALL*)();
    // GetProcAddress's result is converted through void* to the declared calling convention and
    // signature.
    const auto get = reinterpret_cast<GetDllVersion>(
        reinterpret_cast<void*>(GetProcAddress(module, "ReflashGetDllVersion")));
    // A missing export and a null return give distinct texts, so a failed expectation shows which
    // case happened.
    if (!get)
        return "(no ReflashGetDllVersion)";
    const char* text = get();
    return text ? text : "(null)";
}

class LoadedLibrary {
public:
    // A failed load leaves a null module; each test asserts on it and prints GetLastError.
    explicit LoadedLibrary(const fs::path& path) : module_(LoadLibraryW(path.c_str())) {}
    ~LoadedLibrary() {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

TEST(ShippedReflashDll, ExportsExactlyTheDocumentedNames) {
    const LoadedLibrary library(ShippedLibrary);
    ASSERT_NE(library.get(), nullptr) << "error " << GetLastError();
    EXPECT_EQ(ExportedNames(library.get()), DocumentedNames);
    // Besides the directory scan, each name must also resolve through GetProcAddress, the way a
    // host finds it.
    for (const std::string& name : DocumentedNames)
        EXPECT_NE(GetProcAddress(library.get(), name.c_str()), nullptr) << name;

    // A function called through the loaded library keeps its contract.
    using GetError = std::uint8_t(REFLASH_CALL*)();
    const auto getError =
        reinterpret_cast<GetError>(reinterpret_cast<void*>(GetProcAddress(library.get(), "ReflashGetError")));
    ASSERT_NE(getError, nullptr);
    // Straight after loading, before any other call, the error code reads 0.
    EXPECT_EQ(getError(), 0);
}

TEST(ShippedReflashDll, ReadsItsVersionFromItsOwnVersionBlock) {
    const LoadedLibrary library(ShippedLibrary);
    ASSERT_NE(library.get(), nullptr) << "error " << GetLastError();
    EXPECT_EQ(VersionOf(library.get()), REFLASH_EXPECTED_VERSION);
}

TEST(ShippedReflashDll, ACopyWithoutTheVersionResourceSays100) {
    // A fixed folder is emptied first, because copy_file fails when a copy from an earlier run is
    // still there.
    const fs::path folder = fs::temp_directory_path() / "reflash-dll-windows-tests" / "without-resource";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path copy = folder / "ReflashDll.dll";
    fs::copy_file(ShippedLibrary, copy);
    // Removes every resource of the copy, the version block among them.
    const HANDLE update = BeginUpdateResourceW(copy.c_str(), TRUE);
    ASSERT_NE(update, nullptr) << "error " << GetLastError();
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE)) << "error " << GetLastError();
    DWORD ignored = 0;
    // A size of 0 confirms the precondition: the copy no longer has a version block.
    ASSERT_EQ(GetFileVersionInfoSizeW(copy.c_str(), &ignored), 0u) << "the copy still has a version block";

    const LoadedLibrary library(copy);
    ASSERT_NE(library.get(), nullptr) << "error " << GetLastError();
    // Loaded from its own path, the copy's ReflashGetDllVersion finds no version block in its file
    // and gives 1.00.
    EXPECT_EQ(VersionOf(library.get()), "1.00");
}

} // namespace
