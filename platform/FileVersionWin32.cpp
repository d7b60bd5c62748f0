/*
 * Finds the module that holds an address, gets its file path, loads the file's version resource
 * and reads the four numbers from its fixed block; any failing step gives nothing.
 */
#include "FileVersion.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

namespace FileVersion {

std::optional<Numbers> ofModuleAt(const void* address) {
    HMODULE module = nullptr;
    // FROM_ADDRESS takes the string argument as an address inside the module, and
    // UNCHANGED_REFCOUNT leaves no handle to free.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address), &module))
        return std::nullopt;
    std::vector<wchar_t> file(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0)
            return std::nullopt;
        // A length equal to the buffer size means the path was cut short, so the buffer doubles
        // and the call repeats.
        if (length < file.size())
            break;
        file.resize(file.size() * 2);
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.data(), &handle);
    if (size == 0)
        return std::nullopt;
    // Four times the size: the system may convert the block in place.
    std::vector<char> block(static_cast<std::size_t>(size) * 4);
    if (!GetFileVersionInfoW(file.data(), 0, static_cast<DWORD>(block.size()), block.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length < sizeof *info)
        return std::nullopt;
    return Numbers{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
                   LOWORD(info->dwFileVersionLS)};
}

} // namespace FileVersion
