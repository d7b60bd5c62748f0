// An instrument on the far side of a pseudo-terminal: the link under test
// opens path(); a thread on the other side takes each request and answers
// from a script, as a real slave (or a misbehaving adapter) would.
#pragma once

#include "PseudoTerminal.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ScriptedSerialPeer {
public:
    // What the instrument does after one request: send these pieces in turn,
    // pausing between them. No pieces: stay silent.
    struct Reply {
        std::vector<Bytes> pieces;
        std::chrono::milliseconds pause{0};
    };

    ScriptedSerialPeer();
    ~ScriptedSerialPeer();
    ScriptedSerialPeer(const ScriptedSerialPeer&) = delete;
    ScriptedSerialPeer& operator=(const ScriptedSerialPeer&) = delete;

    bool valid() const { return pty_.valid(); }
    const std::string& path() const { return pty_.path(); }
    // The instrument's side; terminal attributes read here are the port's.
    int peerHandle() const { return pty_.peerHandle(); }

    // Answers each incoming request with the next reply; requests beyond the
    // script are taken and not answered. Runs until the peer is destroyed.
    void start(std::vector<Reply> script);
    // The requests taken so far, each as it arrived.
    std::vector<Bytes> requests() const;

private:
    void run(std::vector<Reply> script);
    Bytes takeRequest();

    PseudoTerminal pty_;
    std::thread thread_;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
};
