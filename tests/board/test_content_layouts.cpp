// The game's own layouts (data/layouts, as the content build writes them):
// each loads, lints clean and plays legally from a seeded deal with every
// model; a layout made for one game type may give another nothing to play,
// but each plays with at least one.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BoardTestUtil.h"
#include "board/LayoutCheck.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "tools/LayoutRecipe.h"

namespace boardtest {
namespace {

namespace fs = std::filesystem;

class ContentLayoutTest : public BoardDataTest {};

TEST_F(ContentLayoutTest, EveryLayoutLoadsLintsAndPlays) {
    const fs::path sources = fs::path(QUILLORY_TEST_DATA).parent_path().parent_path() / "data" / "layouts";
    if (!fs::exists(sources)) GTEST_SKIP() << "no data/layouts";
    UseTempDir();
    int layouts = 0;
    for (const auto& entry : fs::directory_iterator(sources)) {
        if (entry.path().extension() != ".lay") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        layoutrecipe::Layout recipe;
        std::string error;
        ASSERT_TRUE(layoutrecipe::Parse(text.str(), recipe, error)) << entry.path() << ": " << error;
        const std::string name = entry.path().stem().string() + ".txt";
        WriteLayout(name, layoutrecipe::Write(recipe));
        ++layouts;

        Layout_t plain;
        LayoutSwapColl_t swap;
        LayoutOneColl_t one;
        Layout_t* models[] = {&plain, &swap, &one};
        int mostMoves = 0;
        for (int type = 0; type < 3; ++type) {
            Layout_t& m = *models[type];
            Prepare(m);
            ASSERT_TRUE(m.Load(name)) << m.GetLoadError();
            if (type == 0) {
                for (const std::string& finding : CheckLayout(m, 0)) ADD_FAILURE() << name << ": " << finding;
            }
            plat::CrtSrand(1);
            m.Shuffle(true);
            int moves = 0;
            while (!m.IsCleared() && m.NextHint() && moves < 2000) {
                int a = m.GetHintTile(false)->tileIndex, b = m.GetHintTile(true)->tileIndex;
                size_t steps = m.GetHistory().size();
                ClickTileOrHover(m, a);
                ClickTileOrHover(m, b);
                if (type == 1) m.CompleteSwap();
                ASSERT_EQ(m.GetHistory().size(), steps + 1) << name << " type " << type << " move " << moves;
                ++moves;
            }
            mostMoves = std::max(mostMoves, moves);
        }
        EXPECT_GT(mostMoves, 0) << name;
    }
    EXPECT_GT(layouts, 0);
}

}  // namespace
}  // namespace boardtest
