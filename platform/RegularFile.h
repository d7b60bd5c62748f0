// Reading a whole file that must be a regular file of bounded size, such as
// a description file: anything else (a folder, a FIFO or device that could
// block the reader for ever) is refused before its contents are read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace RegularFile {

enum class ReadResult { Complete, Unreadable, TooLarge };

// Reads the file into buffer, which takes its length. Unreadable: missing,
// not a regular file, no permission, or it shrank while being read.
// TooLarge: longer than maxSize bytes (nothing is read then).
ReadResult readWhole(const std::filesystem::path& path, std::vector<char>& buffer, std::uint64_t maxSize);

} // namespace RegularFile
