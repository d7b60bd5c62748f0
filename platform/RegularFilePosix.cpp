#include "RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

// The file is also opened without blocking, in case it changed between the
// check and the open.
ReadResult readWhole(const std::filesystem::path& path, std::vector<char>& buffer, std::uint64_t maxSize) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return ReadResult::Unreadable;
    if (static_cast<std::uint64_t>(status.st_size) > maxSize)
        return ReadResult::TooLarge;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return ReadResult::Unreadable;
    const struct Closer {
        int file;
        ~Closer() { ::close(file); }
    } closer{file};
    const auto size = static_cast<std::size_t>(status.st_size);
    buffer.resize(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t count = ::read(file, buffer.data() + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) // an error, or the file shrank in between
            return ReadResult::Unreadable;
        done += static_cast<std::size_t>(count);
    }
    return ReadResult::Complete;
}

} // namespace RegularFile
