/*
 * Walks the folder tree with an explicit stack of folders instead of recursion, reading each
 * entry's own status so links are skipped, and adds the owner's write permission to each file that
 * lacks it; the first listing or permission error ends the walk and reports the path it stopped
 * at.
 */
#include "ReadOnlyAttributes.h"

#include <filesystem>
#include <stack>

namespace fs = std::filesystem;

namespace {

// Converts through UTF-16 so that names outside ASCII reach the reported QString intact.
QString shown(const fs::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace

ReadOnlyClearingResult ClearReadOnlyAttributes(const QString& folder) {
    std::stack<fs::path> folders;
    folders.push(fs::path(folder.toStdU16String()));
    while (!folders.empty()) {
        const fs::path current = folders.top();
        folders.pop();
        std::error_code error;
        fs::directory_iterator it(current, error);
        if (error)
            return {ReadOnlyClearing::FolderNotListed, shown(current)};
        // An error from increment ends the loop and is reported below as ListingBroken, which
        // keeps it apart from a folder that could not be opened at all.
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            std::error_code entryError;
            const fs::file_status status = entry.symlink_status(entryError);
            if (entryError)
                return {ReadOnlyClearing::FileNotChanged, shown(entry.path())};
            if (fs::is_symlink(status))
                continue;
            if (fs::is_directory(status)) {
                folders.push(entry.path());
                continue;
            }
            if ((status.permissions() & fs::perms::owner_write) != fs::perms::none)
                continue;
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, entryError);
            if (entryError)
                return {ReadOnlyClearing::FileNotChanged, shown(entry.path())};
        }
        if (error)
            return {ReadOnlyClearing::ListingBroken, shown(current)};
    }
    return {};
}
