#pragma once
// Runs the X input driver scripts of tests/data/tools with the build folder and
// a fresh work folder, for the end-to-end tests of the programs, and small
// helpers for reading what the programs wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace tooltest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

// Runs tests/data/tools/<script> with the build folder, a fresh work
// folder and any further arguments; the folder is removed with the object. Skipped() when the script
// found no display or no xdotool (exit 77), or the program is not built.
class ScriptRun {
public:
    // args: more arguments after the two folders.
    ScriptRun(const std::string& script, const std::string& program, const std::string& args = "") {
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        if (!fs::exists(build / program)) {
            mSkipped = true;
            return;
        }
        std::random_device r;
        mWork = fs::temp_directory_path() / ("kavo_" + script + "_" + std::to_string(r()));
        fs::create_directories(mWork);
        const std::string cmd = std::string("bash ") + QUILLORY_TEST_DATA + "/tools/" + script + " " +
                                build.string() + " " + mWork.string() + (args.empty() ? "" : " " + args);
        mStatus = std::system(cmd.c_str());
        mSkipped = WIFEXITED(mStatus) && WEXITSTATUS(mStatus) == 77;
    }
    ~ScriptRun() {
        std::error_code e;
        if (!mWork.empty()) fs::remove_all(mWork, e);
    }
    bool Skipped() const { return mSkipped; }
    int Status() const { return mStatus; }
    const fs::path& Work() const { return mWork; }

private:
    fs::path mWork;
    int mStatus = -1;
    bool mSkipped = false;
};

}  // namespace tooltest
