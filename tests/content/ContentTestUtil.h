#pragma once
// Shared pieces of the content tests: where the built content lies (the
// build folder beside quillory: main.pak, its staged files under
// content/pak/, the loose sound folders and vhw.dat) and a fixture that works
// in a temporary folder and returns to the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace contenttest {

namespace fs = std::filesystem;

inline fs::path BuildDir() { return fs::path(QUILLORY_CONTENT_DIR); }
inline fs::path PakDir() { return BuildDir() / "content" / "pak"; }

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device r;
        mDir = fs::temp_directory_path() / ("quillory_content_" + std::to_string(r()));
        fs::create_directories(mDir);
        mOldDir = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(mOldDir);
        std::error_code e;
        fs::remove_all(mDir, e);
    }
    fs::path mDir, mOldDir;
};

}  // namespace contenttest
