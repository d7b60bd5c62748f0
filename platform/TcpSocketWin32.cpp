// The TCP client over Windows Sockets 2: the library started once (version
// 2.2), name resolution with getaddrinfo, a non-blocking connect bounded by
// select(), sends and receives that wait with select() as well.
#include "TcpSocket.h"

#include "TcpHostNames.h"

#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// See TcpSocketPosix.cpp: it only bounds a blocking call made elsewhere.
constexpr DWORD SocketReceiveTimeoutMs = 10;

// Started on first use and kept for the whole run; 0, or the status that
// tells why it could not be started.
TcpConnectStatus startLibrary() {
    // A function-local static is initialised once, even across threads, so WSAStartup runs at most
    // once and a failed start is never retried.
    static const TcpConnectStatus status = [] {
        WSADATA data{};
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return TcpConnectStatus::LibraryUnavailable;
        // A start that negotiated another version than 2.2 is undone with WSACleanup.
        if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
            WSACleanup();
            return TcpConnectStatus::LibraryTooOld;
        }
        return TcpConnectStatus::Connected;
    }();
    return status;
}

// Unknown getaddrinfo codes yield an empty message.
std::string resolutionMessage(int error) {
    switch (error) {
    case WSAHOST_NOT_FOUND:
        return "The host was not found.";
    case WSATRY_AGAIN:
        return "The name server is temporarily unavailable.";
    case WSANO_RECOVERY:
        return "A non-recoverable name server error occurred.";
    case WSANO_DATA:
        return "The name is valid but it has no address.";
    default:
        return {};
    }
}

struct AddressListDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;

// Returns 0 with a non-empty address list, or a Winsock error; names under "invalid" skip the
// resolver.
int resolveHost(std::string_view host, AddressList& addresses) {
    if (TcpHostNames::isReservedInvalidName(host))
        return WSAHOST_NOT_FOUND;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found);
    // Owning the list even on failure frees whatever was returned; an empty success counts as not
    // found, so connect can use the first entry.
    addresses.reset(found);
    if (error == 0 && !found)
        return WSAHOST_NOT_FOUND;
    return error;
}

// Waits until the socket can be read (or written) or the deadline passes;
// false on the time-out. A failed connect counts as ready to write.
bool waitUntilReady(SOCKET socket, bool forWriting, Clock::time_point deadline) {
    // Rounded up and clamped to 0..2^40 µs: 1.5 s left gives timeval {1, 500000}; a past deadline
    // checks once without waiting.
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now()).count();
    const long long micros = std::clamp<long long>(left, 0, 1LL << 40);
    timeval wait{static_cast<long>(micros / 1000000), static_cast<long>(micros % 1000000)};
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(socket, &failed);
    // Winsock ignores the first argument; the socket is always in the error set too, so a count
    // above 0 means ready or failed.
    const int count = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &wait);
    return count > 0;
}

bool connectWithin(SOCKET socket, const sockaddr_in& address, milliseconds timeout) {
    // The socket stays non-blocking, so later send and recv calls give WSAEWOULDBLOCK instead of
    // blocking.
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0)
        return false;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    // WSAEWOULDBLOCK here means the connection is under way.
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    if (!waitUntilReady(socket, true, Clock::now() + std::max(timeout, milliseconds::zero())))
        return false;
    // SO_ERROR tells a completed connection (0) from a failed one.
    int error = 0;
    int length = sizeof error;
    return getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

SOCKET socketOf(std::intptr_t handle) {
    return static_cast<SOCKET>(handle);
}

} // namespace

TcpConnectResult TcpSocket::connect(std::string_view host, std::uint16_t port, milliseconds timeout) {
    close();
    // A start failure returns its own status before any socket exists.
    if (const TcpConnectStatus library = startLibrary(); library != TcpConnectStatus::Connected)
        return {library, {}};
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return {TcpConnectStatus::NoSocket, {}};
    // Stored first so that fail closes the socket on every later failure.
    handle_ = static_cast<std::intptr_t>(socket);
    const auto fail = [this](TcpConnectStatus status, std::string message = {}) {
        close();
        return TcpConnectResult{status, std::move(message)};
    };

    AddressList addresses;
    if (const int error = resolveHost(host, addresses); error != 0)
        return fail(TcpConnectStatus::NameNotResolved, resolutionMessage(error));
    sockaddr_in address{};
    // Takes the first resolved address; getaddrinfo had no service, so the port is set here, e.g.
    // htons(502) sends bytes 0x01 0xF6.
    std::copy_n(reinterpret_cast<const unsigned char*>(addresses->ai_addr),
                std::min<std::size_t>(sizeof address, addresses->ai_addrlen),
                reinterpret_cast<unsigned char*>(&address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);

    // Winsock's SO_RCVTIMEO takes a DWORD of milliseconds, not POSIX's timeval.
    const DWORD receiveTimeout = SocketReceiveTimeoutMs;
    if (setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveTimeout),
                   sizeof receiveTimeout) != 0)
        return fail(TcpConnectStatus::ReceiveTimeoutRefused);
    if (!connectWithin(socket, address, timeout))
        return fail(TcpConnectStatus::ConnectFailed);
    // Requests are small and answered one at a time: each goes out at once.
    const BOOL yes = TRUE;
    // A refused TCP_NODELAY is ignored; the connection still counts as made.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    return {TcpConnectStatus::Connected, {}};
}

bool TcpSocket::send(std::span<const std::uint8_t> bytes, milliseconds timeout) {
    if (!isOpen())
        return false;
    const SOCKET socket = socketOf(handle_);
    const auto deadline = Clock::now() + std::max(timeout, milliseconds::zero());
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send takes an int length, so each call passes at most 1 MiB; 3 MiB need at least three
        // calls within the one deadline.
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - sent, 1 << 20));
        const int result = ::send(socket, reinterpret_cast<const char*>(bytes.data() + sent), chunk, 0);
        if (result > 0) {
            sent += static_cast<std::size_t>(result);
            continue;
        }
        // A full send buffer waits for writability until the deadline; any other error fails the
        // send.
        if (result == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            if (!waitUntilReady(socket, true, deadline))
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
    const SOCKET socket = socketOf(handle_);
    if (!waitUntilReady(socket, false, Clock::now() + std::max(wait, milliseconds::zero())))
        return {};
    // At most 1 MiB per call; the rest stays queued for the next receive.
    const int size = static_cast<int>(std::min<std::size_t>(buffer.size(), 1 << 20));
    const int result = ::recv(socket, reinterpret_cast<char*>(buffer.data()), size, 0);
    if (result > 0)
        return {static_cast<std::size_t>(result), false};
    // A would-block after select is an empty wait, not an ended connection.
    if (result == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
        return {};
    return {0, true}; // 0: the peer closed its side; an error: the connection failed
}

std::size_t TcpSocket::discardPending() {
    if (!isOpen())
        return 0;
    char scrap[512];
    std::size_t dropped = 0;
    for (;;) {
        // Reads until recv reports no data, a closed peer or an error; 1300 pending bytes are read
        // as 512, 512 and 276.
        const int result = ::recv(socketOf(handle_), scrap, sizeof scrap, 0);
        if (result <= 0)
            return dropped;
        dropped += static_cast<std::size_t>(result);
    }
}

bool TcpSocket::close() {
    if (!isOpen())
        return false;
    // handle_ becomes -1 before closesocket runs, so the object reads as closed even if that
    // fails.
    return closesocket(socketOf(std::exchange(handle_, -1))) == 0;
}
