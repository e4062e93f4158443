// The player list and player files: the byte format, reading and writing
// back, damaged files set aside, and deleting players without losing files.
#include <gtest/gtest.h>

#include "app/Buffer.h"
#include "game/UsersManager.h"
#include "tests/game/GameDataTestUtil.h"

using namespace gametest;
using Kavo::Buffer;
using Kavo::ModeProgress;
using Kavo::PlayerProfile;
using Kavo::UsersManager;

namespace {

Buffer BufferOf(const std::vector<uint8_t>& bytes) {
    Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

std::vector<uint8_t> Written(const PlayerProfile& p) {
    Buffer out;
    EXPECT_TRUE(UsersManager::WriteProfile(&p, out));
    return std::vector<uint8_t>(out.GetBytes(), out.GetBytes() + out.GetByteSize());
}

}  // namespace

// A file laid down field by field reads to those values and writes back the
// same bytes; the saved board of mode 1 is kept as read, mode 0 has none.
TEST(PlayerFileFormat, FileBuiltFieldByFieldReadsAndWritesBackIdentical) {
    const Bytes file = ProfileFile("Anna", false, true, 2);
    Buffer in = BufferOf(file.b);
    PlayerProfile p;
    ASSERT_TRUE(UsersManager::ReadProfile(&p, in));
    EXPECT_EQ(p.mName, "Anna");
    EXPECT_FLOAT_EQ(p.mSfxVolume, 0.75f);
    EXPECT_FLOAT_EQ(p.mMusicVolume, 0.30f);
    for (int mode = 0; mode < 2; mode++) {
        const ModeProgress& m = p.mModes[mode];
        EXPECT_EQ(m.mPearls, 30 + mode);
        EXPECT_TRUE(m.mHelpHidden);
        EXPECT_FALSE(m.mOnePairHidden);
        EXPECT_EQ(m.mStage, mode);
        EXPECT_EQ(m.mScore, 5000 + mode);
        EXPECT_EQ(m.mLevel, 2);
        EXPECT_EQ(m.mTileSet, 1);
        EXPECT_TRUE(m.mInProgress);
        EXPECT_EQ(m.mSavedBoard, mode == 1);
        EXPECT_EQ(m.mTimeLeft, 4200);
        EXPECT_TRUE(m.mMarkBlocked);
        EXPECT_EQ(m.mGarmentJewels, 7);
        EXPECT_EQ(m.mLevelGarmentJewels, 2);
        EXPECT_EQ(m.mLevelScoreJewels, 1);
        EXPECT_EQ(m.mClothes, (std::vector<std::string>{"dress0", "dress1"}));
        EXPECT_EQ(m.mLevelOrder, (std::vector<int>{-1, 1}));
        EXPECT_EQ(m.mGarmentsWon, (std::vector<int>{10, 11}));
        EXPECT_EQ(m.mMiniGames[4], 1);
        EXPECT_EQ(m.mMiniGames[5], 2);
        EXPECT_FALSE(m.mTipsShown[0]);
        EXPECT_TRUE(m.mTipsShown[21]);
        ASSERT_EQ(m.mLevelResults.size(), 2u);
        EXPECT_EQ(m.mLevelResults[1], (Kavo::LevelResult{1, 901, 301, true}));
        EXPECT_EQ(m.mGameType, 0);       // not in the file
        EXPECT_EQ(m.mRoomGameValue, 2);  // not in the file
    }
    EXPECT_TRUE(p.mModes[0].mBoardBytes.empty());
    EXPECT_EQ(p.mModes[1].mBoardBytes, BoardBytes());
    EXPECT_EQ(Written(p), file.b);
}

// Both saved boards and lists of no entry and of several come back whole.
TEST(PlayerFileFormat, RoundTripKeepsBothBoardsAndListsOfAnyLength) {
    for (int n : {0, 5}) {
        const Bytes file = ProfileFile("Bo", true, true, n, BoardBytes(144, 3, 8, 12));
        Buffer in = BufferOf(file.b);
        PlayerProfile p;
        ASSERT_TRUE(UsersManager::ReadProfile(&p, in)) << n;
        EXPECT_EQ(p.mModes[0].mBoardBytes, BoardBytes(144, 3, 8, 12));
        EXPECT_EQ(p.mModes[1].mClothes.size(), static_cast<size_t>(n));
        EXPECT_EQ(Written(p), file.b) << n;
        Buffer again = BufferOf(Written(p));
        PlayerProfile q;
        ASSERT_TRUE(UsersManager::ReadProfile(&q, again));
        EXPECT_EQ(q.mModes[0], p.mModes[0]);
        EXPECT_EQ(q.mModes[1], p.mModes[1]);
    }
}

// With both flags clear the file ends right after mode 1's level results;
// a set flag with no board read writes an empty board of 20 zero bytes.
TEST(PlayerFileFormat, BoardsWrittenOnlyBehindASetFlag) {
    const Bytes file = ProfileFile("Cy", false, false, 3);
    PlayerProfile p;
    Buffer in = BufferOf(file.b);
    ASSERT_TRUE(UsersManager::ReadProfile(&p, in));
    EXPECT_EQ(Written(p).size(), file.marks.at("1.end"));

    p.mModes[0].mSavedBoard = true;
    const std::vector<uint8_t> out = Written(p);
    ASSERT_EQ(out.size(), file.marks.at("1.end") + 20);
    EXPECT_EQ(out[file.marks.at("0.end") - 1 + 1], 0);
    PlayerProfile q;
    Buffer back = BufferOf(out);
    ASSERT_TRUE(UsersManager::ReadProfile(&q, back));
    EXPECT_EQ(q.mModes[0].mBoardBytes, std::vector<uint8_t>(20, 0));
}

// Reading a file twice into one profile gives what reading it once gives:
// the lists are emptied before they are read.
TEST(PlayerFileFormat, LoadingTwiceEqualsOnce) {
    const Bytes file = ProfileFile("Di", true, false, 3);
    PlayerProfile once, twice;
    Buffer a = BufferOf(file.b), b = BufferOf(file.b), c = BufferOf(file.b);
    ASSERT_TRUE(UsersManager::ReadProfile(&once, a));
    ASSERT_TRUE(UsersManager::ReadProfile(&twice, b));
    ASSERT_TRUE(UsersManager::ReadProfile(&twice, c));
    EXPECT_EQ(once.mModes[0], twice.mModes[0]);
    EXPECT_EQ(once.mModes[1], twice.mModes[1]);
}

// The game type and the room game value stay as they were; volumes outside
// 0..1 are brought inside; bytes after the file's end are ignored.
TEST(PlayerFileFormat, ValuesOutsideTheFileKeptAndVolumesClamped) {
    Bytes file = ProfileFile("Ed", false, false, 1);
    file.b.push_back(0xEE);
    for (int k = 0; k < 4; k++) file.b[file.marks.at("volumes") + k] = k == 0 ? 0x2C : (k == 1 ? 0x01 : 0);  // 300
    for (int k = 0; k < 4; k++) file.b[file.marks.at("volumes") + 4 + k] = 0xFF;                              // -1
    PlayerProfile p;
    p.mModes[1].mGameType = 2;
    p.mModes[1].mRoomGameValue = 9;
    Buffer in = BufferOf(file.b);
    ASSERT_TRUE(UsersManager::ReadProfile(&p, in));
    EXPECT_EQ(p.mModes[1].mGameType, 2);
    EXPECT_EQ(p.mModes[1].mRoomGameValue, 9);
    EXPECT_FLOAT_EQ(p.mSfxVolume, 1.0f);
    EXPECT_FLOAT_EQ(p.mMusicVolume, 0.0f);
}

// Every stored volume step reads back to a value that is written as the same
// step again, so load and save cycles never let a volume drift down.
TEST(PlayerFileFormat, VolumeStepsSurviveLoadAndSave) {
    for (int step = 0; step <= 100; step++) {
        Bytes file = ProfileFile("Vi", false, false, 0);
        for (int k = 0; k < 4; k++) file.b[file.marks.at("volumes") + k] = k == 0 ? static_cast<uint8_t>(step) : 0;
        Buffer in = BufferOf(file.b);
        PlayerProfile p;
        ASSERT_TRUE(UsersManager::ReadProfile(&p, in));
        EXPECT_EQ(Written(p), file.b) << step;
    }
    PlayerProfile p;
    p.mSfxVolume = 0.859f;  // a volume between steps is cut to the lower step
    EXPECT_EQ(Written(p)[2], 85);
}

TEST(PlayerNames, OnlyNamesThatStayInsideTheFolder) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"Anna", true},     {"Jean Luc", true}, {"Zo\xC3\xAB", true}, {"", false},         {"../x", false},
        {"a/b", false},     {"a\\b", false},    {"c:x", false},       {"a.b", false},      {"*", false},
        {"a\x01", false},   {"a\x7F", false},   {"users", false},     {"SCORETABLE", false}, {"Users2", true},
    };
    for (const auto& c : cases) EXPECT_EQ(UsersManager::IsValidName(c.name), c.valid) << c.name;
    // A longer name would make a file name some folders refuse: its saves
    // would fail without a word.
    EXPECT_TRUE(UsersManager::IsValidName(std::string(64, 'a')));
    EXPECT_FALSE(UsersManager::IsValidName(std::string(65, 'a')));
    EXPECT_FALSE(UsersManager::IsValidName(std::string(256, 'a')));
}

using PlayerFiles = GameDataTest;

// Damaged lists and player files: nothing crashes, the file is renamed to
// ".bad", one warning names it and its new name by their leaf names, and the
// defaults are used. A list that kept players is written again at once.
TEST_F(PlayerFiles, DamagedFilesAreSetAsideWithOneMessage) {
    const Bytes good = ProfileFile("Anna", false, true, 2);
    auto cut = [&](const std::string& mark) {
        return std::vector<uint8_t>(good.b.begin(), good.b.begin() + static_cast<long>(good.marks.at(mark) + 1));
    };
    auto patched = [&](const std::string& mark, int value) {
        Bytes f = good;
        for (int k = 0; k < 4; k++) f.b[f.marks.at(mark) - 4 + k] = static_cast<uint8_t>(uint32_t(value) >> (8 * k));
        return f.b;
    };
    Bytes longName;
    longName.I(500).B('A').B('n');
    const struct {
        const char* what;
        std::vector<uint8_t> profile;
    } profiles[] = {
        {"cut in the clothes", cut("0.clothes")},
        {"cut in the level order", cut("0.order")},
        {"cut in the garments", cut("1.garments")},
        {"cut in the minigames", cut("1.minigames")},
        {"cut in the tips", cut("1.tips")},
        {"cut in the results", cut("1.results")},
        {"cut in the board", cut("1.board")},
        {"clothes count 2^31-1", patched("0.clothes", 0x7FFFFFFF)},
        {"order count -1", patched("0.order", -1)},
        {"results count 2^31-1", patched("1.results", 0x7FFFFFFF)},
        {"name past the end", Bytes().S("Anna").b},
        {"string past the end", std::vector<uint8_t>{0xF4, 0x01, 'A', 'n'}},
        {"board of 3001 tiles", ProfileFile("Anna", false, true, 1, BoardBytes(3001)).b},
        {"board of 11 layers", ProfileFile("Anna", false, true, 1, BoardBytes(2, 11)).b},
        {"board of 25 rows", ProfileFile("Anna", false, true, 1, BoardBytes(2, 1, 25)).b},
        {"board history past the end", [&] {
             std::vector<uint8_t> b = BoardBytes();
             b.resize(b.size() - 2);
             return ProfileFile("Anna", false, true, 1, b).b;
         }()},
        {"name ../x inside", ProfileFile("../x", false, false, 1).b},
    };
    for (const auto& c : profiles) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "users.dat", UserList({"Anna", "Bo"}, 0).b);
        WriteFile(dir / "Anna.dat", c.profile);
        app->mFileNotices.clear();
        UsersManager::Release();
        UsersManager& users = UsersManager::Instance();
        EXPECT_FALSE(users.LoadUsers(Path("users.dat")));
        ASSERT_EQ(users.UserCount(), 2);
        const std::vector<std::string> notices = app->PendingFileNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("\"Anna.dat\" is damaged"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("kept as \"Anna.dat.bad\""), std::string::npos) << notices[0];
        EXPECT_EQ(notices[0].find(dir.string()), std::string::npos) << notices[0];
        EXPECT_TRUE(app->mPopups.empty());  // a warning, not the fatal-error box
        EXPECT_TRUE(Exists("Anna.dat.bad"));
        EXPECT_FALSE(Exists("Anna.dat"));
        EXPECT_EQ(ReadFile(dir / "Anna.dat.bad"), c.profile);
        const PlayerProfile* p = users.CurrentUser();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mName, "Anna");
        EXPECT_FLOAT_EQ(p->mSfxVolume, 0.5f);
        EXPECT_EQ(p->mModes[1], ModeProgress());
        fs::remove(dir / "Anna.dat.bad");
    }

    const struct {
        const char* what;
        std::vector<uint8_t> list;
        std::vector<std::string> kept;  // the players left
        int current;                    // and the current index
    } lists[] = {
        {"cut in the names", [] {
             Bytes f = UserList({"Anna", "Bo"}, 1);
             f.b.resize(f.b.size() - 1);
             return f.b;
         }(), {}, -1},
        {"cut in the count", {2, 0}, {}, -1},
        {"count 2^31-1", Bytes().I(0x7FFFFFFF).I(0).S("Anna").b, {}, -1},
        {"count -1", Bytes().I(-1).I(0).b, {}, -1},
        {"string past the end", Bytes().I(1).I(0).I(0x0100).b, {}, -1},
        {"name ../x", UserList({"../x", "Anna", "Bo"}, 2).b, {"Anna", "Bo"}, 1},
        {"name a/b current", UserList({"Anna", "a/b"}, 1).b, {"Anna"}, -1},
        {"name users", UserList({"Anna", "users", "Bo"}, 0).b, {"Anna", "Bo"}, 0},
        {"name SCORETABLE", UserList({"SCORETABLE", "Bo"}, 1).b, {"Bo"}, 0},
        {"control character", UserList({"Anna", std::string("B\no"), "Cy"}, 2).b, {"Anna", "Cy"}, 1},
    };
    for (const auto& c : lists) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "users.dat", c.list);
        fs::remove(dir / "Anna.dat");
        app->mFileNotices.clear();
        UsersManager::Release();
        UsersManager& users = UsersManager::Instance();
        EXPECT_FALSE(users.LoadUsers(Path("users.dat")));
        const std::vector<std::string> notices = app->PendingFileNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("kept as \"users.dat.bad\""), std::string::npos) << notices[0];
        EXPECT_EQ(ReadFile(dir / "users.dat.bad"), c.list);
        std::vector<std::string> names;
        for (int i = 0; i < users.UserCount(); i++) names.push_back(users.GetUser(i)->mName);
        EXPECT_EQ(names, c.kept);
        EXPECT_EQ(users.CurrentUserIndex(), c.current);
        // The players kept are on disk before anything else happens.
        if (c.kept.empty()) EXPECT_FALSE(Exists("users.dat"));
        else EXPECT_EQ(ReadFile(dir / "users.dat"), UserList(c.kept, c.current).b);
        fs::remove(dir / "users.dat.bad");
    }
}

// A name already set aside is never replaced: the next goes to ".bad2".
TEST_F(PlayerFiles, SetAsideNeverReplacesAnEarlierOne) {
    WriteFile(dir / "users.dat.bad", {1, 2, 3});
    WriteFile(dir / "users.dat", {9});
    EXPECT_FALSE(UsersManager::Instance().LoadUsers(Path("users.dat")));
    EXPECT_EQ(ReadFile(dir / "users.dat.bad"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadFile(dir / "users.dat.bad2"), (std::vector<uint8_t>{9}));
}

// A demo recorded where the player list was damaged replays that damage (its
// reads come from the recording) but leaves the replaying machine's files as
// they are: its own sound list is not set aside.
TEST_F(PlayerFiles, AReplayedSetAsideLeavesTheFilesOnDisk) {
    const std::vector<uint8_t> damaged = {2, 0};
    const std::vector<uint8_t> sound = UserList({"Anna"}, 0).b;
    WriteFile(dir / "users.dat", damaged);
    app->mDemoFileName = Path("run.dmo");
    app->mRecordingDemo = true;
    EXPECT_FALSE(UsersManager::Instance().LoadUsers(Path("users.dat")));
    app->SaveDemoFile();
    app->mRecordingDemo = false;
    ASSERT_TRUE(Exists("users.dat.bad"));

    fs::remove(dir / "users.dat.bad");
    WriteFile(dir / "users.dat", sound);
    UsersManager::Release();
    app->mFileNotices.clear();
    app->mPlayingDemo = true;
    std::string error;
    ASSERT_TRUE(app->LoadDemoFile(error)) << error;
    EXPECT_FALSE(UsersManager::Instance().LoadUsers(Path("users.dat")));
    EXPECT_EQ(app->PendingFileNotices().size(), 1u);  // told as in the recording
    EXPECT_EQ(ReadFile(dir / "users.dat"), sound);
    EXPECT_FALSE(Exists("users.dat.bad"));
    app->mPlayingDemo = false;
}

// Loading a sound list and player file, saving them again, leaves the same
// bytes; an interrupted save's temporaries are removed on load.
TEST_F(PlayerFiles, LoadAndSaveKeepsTheBytesAndClearsLeftovers) {
    const Bytes list = UserList({"Anna", "Bo"}, 1);
    const Bytes bo = ProfileFile("Bo", true, true, 2);
    WriteFile(dir / "users.dat", list.b);
    WriteFile(dir / "Bo.dat", bo.b);
    WriteFile(dir / ".users.dat.tmpAbC123", {1});
    WriteFile(dir / ".Bo.dat.tmpXyZ987", {2});
    UsersManager& users = UsersManager::Instance();
    ASSERT_TRUE(users.LoadUsers(Path("users.dat")));
    EXPECT_TRUE(app->PendingFileNotices().empty());
    EXPECT_FALSE(Exists(".users.dat.tmpAbC123"));
    EXPECT_FALSE(Exists(".Bo.dat.tmpXyZ987"));
    users.Save();
    EXPECT_EQ(ReadFile(dir / "users.dat"), list.b);
    EXPECT_EQ(ReadFile(dir / "Bo.dat"), bo.b);
    EXPECT_FALSE(Exists("Anna.dat"));
}

// Three players, the second current: deleting the first keeps the second
// current, deleting the current one leaves none; a deleted player's file is
// kept as ".deleted" (never replacing an earlier one) and no other player's
// file is touched through the saves.
TEST_F(PlayerFiles, DeletingPlayersNeverOverwritesAnotherPlayersFile) {
    const Bytes a = ProfileFile("Anna", false, true, 1), b = ProfileFile("Bo", true, false, 2),
                c = ProfileFile("Cy", false, false, 3);
    WriteFile(dir / "users.dat", UserList({"Anna", "Bo", "Cy"}, 1).b);
    WriteFile(dir / "Anna.dat", a.b);
    WriteFile(dir / "Bo.dat", b.b);
    WriteFile(dir / "Cy.dat", c.b);
    WriteFile(dir / "Anna.dat.deleted", {7});  // an Anna deleted before
    ASSERT_TRUE(app->RegistryWriteInteger("Anna\\Hints", 3));
    ASSERT_TRUE(app->RegistryWriteInteger("Bo\\Hints", 4));
    UsersManager& users = UsersManager::Instance();
    ASSERT_TRUE(users.LoadUsers(Path("users.dat")));
    users.DeleteUser(0);
    int hints = 0;
    EXPECT_FALSE(app->RegistryReadInt("Anna\\Hints", &hints));  // the player's key goes with it
    EXPECT_TRUE(app->RegistryReadInt("Bo\\Hints", &hints));
    EXPECT_EQ(users.CurrentUserIndex(), 0);
    EXPECT_EQ(users.CurrentUser()->mName, "Bo");
    users.Save();
    users.DeleteUser(0);
    EXPECT_EQ(users.CurrentUserIndex(), -1);
    EXPECT_EQ(users.CurrentMode(), nullptr);
    users.Save();
    EXPECT_FALSE(Exists("Anna.dat"));
    EXPECT_FALSE(Exists("Bo.dat"));
    EXPECT_EQ(ReadFile(dir / "Anna.dat.deleted"), std::vector<uint8_t>{7});
    EXPECT_EQ(ReadFile(dir / "Anna.dat.deleted2"), a.b);
    EXPECT_EQ(ReadFile(dir / "Bo.dat.deleted"), b.b);
    EXPECT_EQ(ReadFile(dir / "Cy.dat"), c.b);
    EXPECT_EQ(ReadFile(dir / "users.dat"), UserList({"Cy"}, -1).b);

    // Made current without being read, Cy's file is still not replaced.
    users.SetCurrentUser(0);
    users.Save();
    EXPECT_EQ(ReadFile(dir / "Cy.dat"), c.b);
    users.DeleteUser(5);  // outside: nothing
    EXPECT_EQ(users.UserCount(), 1);
}

// A new player is written at once; a missing player file gives constructed
// values that may be saved.
TEST_F(PlayerFiles, NewAndFilelessPlayersAreSaved) {
    UsersManager& users = UsersManager::Instance();
    EXPECT_FALSE(users.LoadUsers(Path("users.dat")));  // no list yet
    auto* p = new PlayerProfile();
    p->mName = "Eve";
    users.AddUser(p);
    users.AddScore(40);
    users.Save();
    Buffer in;
    std::vector<uint8_t> bytes = ReadFile(dir / "Eve.dat");
    in.SetData(bytes.data(), static_cast<int>(bytes.size()));
    PlayerProfile back;
    ASSERT_TRUE(UsersManager::ReadProfile(&back, in));
    EXPECT_EQ(back.mModes[0].mScore, 40);

    WriteFile(dir / "users.dat", UserList({"Eve", "Fay"}, 1).b);
    UsersManager::Release();
    UsersManager& again = UsersManager::Instance();
    EXPECT_FALSE(again.LoadUsers(Path("users.dat")));  // Fay has no file yet
    EXPECT_TRUE(app->PendingFileNotices().empty());
    again.Save();
    EXPECT_TRUE(Exists("Fay.dat"));
}

// The board refreshes the current mode's saved board before each save; the
// other mode keeps the board it was read with.
TEST_F(PlayerFiles, BoardWriterRefreshesOnlyTheCurrentMode) {
    WriteFile(dir / "users.dat", UserList({"Anna"}, 0).b);
    WriteFile(dir / "Anna.dat", ProfileFile("Anna", true, true, 1).b);
    UsersManager& users = UsersManager::Instance();
    ASSERT_TRUE(users.LoadUsers(Path("users.dat")));
    users.mCurrentMode = 1;
    const std::vector<uint8_t> fresh = BoardBytes(4, 2, 3, 3);
    users.SetBoardWriter([&](Buffer& out) { out.WriteBytes(fresh.data(), static_cast<int>(fresh.size())); });
    users.Save();
    UsersManager::Release();
    UsersManager& back = UsersManager::Instance();
    ASSERT_TRUE(back.LoadUsers(Path("users.dat")));
    EXPECT_EQ(back.CurrentUser()->mModes[0].mBoardBytes, BoardBytes());
    EXPECT_EQ(back.CurrentUser()->mModes[1].mBoardBytes, fresh);

    back.mCurrentMode = 1;
    back.SaveWithoutBoard();
    UsersManager::Release();
    UsersManager& third = UsersManager::Instance();
    ASSERT_TRUE(third.LoadUsers(Path("users.dat")));
    EXPECT_FALSE(third.CurrentUser()->mModes[1].mSavedBoard);
    EXPECT_TRUE(third.CurrentUser()->mModes[1].mBoardBytes.empty());
}

// Sets a 4-byte field of a file built by ProfileFile: the field at byte
// offset `at` of mode record `mode`.
void SetModeField(Bytes& f, int mode, size_t at, int value) {
    size_t start = f.marks.at("volumes") + 8;
    if (mode == 1) start = f.marks.at("0.end");
    for (int k = 0; k < 4; k++) f.b[start + at + size_t(k)] = static_cast<uint8_t>(uint32_t(value) >> (8 * k));
}

// The list lost (cut inside a name and set aside): the player types their
// own name again and gets their progress back; their file is read, never
// replaced. A damaged file of that name is set aside first; a player deleted
// on purpose starts afresh.
TEST_F(PlayerFiles, ALostListNeverCostsAPlayerTheirProgress) {
    const Bytes anna = ProfileFile("Anna", false, true, 2);
    const std::vector<uint8_t> cutList = [] {
        Bytes f = UserList({"Bo", "Anna"}, 1);
        f.b.resize(f.b.size() - 2);
        return f.b;
    }();
    for (const char* typed : {"Anna", "anna"}) {
        SCOPED_TRACE(typed);
        WriteFile(dir / "users.dat", cutList);
        WriteFile(dir / "Anna.dat", anna.b);
        UsersManager::Release();
        UsersManager& users = UsersManager::Instance();
        EXPECT_FALSE(users.LoadUsers(Path("users.dat")));
        ASSERT_EQ(users.UserCount(), 0);
        ASSERT_TRUE(app->CreatePlayer(typed));
        // The file is the player's, with the name as typed now.
        Bytes expected = anna;
        expected.b[2] = static_cast<uint8_t>(typed[0]);
        EXPECT_EQ(ReadFile(dir / "Anna.dat"), expected.b);
        const PlayerProfile* p = users.CurrentUser();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mModes[1].mScore, 5001);
        EXPECT_EQ(p->mModes[1].mStage, 1);
        EXPECT_EQ(p->mModes[1].mLevel, 2);
        EXPECT_EQ(p->mModes[1].mBoardBytes, BoardBytes());
        EXPECT_EQ(ReadFile(dir / "users.dat"), UserList({typed}, 0).b);
        fs::remove(dir / "users.dat.bad");
        fs::remove(dir / "users.dat");
    }

    // A damaged file of that name: set aside, then the new player starts.
    std::vector<uint8_t> damaged = anna.b;
    damaged.resize(40);
    WriteFile(dir / "Anna.dat", damaged);
    UsersManager::Release();
    app->mFileNotices.clear();
    UsersManager& users = UsersManager::Instance();
    EXPECT_FALSE(users.LoadUsers(Path("users.dat")));  // no list at all
    ASSERT_TRUE(app->CreatePlayer("Anna"));
    EXPECT_EQ(ReadFile(dir / "Anna.dat.bad"), damaged);
    EXPECT_EQ(app->PendingFileNotices().size(), 1u);
    EXPECT_EQ(users.CurrentUser()->mModes[1], ModeProgress());
    users.AddScore(12);
    users.Save();

    // Deleted on purpose: the same name starts afresh, the old file stays.
    const std::vector<uint8_t> before = ReadFile(dir / "Anna.dat");
    ASSERT_FALSE(before.empty());
    users.DeleteUser(0);
    ASSERT_TRUE(app->CreatePlayer("Anna"));
    EXPECT_EQ(users.CurrentUser()->mModes[0].mScore, 0);
    EXPECT_EQ(ReadFile(dir / "Anna.dat.deleted"), before);
    EXPECT_TRUE(app->mBoxes.empty());
    // A name in the list in any letter case is refused with box 2.
    EXPECT_FALSE(app->CreatePlayer("aNNA"));
    EXPECT_EQ(app->mBoxes, std::vector<int>{2});
}

// Progress values from a player file stay inside the stage lists (stage,
// level) and at or above 0 (score, pearls), at start-up and at a player
// change; the counts that follow from them then cannot overflow.
TEST_F(PlayerFiles, ProgressFromAFileIsKeptInRange) {
    Bytes wild = ProfileFile("Anna", false, false, 1);
    for (int mode = 0; mode < 2; mode++) {
        SetModeField(wild, mode, 0, INT32_MIN);   // pearls
        SetModeField(wild, mode, 6, INT32_MAX);   // stage
        SetModeField(wild, mode, 10, -5);         // score
        SetModeField(wild, mode, 14, INT32_MAX);  // level
    }
    Bytes low = ProfileFile("Bo", false, false, 1);
    SetModeField(low, 1, 6, -3);
    SetModeField(low, 1, 14, -7);
    SetModeField(low, 1, 10, INT32_MAX);
    WriteFile(dir / "users.dat", UserList({"Anna", "Bo"}, 0).b);
    WriteFile(dir / "Anna.dat", wild.b);
    WriteFile(dir / "Bo.dat", low.b);
    app->mAdventureStages.mStages.pop_back();  // one stage of three levels
    UsersManager& users = UsersManager::Instance();
    ASSERT_TRUE(users.LoadUsers(Path("users.dat")));
    const PlayerProfile* anna = users.CurrentUser();
    EXPECT_EQ(anna->mModes[0].mStage, 1);
    EXPECT_EQ(anna->mModes[1].mStage, 0);
    for (const ModeProgress& m : anna->mModes) {
        EXPECT_EQ(m.mLevel, 2);
        EXPECT_EQ(m.mScore, 0);
        EXPECT_EQ(m.mPearls, 0);
    }
    users.mCurrentMode = 1;
    app->mGameMode = 1;
    EXPECT_EQ(users.AdvanceLevel(), 2);  // the last level of the last stage

    // A player change loads the next file the same way.
    users.SetCurrentUser(1);
    ASSERT_TRUE(users.LoadProfile());
    const ModeProgress& bo = users.CurrentUser()->mModes[1];
    EXPECT_EQ(bo.mStage, 0);
    EXPECT_EQ(bo.mLevel, 0);
    EXPECT_EQ(bo.mScore, INT32_MAX);
    users.AddScore(1000);  // stops at the end of the range
    EXPECT_EQ(bo.mScore, INT32_MAX);
}

// The first failed save of a run is told to the player once, with the
// reason; the old file stays.
TEST_F(PlayerFiles, AFailedSaveIsToldOnce) {
    WriteFile(dir / "users.dat", UserList({"Anna"}, 0).b);
    const Bytes anna = ProfileFile("Anna", false, false, 1);
    WriteFile(dir / "Anna.dat", anna.b);
    UsersManager& users = UsersManager::Instance();
    ASSERT_TRUE(users.LoadUsers(Path("users.dat")));
    // The list now lives in a "folder" that is a file: every save fails.
    WriteFile(dir / "blocked", {1});
    users.mListPath = (dir / "blocked" / "users.dat").string();
    fs::remove(dir / "Anna.dat");
    fs::create_directories(dir / "Anna.dat");  // the player file cannot be replaced
    users.Save();
    users.AddScore(5);
    users.Save();
    const std::vector<std::string> notices = app->PendingFileNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("could not be saved"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("the file could not be written"), std::string::npos) << notices[0];
}
