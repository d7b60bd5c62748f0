/*
 * Runs a work function on up to four threads at once, the calling thread among them, and marks
 * each thread with its lane number in a thread-local so per-lane state elsewhere can be found
 * through currentReadingLane. Only the first exception stored by any lane is kept, and it is
 * rethrown after every thread has joined.
 */
#include "ReadingLanes.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int MaxReadingLanes = 4;

thread_local int laneOfThisThread = 0;

} // namespace

int readingLaneCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(processors), 1, MaxReadingLanes);
}

int currentReadingLane() {
    return laneOfThisThread;
}

void runReadingLanes(const std::function<void()>& lane) {
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto runLane = [&](int number) {
        // The previous lane number is put back afterwards, so the calling thread returns to the
        // lane it had before.
        const int outer = laneOfThisThread;
        laneOfThisThread = number;
        try {
            lane();
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
        laneOfThisThread = outer;
    };

    std::vector<std::thread> others;
    const int lanes = readingLaneCount();
    for (int number = 1; number < lanes; ++number) {
        try {
            others.emplace_back(runLane, number);
        } catch (const std::system_error&) {
            break; // no more threads to be had: fewer lanes do the same work
        }
    }
    runLane(0);
    for (std::thread& other : others)
        other.join();
    if (failure)
        std::rethrow_exception(failure);
}
