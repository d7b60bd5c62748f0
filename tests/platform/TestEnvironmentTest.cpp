// The environment every test case runs with (VANTREL_TEST_ENVIRONMENT in
// cmake/VantrelHelpers.cmake): each of its variables arrives, not only the
// first one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Folder {
    const char* variable;
    const char* name; // the build's folder of that name
};

void expectBuildFolder(const Folder& folder) {
    const char* value = std::getenv(folder.variable);
    std::cout << folder.variable << '=' << (value ? value : "(not set)") << '\n';
    ASSERT_NE(value, nullptr) << folder.variable;
    EXPECT_EQ(fs::path(value).filename(), folder.name);
    EXPECT_TRUE(fs::is_directory(value)) << value;
}

TEST(TestEnvironment, EveryVariableArrives) {
    if (!std::getenv("VANTREL_SETTINGS_DIR"))
        GTEST_SKIP() << "not started by ctest";
    expectBuildFolder({"VANTREL_SETTINGS_DIR", "tests-user-folder"});
#ifndef _WIN32
    // Wine keeps these two of the Unix side away from Windows programs.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    ASSERT_NE(platform, nullptr);
    EXPECT_STREQ(platform, "offscreen");
    expectBuildFolder({"XDG_RUNTIME_DIR", "xdg-runtime"});
#endif
}

} // namespace
