// A stage list from untrusted text: the input is written as "list.txt" in a
// folder of this process and read as the list; a list entry naming
// "list.txt" reads the same text again as a stage file (the seeds do). The
// look-ups then run over what was read, or over nothing when it was refused.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzTempFile.h"
#include "game/StageList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Stage paths are relative to the current folder, as in the game: the
    // list is read inside a folder of this process (and the folder left
    // again, since libFuzzer names its corpus by relative paths).
    static const std::string dir = [] {
        const std::string d = FuzzTempPath("stage_list_", "");
        std::filesystem::create_directories(d);
        return d;
    }();
    // The folder goes when the process ends.
    static const struct RemoveAtExit {
        std::string mDir;
        ~RemoveAtExit() {
            std::error_code ignored;
            std::filesystem::remove_all(mDir, ignored);
        }
    } removeAtExit{dir};
    if (!WriteFuzzInput(dir + "/list.txt", data, size)) return 0;
    const std::filesystem::path back = std::filesystem::current_path();
    if (chdir(dir.c_str()) != 0) return 0;
    Kavo::StageList list;
    const bool read = list.Load("list.txt");
    std::filesystem::current_path(back);
    if (!read && (list.StageCount() != 0 || list.mLoadError.empty())) __builtin_trap();
    // Each look-up walks the stages: a few running numbers, the ends
    // among them, keep an input of 500 stages quick.
    for (int type = 0; type < 3; ++type) {
        list.mGameType = type;
        const int total = list.TotalLevels();
        std::vector<int> numbers = {-1, total - 1, total, total + 1};
        for (int n = 0; n < total; n += std::max(1, total / 16)) numbers.push_back(n);
        for (const int n : numbers) {
            (void)list.LevelAt(n);
            const auto [stage, level] = list.StageAndLevelOf(n);
            (void)list.LevelNumber(stage, level);
        }
    }
    return 0;
}
