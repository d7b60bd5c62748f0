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

TEST(TestEnvironment, EveryVariableArrives) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform)
        GTEST_SKIP() << "not started by ctest";
    std::cout << "QT_QPA_PLATFORM=" << platform << '\n';
    EXPECT_STREQ(platform, "offscreen");

    struct Folder {
        const char* variable;
        const char* name; // the build's folder of that name
    };
    for (const Folder folder : {Folder{"XDG_RUNTIME_DIR", "xdg-runtime"},
                                Folder{"VANTREL_SETTINGS_DIR", "tests-user-folder"}}) {
        const char* value = std::getenv(folder.variable);
        std::cout << folder.variable << '=' << (value ? value : "(not set)") << '\n';
        ASSERT_NE(value, nullptr) << folder.variable;
        EXPECT_EQ(fs::path(value).filename(), folder.name);
        EXPECT_TRUE(fs::is_directory(value)) << value;
    }
}

} // namespace
