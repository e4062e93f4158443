// scripts/deps.sh on a machine whose package states come from a stand-in
// dpkg-query: a package in any state dpkg keeps for an installed package
// counts as installed (no apt-get run, which would fail while dpkg is busy);
// a package that is not (fully) installed is installed with apt-get.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteScript(const fs::path& p, const std::string& body) {
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

TEST(DepsScript, InstalledStatesCountAsInstalled) {
    const struct {
        const char* state;  // what dpkg says of libsdl2-dev; every other package is "installed"
        bool installed;
    } cases[] = {
        {"installed", true},          {"triggers-pending", true}, {"triggers-awaited", true},
        {"not-installed", false},     {"config-files", false},    {"half-installed", false},
        {"unpacked", false},          {"half-configured", false},
    };
    const fs::path script = fs::path(QUILLORY_TEST_DATA).parent_path().parent_path() / "scripts" / "deps.sh";
    ASSERT_TRUE(fs::exists(script)) << script;
    std::random_device r;
    const fs::path bin = fs::temp_directory_path() / ("kavo_deps_" + std::to_string(r()));
    fs::create_directories(bin);
    // apt-get records its call and fails, as it does while dpkg is busy.
    WriteScript(bin / "apt-get", "echo \"apt-get $*\" >> \"$DEPS_CALLS\"\nexit 100\n");
    WriteScript(bin / "sudo", "\"$@\"\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        WriteScript(bin / "dpkg-query",
                    "for last; do :; done\n"
                    "if [ \"$last\" = libsdl2-dev ]; then echo " + std::string(c.state) + "; else echo installed; fi\n");
        const fs::path calls = bin / "calls.txt";
        fs::remove(calls);
        const std::string cmd = "DEPS_CALLS='" + calls.string() + "' PATH='" + bin.string() + "':\"$PATH\" bash '" +
                                script.string() + "' > /dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const std::string called = ReadFile(calls);
        if (c.installed) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(called, "");
        } else {
            EXPECT_NE(WEXITSTATUS(status), 0);  // the stand-in apt-get fails
            EXPECT_NE(called.find("apt-get update"), std::string::npos) << called;
        }
    }
    fs::remove_all(bin);
}
