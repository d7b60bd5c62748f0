/*
 * Implements the bounded, non-blocking report queue. The constructor makes only a FIFO or socket
 * non-blocking and keeps the old flags for the destructor. line queues text into buffer_, and
 * flush writes as much as the descriptor takes, adding the "dropped N lines" note once the buffer
 * has emptied. drain polls for room until a deadline.
 */
#include "ReportOutput.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

ReportOutput::ReportOutput(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) {
    struct stat status {};
    // On a failed fstat, or on another kind of descriptor, restoreFlags_ stays -1 and the
    // destructor changes nothing.
    if (::fstat(fd_, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
        return;
    const int flags = ::fcntl(fd_, F_GETFL);
    // Flags are recorded only when this call switched them, so a descriptor that was already
    // non-blocking is left as it is at the end.
    if (flags >= 0 && !(flags & O_NONBLOCK) && ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0)
        restoreFlags_ = flags;
}

ReportOutput::~ReportOutput() {
    if (restoreFlags_ >= 0)
        ::fcntl(fd_, F_SETFL, restoreFlags_);
}

void ReportOutput::line(const std::string& text) {
    if (broken_)
        return;
    // Flushing first frees room before the capacity check.
    flush();
    // A dropped line is never followed by a later one without its note.
    if (dropped_ > 0 || buffer_.size() + text.size() + 1 > capacity_) {
        ++dropped_;
        ++droppedTotal_;
        return;
    }
    buffer_ += text;
    buffer_ += '\n';
    flush();
}

void ReportOutput::noteDropped() {
    const std::string note = "dropped " + std::to_string(dropped_) + " lines\n";
    // When the note does not fit, dropped_ stays positive, so line keeps dropping until a later
    // flush makes room.
    if (buffer_.size() + note.size() > capacity_)
        return;
    buffer_ += note;
    dropped_ = 0;
}

void ReportOutput::flush() {
    while (!broken_) {
        if (buffer_.empty()) {
            if (dropped_ == 0)
                return;
            noteDropped();
        }
        const ssize_t written = ::write(fd_, buffer_.data(), buffer_.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                broken_ = true; // nobody reads any more (EPIPE): serving goes on
                buffer_.clear();
                dropped_ = 0;
            }
            return;
        }
        // On a partial write only the written prefix leaves the buffer.
        buffer_.erase(0, static_cast<std::size_t>(written));
        if (!buffer_.empty())
            return; // the reader took part of it: the rest waits for room
        if (dropped_ > 0)
            noteDropped();
    }
}

void ReportOutput::drain(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    flush();
    // Ends when everything is written, when the reader breaks, when the deadline passes, or when
    // poll times out or fails.
    while (pending() && !broken_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd entry{fd_, POLLOUT, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return;
        flush();
    }
}
