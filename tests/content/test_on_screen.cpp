// The game on its built content under a real X server: quillory starts
// beside main.pak and vhw.dat, opens its window, ends cleanly when the session
// ends, and its 3D capability test found no failure and gave no warning, so
// the game runs in 3D mode. Skipped without a display or xdotool.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "ContentTestUtil.h"
#include "platform/Registry.h"

namespace {

using namespace contenttest;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string RegistryText(plat::Registry& registry, const char* name) {
    char buf[4096] = {};
    uint32_t type = 0, size = sizeof(buf);
    if (!registry.QueryValue("SOFTWARE\\Tessaroy\\Test3D", name, &type, buf, &size)) return "<missing>";
    return buf;
}

class OnScreen : public TempDirTest {};

TEST_F(OnScreen, TheGameStartsIn3DModeAndEndsCleanly) {
    const std::string cmd = std::string("bash ") + QUILLORY_TEST_DATA + "/tools/run_game.sh '" +
                            BuildDir().string() + "' '" + mDir.string() + "'";
    int status = std::system(cmd.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no display or no xdotool";
    ASSERT_EQ(status, 0) << ReadFile(mDir / "game.txt");
    EXPECT_EQ(ReadFile(mDir / "exit.txt"), "exit 0\n") << ReadFile(mDir / "game.txt");
    plat::Registry registry((mDir / "config" / "kavo" / "registry.dat").string());
    EXPECT_EQ(RegistryText(registry, "FailureReason"), "");
    EXPECT_EQ(RegistryText(registry, "Warning"), "");
}

}  // namespace
