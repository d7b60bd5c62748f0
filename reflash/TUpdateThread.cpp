#include "TUpdateThread.h"

#include <ThreadPriority.h>

#include <chrono>

namespace reflash {

TUpdateThread::TUpdateThread(std::function<void()> report) : report_(std::move(report)) {
    thread_ = std::thread([this] { Run(); });
}

TUpdateThread::~TUpdateThread() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool TUpdateThread::Resume() {
    {
        std::lock_guard lock(mutex_);
        if (running_)
            return false;
        running_ = true;
    }
    changed_.notify_all();
    return true;
}

void TUpdateThread::Pause() {
    std::unique_lock lock(mutex_);
    running_ = false;
    changed_.notify_all();
    // A report under way ends before the host takes back what it lent the
    // callback; the callback itself may pause without waiting for itself.
    if (std::this_thread::get_id() != thread_.get_id())
        changed_.wait(lock, [this] { return !reporting_; });
}

bool TUpdateThread::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void TUpdateThread::Run() {
    // Reporting must never take time from the update itself.
    ThreadPriority::makeCurrentThreadIdle();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return running_ || ending_; });
        if (ending_)
            return;
        reporting_ = true;
        lock.unlock();
        report_();
        lock.lock();
        reporting_ = false;
        changed_.notify_all();
        // Sleeps the interval, but wakes at once to end or to pause.
        changed_.wait_for(lock, std::chrono::milliseconds(ReportIntervalMs),
                          [this] { return ending_ || !running_; });
    }
}

} // namespace reflash
