/*
 * Plays a scripted instrument on a loopback TCP port. The constructor binds a free port, listens
 * and starts a thread running run(). That thread accepts one connection, cuts each request from
 * the stream by the chosen framing, stores it under mutex_ and answers with the next reply or an
 * endless stream. stopping_ is atomic and is polled every 20 ms by both run() and takeBytes(), so
 * the destructor's join returns soon after it sets the flag. requestsOnceThere() polls requests()
 * until enough have been recorded or a second has passed.
 */
#include "ScriptedTcpPeer.h"

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel to pick a free port.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A socket bound to a free loopback port; -1 on failure.
int bindLoopback(int& port) {
    // SOCK_CLOEXEC keeps the socket out of child processes started by the test.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // getsockname reads back the port the kernel chose. port is written only on success.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool waitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    // A timeout and an error both give false; callers simply poll again.
    return ::poll(&entry, 1, timeoutMs) > 0;
}

} // namespace

ScriptedTcpPeer::ScriptedTcpPeer(Framing framing, std::vector<Reply> script) : framing_(framing) {
    listener_ = bindLoopback(port_);
    // No thread is started when binding or listening fails.
    if (listener_ < 0 || ::listen(listener_, 1) != 0)
        return;
    thread_ = std::thread([this, script = std::move(script)]() mutable { run(std::move(script)); });
}

ScriptedTcpPeer::~ScriptedTcpPeer() {
    // The listener is closed only after the join, because run() may still be polling it.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

std::vector<Bytes> ScriptedTcpPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<Bytes> ScriptedTcpPeer::requestsOnceThere(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (requests().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return requests();
}

void ScriptedTcpPeer::run(std::vector<Reply> script) {
    // The empty body is intended: each 20 ms poll gives the loop a chance to see stopping_.
    while (!stopping_ && !waitReadable(listener_, 20)) {
    }
    if (stopping_)
        return;
    // Only this connection is served; later clients wait in the backlog unanswered.
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0)
        return;
    std::size_t next = 0;
    while (!stopping_) {
        const Bytes request = takeRequest(connection);
        // Empty means the client closed or the peer is stopping; the connection is closed and the
        // thread ends.
        if (request.empty())
            break;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (next >= script.size())
            continue;
        const Reply& reply = script[next++];
        if (reply.streamForever) {
            // streamChunk copies of streamByte, 64 by default.
            const Bytes chunk(reply.streamChunk, reply.streamByte);
            // MSG_NOSIGNAL turns a send to a closed client into an error instead of SIGPIPE. That
            // error ends the stream, and no further requests are taken.
            while (!stopping_ && ::send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0)
                std::this_thread::sleep_for(reply.pause);
            break;
        }
        for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(reply.pause);
            ::send(connection, reply.pieces[i].data(), reply.pieces[i].size(), MSG_NOSIGNAL);
        }
    }
    ::close(connection);
}

// One whole request, cut from the stream by its framing; empty when the
// client has gone or the peer is stopping.
Bytes ScriptedTcpPeer::takeRequest(int connection) {
    Bytes request;
    if (framing_ == Framing::ModbusTcp) {
        if (!takeBytes(connection, 6, request))
            return {};
        // The MBAP length at bytes 4–5 (big-endian) counts the unit id and the PDU. A one-register
        // read has length 6, so 6 more bytes give 12 in all.
        const std::size_t length = (std::size_t{request[4]} << 8) | request[5];
        return takeBytes(connection, length, request) ? request : Bytes{};
    }
    // RTU: address and function code, then a fixed part or, for function 16,
    // the values announced by the byte count; then the CRC.
    if (!takeBytes(connection, 2, request))
        return {};
    if (request[1] != 16)
        return takeBytes(connection, 6, request) ? request : Bytes{};
    if (!takeBytes(connection, 5, request))
        return {};
    // request[6] is the byte count after address, quantity and count. Writing two registers gives
    // a count of 4, so 6 more bytes give 13 in all.
    return takeBytes(connection, std::size_t{request[6]} + 2, request) ? request : Bytes{};
}

// Appends exactly count bytes and never asks for more than is still owed, so the next request's
// bytes stay in the socket. It returns false on stop, close or error, and the caller then drops
// the partial bytes.
bool ScriptedTcpPeer::takeBytes(int connection, std::size_t count, Bytes& into) {
    while (count > 0) {
        if (stopping_)
            return false;
        if (!waitReadable(connection, 20))
            continue;
        std::uint8_t chunk[1024];
        const ssize_t received = ::recv(connection, chunk, std::min(sizeof chunk, count), 0);
        if (received <= 0)
            return false;
        into.insert(into.end(), chunk, chunk + received);
        count -= static_cast<std::size_t>(received);
    }
    return true;
}

// The port was free when bound; closing it leaves no listener. It returns 0 if binding failed.
int ClosedLoopbackPort() {
    int port = 0;
    const int fd = bindLoopback(port);
    if (fd >= 0)
        ::close(fd); // bound but never listening: the port is free and refuses
    return port;
}
