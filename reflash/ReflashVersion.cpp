#include "ReflashVersion.h"

#include <FileVersion.h>

#include <cstdio>

namespace reflash {

namespace {

constexpr const char* UnknownVersion = "1.00";

// Lies in the library's own image, as every address of its code and data.
const char ModuleMarker = 0;

} // namespace

std::string FormatLibraryVersion(unsigned major, unsigned minor, unsigned patch) {
    char text[40];
    std::snprintf(text, sizeof text, "%u.%02u.%02u", major, minor, patch);
    return text;
}

// The library's own file, wherever the host loaded it from and whatever it
// is called: the version block of the module that holds ModuleMarker.
std::string LibraryVersionText() {
    if constexpr (FileVersion::FilesCarryVersions) {
        const std::optional<FileVersion::Numbers> version =
            FileVersion::ofModuleAt(&ModuleMarker);
        return version ? FormatLibraryVersion(version->major, version->minor, version->patch) : UnknownVersion;
    }
#if defined(REFLASH_VERSION_MAJOR) && defined(REFLASH_VERSION_MINOR) && defined(REFLASH_VERSION_PATCH)
    return FormatLibraryVersion(REFLASH_VERSION_MAJOR, REFLASH_VERSION_MINOR, REFLASH_VERSION_PATCH);
#else
    return UnknownVersion;
#endif
}

} // namespace reflash
