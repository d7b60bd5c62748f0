// Host names that the TCP client answers without asking a name server.
#pragma once

#include <string_view>

namespace TcpHostNames {

// Names under the reserved top-level domain "invalid" never exist; they are
// answered at once, without waiting for a name server.
bool isReservedInvalidName(std::string_view host);

} // namespace TcpHostNames
