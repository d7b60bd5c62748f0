// A program that only waits, standing in for a running copy of the
// application in the process tests. It ends by itself after a minute, so that
// a failed test leaves nothing running for long.
#include <chrono>
#include <thread>

int main() {
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}
