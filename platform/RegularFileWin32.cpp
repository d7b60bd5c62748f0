#include "RegularFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

namespace RegularFile {

// Opened first and then checked through the handle: what is checked is what
// is read. Other programs may go on reading and writing the file meanwhile.
ReadResult readWhole(const std::filesystem::path& path, std::vector<char>& buffer, std::uint64_t maxSize) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ReadResult::Unreadable;
    const struct Closer {
        HANDLE file;
        ~Closer() { CloseHandle(file); }
    } closer{file};
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadResult::Unreadable;
    const std::uint64_t size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    if (size > maxSize)
        return ReadResult::TooLarge;
    buffer.resize(static_cast<std::size_t>(size));
    for (std::size_t done = 0; done < buffer.size();) {
        DWORD count = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
        if (!ReadFile(file, buffer.data() + done, chunk, &count, nullptr) || count == 0)
            return ReadResult::Unreadable; // an error, or the file shrank in between
        done += count;
    }
    return ReadResult::Complete;
}

} // namespace RegularFile
