// Puts the verified, unpacked release in place: file by file, each swapped in
// by a rename, with the replaced files kept until the end so that a failure
// half-way restores the installation as it was.
#pragma once

#include <QString>

#include <filesystem>
#include <stdexcept>

class InstallError : public std::runtime_error {
public:
    InstallError(const QString& message, bool restored)
        : std::runtime_error(message.toStdString()), restored_(restored) {}
    // False when even putting the old files back failed somewhere.
    bool restored() const { return restored_; }

private:
    bool restored_;
};

// Moves every file and link of `staging` to the same place under
// `installation`, creating the folders on the way. A file that is replaced is
// first kept in `backupFolder` (a hard link where the file system allows, else
// a copy) and keeps its executable bits. When a step fails, the files already
// replaced are put back, the new ones removed, and InstallError is raised.
// All three folders must lie on one file system for the renames to be atomic.
void InstallStagedFiles(const std::filesystem::path& staging, const std::filesystem::path& installation,
                        const std::filesystem::path& backupFolder);
