#include "ReflashVersion.h"

#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace reflash {

namespace {

constexpr const char* UnknownVersion = "1.00";

} // namespace

std::string FormatLibraryVersion(unsigned major, unsigned minor, unsigned patch) {
    char text[40];
    std::snprintf(text, sizeof text, "%u.%02u.%02u", major, minor, patch);
    return text;
}

#ifdef _WIN32

std::string LibraryVersionText() {
    const char* file = "ReflashDll.dll";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (size == 0)
        return UnknownVersion;
    std::vector<char> block(static_cast<std::size_t>(size) * 4);
    if (!GetFileVersionInfoA(file, 0, static_cast<DWORD>(block.size()), block.data()))
        return UnknownVersion;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info)
        return UnknownVersion;
    return FormatLibraryVersion(HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                                HIWORD(info->dwFileVersionLS));
}

#else

std::string LibraryVersionText() {
#if defined(REFLASH_VERSION_MAJOR) && defined(REFLASH_VERSION_MINOR) && defined(REFLASH_VERSION_PATCH)
    return FormatLibraryVersion(REFLASH_VERSION_MAJOR, REFLASH_VERSION_MINOR, REFLASH_VERSION_PATCH);
#else
    return UnknownVersion;
#endif
}

#endif

} // namespace reflash
