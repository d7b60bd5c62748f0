/*
 * Converts UTF-8 to the ANSI code page through Win32Text::utf8ToAnsi.
 */
#include "SystemText.h"

#include "Win32Text.h"

namespace SystemText {

std::string fromUtf8(std::string_view utf8) {
    return Win32Text::utf8ToAnsi(utf8);
}

} // namespace SystemText
