// Release packages (zip, tar, tar.gz, cab) unpacked into a staging folder,
// entry by entry, refusing every entry that could land outside it.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class PackageError : public std::runtime_error {
public:
    // Unsafe: an entry with an absolute path, a ".." part, a link leading
    // outside, a path through a link, or a special file. Unreadable: the
    // package itself is damaged or of an unknown kind.
    enum class Kind { Unsafe, Unreadable };
    PackageError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// True for the names the updater unpacks (by their ending, any case):
// ".zip", ".tar", ".tar.gz", ".tgz", ".cab". Other files are installed as
// they are.
bool IsReleasePackage(const QString& fileName);

// The parts of an entry path ("/" and "\" both separate), without empty and
// "." parts; nothing when the path is absolute, names a drive, or has a ".."
// part.
std::optional<std::vector<std::string>> SafeEntryParts(std::string_view entryPath);

// Unpacks `package` into `stagingFolder` (an existing folder). Raises
// PackageError; the staging folder may then hold part of the package.
void ExtractReleasePackage(const std::filesystem::path& package, const std::filesystem::path& stagingFolder);
