// A TCP client connection for the Modbus network link: connect to a host
// and port within a time-out (name resolution included), send, receive with
// a short wait, drop whatever has arrived unread, close. The interface holds
// no type of the operating system; each platform has its own source file
// behind it. Used from one thread at a time; nothing throws.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class TcpConnectStatus {
    Connected,
    LibraryUnavailable,    // the socket library could not be started
    LibraryTooOld,         // the socket library does not offer the version needed
    NoSocket,              // no socket could be created
    ReceiveTimeoutRefused, // the socket's receive time-out could not be set
    ConnectFailed,         // refused, failed, or not completed within the time-out
    NameNotResolved,       // the host name could not be resolved
};

struct TcpConnectResult {
    TcpConnectStatus status = TcpConnectStatus::ConnectFailed;
    // NameNotResolved: why, in the words shown to the user ("The host was not
    // found."); empty for a reason that has no message.
    std::string resolutionMessage;
};

class TcpSocket {
public:
    using milliseconds = std::chrono::milliseconds;

    struct ReceiveResult {
        std::size_t count = 0; // bytes stored at the start of the buffer
        bool ended = false;    // the peer closed the connection, or it failed
    };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves host (a name or an IPv4 address; names under the reserved
    // domain "invalid" fail at once) and connects to its first address at
    // port, giving up after timeout. An open connection is closed first.
    TcpConnectResult connect(std::string_view host, std::uint16_t port, milliseconds timeout);

    bool isOpen() const;

    // Sends all of bytes within timeout; false when the connection failed,
    // was not open, or the bytes could not all be handed over in time.
    bool send(std::span<const std::uint8_t> bytes, milliseconds timeout);

    // Waits up to wait for bytes, then takes what has arrived, at most the
    // buffer's size. A count of 0 without `ended` is a wait that found nothing.
    ReceiveResult receive(std::span<std::uint8_t> buffer, milliseconds wait);

    // Drops what has arrived and was not read, without waiting; returns how
    // many bytes were dropped.
    std::size_t discardPending();

    // Closes the connection; false when it was not open or the system
    // reported a failure (it is closed all the same).
    bool close();

private:
    // The operating system's handle, widened so that every platform's fits;
    // -1 when closed.
    std::intptr_t handle_ = -1;
};
