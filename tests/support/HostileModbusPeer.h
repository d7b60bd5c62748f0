// An instrument that misbehaves on demand, for the tests that make sure no
// answer is taken that does not belong to its request. It serves Modbus TCP
// or RTU frames over a loopback TCP port (any number of connections, one
// after another or at once), or RTU frames on a pseudo-terminal, on its own
// thread. Every request is cut from the stream by its own framing and handed
// to a crafter, which says what to send back: the honest answer, a spoiled
// copy of it, several answers, garbage, or nothing.
//
// Frames are built here from scratch, without the project's frame code, so
// that the peer does not share a mistake with the link under test.
#pragma once

#include "PseudoTerminal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HostileModbusPeer {
public:
    using Bytes = std::vector<std::uint8_t>;

    enum class Transport { ModbusTcp, RtuOverTcp, SerialPty };

    // One request as the peer took it.
    struct Request {
        int index = 0; // 0 for the first request the peer took, counting every connection
        Transport transport = Transport::ModbusTcp;
        std::uint16_t transaction = 0; // Modbus TCP
        std::uint8_t unit = 0;         // the slave address or unit identifier
        std::uint8_t function = 0;
        std::uint16_t address = 0;
        std::uint16_t countOrValue = 0; // the count of a read or of function 16, the value of 6 and 71
        Bytes bytes;                    // the request as it came
    };

    // What the peer sends for a request: each element in one write, in
    // order; nothing for silence. An empty element (CloseConnection) closes
    // a TCP connection there.
    using Crafter = std::function<std::vector<Bytes>(const Request&)>;
    static inline const Bytes CloseConnection{};

    HostileModbusPeer(Transport transport, Crafter crafter);
    ~HostileModbusPeer();
    HostileModbusPeer(const HostileModbusPeer&) = delete;
    HostileModbusPeer& operator=(const HostileModbusPeer&) = delete;

    bool valid() const { return ready_; }
    // The loopback port (TCP transports).
    int port() const { return port_; }
    // The path a serial link opens (SerialPty).
    std::string path() const { return pty_ ? pty_->path() : std::string(); }

    int connections() const { return connections_; }
    std::vector<Request> requests() const;

    // Every register of the honest instrument holds a value of its own, so
    // that an answer taken for the wrong register shows.
    static std::int16_t ValueAt(std::uint16_t address) {
        return static_cast<std::int16_t>(0x4000 + 3 * address);
    }

    // The answer a well-behaved instrument gives: the values of ValueAt for
    // reads (1, 2, 3, 4, 70: one 16-bit value per register), the echo for
    // writes (6, 16, 71), framed for the transport.
    static Bytes HonestAnswer(const Request& request);
    // The same from the function code on, to be spoiled and framed again.
    static Bytes HonestPdu(const Request& request);
    // An exception answer with the code, framed for the transport.
    static Bytes ExceptionAnswer(const Request& request, std::uint8_t code);
    // The frame for the request's transport around a PDU (function code
    // onwards): MBAP header with the request's transaction and unit, or the
    // request's address in front and the CRC behind.
    static Bytes Frame(const Request& request, const Bytes& pdu);
    static Bytes WithCrc(Bytes frame);

private:
    struct Connection;
    void serve();
    void takeRequests(Connection& connection);

    Transport transport_;
    Crafter crafter_;
    std::unique_ptr<PseudoTerminal> pty_;
    int listener_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};
