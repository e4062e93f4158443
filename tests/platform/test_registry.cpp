#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Registry.h"
#include "platform/WinDefs.h"
#include "tests/platform/TempDir.h"

using plat::Registry;
namespace fs = std::filesystem;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp_.Path().empty());
        path_ = tmp_ / "sub/registry.dat";
    }
    TempDir tmp_;  // a fresh folder per test and per run
    std::string path_;
};

uint32_t Dword(const Registry& r, const char* key, const char* name) {
    uint32_t v = 0, type = 0, size = 4;
    EXPECT_TRUE(r.QueryValue(key, name, &type, &v, &size));
    EXPECT_EQ(type, plat::REG_DWORD);
    return v;
}

}  // namespace

TEST_F(RegistryTest, ValuesSurviveReloadWithTypesAndCaseFolding) {
    {
        Registry r(path_);
        const uint32_t vol = 85;
        ASSERT_TRUE(r.SetValue("SOFTWARE\\Tessaroy", "SfxVolume", plat::REG_DWORD, &vol, 4));
        ASSERT_TRUE(r.SetValue("SOFTWARE\\Tessaroy\\Test3D", "RuntimeError", plat::REG_SZ, "bad", 3));
        const uint8_t blob[] = {0, 1, 2, 255};
        ASSERT_TRUE(r.SetValue("SOFTWARE\\Tessaroy", "Blob", plat::REG_BINARY, blob, 4));
    }
    Registry r(path_);
    EXPECT_EQ(r.LoadError(), "");
    EXPECT_EQ(Dword(r, "software\\TESSAROY\\", "sfxvolume"), 85u);
    char text[8] = {};
    uint32_t type = 0, size = sizeof text;
    ASSERT_TRUE(r.QueryValue("SOFTWARE\\Tessaroy\\Test3D", "RuntimeError", &type, text, &size));
    EXPECT_EQ(type, plat::REG_SZ);
    EXPECT_EQ(std::string(text, size), "bad");
    uint8_t blob[4];
    size = 4;
    ASSERT_TRUE(r.QueryValue("SOFTWARE\\Tessaroy", "Blob", &type, blob, &size));
    EXPECT_EQ(type, plat::REG_BINARY);
    EXPECT_EQ(blob[3], 255);
}

TEST_F(RegistryTest, QueryFailsWhenBufferTooSmallAndReportsSize) {
    Registry r(path_);
    ASSERT_TRUE(r.SetValue("K", "S", plat::REG_SZ, "hello", 5));
    char buf[4] = {'x', 'x', 'x', 'x'};
    uint32_t size = sizeof buf, type = 0;
    EXPECT_FALSE(r.QueryValue("K", "S", &type, buf, &size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(buf[0], 'x');  // nothing copied
    size = 0;
    EXPECT_TRUE(r.QueryValue("K", "S", &type, nullptr, &size));  // size probe
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(r.QueryValue("K", "Missing", &type, buf, &size));
    EXPECT_FALSE(r.QueryValue("Missing", "S", &type, buf, &size));
}

TEST_F(RegistryTest, DeletionOfValuesAndKeys) {
    Registry r(path_);
    const uint32_t one = 1;
    ASSERT_TRUE(r.SetValue("A\\B", "V", plat::REG_DWORD, &one, 4));
    ASSERT_TRUE(r.SetValue("A", "W", plat::REG_DWORD, &one, 4));
    EXPECT_FALSE(r.DeleteKey("A"));  // has a subkey
    EXPECT_TRUE(r.DeleteValue("a\\b", "v"));
    EXPECT_FALSE(r.DeleteValue("a\\b", "v"));
    EXPECT_TRUE(r.DeleteKey("A\\B"));
    EXPECT_FALSE(r.KeyExists("A\\B"));
    EXPECT_FALSE(r.DeleteKey("A\\B"));
    EXPECT_TRUE(r.DeleteKey("A"));
    Registry again(path_);
    EXPECT_FALSE(again.KeyExists("A"));
}

TEST_F(RegistryTest, SavesAtomicallyWithNoTemporaryLeftBehind) {
    Registry r(path_);
    const uint32_t v = 7;
    ASSERT_TRUE(r.SetValue("K", "V", plat::REG_DWORD, &v, 4));
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path_).parent_path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "registry.dat");
    }
    EXPECT_EQ(files, 1);
}

TEST_F(RegistryTest, DamagedFilesGiveAnErrorAndAnEmptyRegistry) {
    fs::create_directories(fs::path(path_).parent_path());
    Registry good(path_);
    const uint32_t v = 7;
    ASSERT_TRUE(good.SetValue("Key", "Value", plat::REG_DWORD, &v, 4));
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string damaged[] = {"", "KREX", bytes.substr(0, bytes.size() - 1), bytes + "x",
                                   std::string("KREG\2\0\0\0", 8)};
    for (const std::string& d : damaged) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << d;
        Registry r(path_);
        EXPECT_NE(r.LoadError(), "") << d.size();
        EXPECT_FALSE(r.KeyExists("Key"));
    }
}

TEST_F(RegistryTest, UnwritableFolderFailsTheWriteAndKeepsNothing) {
    Registry r("/proc/kavo-no-such-dir/registry.dat");
    const uint32_t v = 1;
    EXPECT_FALSE(r.SetValue("K", "V", plat::REG_DWORD, &v, 4));
    EXPECT_FALSE(r.KeyExists("K"));
}
