/*
 * Plays a scripted instrument on the far side of a pseudo-terminal. start() hands the script to a
 * thread running run(), which loops: takeRequest() gathers bytes until the line goes quiet, each
 * non-empty request is stored under mutex_, and the next reply's pieces are written back. The
 * destructor sets stopping_ under the same mutex and joins, but the thread only checks that flag
 * after a quiet wait comes back empty. requests() returns a copy taken under that mutex.
 */
#include "ScriptedSerialPeer.h"

#include <cerrno>
#include <climits>

#include <poll.h>
#include <unistd.h>

ScriptedSerialPeer::ScriptedSerialPeer() = default;

ScriptedSerialPeer::~ScriptedSerialPeer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable())
        thread_.join();
}

void ScriptedSerialPeer::start(std::vector<Reply> script) {
    // Call start() at most once: assigning to a std::thread that is still joinable terminates the
    // program.
    thread_ = std::thread([this, script = std::move(script)]() mutable { run(std::move(script)); });
}

std::vector<Bytes> ScriptedSerialPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedSerialPeer::run(std::vector<Reply> script) {
    std::size_t next = 0;
    for (;;) {
        Bytes request = takeRequest();
        // Empty means 50 ms passed with nothing; this is the only point where a stop request is
        // noticed.
        if (request.empty()) {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        if (next >= script.size())
            continue;
        const Reply& reply = script[next++];
        for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
            // Pauses fall only between pieces: three pieces with a 10 ms pause sleep 20 ms in all.
            if (i > 0)
                std::this_thread::sleep_for(reply.pause);
            const Bytes& piece = reply.pieces[i];
            // A failed write ends the thread, so later requests are neither recorded nor answered.
            if (::write(pty_.peerHandle(), piece.data(), piece.size()) < 0)
                return;
        }
    }
}

// One request: the bytes that arrive until the line has been quiet for a
// moment. Empty when nothing came within a short wait.
Bytes ScriptedSerialPeer::takeRequest() {
    Bytes request;
    // 50 ms for the first byte; once bytes have come, 15 ms of silence ends the request, so bytes
    // arriving 10 ms apart join and a 20 ms gap splits them.
    int wait = 50;
    for (;;) {
        pollfd entry{pty_.peerHandle(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        // An interrupted poll is retried with the same wait.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(entry.revents & POLLIN))
            return request;
        std::uint8_t chunk[256];
        // At most 256 bytes per read; longer requests build up over several turns of the loop.
        const ssize_t count = ::read(pty_.peerHandle(), chunk, sizeof chunk);
        if (count <= 0)
            return request;
        request.insert(request.end(), chunk, chunk + count);
        wait = 15;
    }
}
