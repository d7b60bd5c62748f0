#include "DataPaths.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

// Where an installed tree keeps the data, relative to its programs' folder
// (GNUInstallDirs' share/vantrel seen from bin); set by the build.
#ifndef VANTREL_INSTALLED_DATA_FROM_BIN
#define VANTREL_INSTALLED_DATA_FROM_BIN "../share/vantrel"
#endif

namespace DataPaths {
namespace {

std::filesystem::path& overrideFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path fromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

// A folder holds the shipped data when one of these lies in it. A single
// entry is enough: a program folder may ship only part of the data (the
// updater alone, say).
bool holdsData(const std::filesystem::path& folder) {
    std::error_code error;
    for (const char* folderName : {"descriptors", "strings", "updater"})
        if (std::filesystem::is_directory(folder / folderName, error))
            return true;
    return std::filesystem::is_regular_file(folder / "extensions.ini", error);
}

} // namespace

std::filesystem::path executableDirectory() {
#ifdef _WIN32
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return std::filesystem::path(std::wstring(buffer, length)).parent_path();
#else
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path(error);
    return self.parent_path();
#endif
}

std::filesystem::path dataDirectoryFor(const std::filesystem::path& executableFolder) {
    if (!overrideFolder().empty())
        return overrideFolder();
    if (std::filesystem::path folder = fromEnvironment(DataDirectoryVariable); !folder.empty())
        return folder;
    if (holdsData(executableFolder))
        return executableFolder;
    const std::filesystem::path installed =
        (executableFolder / VANTREL_INSTALLED_DATA_FROM_BIN).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(installed, error))
        return installed;
    // Nothing anywhere: the programs name this folder when they find no data.
    return executableFolder;
}

std::filesystem::path dataDirectory() {
    return dataDirectoryFor(executableDirectory());
}

void setDataDirectory(const std::filesystem::path& folder) { overrideFolder() = folder; }

std::filesystem::path userDataDirectory() {
    if (std::filesystem::path folder = fromEnvironment(UserDirectoryVariable); !folder.empty())
        return folder;
    const std::filesystem::path base = localApplicationDataFolder();
    return base.empty() ? base : base / UserFolderName;
}

std::vector<std::filesystem::path> dataFolders(const char* name) {
    std::vector<std::filesystem::path> folders{dataDirectory() / name};
    if (const std::filesystem::path user = userDataDirectory(); !user.empty()) {
        std::filesystem::path folder = user / name;
        // The same folder twice would read every file twice.
        std::error_code error;
        if (!std::filesystem::equivalent(folders.front(), folder, error))
            folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace DataPaths
