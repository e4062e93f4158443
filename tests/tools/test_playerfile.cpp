// playerfile show: the fixtures print field by field; damaged copies give the
// reason.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/PlayerFileShow.h"

namespace {

// Fixture names are appended straight to this path, so it must keep its trailing slash.
const std::string kData = std::string(QUILLORY_TEST_DATA) + "/game/";

// Reads the whole fixture as raw bytes. A file that cannot be opened gives an empty vector rather
// than an error, so a missing fixture shows up later as a failed Show.
std::vector<uint8_t> Fixture(const std::string& name) {
    std::ifstream in(kData + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The match includes the newline, so "sfx_volume 0.85" cannot be satisfied by a longer value such
// as "sfx_volume 0.857".
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

}  // namespace

// The expectations pin down how the kind is chosen: by the last path component after either slash
// kind, ignoring case. Any name other than the list or the score table counts as a player file.
TEST(PlayerFileTool, KindFromTheFileName) {
    EXPECT_EQ(playerfile::KindOf("/a/b/USERS.DAT"), playerfile::Kind::List);
    EXPECT_EQ(playerfile::KindOf("C:\\x\\ScoreTable.dat"), playerfile::Kind::Scores);
    EXPECT_EQ(playerfile::KindOf("Anna.dat"), playerfile::Kind::Player);
}

TEST(PlayerFileTool, FixturesPrintOneLinePerField) {
    const struct {
        const char* file;
        playerfile::Kind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {"users.dat", playerfile::Kind::List, {"players 2", "current 0", "player.1 Bo"}},
        {"Anna.dat",
         playerfile::Kind::Player,
         {"name Anna", "sfx_volume 0.85", "mode1.score 15400", "mode1.level_order -1,-1,-1,3,4",
          "mode0.level_results.0 level 0 time 54000 score 900 fast 1", "mode1.board_bytes 39",
          "mode1.clothes.1 bluedress"}},
        {"scoretable.dat", playerfile::Kind::Scores, {"entry.0.name Anna", "entry.9.score 2000"}},
    };
    for (const auto& c : cases) {
        std::string out, error;
        // ASSERT stops at the first fixture that Show rejects and prints its error. Each expected
        // line must appear somewhere in the output, in any order.
        ASSERT_TRUE(playerfile::Show(Fixture(c.file), c.kind, out, error)) << c.file << ": " << error;
        for (const std::string& line : c.lines) EXPECT_TRUE(Has(out, line)) << c.file << " lacks " << line;
    }
}

TEST(PlayerFileTool, DamagedCopiesGiveTheReason) {
    std::vector<uint8_t> cut = Fixture("Anna.dat");
    cut.resize(cut.size() - 3);  // inside the saved board's history
    std::vector<uint8_t> badName = {1, 0, 0, 0, 0, 0, 0, 0, 4, 0, '.', '.', '/', 'x'};
    std::vector<uint8_t> nineScores = Fixture("scoretable.dat");
    nineScores.resize(nineScores.size() - 19);
    const struct {
        std::vector<uint8_t> bytes;
        playerfile::Kind kind;
        const char* reason;
    } cases[] = {
        {cut, playerfile::Kind::Player, "saved board's history"},
        {badName, playerfile::Kind::List, "../x"},
        {nineScores, playerfile::Kind::Scores, "score record"},
    };
    // Only a substring of the error is required, so the wording around the reason may change
    // freely. The output text is not checked when Show fails.
    for (const auto& c : cases) {
        std::string out, error;
        EXPECT_FALSE(playerfile::Show(c.bytes, c.kind, out, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
