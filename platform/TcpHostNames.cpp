/*
 * Tells whether a host name lies under the reserved top-level domain "invalid", ignoring ASCII
 * letter case.
 */
#include "TcpHostNames.h"

#include <algorithm>

namespace TcpHostNames {

bool isReservedInvalidName(std::string_view host) {
    // A trailing dot, as in "a.invalid.", names the same host.
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    constexpr std::string_view suffix = "invalid";
    if (host.size() < suffix.size())
        return false;
    const std::string_view tail = host.substr(host.size() - suffix.size());
    const bool matches = std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
    // The suffix must be a whole label: "x.INVALID" matches, "notinvalid" does not.
    return matches && (host.size() == suffix.size() || host[host.size() - suffix.size() - 1] == '.');
}

} // namespace TcpHostNames
