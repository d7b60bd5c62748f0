// Presence, stable names and permissions of serial ports from the file
// system: device nodes, their links, owners and modes.
#include "SerialPortAccess.h"

#include "SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SerialPortAccess {
namespace {

namespace fs = std::filesystem;

std::string groupName(gid_t group) {
    // The entry is copied at once. Without a database entry, the numeric id stands in, so the
    // message still names the group.
    if (const struct group* entry = ::getgrgid(group))
        return entry->gr_name;
    return std::to_string(group);
}

std::string userName(uid_t user) {
    // Same fallback for users: the numeric id when there is no passwd entry.
    if (const struct passwd* entry = ::getpwuid(user))
        return entry->pw_name;
    return std::to_string(user);
}

bool processHasGroup(gid_t group) {
    // Checks the groups this process holds now: the effective group, then the supplementary list.
    if (::getegid() == group)
        return true;
    // A size of 0 only asks for the count; the second call fills the vector.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int read = ::getgroups(count, groups.data());
    // Only the first read entries are searched; a failed second call gives false.
    return read > 0 && std::find(groups.begin(), groups.begin() + read, group) != groups.begin() + read;
}

// Whether the group database counts this user in the group: a membership the
// session does not have yet takes a new login.
bool userListedInGroup(gid_t group) {
    const struct passwd* user = ::getpwuid(::geteuid());
    if (!user)
        return false;
    // The primary group from the passwd entry counts as membership, as well as gr_mem.
    if (user->pw_gid == group)
        return true;
    const std::string name = user->pw_name;
    const struct group* entry = ::getgrgid(group);
    if (!entry)
        return false;
    // gr_mem is a null-terminated array of member names.
    for (char** member = entry->gr_mem; member && *member; ++member)
        if (name == *member)
            return true;
    return false;
}

} // namespace

bool isPresent(std::string_view name) {
    if (name.empty())
        return false;
    struct stat status {};
    // stat follows links, so a /dev/serial/by-id link counts when its target is a character
    // device.
    return ::stat(SerialPort::devicePath(name).c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

std::vector<StableName> stableNames(const std::string& folder) {
    std::vector<StableName> names;
    std::error_code error;
    // The error_code forms throw nothing. A missing folder sets error at once and yields an empty
    // list.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // Resolves the whole link chain, for example a by-id link to /dev/ttyUSB0.
        const fs::path device = fs::canonical(entry->path(), error);
        if (error) {
            error.clear(); // a dangling link: the adapter is going away
            continue;
        }
        if (fs::is_character_file(device, error))
            names.push_back({entry->path().string(), device.string()});
        // Cleared so that a failed type check does not end the loop through its !error condition.
        error.clear();
    }
    std::sort(names.begin(), names.end(),
              [](const StableName& left, const StableName& right) { return left.path < right.path; });
    return names;
}

Permission permissionOf(std::string_view name) {
    Permission permission;
    permission.path = SerialPort::devicePath(name);
    struct stat status {};
    // A missing or empty port leaves Refusal::None with only path set; opening it reports that
    // failure.
    if (name.empty() || ::stat(permission.path.c_str(), &status) != 0)
        return permission;
    // AT_EACCESS checks with the effective ids, as open does. Success, or any error other than
    // EACCES, leaves the refusal None.
    if (::faccessat(AT_FDCWD, permission.path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return permission;

    permission.group = groupName(status.st_gid);
    permission.owner = userName(status.st_uid);
    // The cases run from the mode bits down. If the group lacks read or write, only the owner may
    // open it. If the process already holds the group and is still refused, something beyond the
    // mode bits denies it. If the group is listed in the database but not active, a new login is
    // needed. Otherwise the user must join the group.
    const bool groupMayOpen = (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (!groupMayOpen)
        permission.refusal = Refusal::OwnerOnly;
    else if (processHasGroup(status.st_gid))
        permission.refusal = Refusal::Denied;
    else if (userListedInGroup(status.st_gid))
        permission.refusal = Refusal::GroupNotActiveYet;
    else
        permission.refusal = Refusal::NotInGroup;
    return permission;
}

std::string describe(const Permission& permission) {
    const std::string& path = permission.path;
    switch (permission.refusal) {
    case Refusal::None:
        return {};
    case Refusal::NotInGroup:
        return "you may not open the serial port " + path + ": your user is not in the group \"" +
               permission.group + "\" that owns it. Join that group (for example: sudo usermod -aG " +
               permission.group + " $USER), then log out and in again";
    case Refusal::GroupNotActiveYet:
        return "you may not open the serial port " + path + " yet: your user joined the group \"" +
               permission.group + "\" that owns it after this session began. Log out and in again";
    case Refusal::OwnerOnly:
        return "you may not open the serial port " + path + ": only its owner, " + permission.owner +
               ", may open it";
    case Refusal::Denied:
        return "you may not open the serial port " + path + ": permission denied";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

} // namespace SerialPortAccess
