// An instrument (or gateway) on a loopback TCP port: a thread accepts one
// connection, takes each request (whole, by its framing) and answers from a
// script, in pieces if asked, or streams bytes without end.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ScriptedTcpPeer {
public:
    struct Reply {
        std::vector<Bytes> pieces; // sent in turn; none: stay silent
        std::chrono::milliseconds pause{0};
        // Instead of answering, send this byte again and again, pausing
        // between sends, until the connection ends.
        bool streamForever = false;
        std::uint8_t streamByte = 0;
        std::size_t streamChunk = 64; // bytes per send
    };

    // How the peer tells one request from the next in the stream.
    enum class Framing { ModbusTcp, Rtu };

    ScriptedTcpPeer(Framing framing, std::vector<Reply> script);
    ~ScriptedTcpPeer();
    ScriptedTcpPeer(const ScriptedTcpPeer&) = delete;
    ScriptedTcpPeer& operator=(const ScriptedTcpPeer&) = delete;

    bool valid() const { return listener_ >= 0; }
    std::string port() const { return std::to_string(port_); }
    std::vector<Bytes> requests() const;
    // The requests once at least count have come, or after a second: the
    // link may finish an exchange on stale bytes before its last request has
    // been taken here.
    std::vector<Bytes> requestsOnceThere(std::size_t count) const;

private:
    void run(std::vector<Reply> script);
    Bytes takeRequest(int connection);
    bool takeBytes(int connection, std::size_t count, Bytes& into);

    Framing framing_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
};

// A loopback port on which nothing listens (connections are refused).
int ClosedLoopbackPort();
