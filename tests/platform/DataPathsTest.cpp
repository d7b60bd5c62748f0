// Where the programs find their data: --data-dir, VANTREL_DATA_DIR, beside
// the executable, then ../share/vantrel from it; and the per-user folder
// whose descriptions and language files are read after the shipped ones.
#include "DataPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts it back afterwards.
class ScopedVariable {
public:
    // The old value is copied into previous_ before the change, because the pointer getenv returns
    // may not stay valid after setenv or unsetenv. A null value unsets the variable rather than
    // setting it to an empty string.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            previous_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. Here every name is a string
    // literal or one of DataPaths' named constants.
    const char* name_;
    // Empty when the variable was unset at construction, so the destructor unsets it again instead
    // of leaving it set to an empty value.
    std::optional<std::string> previous_;
};

class DataSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name give each test and run a folder of its own. remove_all
        // clears anything an earlier run left under the same name.
        root = fs::temp_directory_path() / ("vantrel-data-paths-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // The command-line choice is process-wide, so it is cleared before and after each test;
        // otherwise one test's setDataDirectory would decide the next test's result.
        DataPaths::setDataDirectory({});
    }
    void TearDown() override {
        DataPaths::setDataDirectory({});
        fs::remove_all(root);
    }

    // Creates root/relative with any missing parents and returns it. Calling it for a folder that
    // already exists changes nothing.
    fs::path folder(const std::string& relative) {
        fs::create_directories(root / relative);
        return root / relative;
    }
    // Writes a one-byte regular file, making its parent folders first, so tests can put a file
    // where a shipped folder name would be.
    void file(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }

    fs::path root;
    // Built with the fixture, before SetUp runs, so the data-directory variable is unset for the
    // whole test and put back only after TearDown.
    ScopedVariable noDataVariable{DataPaths::DataDirectoryVariable, std::nullopt};
};

TEST_F(DataSearch, ProgramFolderHoldingAnyShippedEntryIsTheDataFolder) {
    struct Case {
        const char* entry;
        bool isFolder;
    };
    // Each case gets its own program folder under root, so an entry made for an earlier case
    // cannot help a later one. Each of the three folders, and the single file, is enough on its
    // own.
    for (const Case& entry : {Case{"descriptors", true}, Case{"strings", true}, Case{"updater", true},
                              Case{"extensions.ini", false}}) {
        const std::string program = std::string("program-") + entry.entry;
        if (entry.isFolder)
            folder(program + "/" + entry.entry);
        else
            file(program + "/" + entry.entry);
        // An installed tree next to it does not matter: beside comes first.
        folder(program + "/../share/vantrel/descriptors");
        EXPECT_EQ(DataPaths::dataDirectoryFor(root / program), root / program) << entry.entry;
    }
}

TEST_F(DataSearch, InstalledTreeIsFoundFromItsProgramFolderWhereverItLies) {
    // The moved prefix shows that the installed tree is looked for as bin/../share/vantrel
    // relative to the given folder, not at a fixed place.
    for (const char* prefix : {"usr", "elsewhere/moved/usr"}) {
        const fs::path bin = folder(std::string(prefix) + "/bin");
        folder(std::string(prefix) + "/share/vantrel/descriptors");
        EXPECT_EQ(DataPaths::dataDirectoryFor(bin), root / prefix / "share" / "vantrel") << prefix;
    }
}

TEST_F(DataSearch, EntriesThatAreNoDataLeaveTheProgramFolderOut) {
    // /usr/bin/strings is a program, not a folder of language files.
    const fs::path bin = folder("usr/bin");
    file("usr/bin/strings");
    file("usr/bin/descriptors");
    // share/vantrel counts here although it is empty. The files named strings and descriptors do
    // not make the program folder the data folder.
    folder("usr/share/vantrel");
    EXPECT_EQ(DataPaths::dataDirectoryFor(bin), root / "usr" / "share" / "vantrel");
}

TEST_F(DataSearch, WithoutDataAnywhereTheProgramFolderIsNamed) {
    const fs::path bin = folder("usr/bin");
    // With no entries beside it and no share/vantrel above it, the program folder itself is
    // returned rather than an empty path.
    EXPECT_EQ(DataPaths::dataDirectoryFor(bin), bin);
}

TEST_F(DataSearch, CommandLineThenEnvironmentComeBeforeAnyFolderFound) {
    const fs::path bin = folder("usr/bin");
    folder("usr/bin/descriptors");
    {
        ScopedVariable variable(DataPaths::DataDirectoryVariable, (root / "from-environment").string());
        EXPECT_EQ(DataPaths::dataDirectoryFor(bin), root / "from-environment");
        // The command-line setting wins over the environment variable set just above. It is
        // cleared before the block ends, so the check of the empty variable below sees only the
        // environment.
        DataPaths::setDataDirectory(root / "from-command-line");
        EXPECT_EQ(DataPaths::dataDirectoryFor(bin), root / "from-command-line");
        DataPaths::setDataDirectory({});
    }
    // An empty variable counts as unset.
    ScopedVariable empty(DataPaths::DataDirectoryVariable, std::string());
    EXPECT_EQ(DataPaths::dataDirectoryFor(bin), bin);
}

// No fixture here. The user folder comes from the settings variable as it stands, else an absolute
// XDG_DATA_HOME plus Vantrel, else HOME/.local/share/Vantrel.
TEST(UserDataDirectory, IsTheSettingsOverrideElseVantrelInTheLocalDataFolder) {
    ScopedVariable home("HOME", "/home/technician");
    {
        ScopedVariable settings(DataPaths::UserDirectoryVariable, "/tmp/own-settings");
        EXPECT_EQ(DataPaths::userDataDirectory(), fs::path("/tmp/own-settings"));
    }
    // Unset for the rest of the test so that the XDG_DATA_HOME and HOME rules are reached.
    ScopedVariable settings(DataPaths::UserDirectoryVariable, std::nullopt);
    {
        ScopedVariable dataHome("XDG_DATA_HOME", "/srv/data-home");
        EXPECT_EQ(DataPaths::userDataDirectory(), fs::path("/srv/data-home/Vantrel"));
    }
    {
        // The base directory rules ignore a relative XDG_DATA_HOME.
        ScopedVariable dataHome("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(DataPaths::userDataDirectory(), fs::path("/home/technician/.local/share/Vantrel"));
    }
    ScopedVariable noDataHome("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(DataPaths::userDataDirectory(), fs::path("/home/technician/.local/share/Vantrel"));
}

TEST_F(DataSearch, ShippedFolderIsReadBeforeTheUsersAndNeverTwice) {
    DataPaths::setDataDirectory(folder("shipped"));
    {
        ScopedVariable settings(DataPaths::UserDirectoryVariable, (root / "user").string());
        // The listed folders need not exist: neither descriptors folder was created, yet both
        // appear, the shipped one first.
        EXPECT_EQ(DataPaths::dataFolders("descriptors"),
                  (std::vector<fs::path>{root / "shipped" / "descriptors", root / "user" / "descriptors"}));
    }
    // The user's folder being the data folder itself gives one folder.
    folder("shipped/strings");
    // With the user folder equal to the data folder, shipped/strings would be named twice; it is
    // listed once.
    ScopedVariable settings(DataPaths::UserDirectoryVariable, (root / "shipped").string());
    EXPECT_EQ(DataPaths::dataFolders("strings"), (std::vector<fs::path>{root / "shipped" / "strings"}));
}

} // namespace
