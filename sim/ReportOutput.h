// The simulator's report lines ("write 16=5", "mode bootloader") on their way
// to standard output, kept apart from serving: a reader that is slow or
// never reads must not stop the instrument from answering. Lines wait in a
// bounded buffer and go out whenever the reader takes them; when the buffer
// is full, new lines are dropped and counted, and a "dropped N lines" line
// takes their place once there is room again.
//
// A pipe or socket is switched to non-blocking for the simulator's life (and
// back at the end); a terminal or a file is written as it is, since it
// always takes what comes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class ReportOutput {
public:
    static constexpr std::size_t DefaultCapacity = 64 * 1024;

    explicit ReportOutput(int fd, std::size_t capacity = DefaultCapacity);
    ~ReportOutput();
    ReportOutput(const ReportOutput&) = delete;
    ReportOutput& operator=(const ReportOutput&) = delete;

    int fd() const { return fd_; }

    // Queues one line (without its newline) and sends what the reader takes
    // now. Dropped, and counted, when the buffer is full.
    void line(const std::string& text);
    // Sends what the reader takes now, without waiting.
    void flush();
    // Whether lines wait for the reader: the server then polls fd() for
    // room to write.
    bool pending() const { return !buffer_.empty() || dropped_ > 0; }
    // How many lines were dropped so far.
    std::size_t droppedLines() const { return droppedTotal_; }
    // At the end: gives the reader up to `patience` to take the rest.
    void drain(std::chrono::milliseconds patience);

private:
    void noteDropped();

    int fd_;
    std::size_t capacity_;
    std::string buffer_;
    std::size_t dropped_ = 0; // not yet reported
    std::size_t droppedTotal_ = 0;
    int restoreFlags_ = -1; // the descriptor's flags before it was made non-blocking
    bool broken_ = false;   // the reader went away: lines are thrown away
};
