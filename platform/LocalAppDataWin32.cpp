// The user's local application-data folder on Windows: the shell's known
// folder FOLDERID_LocalAppData (C:\Users\NAME\AppData\Local).
#include "DataPaths.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace DataPaths {

std::filesystem::path localApplicationDataFolder() {
    wchar_t* folder = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)) && folder)
        path = std::filesystem::path(folder);
    CoTaskMemFree(folder);
    return path;
}

} // namespace DataPaths
