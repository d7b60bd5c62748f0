// An instrument on the far side of a pseudo-terminal: the serial driver under
// test opens path(); a thread on the other side takes each request (bytes
// until the line is quiet for a moment) and answers with what the handler
// returns, as a device in application mode or in its bootloader would.
#pragma once

#include "PseudoTerminal.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class PtyInstrument {
public:
    // The answer to one request; empty: stay silent.
    using Handler = std::function<Bytes(const Bytes& request)>;

    PtyInstrument();
    ~PtyInstrument();
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    bool valid() const { return pty_.valid(); }
    const std::string& path() const { return pty_.path(); }

    // Starts answering; runs until the instrument is destroyed.
    void start(Handler handler);
    // Sends bytes unasked, from the test's thread.
    void send(const Bytes& bytes) const;
    // The requests taken so far.
    std::vector<Bytes> requests() const;

private:
    void run();

    PseudoTerminal pty_;
    Handler handler_;
    std::thread thread_;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
};
