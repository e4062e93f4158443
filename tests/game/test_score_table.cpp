// The high-score table: entering scores, the default table, the file.
#include <gtest/gtest.h>

#include "app/Buffer.h"
#include "game/ScoreTable.h"
#include "game/TermTable.h"
#include "tests/game/GameDataTestUtil.h"

using namespace gametest;
using Kavo::ScoreTable;

namespace {

std::vector<int> Scores(const ScoreTable& t) {
    std::vector<int> s;
    for (int i = 0; i < t.Count(); i++) s.push_back(t.GetEntry(i)->mScore);
    return s;
}

Bytes ScoreFile(int records) {
    Bytes f;
    for (int i = 0; i < records; i++) f.I(900 - i).I(i % 3).I(i).S("P" + std::to_string(i)).Mark(std::to_string(i));
    return f;
}

using Scores_ = GameDataTest;

}  // namespace

TEST_F(Scores_, DefaultTableNamesAndScores) {
    ScoreTable& t = ScoreTable::Instance();
    EXPECT_TRUE(t.Load(Path("scoretable.dat")));
    ASSERT_EQ(t.Count(), 10);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(t.GetEntry(i)->mName, "User" + std::to_string(i));
        EXPECT_EQ(t.GetEntry(i)->mScore, 10000 - 1000 * i);
        EXPECT_EQ(t.GetEntry(i)->mStage, 0);
        EXPECT_EQ(t.GetEntry(i)->mLevel, 0);
    }
    EXPECT_EQ(t.GetEntry(10), nullptr);
    EXPECT_EQ(t.GetEntry(-1), nullptr);
    // The defaults of a missing file wait for the next change.
    EXPECT_FALSE(Exists("scoretable.dat"));
}

// A score goes below every equal score; one equal to the tenth does not enter.
TEST_F(Scores_, InsertPositions) {
    const struct {
        int score;
        int position;
    } cases[] = {{10000, 1}, {999, -1}, {1000, -1}, {1001, 9}, {20000, 0}, {-1, 0}};
    for (const auto& c : cases) {
        fs::remove(dir / "scores.dat");  // the last case saved its table there
        ScoreTable::Release();
        ScoreTable& t = ScoreTable::Instance();
        t.Load(Path("scores.dat"));
        const std::vector<int> before = Scores(t);
        EXPECT_EQ(t.Insert("Me", c.score, 2, 3), c.position) << c.score;
        ASSERT_EQ(t.Count(), 10);
        if (c.position < 0) {
            EXPECT_EQ(Scores(t), before);
            continue;
        }
        EXPECT_EQ(t.GetEntry(c.position)->mName, "Me");
        EXPECT_EQ(t.GetEntry(c.position)->mStage, 2);
        EXPECT_EQ(t.GetEntry(c.position)->mLevel, 3);
        EXPECT_EQ(t.GetEntry(9)->mScore, c.position == 9 ? c.score : 2000);  // the old 1000 dropped
    }
}

// An entering score and a reset asked for by the player are on disk at once.
TEST_F(Scores_, ChangesAreSavedAtOnce) {
    ScoreTable& t = ScoreTable::Instance();
    t.Load(Path("scoretable.dat"));
    EXPECT_EQ(t.Insert("Low", 5, 0, 0), -1);
    EXPECT_FALSE(Exists("scoretable.dat"));
    ASSERT_EQ(t.Insert("Me", 9500, 1, 2), 1);
    Kavo::Buffer in;
    std::vector<uint8_t> bytes = ReadFile(dir / "scoretable.dat");
    in.SetData(bytes.data(), static_cast<int>(bytes.size()));
    std::vector<Kavo::ScoreEntry> read;
    ASSERT_TRUE(ScoreTable::Read(in, read, nullptr));
    EXPECT_EQ(read[1], (Kavo::ScoreEntry{1, 9500, 2, "Me"}));

    t.ResetDefaults();
    ScoreTable::Release();
    ScoreTable& back = ScoreTable::Instance();
    back.Load(Path("scoretable.dat"));
    EXPECT_EQ(Scores(back), (std::vector<int>{10000, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1000}));
}

// Ten records read back byte for byte; bytes after them are ignored.
TEST_F(Scores_, FileReadAndWrittenBackIdentical) {
    Bytes file = ScoreFile(10);
    WriteFile(dir / "scoretable.dat", file.b);
    ScoreTable& t = ScoreTable::Instance();
    t.Load(Path("scoretable.dat"));
    EXPECT_EQ(t.GetEntry(3)->mName, "P3");
    EXPECT_EQ(t.GetEntry(3)->mStage, 0);
    t.Save();
    EXPECT_EQ(ReadFile(dir / "scoretable.dat"), file.b);
    file.b.push_back(7);
    WriteFile(dir / "scoretable.dat", file.b);
    ScoreTable::Release();
    ScoreTable::Instance().Load(Path("scoretable.dat"));
    EXPECT_TRUE(app->PendingFileNotices().empty());
}

// A file of fewer than ten whole records, a name past the end: the file is
// set aside with one warning and the defaults are used (written later).
TEST_F(Scores_, DamagedFilesGiveTheDefaults) {
    const Bytes full = ScoreFile(10);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"nine records", ScoreFile(9).b},
        {"cut in the last record", std::vector<uint8_t>(full.b.begin(), full.b.end() - 1)},
        {"name past the end", Bytes().I(5).I(0).I(0).I(0xFFFF).b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "scoretable.dat", c.bytes);
        app->mFileNotices.clear();
        ScoreTable::Release();
        ScoreTable& t = ScoreTable::Instance();
        EXPECT_TRUE(t.Load(Path("scoretable.dat")));
        const std::vector<std::string> notices = app->PendingFileNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("kept as \"scoretable.dat.bad\""), std::string::npos) << notices[0];
        EXPECT_EQ(ReadFile(dir / "scoretable.dat.bad"), c.bytes);
        EXPECT_FALSE(Exists("scoretable.dat"));
        EXPECT_EQ(t.GetEntry(0)->mName, "User0");
        fs::remove(dir / "scoretable.dat.bad");
    }
}

// Default names are the terms "User0" ... "User9" where the terms have them.
TEST_F(Scores_, DefaultNamesComeFromTheTerms) {
    {
        std::ofstream out(dir / "termins.txt");
        out << "[Names]\nUser3=  Zed  \n";
    }
    ASSERT_TRUE(Kavo::TermTable::Instance()->Load(Path("termins.txt")));
    ScoreTable& t = ScoreTable::Instance();
    t.Load(Path("scoretable.dat"));
    EXPECT_EQ(t.GetEntry(3)->mName, "Zed");
    EXPECT_EQ(t.GetEntry(4)->mName, "User4");
    Kavo::TermTable::Release();
}
