/*
 * Unpacks a release archive with libarchive into a staging folder and refuses anything that could
 * write outside it. Each entry path is checked by SafeEntryParts, and preparePath creates its
 * folders without passing through links. The entry is then written as a folder, a file, a
 * hard-link copy or a symbolic link; any other kind is refused. Symbolic links are checked by text
 * when created, and after the last entry checkStagedLinks follows them on disk to catch chains.
 * Problems raise PackageError: Unsafe for a dangerous entry, Unreadable for a damaged or
 * unwritable one.
 */
#include "PackageExtraction.h"

#include <archive.h>
#include <archive_entry.h>

#include <deque>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

using ArchivePointer = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Builds the path from the bytes as UTF-8 through std::u8string, so non-ASCII entry names are not
// read in the local code page.
fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

[[noreturn]] void unsafe(const QString& what) {
    throw PackageError(PackageError::Kind::Unsafe, what);
}
[[noreturn]] void unreadable(const QString& what) {
    throw PackageError(PackageError::Kind::Unreadable, what);
}

// Splits on both "/" and "\" and keeps empty parts: "a//b/" gives "a", "", "b", "", and "/x" gives
// "", "x".
std::vector<std::string> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

bool namesRootOrDrive(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\'))
        return true;
    // "C:", "C:\x", "C:x": a drive on Windows, wherever it is unpacked.
    return path.size() >= 2 && path[1] == ':';
}

// Staging folder plus `parts`, the folders on the way created; refuses a
// way that passes through a link (an earlier entry could have planted one).
fs::path preparePath(const fs::path& staging, const std::vector<std::string>& parts, const QString& entry) {
    fs::path current = staging;
    // Only the parts before the last are folders; the last is the entry's own name, so parts must
    // not be empty.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        current /= fromUtf8(parts[i]);
        std::error_code error;
        // symlink_status looks at the part itself, so a link is seen as a link and not as the
        // folder it points to.
        const fs::file_status status = fs::symlink_status(current, error);
        if (fs::is_symlink(status))
            unsafe(QStringLiteral("the entry \"%1\" passes through a link").arg(entry));
        if (!fs::exists(status)) {
            // create_directory returns false without an error when the folder already exists; only
            // a real error is refused.
            if (!fs::create_directory(current, error) && error)
                unreadable(QStringLiteral("the folder of \"%1\" cannot be created").arg(entry));
        } else if (!fs::is_directory(status)) {
            unreadable(QStringLiteral("the entry \"%1\" lies under a file").arg(entry));
        }
    }
    // Example: parts "bin", "tool" create staging/bin and return staging/bin/tool.
    return current / fromUtf8(parts.back());
}

// Clears the way for a new entry at `target`: an earlier file or link of the
// same name is replaced, a folder is not.
void clearTarget(const fs::path& target, const QString& entry) {
    std::error_code error;
    // Looked at without following links, so a staged link is removed itself rather than the file
    // it points to.
    const fs::file_status status = fs::symlink_status(target, error);
    if (!fs::exists(status))
        return;
    if (fs::is_directory(status))
        unreadable(QStringLiteral("the entry \"%1\" is both a folder and a file").arg(entry));
    fs::remove(target, error);
    if (error)
        unreadable(QStringLiteral("the entry \"%1\" cannot replace an earlier one").arg(entry));
}

void writeFileData(archive* reader, const fs::path& target, const QString& entry, fs::perms permissions) {
    {
        // The stream lives in this inner scope, so the file is closed before its permissions are
        // set below.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
            unreadable(QStringLiteral("the entry \"%1\" cannot be written").arg(entry));
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        la_int64_t written = 0;
        for (;;) {
            const int result = archive_read_data_block(reader, &block, &size, &offset);
            if (result == ARCHIVE_EOF)
                break;
            // Values below ARCHIVE_WARN are ARCHIVE_FAILED and ARCHIVE_FATAL; a warning still lets
            // the data through.
            if (result < ARCHIVE_WARN)
                unreadable(QStringLiteral("the entry \"%1\" cannot be read: %2")
                               .arg(entry, QString::fromUtf8(archive_error_string(reader))));
            // Sparse entries leave holes between blocks.
            if (offset > written) {
                // Example: after 4096 bytes, a block at offset 8192 seeks there and counts 8192 as
                // written.
                out.seekp(offset);
                written = offset;
            }
            out.write(static_cast<const char*>(block), static_cast<std::streamsize>(size));
            written += static_cast<la_int64_t>(size);
        }
        if (!out.flush())
            unreadable(QStringLiteral("the entry \"%1\" cannot be written").arg(entry));
    }
    std::error_code error;
    // A permission failure is ignored; the data is already written.
    fs::permissions(target, permissions, error);
}

// Where a link found in the folder `from` (parts) with the text `target`
// leads, as parts; nothing when that is outside the staging folder.
std::optional<std::vector<std::string>> linkDestination(std::vector<std::string> from,
                                                        std::string_view target) {
    // Empty or absolute targets are refused. The rest is resolved by text only, without looking at
    // the disk.
    if (target.empty() || namesRootOrDrive(target))
        return std::nullopt;
    for (const std::string& part : splitPath(target)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (from.empty())
                return std::nullopt;
            // A ".." climbs out of the link's folder: from "bin", the target "../lib/x" gives
            // "lib", "x", while "../../x" gives nothing.
            from.pop_back();
        } else {
            from.push_back(part);
        }
    }
    return from;
}

std::string toUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Follows `parts` from the staging folder as the system would, through the
// links staged so far; false when the way leaves the folder. A part that is
// not there is taken as it is written.
bool resolvesInside(const fs::path& staging, const std::vector<std::string>& parts) {
    // Bounds the links followed, so a cycle such as two links pointing at each other ends as
    // outside instead of looping.
    constexpr int MaximumLinkHops = 40;
    std::vector<std::string> reached;
    std::deque<std::string> pending(parts.begin(), parts.end());
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = pending.front();
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (reached.empty())
                return false;
            reached.pop_back();
            continue;
        }
        // The prefix reached so far is checked on disk after every part, so a link anywhere along
        // the way is followed.
        reached.push_back(part);
        fs::path here = staging;
        for (const std::string& step : reached)
            here /= fromUtf8(step);
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(here, error)))
            continue;
        if (++hops > MaximumLinkHops)
            return false;
        const fs::path target = fs::read_symlink(here, error);
        if (error || namesRootOrDrive(toUtf8(target)))
            return false;
        // The link's own name is dropped and its target's parts go in front of what remains, so a
        // relative target is read from the link's folder. Example: "a" linking to "../.." gives
        // "..", "..", and the first ".." with nothing reached returns false.
        reached.pop_back();
        const std::vector<std::string> targetParts = splitPath(toUtf8(target));
        pending.insert(pending.begin(), targetParts.begin(), targetParts.end());
    }
    return true;
}

// Every link of the staging folder, followed through the others, must stay
// inside it: a link that is harmless alone can lead outside through a link
// of a later entry.
void checkStagedLinks(const fs::path& staging) {
    std::error_code error;
    // The iterator does not follow folder links, so each link is met once as a link and checked
    // through resolvesInside.
    for (auto it = fs::recursive_directory_iterator(staging, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink(error))
            continue;
        const std::string relative = toUtf8(it->path().lexically_relative(staging));
        if (!resolvesInside(staging, splitPath(relative)))
            unsafe(QStringLiteral("the link \"%1\" leads outside the installation folder")
                       .arg(QString::fromStdString(relative)));
    }
    // An iteration error ends the loop early; raising it here keeps an incomplete listing from
    // counting as a pass.
    if (error)
        unreadable(QStringLiteral("the unpacked files cannot be listed"));
}

std::string entryPathOf(archive_entry* entry) {
    // The UTF-8 name is preferred and the raw name is the fallback. An entry with neither gets an
    // empty path, which gives no parts, so the entry is skipped.
    const char* path = archive_entry_pathname_utf8(entry);
    if (!path)
        path = archive_entry_pathname(entry);
    return path ? std::string(path) : std::string();
}

} // namespace

bool IsReleasePackage(const QString& fileName) {
    // Matched by the name's ending in any case; ".tar.gz" is listed whole because ".gz" alone is
    // not accepted.
    for (const char* ending : {".zip", ".tar", ".tar.gz", ".tgz", ".cab"})
        if (fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<std::vector<std::string>> SafeEntryParts(std::string_view entryPath) {
    if (namesRootOrDrive(entryPath))
        return std::nullopt;
    std::vector<std::string> parts;
    // A ".." is refused wherever it stands, even in "a/../b"; empty parts and "." are dropped, so
    // "./bin//tool" gives "bin", "tool".
    for (const std::string& part : splitPath(entryPath)) {
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

void ExtractReleasePackage(const fs::path& package, const fs::path& stagingFolder) {
    ArchivePointer reader(archive_read_new(), &archive_read_free);
    if (!reader)
        unreadable(QStringLiteral("no memory to read the package"));
    // Only gzip compression and the zip, tar and cab formats are enabled, matching the endings
    // that IsReleasePackage accepts.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_zip(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_cab(reader.get());
    const QString packageName = QString::fromStdU16String(package.filename().u16string());
#ifdef _WIN32
    // On Windows the wide-character name is passed, so paths outside the local code page open; 64
    // KiB is the read block size.
    const int opened = archive_read_open_filename_w(reader.get(), package.c_str(), 64 * 1024);
#else
    const int opened = archive_read_open_filename(reader.get(), package.c_str(), 64 * 1024);
#endif
    if (opened != ARCHIVE_OK)
        unreadable(QStringLiteral("the package %1 cannot be opened: %2")
                       .arg(packageName, QString::fromUtf8(archive_error_string(reader.get()))));

    for (;;) {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN)
            unreadable(QStringLiteral("the package %1 cannot be read: %2")
                           .arg(packageName, QString::fromUtf8(archive_error_string(reader.get()))));

        const std::string entryPath = entryPathOf(entry);
        const QString shown = QString::fromStdString(entryPath);
        const auto parts = SafeEntryParts(entryPath);
        if (!parts)
            unsafe(QStringLiteral("the entry \"%1\" points outside the installation folder").arg(shown));
        if (parts->empty())
            continue; // the package's own top folder, "./"

        const fs::path target = preparePath(stagingFolder, *parts, shown);
        // A hard link becomes a separate copy of an earlier staged regular file. Its source goes
        // through the same path checks and must not itself be a link.
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            const auto source = SafeEntryParts(hardlink);
            if (!source || source->empty())
                unsafe(QStringLiteral("the link \"%1\" leads outside the installation folder").arg(shown));
            const fs::path sourcePath = preparePath(stagingFolder, *source, shown);
            if (!fs::is_regular_file(fs::symlink_status(sourcePath)))
                unsafe(QStringLiteral("the link \"%1\" leads to no file of the package").arg(shown));
            clearTarget(target, shown);
            std::error_code error;
            fs::copy_file(sourcePath, target, error);
            if (error)
                unreadable(QStringLiteral("the entry \"%1\" cannot be written").arg(shown));
            continue;
        }

        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR: {
            std::error_code error;
            const fs::file_status status = fs::symlink_status(target, error);
            if (fs::is_symlink(status))
                unsafe(QStringLiteral("the entry \"%1\" passes through a link").arg(shown));
            // A folder entry for a folder that already exists is accepted, as when files under it
            // came first and created it.
            if (!fs::exists(status) && !fs::create_directory(target, error) && error)
                unreadable(QStringLiteral("the folder \"%1\" cannot be created").arg(shown));
            if (fs::exists(status) && !fs::is_directory(status))
                unreadable(QStringLiteral("the entry \"%1\" is both a folder and a file").arg(shown));
            break;
        }
        case AE_IFREG: {
            // The 0777 mask drops the setuid, setgid and sticky bits; a mode of zero becomes 0644.
            auto mode = static_cast<fs::perms>(archive_entry_perm(entry) & 0777);
            if (mode == fs::perms::none)
                mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::others_read;
            clearTarget(target, shown);
            // Owner read and write are always added, so the staged file stays writable by its
            // owner.
            writeFileData(reader.get(), target, shown, mode | fs::perms::owner_read | fs::perms::owner_write);
            break;
        }
        case AE_IFLNK: {
            const char* linkText = archive_entry_symlink_utf8(entry);
            if (!linkText)
                linkText = archive_entry_symlink(entry);
            // The link's folder is every part but its own name, since the link's text is read
            // relative to where the link lies.
            const std::vector<std::string> folder(parts->begin(), parts->end() - 1);
            if (!linkText || !linkDestination(folder, linkText))
                unsafe(QStringLiteral("the link \"%1\" leads outside the installation folder").arg(shown));
            clearTarget(target, shown);
            std::error_code error;
            // The link is created with its text as written; only the check above used the resolved
            // form.
            fs::create_symlink(fromUtf8(linkText), target, error);
            if (error)
                unreadable(QStringLiteral("the link \"%1\" cannot be created").arg(shown));
            break;
        }
        default:
            // Devices, pipes, sockets and any other type besides folder, file or link are refused.
            unsafe(QStringLiteral("the entry \"%1\" is a special file").arg(shown));
        }
    }
    // Reached only when no entry raised, so this check sees the complete staged tree.
    checkStagedLinks(stagingFolder);
}
