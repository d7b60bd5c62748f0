// The user's local application-data folder on Linux and other POSIX
// systems: $XDG_DATA_HOME, else ~/.local/share, as the desktop's base
// directory rules have it.
#include "DataPaths.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace DataPaths {

std::filesystem::path localApplicationDataFolder() {
    // The rules ignore a relative XDG_DATA_HOME.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        return std::filesystem::path(dataHome);
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        return {};
    return std::filesystem::path(home) / ".local" / "share";
}

} // namespace DataPaths
