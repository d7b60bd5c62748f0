// Notices that a file was changed, by looking at it now and then: its
// modification time, size and inode (an editor that saves by renaming a new
// file over the old one changes the inode, even within one timestamp tick).
// No notification service is needed, so it works on every file system.
#pragma once

#include <cstdint>
#include <string>

class FileChangeWatch {
public:
    // Remembers how the file looks now.
    explicit FileChangeWatch(std::string path);

    // Takes one look. True when the file looks different from when changed()
    // last said so (it changed, appeared or went away) and looked the same
    // at the previous look: a file that is still being written is reported
    // once it has settled, not half-way.
    bool changed();

    const std::string& path() const { return path_; }

private:
    struct Look {
        bool exists = false;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        std::int64_t size = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look look() const;

    std::string path_;
    Look previous_; // the last look
    Look reported_; // the look when a change was last reported
};
