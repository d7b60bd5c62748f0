// The version a program or library file carries in its version resource
// (Windows keeps one in every executable file; other systems have none).
#pragma once

#include <optional>

namespace FileVersion {

struct Numbers {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    unsigned build = 0;
};

// Whether this system keeps versions in executable files at all.
#ifdef _WIN32
inline constexpr bool FilesCarryVersions = true;
#else
inline constexpr bool FilesCarryVersions = false;
#endif

// The file version of the fixed version block of the module (program or
// library) whose code holds address; nothing when the file has no version
// resource or it cannot be read.
std::optional<Numbers> ofModuleAt(const void* address);

} // namespace FileVersion
