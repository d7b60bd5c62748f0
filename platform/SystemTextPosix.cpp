/*
 * On POSIX systems the code page is UTF-8, so text passes unchanged.
 */
#include "SystemText.h"

namespace SystemText {

std::string fromUtf8(std::string_view utf8) {
    return std::string(utf8);
}

} // namespace SystemText
