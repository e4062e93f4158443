/*
 * Checks where the program folder and the per-user folders are found, and when debug output
 * reaches stderr. EnvGuard sets or clears one environment variable for a scope and puts back the
 * old state afterwards, so changes to HOME and XDG variables do not leak between tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Debug.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

// Sets an environment variable for a scope.
class EnvGuard {
public:
    // The old value is copied before the change, and a null value unsets the variable.
    EnvGuard(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) {
            mHad = true;
            mOld = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the earlier value, or unsets the variable if it had none.
    ~EnvGuard() {
        if (mHad)
            setenv(mName, mOld.c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard, as the string literals used
    // here do.
    const char* mName;
    bool mHad = false;
    std::string mOld;
};

}  // namespace

TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
    const std::string dir = plat::GetProgramFolder();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    // The folder ends with a slash so a file name can be appended directly. It holds the test
    // binary itself.
    EXPECT_TRUE(plat::FileExists(dir + "test_platform"));
}

TEST(Folders, XdgVariablesWinOverHome) {
    EnvGuard home("HOME", "/home/anna");
    {
        EnvGuard data("XDG_DATA_HOME", "/xdg/data");
        // A trailing slash on the variable is kept without being doubled.
        EnvGuard config("XDG_CONFIG_HOME", "/xdg/config/");
        EXPECT_EQ(plat::GetUserDataFolder("Halverno", "Quillory"), "/xdg/data/Halverno/Quillory/");
        EXPECT_EQ(plat::GetUserConfigFolder(), "/xdg/config/");
    }
    {
        EnvGuard data("XDG_DATA_HOME", nullptr);
        // A relative XDG_CONFIG_HOME is ignored and HOME/.config is used.
        EnvGuard config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(plat::GetUserDataFolder("Halverno", "Quillory"),
                  "/home/anna/.local/share/Halverno/Quillory/");
        // An empty first argument leaves out that folder level.
        EXPECT_EQ(plat::GetUserDataFolder("", "Quillory"), "/home/anna/.local/share/Quillory/");
        EXPECT_EQ(plat::GetUserConfigFolder(), "/home/anna/.config/");
    }
}

TEST(OutputDebugString, OnlyWhenSwitchedOn) {
    {
        EnvGuard off("QUILLORY_DEBUG", nullptr);
        testing::internal::CaptureStderr();
        plat::OutputDebugString("hidden\n");
        // With QUILLORY_DEBUG unset nothing reaches stderr. Set, the text is written unchanged.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    {
        EnvGuard on("QUILLORY_DEBUG", "1");
        testing::internal::CaptureStderr();
        plat::OutputDebugString("shown\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
    }
}
