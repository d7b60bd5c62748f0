#include "PtyInstrument.h"

#include <atomic>
#include <cerrno>
#include <climits>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace {

// A gap this long ends a request: the driver writes a frame in one go.
constexpr int RequestGapMs = 15;

} // namespace

PtyInstrument::PtyInstrument() {
    char name[PATH_MAX] = {};
    if (openpty(&peer_, &terminal_, name, nullptr, nullptr) != 0) {
        peer_ = terminal_ = -1;
        return;
    }
    path_ = name;
}

PtyInstrument::~PtyInstrument() {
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

void PtyInstrument::start(Handler handler) {
    handler_ = std::move(handler);
    thread_ = std::thread([this] { run(); });
}

void PtyInstrument::send(const Bytes& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t result = ::write(peer_, bytes.data() + sent, bytes.size() - sent);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return;
        sent += static_cast<std::size_t>(result);
    }
}

std::vector<Bytes> PtyInstrument::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void PtyInstrument::run() {
    Bytes request;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        pollfd entry{peer_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, request.empty() ? 50 : RequestGapMs);
        if (ready > 0 && (entry.revents & POLLIN)) {
            std::uint8_t chunk[512];
            const ssize_t count = ::read(peer_, chunk, sizeof chunk);
            if (count > 0)
                request.insert(request.end(), chunk, chunk + count);
            continue;
        }
        if (request.empty())
            continue;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const Bytes answer = handler_ ? handler_(request) : Bytes{};
        request.clear();
        if (!answer.empty())
            send(answer);
    }
}
