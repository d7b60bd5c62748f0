/*
 * Runs the misbehaving Modbus peer. The constructor opens a loopback listener on a kernel-chosen
 * port or takes a pseudo-terminal, then starts serve on its own thread. serve polls the listener
 * and every connection, appends what arrives to that connection's buffer and has takeRequests cut
 * whole requests out by the transport's framing. Each request is recorded under the mutex, so
 * requests() can copy the list from the test's thread, and then the crafter's pieces are written
 * back in order.
 */
#include "HostileModbusPeer.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = HostileModbusPeer::Bytes;

// Modbus RTU CRC: starts at 0xFFFF and shifts bits out low first with the reflected polynomial
// 0xA001; WithCrc appends its low byte first.
std::uint16_t crc16(const Bytes& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Big-endian, as Modbus words go on the wire: 0x1234 appends 0x12 then 0x34.
void appendWord(Bytes& bytes, std::uint16_t word) {
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

std::uint16_t wordAt(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Writes until every byte is out; EINTR or EAGAIN waits up to 50 ms for the descriptor to become
// writable and retries, while any other failure or a zero write drops the rest silently.
// MSG_NOSIGNAL keeps a client that has gone from raising SIGPIPE.
void writeAll(int fd, const Bytes& bytes, bool socket) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result = socket ? ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL)
                                      : ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (result < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd entry{fd, POLLOUT, 0};
            ::poll(&entry, 1, 50);
            continue;
        }
        if (result <= 0)
            return;
        sent += static_cast<std::size_t>(result);
    }
}

} // namespace

// input holds bytes not yet cut into a request; closed marks a socket to be closed and dropped
// after the current poll round.
struct HostileModbusPeer::Connection {
    int fd = -1;
    bool socket = true;
    Bytes input;
    bool closed = false;
};

HostileModbusPeer::HostileModbusPeer(Transport transport, Crafter crafter)
    : transport_(transport), crafter_(std::move(crafter)) {
    if (transport_ == Transport::SerialPty) {
        pty_ = std::make_unique<PseudoTerminal>();
        ready_ = pty_->valid();
    } else {
        // Binding to port 0 (the address is zeroed) lets the kernel choose a free port, which
        // getsockname reads back into port_.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ready_ = listener_ >= 0 &&
                 ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_, 16) == 0 &&
                 ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
    }
    if (ready_)
        thread_ = std::thread([this] { serve(); });
}

HostileModbusPeer::~HostileModbusPeer() {
    // serve checks stopping_ each round and its poll waits at most 20 ms, so join returns soon
    // after.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
}

std::vector<HostileModbusPeer::Request> HostileModbusPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HostileModbusPeer::serve() {
    std::vector<std::unique_ptr<Connection>> connections;
    if (pty_) {
        auto line = std::make_unique<Connection>();
        line->fd = pty_->peerHandle();
        // The handle belongs to pty_, so this line is never closed here; a failed read on it is
        // ignored and it stays polled.
        line->socket = false;
        connections.push_back(std::move(line));
    }
    while (!stopping_) {
        std::vector<pollfd> entries;
        if (listener_ >= 0)
            entries.push_back({listener_, POLLIN, 0});
        for (const auto& connection : connections)
            entries.push_back({connection->fd, POLLIN, 0});
        // Entries are rebuilt each round, listener first and then the connections in order, which
        // is what lets entries[next + i] stand for connections[i] below.
        if (::poll(entries.data(), entries.size(), 20) <= 0)
            continue;
        std::size_t next = 0;
        if (listener_ >= 0 && (entries[next++].revents & POLLIN)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto connection = std::make_unique<Connection>();
                connection->fd = fd;
                connections.push_back(std::move(connection));
                ++connections_;
            }
        }
        // A connection accepted just now has no entry yet, so the bound stops before it; it is
        // polled from the next round.
        for (std::size_t i = 0; next + i < entries.size(); ++i) {
            Connection& connection = *connections[i];
            if (!(entries[next + i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            std::uint8_t chunk[512];
            const ssize_t count = ::read(connection.fd, chunk, sizeof chunk);
            // The socket is only marked here and closed after the loop, so the indices above stay
            // valid while it runs.
            if (count <= 0) {
                if (connection.socket)
                    connection.closed = true;
                continue;
            }
            connection.input.insert(connection.input.end(), chunk, chunk + count);
            takeRequests(connection);
        }
        for (auto& connection : connections) {
            if (connection->closed)
                ::close(connection->fd);
        }
        std::erase_if(connections, [](const auto& connection) { return connection->closed; });
    }
    for (const auto& connection : connections) {
        if (connection->socket)
            ::close(connection->fd);
    }
}

// Cuts whole requests out of what arrived and answers each as the crafter
// says.
void HostileModbusPeer::takeRequests(Connection& connection) {
    // Loops so that several requests arriving in one read are each answered, and returns once less
    // than a whole request is buffered, keeping that part for the next read.
    for (;;) {
        Bytes& input = connection.input;
        std::size_t length = 0;
        if (transport_ == Transport::ModbusTcp) {
            if (input.size() < 6)
                return;
            // The MBAP length field counts the unit byte and the PDU: a read request has length 6,
            // giving 12 bytes in all.
            length = 6 + wordAt(input, 4);
        } else {
            if (input.size() < 7)
                return;
            // RTU has no length field: function 16 carries its byte count at offset 6, so writing
            // 3 registers is 7 + 6 + 2 = 15 bytes with CRC; every other function is taken as a
            // fixed 8 bytes.
            length = input[1] == 16 ? 7 + std::size_t{input[6]} + 2 : 8;
        }
        if (input.size() < length)
            return;

        Request request;
        request.transport = transport_;
        request.bytes.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length));
        // The function code follows the 7-byte MBAP header on TCP and the slave address on RTU;
        // the unit is the byte before it.
        const std::size_t pdu = transport_ == Transport::ModbusTcp ? 7 : 1;
        if (transport_ == Transport::ModbusTcp)
            request.transaction = wordAt(request.bytes, 0);
        request.unit = request.bytes[pdu - 1];
        request.function = request.bytes[pdu];
        request.address = wordAt(request.bytes, pdu + 1);
        request.countOrValue = wordAt(request.bytes, pdu + 3);
        {
            // Recorded before the crafter runs, so a test sees the request even when the answer is
            // silence or a closed connection.
            std::lock_guard lock(mutex_);
            request.index = static_cast<int>(requests_.size());
            requests_.push_back(request);
        }
        for (const Bytes& piece : crafter_(request)) {
            // An empty piece on a socket shuts it down and abandons the remaining pieces and
            // buffered input; on the pseudo-terminal it writes nothing.
            if (piece.empty() && connection.socket) {
                ::shutdown(connection.fd, SHUT_RDWR);
                connection.closed = true;
                return;
            }
            writeAll(connection.fd, piece, connection.socket);
        }
    }
}

Bytes HostileModbusPeer::WithCrc(Bytes frame) {
    const std::uint16_t crc = crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

Bytes HostileModbusPeer::Frame(const Request& request, const Bytes& pdu) {
    Bytes frame;
    if (request.transport == Transport::ModbusTcp) {
        appendWord(frame, request.transaction);
        appendWord(frame, 0);
        appendWord(frame, static_cast<std::uint16_t>(pdu.size() + 1));
        frame.push_back(request.unit);
        frame.insert(frame.end(), pdu.begin(), pdu.end());
        return frame;
    }
    frame.push_back(request.unit);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return WithCrc(std::move(frame));
}

Bytes HostileModbusPeer::HonestAnswer(const Request& request) {
    return Frame(request, HonestPdu(request));
}

Bytes HostileModbusPeer::HonestPdu(const Request& request) {
    Bytes pdu{request.function};
    switch (request.function) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 70:
        // Byte count, then one word per register from ValueAt: reading 2 registers at 10 gives
        // count 4 and the words 0x401E and 0x4021.
        pdu.push_back(static_cast<std::uint8_t>(2 * request.countOrValue));
        for (std::uint16_t i = 0; i < request.countOrValue; ++i)
            appendWord(pdu,
                       static_cast<std::uint16_t>(ValueAt(static_cast<std::uint16_t>(request.address + i))));
        break;
    default: // writes: the first four bytes after the function code come back
        appendWord(pdu, request.address);
        appendWord(pdu, request.countOrValue);
        break;
    }
    return pdu;
}

Bytes HostileModbusPeer::ExceptionAnswer(const Request& request, std::uint8_t code) {
    // Setting the top bit marks an exception: function 3 becomes 0x83, followed by the code.
    return Frame(request, {static_cast<std::uint8_t>(request.function | 0x80), code});
}
