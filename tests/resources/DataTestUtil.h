#pragma once
// Helpers shared by the data-file tests: a fresh temporary folder per test and
// small file writers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/PakWriter.h"

namespace datatest {

// The folder is made by mkdtemp, so two test runs at once never share one.
inline std::filesystem::path MakeTempDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("quillory_data_") + (info ? info->test_suite_name() : "x") + "_" +
                       (info ? info->name() : "y") + "_";
    for (char& c : name)
        if (c == '/') c = '_';
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder " << pattern;
    return pattern;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { dir = MakeTempDir(); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const std::string& leaf) const { return (dir / leaf).string(); }
    std::filesystem::path dir;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline PakWriterEntry Entry(const std::string& name, const std::string& data) {
    PakWriterEntry e;
    e.name = name;
    e.data.assign(data.begin(), data.end());
    return e;
}

// Writes an archive with the given entries and returns its path.
inline std::string WritePak(const std::string& path, const std::vector<PakWriterEntry>& entries) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(BuildPakArchive(entries, bytes));
    WriteFile(path, bytes);
    return path;
}

// The archive name under which the disk file `path` (absolute) is looked up.
inline std::string PakNameOf(const std::string& path) {
    std::string n = path;
    for (char& c : n)
        if (c == '/') c = '\\';
    return n;
}

}  // namespace datatest
