/*
 * A background thread reads the pseudo-terminal and collects bytes until a quiet gap ends the
 * request. It then records the request, passes it to the handler and writes back any non-empty
 * answer. The mutex guards stopping_ and requests_, the only state the test thread and the reader
 * share. The destructor sets stopping_ and joins, so shutdown waits at most one receive timeout.
 */
#include "PtyInstrument.h"

#include <chrono>

namespace {

// A gap this long ends a request: the driver writes a frame in one go.
constexpr int RequestGapMs = 15;

} // namespace

PtyInstrument::PtyInstrument() = default;

PtyInstrument::~PtyInstrument() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable())
        thread_.join();
}

// Call at most once: assigning a new thread over a joinable one makes std::thread call
// std::terminate.
void PtyInstrument::start(Handler handler) {
    handler_ = std::move(handler);
    thread_ = std::thread([this] { run(); });
}

void PtyInstrument::send(const Bytes& bytes) const { pty_.send(bytes); }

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
        // While idle it polls every 50 ms; once bytes have arrived, a 15 ms silence closes the
        // request.
        const Bytes chunk = pty_.receiveSome(std::chrono::milliseconds(request.empty() ? 50 : RequestGapMs));
        if (!chunk.empty()) {
            request.insert(request.end(), chunk.begin(), chunk.end());
            continue;
        }
        if (request.empty())
            continue;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // The handler runs outside the lock, so requests() stays available while an answer is
        // being built.
        const Bytes answer = handler_ ? handler_(request) : Bytes{};
        request.clear();
        if (!answer.empty())
            send(answer);
    }
}
