// What the layout lint finds.
#include "BoardTestUtil.h"
#include "board/LayoutCheck.h"

namespace boardtest {
namespace {

class CheckTest : public BoardDataTest {};

// The tiles rows go to LayoutText together with layers, rows and cols, and type is the game type
// handed to CheckLayout.
struct CheckCase {
    const char* what;
    int type, layers, rows, cols;
    std::vector<std::vector<int>> tiles;
    const char* finding;  // "" for none
};

// True when any finding contains text as a substring; an empty list finds nothing.
bool Finds(const std::vector<std::string>& found, const std::string& text) {
    for (const auto& f : found)
        if (f.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(CheckTest, FindsWhatPlaysBadly) {
    const CheckCase cases[] = {
        {"even groups", 0, 1, 4, 8, {{0, 0, 0}, {0, 0, 2}}, ""},
        {"odd group", 0, 1, 4, 8, {{0, 0, 0}, {0, 0, 2}, {0, 0, 4}}, "deal group 0 has 3 tiles"},
        {"overlap", 0, 1, 4, 8, {{0, 0, 0}, {0, 0, 1}}, "tiles 0 and 1 overlap on layer 0"},
        {"stacked pair alone", 0, 2, 4, 8, {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 1}}, "deal group 1 is tiles 0 and 1 alone"},
        {"touching pair alone, swap", 1, 1, 4, 8, {{0, 0, 0}, {0, 0, 2}}, "cannot part them"},
        {"touching pair, plain", 0, 1, 4, 8, {{0, 0, 0}, {0, 0, 2}}, ""},
        {"one-collection gap", 2, 3, 4, 8, {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {2, 0, 2}}, "layer 1 has no tiles"},
        {"off the screen", 0, 1, 24, 4, {{0, 22, 0}, {0, 0, 0}}, "tile 0 reaches off"},
    };
    UseTempDir();
    for (const CheckCase& c : cases) {
        // Each case rewrites c.lay in the temp directory and loads it into a fresh model.
        WriteLayout("c.lay", LayoutText(c.layers, c.rows, c.cols, c.tiles));
        Layout_t m;
        Prepare(m);
        ASSERT_TRUE(m.Load("c.lay")) << c.what;
        auto found = CheckLayout(m, c.type);
        // An empty finding means the lint must report nothing; otherwise the first unexpected
        // finding is printed.
        if (*c.finding)
            EXPECT_TRUE(Finds(found, c.finding)) << c.what;
        else
            EXPECT_TRUE(found.empty()) << c.what << ": " << (found.empty() ? "" : found[0]);
    }
}

// The same 43-tile layer is flagged for type 2 only, so this lint depends on the game type.
TEST_F(CheckTest, OneCollectionLayersOverFortyTwoTiles) {
    Layout_t m;
    Prepare(m);
    ASSERT_TRUE(m.Load("onecoll43.lay"));
    EXPECT_TRUE(Finds(CheckLayout(m, 2), "layer 0 has 43 tiles"));
    EXPECT_FALSE(Finds(CheckLayout(m, 0), "layer 0 has 43 tiles"));
}

}  // namespace
}  // namespace boardtest
