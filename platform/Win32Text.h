// Text conversions at the Win32 boundary: the programs keep UTF-8, the
// system's wide ("W") functions take UTF-16, the firmware library's exports
// speak the ANSI code page. Windows builds only.
#pragma once

#include <string>
#include <string_view>

namespace Win32Text {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);
// The ANSI code page's bytes for UTF-8 text; characters it lacks become "?".
std::string utf8ToAnsi(std::string_view utf8);
// The system's message for an error code (GetLastError), without the final
// full stop; "system error N" when it has none.
std::string errorText(unsigned long code);

} // namespace Win32Text
