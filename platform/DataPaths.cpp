#include "DataPaths.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace DataPaths {
namespace {

std::filesystem::path& overrideFolder() {
    static std::filesystem::path folder;
    return folder;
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

std::filesystem::path dataDirectory() {
    if (!overrideFolder().empty())
        return overrideFolder();
    if (const char* fromEnvironment = std::getenv(DataDirectoryVariable); fromEnvironment && *fromEnvironment)
        return std::filesystem::path(fromEnvironment);
    return executableDirectory();
}

void setDataDirectory(const std::filesystem::path& folder) { overrideFolder() = folder; }

} // namespace DataPaths
