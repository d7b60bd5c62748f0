// Presence and stable names of serial ports, on real device nodes: a
// pseudo-terminal, links to it as /dev/serial/by-id has them, and paths that
// are no port. Permissions are tested by port_permission_tests, which runs
// as a user outside the device's group.
#include "SerialPortAccess.h"

#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SerialPortAccessTest : public testing::Test {
protected:
    void SetUp() override {
        // Every test uses the pseudo-terminal as its real character device, so a missing one fails
        // SetUp.
        ASSERT_TRUE(terminal.valid());
        std::string pattern = (fs::temp_directory_path() / "serial-port-access-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and creates the folder, so folder is set only after
        // that succeeds.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Makes folder/name a symbolic link to target, which need not exist, and returns the link's
    // path.
    std::string link(const std::string& name, const fs::path& target) {
        const fs::path path = folder / name;
        fs::create_symlink(target, path);
        return path.string();
    }

    std::string regularFile(const std::string& name) {
        const fs::path path = folder / name;
        std::ofstream(path) << "not a port";
        return path.string();
    }

    PseudoTerminal terminal;
    fs::path folder;
};

TEST_F(SerialPortAccessTest, APortIsThereWhenItsPathIsACharacterDevice) {
    // Links are followed to the device, even through a second link. A regular file, a folder, a
    // missing path, a dangling link and the empty string all count as absent.
    const std::pair<std::string, bool> cases[] = {
        {terminal.path(), true},
        {link("usb-FTDI_FT232R_USB_UART_A1B2-if00-port0", terminal.path()), true},
        {link("link-to-link", folder / "usb-FTDI_FT232R_USB_UART_A1B2-if00-port0"), true},
        {regularFile("ttyUSB0"), false},
        {folder.string(), false},
        {(folder / "ttyACM9").string(), false},
        {link("unplugged", folder / "no-such-device"), false},
        {"", false},
    };
    for (const auto& [path, present] : cases)
        EXPECT_EQ(SerialPortAccess::isPresent(path), present) << path;
}

TEST_F(SerialPortAccessTest, StableNamesAreTheLinksToCharacterDevicesSorted) {
    // The links are made in reverse order of their names, so the order of the result comes from
    // sorting, not from creation.
    const std::string second = link("usb-Prolific_PL2303-if00-port0", terminal.path());
    const std::string first = link("usb-FTDI_USB-RS485_Cable_FT5XK2QB-if00-port0", terminal.path());
    // A dangling link, a link to a regular file and a plain file are all left out, which leaves
    // two names.
    link("usb-Unplugged-if00-port0", folder / "no-such-device");
    link("usb-NotAPort", regularFile("plain"));
    regularFile("stray-file");

    const std::vector<SerialPortAccess::StableName> names = SerialPortAccess::stableNames(folder.string());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].path, first);
    EXPECT_EQ(names[1].path, second);
    // device is the canonical path of the link's target, so it is the same for both links.
    EXPECT_EQ(names[0].device, fs::canonical(terminal.path()).string());
    EXPECT_EQ(names[1].device, names[0].device);

    EXPECT_TRUE(SerialPortAccess::stableNames((folder / "by-id").string()).empty())
        << "no adapter plugged in: no folder";
}

TEST_F(SerialPortAccessTest, APortThisUserMayOpenOrThatIsMissingIsNoRefusal) {
    // This user's own pseudo-terminal, a missing port and the empty path all give no refusal and
    // an empty description.
    for (const std::string& path : {terminal.path(), (folder / "ttyACM9").string(), std::string()}) {
        const SerialPortAccess::Permission permission = SerialPortAccess::permissionOf(path);
        EXPECT_EQ(permission.refusal, SerialPortAccess::Refusal::None) << path;
        EXPECT_EQ(SerialPortAccess::describe(permission), "") << path;
    }
}

} // namespace
