/*
 * Serves Modbus TCP on a loopback port, one connection at a time on its own thread, recording each
 * request's function, address and value and answering reads from a register table the test fills
 * with setValue. Functions passed to refuseFunction get exception code 4 instead. The table, the
 * refused set, the request list and the connection count are shared with the test's thread under
 * one mutex.
 */
#include "RecordingModbusServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace {

using Bytes = std::vector<std::uint8_t>;

int word(const Bytes& bytes, std::size_t at) {
    return bytes[at] << 8 | bytes[at + 1];
}

void appendWord(Bytes& bytes, int value) {
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Waits up to a moment for the socket to be readable.
bool readable(int socket, int timeoutMs) {
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

// Exactly count bytes, or false when the peer closed or stopped sending.
bool receiveExactly(int socket, Bytes& bytes, std::size_t count, const std::atomic<bool>& stopping) {
    bytes.clear();
    while (bytes.size() < count) {
        if (stopping)
            return false;
        if (!readable(socket, 50))
            continue;
        std::uint8_t chunk[260];
        const ssize_t got = ::recv(socket, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
        if (got <= 0)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return true;
}

} // namespace

// Binds a socket to a kernel-chosen loopback port and closes it without listening, leaving a port
// number with no listener behind it.
int refusingPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

RecordingModbusServer::RecordingModbusServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RecordingModbusServer::~RecordingModbusServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void RecordingModbusServer::setValue(int address, qint16 value) {
    std::lock_guard lock(mutex_);
    values_[address] = value;
}

void RecordingModbusServer::refuseFunction(int function) {
    std::lock_guard lock(mutex_);
    refused_.insert(function);
}

std::vector<RecordedRequest> RecordingModbusServer::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

int RecordingModbusServer::connections() {
    std::lock_guard lock(mutex_);
    return connections_;
}

void RecordingModbusServer::serve() {
    while (!stopping_) {
        if (!readable(listener_, 50))
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        // Each connection is served to its end before the next accept, so further clients wait in
        // the backlog of 8.
        serveConnection(connection);
        ::close(connection);
    }
}

void RecordingModbusServer::serveConnection(int connection) {
    Bytes header;
    Bytes body;
    while (receiveExactly(connection, header, 6, stopping_)) {
        // The length counts unit and PDU; fewer than 2 bytes cannot hold a unit and a function
        // code, so the connection is dropped.
        const std::size_t length = static_cast<std::size_t>(word(header, 4));
        if (length < 2 || !receiveExactly(connection, body, length, stopping_))
            return;
        const int function = body[1];
        // Address at body offsets 2-3, value at 4-5 (a read's count, function 6's value); for
        // function 16 the value is the first register written, after the byte count at offset 6.
        RecordedRequest request{function, body.size() >= 4 ? word(body, 2) : 0, 0};
        if (body.size() >= 6)
            request.value = static_cast<qint16>(word(body, 4));
        if (function == 16 && body.size() >= 9)
            request.value = static_cast<qint16>(word(body, 7));

        Bytes pdu;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (refused_.contains(function)) {
                pdu = {static_cast<std::uint8_t>(function | 0x80), 0x04};
            } else if (function == 1 || function == 2 || function == 3 || function == 4 || function == 70) {
                // Registers never set read as 0: reading 2 at 100 with only 100 set gives that
                // value, then 0.
                const int count = body.size() >= 6 ? word(body, 4) : 1;
                pdu = {static_cast<std::uint8_t>(function), static_cast<std::uint8_t>(2 * count)};
                for (int i = 0; i < count; ++i) {
                    const auto found = values_.find(request.address + i);
                    appendWord(pdu, found == values_.end() ? 0 : static_cast<quint16>(found->second));
                }
            } else if (function == 16) {
                // Function 16 answers with its function, address and count, body bytes 1 to 5;
                // other writes echo the whole PDU.
                pdu.assign(body.begin() + 1, body.begin() + 6);
            } else {
                pdu.assign(body.begin() + 1, body.end());
            }
        }
        // Transaction and protocol come from the request header, then the length of the PDU plus
        // the unit taken from body[0].
        Bytes answer(header.begin(), header.begin() + 4);
        appendWord(answer, static_cast<int>(pdu.size() + 1));
        answer.push_back(body[0]);
        answer.insert(answer.end(), pdu.begin(), pdu.end());
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
}
