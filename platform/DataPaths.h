// Where the programs find the data they ship with: the descriptors, strings,
// images and firmwares folders and extensions.ini lie next to the executable.
// An installed copy can point elsewhere with --data-dir or VANTREL_DATA_DIR.
#pragma once

#include <filesystem>

namespace DataPaths {

// Folder of the running executable.
std::filesystem::path executableDirectory();

// Folder that holds the data folders: an explicit override, else the
// VANTREL_DATA_DIR environment variable, else the executable's folder.
std::filesystem::path dataDirectory();

// Overrides the data folder for the rest of the run (an empty path clears it).
void setDataDirectory(const std::filesystem::path& folder);

// Name of the environment variable that points at another data folder.
inline constexpr const char* DataDirectoryVariable = "VANTREL_DATA_DIR";

} // namespace DataPaths
