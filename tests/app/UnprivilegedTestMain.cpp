// Entry of port_permission_tests. Started as the administrator, it makes two
// pseudo-terminals standing for serial ports a normal user may not open (one
// for the group "dialout" alone, one for its owner alone), then becomes the
// user "nobody", outside every group, and runs the tests as a technician
// on a fresh machine would meet those ports. Started as anyone else, the tests
// skip.
#include "StagedPorts.h"
#include "VantrelApplication.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

StagedPorts staged;

// A pseudo-terminal owned by root and group, with mode; its path. Both sides
// stay open for the whole run.
std::string stagePort(gid_t group, mode_t mode) {
    int peer = -1;
    int terminal = -1;
    char name[4096] = {};
    if (::openpty(&peer, &terminal, name, nullptr, nullptr) != 0 || ::chown(name, 0, group) != 0 ||
        ::chmod(name, mode) != 0)
        return {};
    return name;
}

bool becomeNobody() {
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return false;
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}

} // namespace

const StagedPorts& stagedPorts() {
    return staged;
}

int main(int argc, char** argv) {
    if (::geteuid() == 0) {
        const struct group* dialout = ::getgrnam("dialout");
        staged.group = dialout ? dialout->gr_name : "tty";
        const gid_t group = dialout ? dialout->gr_gid : 5;
        staged.groupOnly = stagePort(group, 0660);
        staged.ownerOnly = stagePort(0, 0600);
        if (staged.groupOnly.empty() || staged.ownerOnly.empty() || !becomeNobody()) {
            std::fputs("port_permission_tests: cannot stage the ports or become nobody\n", stderr);
            return 1;
        }
        staged.staged = true;
    }
    // A home and runtime folder of the user the tests now run as.
    std::string home = (std::filesystem::temp_directory_path() / "port-permission-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", home.c_str(), 1);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        VantrelApplication application(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(home);
    return result;
}
