// TcpSocket on POSIX sockets. The socket is non-blocking once connected:
// every wait is a poll() with its own time-out, so that no call can hold the
// caller longer than it asked for.
#include "TcpSocket.h"

#include "TcpHostNames.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The socket's own receive time-out. Every receive here polls first, so it
// only bounds a blocking call that something else might make on the socket.
constexpr int SocketReceiveTimeoutMs = 10;

std::string resolutionMessage(int error) {
    switch (error) {
    case EAI_NONAME:
        return "The host was not found.";
    case EAI_AGAIN:
        return "The name server is temporarily unavailable.";
    case EAI_FAIL:
        return "A non-recoverable name server error occurred.";
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return "The name is valid but it has no address.";
    default:
        return {};
    }
}

struct AddressListDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// Resolves host to its IPv4 addresses; 0 or the resolver's error.
int resolveHost(std::string_view host, AddressList& addresses) {
    if (TcpHostNames::isReservedInvalidName(host))
        return EAI_NONAME;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found);
    addresses.reset(found);
    if (error == 0 && !found)
        return EAI_NONAME;
    return error;
}

// poll()'s time-out for what is left until deadline, rounded up so that a
// wait never ends early.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Waits until the socket is ready for events or the deadline passes; false
// on the time-out.
bool waitUntilReady(int socket, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// Connects within timeout, so that an unreachable host cannot hold the
// caller longer than the time-out. The socket stays non-blocking.
bool connectWithin(int socket, const sockaddr_in& address, milliseconds timeout) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!waitUntilReady(socket, POLLOUT, Clock::now() + std::max(timeout, milliseconds::zero())))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace

TcpConnectResult TcpSocket::connect(std::string_view host, std::uint16_t port, milliseconds timeout) {
    close();
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return {TcpConnectStatus::NoSocket, {}};
    handle_ = socket;
    const auto fail = [this](TcpConnectStatus status, std::string message = {}) {
        close();
        return TcpConnectResult{status, std::move(message)};
    };

    AddressList addresses;
    if (const int error = resolveHost(host, addresses); error != 0)
        return fail(TcpConnectStatus::NameNotResolved, resolutionMessage(error));
    sockaddr_in address{};
    std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr),
                std::min<std::size_t>(sizeof address, addresses->ai_addrlen),
                reinterpret_cast<unsigned char*>(&address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);

    timeval receiveTimeout{};
    receiveTimeout.tv_usec = SocketReceiveTimeoutMs * 1000;
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout) != 0)
        return fail(TcpConnectStatus::ReceiveTimeoutRefused);
#ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    if (!connectWithin(socket, address, timeout))
        return fail(TcpConnectStatus::ConnectFailed);
    // Requests are small and answered one at a time: each goes out at once.
    const int yes = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return {TcpConnectStatus::Connected, {}};
}

bool TcpSocket::send(std::span<const std::uint8_t> bytes, milliseconds timeout) {
    if (!isOpen())
        return false;
    const int socket = static_cast<int>(handle_);
    const auto deadline = Clock::now() + std::max(timeout, milliseconds::zero());
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result =
            ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitUntilReady(socket, POLLOUT, deadline))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

TcpSocket::ReceiveResult TcpSocket::receive(std::span<std::uint8_t> buffer, milliseconds wait) {
    if (!isOpen())
        return {0, true};
    if (buffer.empty())
        return {};
    const int socket = static_cast<int>(handle_);
    if (!waitUntilReady(socket, POLLIN, Clock::now() + std::max(wait, milliseconds::zero())))
        return {};
    for (;;) {
        const ssize_t result = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (result > 0)
            return {static_cast<std::size_t>(result), false};
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return {};
        return {0, true}; // 0: the peer closed its side; below 0: the connection failed
    }
}

std::size_t TcpSocket::discardPending() {
    if (!isOpen())
        return 0;
    std::uint8_t scrap[512];
    std::size_t dropped = 0;
    for (;;) {
        const ssize_t result = ::recv(static_cast<int>(handle_), scrap, sizeof scrap, MSG_DONTWAIT);
        if (result > 0) {
            dropped += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        return dropped;
    }
}

bool TcpSocket::close() {
    if (!isOpen())
        return false;
    const int result = ::close(static_cast<int>(std::exchange(handle_, -1)));
    return result == 0;
}
