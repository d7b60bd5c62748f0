// Where the programs find their data. The shipped data (descriptors,
// strings, images, firmwares and fonts folders, extensions.ini, the updater's
// files) is looked for in this order: --data-dir, VANTREL_DATA_DIR, beside
// the executable (the build folder, a program folder), then
// ../share/vantrel from the executable (an installed tree, wherever it was
// copied). A per-user folder holds the settings and the descriptions and
// language files a technician adds without root; those are read after the
// shipped ones.
#pragma once

#include <filesystem>
#include <vector>

namespace DataPaths {

// Folder of the running executable.
std::filesystem::path executableDirectory();

// Folder that holds the shipped data folders, for the running executable.
std::filesystem::path dataDirectory();

// The same search for an executable lying in `executableFolder`: the
// override, else VANTREL_DATA_DIR, else that folder when it holds data, else
// its ../share/vantrel when that exists, else that folder.
std::filesystem::path dataDirectoryFor(const std::filesystem::path& executableFolder);

// Overrides the data folder for the rest of the run (an empty path clears it).
void setDataDirectory(const std::filesystem::path& folder);

// The per-user folder: VANTREL_SETTINGS_DIR when set, else "Vantrel" in the
// user's local application-data folder; empty when neither is known.
std::filesystem::path userDataDirectory();

// The user's local application-data folder (~/.local/share, or
// $XDG_DATA_HOME, on Linux; %LOCALAPPDATA% on Windows); empty when it cannot
// be found. One implementation per platform (LocalAppData*.cpp).
std::filesystem::path localApplicationDataFolder();

// The folders one kind of data (`name`: "descriptors", "strings") is read
// from, in reading order: the shipped one, then the user's when there is one.
std::vector<std::filesystem::path> dataFolders(const char* name);

// Name of the environment variable that points at another data folder.
inline constexpr const char* DataDirectoryVariable = "VANTREL_DATA_DIR";
// Name of the environment variable that points at another per-user folder.
inline constexpr const char* UserDirectoryVariable = "VANTREL_SETTINGS_DIR";
// The per-user folder's name inside the local application-data folder.
inline constexpr const char* UserFolderName = "Vantrel";

} // namespace DataPaths
