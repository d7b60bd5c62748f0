#include "ScriptedSerialPeer.h"

#include <cerrno>
#include <climits>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

ScriptedSerialPeer::ScriptedSerialPeer() {
    char name[PATH_MAX] = {};
    if (openpty(&peer_, &terminal_, name, nullptr, nullptr) != 0) {
        peer_ = terminal_ = -1;
        return;
    }
    path_ = name;
    // The terminal side stays open here so that the pair survives the link's
    // close and reopen.
}

ScriptedSerialPeer::~ScriptedSerialPeer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable())
        thread_.join();
    if (peer_ >= 0)
        ::close(peer_);
    if (terminal_ >= 0)
        ::close(terminal_);
}

void ScriptedSerialPeer::start(std::vector<Reply> script) {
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
            if (i > 0)
                std::this_thread::sleep_for(reply.pause);
            const Bytes& piece = reply.pieces[i];
            if (::write(peer_, piece.data(), piece.size()) < 0)
                return;
        }
    }
}

// One request: the bytes that arrive until the line has been quiet for a
// moment. Empty when nothing came within a short wait.
Bytes ScriptedSerialPeer::takeRequest() {
    Bytes request;
    int wait = 50;
    for (;;) {
        pollfd entry{peer_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(entry.revents & POLLIN))
            return request;
        std::uint8_t chunk[256];
        const ssize_t count = ::read(peer_, chunk, sizeof chunk);
        if (count <= 0)
            return request;
        request.insert(request.end(), chunk, chunk + count);
        wait = 15;
    }
}
