// Text in the system's 8-bit code page, as C interfaces such as the firmware
// library's exports hand it out: the ANSI code page on Windows, UTF-8
// elsewhere. The programs themselves keep UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace SystemText {

// UTF-8 text in the system's code page; characters it lacks become "?".
std::string fromUtf8(std::string_view utf8);

} // namespace SystemText
