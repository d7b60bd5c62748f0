// The library's own version as the host reads it with ReflashGetDllVersion.
#pragma once

#include <string>

namespace reflash {

// "major.minor.patch" as "%u.%02u.%02u": from the file's version resource on
// Windows, compiled in elsewhere; "1.00" when it cannot be read.
std::string LibraryVersionText();

// The text for a version, as above.
std::string FormatLibraryVersion(unsigned major, unsigned minor, unsigned patch);

} // namespace reflash
