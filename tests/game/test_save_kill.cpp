// Saves cut short at any moment: a helper process saves the player list, a
// player file and the score table in a loop, alternating two versions, and is
// killed at random moments. Every file must still load cleanly and hold one
// of the two versions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <random>

#include "game/ScoreTable.h"
#include "game/UsersManager.h"
#include "tests/game/GameDataTestUtil.h"

using namespace gametest;
using Kavo::PlayerProfile;
using Kavo::ScoreTable;
using Kavo::UsersManager;

namespace {

// One version of everything the game saves.
struct SavedState {
    UsersManager users;
    ScoreTable scores;

    SavedState(const std::string& folder, int version) {
        users.mListPath = folder + "users.dat";
        for (const char* name : {"Anna", "Bo", "Cy"}) {
            if (version == 0 && name[0] != 'A') break;
            auto* p = new PlayerProfile();
            p->mName = name;
            users.AddUser(p);
        }
        users.SetCurrentUser(0);
        Kavo::ModeProgress& m = users.CurrentUser()->mModes[1];
        m.mScore = version == 0 ? 1 : 777;
        for (int i = 0; i < (version == 0 ? 0 : 300); i++) m.mClothes.push_back("garment" + std::to_string(i));
        scores.mPath = folder + "scoretable.dat";
        scores.ResetDefaults();
        if (version == 1) scores.Insert(std::string(200, 'x'), 20000, 3, 4);
    }
    void Save() {
        users.Save();
        scores.Save();
    }
};

const char* const kFiles[] = {"users.dat", "Anna.dat", "scoretable.dat"};

using SaveKill = GameDataTest;

}  // namespace

TEST_F(SaveKill, FilesSurviveAKillAtAnyMoment) {
    const std::string folder = Kavo::GetAppDataFolder();
    SavedState versions[2] = {SavedState(folder, 0), SavedState(folder, 1)};
    std::array<std::vector<uint8_t>, 3> written[2];
    for (int v : {1, 0}) {
        versions[v].Save();
        for (int f = 0; f < 3; f++) written[v][static_cast<size_t>(f)] = ReadFile(dir / kFiles[f]);
    }
    for (int f = 0; f < 3; f++) ASSERT_NE(written[0][static_cast<size_t>(f)], written[1][static_cast<size_t>(f)]);

    std::mt19937 random(20261214);
    // The helper needs a few milliseconds to start; over this range about one
    // round in seven kills it while a save's temporary file is open.
    std::uniform_int_distribution<int> delay(0, 12000);
    for (int round = 0; round < 200; round++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int k = 0;; k++) versions[k % 2].Save();
        }
        usleep(static_cast<useconds_t>(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        for (int f = 0; f < 3; f++) {
            const std::vector<uint8_t> bytes = ReadFile(dir / kFiles[f]);
            EXPECT_TRUE(bytes == written[0][static_cast<size_t>(f)] || bytes == written[1][static_cast<size_t>(f)])
                << kFiles[f] << " after round " << round;
        }
        UsersManager users;
        EXPECT_TRUE(users.LoadUsers(folder + "users.dat"));
        ScoreTable scores;
        scores.Load(folder + "scoretable.dat");
        ASSERT_TRUE(app->PendingFileNotices().empty()) << app->PendingFileNotices().front();
        // Loading removed whatever temporary the kill left.
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}
