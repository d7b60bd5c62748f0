/*
 * InstallStagedFiles moves each staged file into the installation in sorted order. It keeps a
 * backup of every file it replaces and records each swap and each folder it creates. A
 * filesystem_error on any file makes restore() undo the recorded steps newest first. The error is
 * then rethrown as InstallError, saying whether the installation was fully restored. The backup
 * folder must be on the installation's file system, because backups are renamed back.
 */
#include "InstallationSwap.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SwappedFile {
    fs::path Target;
    // Where the replaced file was kept; empty for a file that is new.
    std::optional<fs::path> Backup;
};

QString shown(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}

// Lists regular files and symlinks relative to staging, so staging/bin/app becomes "bin/app".
// Folders are not listed; they are created as their files are placed. A listing error counts as
// restored, because nothing has been changed yet.
std::vector<fs::path> stagedEntries(const fs::path& staging) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(staging, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink(error) || it->is_regular_file(error))
            entries.push_back(it->path().lexically_relative(staging));
    }
    if (error)
        throw InstallError(QStringLiteral("The unpacked release cannot be listed: %1")
                               .arg(QString::fromStdString(error.message())),
                           true);
    // A fixed order keeps a failure repeatable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Adds the replaced file's execute bits to the staged file, so an updated program stays runnable.
// Nothing is done when the old target is not a regular file or the staged entry is a symlink, and
// errors are ignored.
void keepExecutableBits(const fs::path& staged, const fs::path& target) {
    std::error_code error;
    const fs::file_status old = fs::symlink_status(target, error);
    if (error || !fs::is_regular_file(old) || fs::is_symlink(fs::symlink_status(staged, error)))
        return;
    const fs::perms executable =
        old.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(staged, executable, fs::perm_options::add, error);
}

void keepBackup(const fs::path& target, const fs::path& backup) {
    fs::create_directories(backup.parent_path());
    // A symlink is backed up as the link itself rather than its target.
    if (fs::is_symlink(fs::symlink_status(target))) {
        fs::copy_symlink(target, backup);
        return;
    }
    std::error_code error;
    // A hard link keeps the old contents without copying, because the later rename replaces only
    // the target's directory entry. When linking fails, a full copy is made; its errors throw to
    // the caller.
    fs::create_hard_link(target, backup, error);
    if (error)
        fs::copy_file(target, backup, fs::copy_options::overwrite_existing);
}

// Puts back what was done, newest first. Returns false when something could
// not be put back.
bool restore(const std::vector<SwappedFile>& swapped, const std::vector<fs::path>& createdFolders) {
    bool whole = true;
    // A backup is renamed back over the target, and a file that was new is removed. Any error
    // marks the restore as incomplete.
    for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) {
        std::error_code error;
        if (it->Backup)
            fs::rename(*it->Backup, it->Target, error);
        else
            fs::remove(it->Target, error);
        if (error)
            whole = false;
    }
    for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) {
        std::error_code error;
        // Folder removal errors are ignored; a folder that is not empty stays.
        fs::remove(*it, error);
    }
    return whole;
}

} // namespace

void InstallStagedFiles(const fs::path& staging, const fs::path& installation, const fs::path& backupFolder) {
    const std::vector<fs::path> entries = stagedEntries(staging);
    std::vector<SwappedFile> swapped;
    std::vector<fs::path> createdFolders;
    fs::path current;
    try {
        for (const fs::path& relative : entries) {
            current = relative;
            const fs::path target = installation / relative;
            // create_directory returns false for a folder that already exists, so only the folders
            // this run made are recorded for removal.
            for (fs::path folder = installation; const fs::path& part : relative.parent_path()) {
                folder /= part;
                if (fs::create_directory(folder))
                    createdFolders.push_back(folder);
            }
            SwappedFile step{target, std::nullopt};
            // symlink_status looks at a link at the target itself rather than following it.
            if (fs::exists(fs::symlink_status(target))) {
                if (fs::is_directory(fs::symlink_status(target)))
                    throw fs::filesystem_error("a folder stands where the file goes", target,
                                               std::make_error_code(std::errc::is_a_directory));
                step.Backup = backupFolder / relative;
                keepBackup(target, *step.Backup);
                keepExecutableBits(staging / relative, target);
            }
            // The rename replaces any existing target. It stays a rename because staging sits on
            // the installation's file system.
            fs::rename(staging / relative, target);
            // The step is recorded only after the rename succeeds, so restore() never touches a
            // target whose swap did not happen.
            swapped.push_back(step);
        }
    } catch (const fs::filesystem_error& failure) {
        const bool restored = restore(swapped, createdFolders);
        // `current` names the relative path of the file that failed.
        throw InstallError(QStringLiteral("%1 could not be put in place (%2)%3")
                               .arg(shown(current), QString::fromLocal8Bit(failure.code().message().c_str()),
                                    restored
                                        ? QStringLiteral("; the installation was restored")
                                        : QStringLiteral("; the installation could not be fully restored")),
                           restored);
    }
}
