/*
 * Compares successive stat results for one path. previous_ holds the last look and reported_ the
 * last reported look; both start from the constructor's look, so a file that stays as it was at
 * construction is never reported.
 */
#include "FileChangeWatch.h"

#include <sys/stat.h>

FileChangeWatch::FileChangeWatch(std::string path) : path_(std::move(path)), previous_(look()) {
    reported_ = previous_;
}

bool FileChangeWatch::changed() {
    const Look now = look();
    // A new look is reported only once two looks in a row agree: looks A, B, B give false, then
    // true.
    const bool settled = now == previous_;
    previous_ = now;
    if (!settled || now == reported_)
        return false;
    reported_ = now;
    return true;
}

FileChangeWatch::Look FileChangeWatch::look() const {
    struct stat status {};
    // A path that cannot be stat'ed looks like the default Look, so a removal counts as a change
    // and two missing looks are equal.
    if (::stat(path_.c_str(), &status) != 0)
        return {};
    return {true, static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec), static_cast<std::int64_t>(status.st_size),
            static_cast<std::uint64_t>(status.st_ino)};
}
