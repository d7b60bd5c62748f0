// The session's progress thread: while running, it calls its report
// function every 150 ms. It never touches the device. It starts paused;
// Resume and Pause switch it on and off (the thread waits on a condition
// while paused, nothing is suspended from outside), and destruction ends and
// joins it whether it runs or not.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace reflash {

class TUpdateThread {
public:
    static constexpr int ReportIntervalMs = 150;

    explicit TUpdateThread(std::function<void()> report);
    ~TUpdateThread();
    TUpdateThread(const TUpdateThread&) = delete;
    TUpdateThread& operator=(const TUpdateThread&) = delete;

    // Lets the thread report; false when it was running already.
    bool Resume();
    // Stops the reports; a report under way has ended when it returns
    // (unless called from the report itself).
    void Pause();
    bool Running() const;

private:
    void Run();

    std::function<void()> report_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool ending_ = false;
    bool reporting_ = false;
    std::thread thread_;
};

} // namespace reflash
