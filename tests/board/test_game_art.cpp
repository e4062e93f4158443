// The game's board art: frame animations and the combo blink drive the model
// with their own timing.
#include <filesystem>

#include "BoardTestUtil.h"
#include "board/GameBoardArt.h"
#include "effects/SpriteDescription.h"

namespace boardtest {
namespace {

class GameArtTest : public BoardDataTest {
protected:
    void WriteFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // The animations' sheets go into the run's sprite cache.
    void TearDown() override {
        SpriteCache::FreeAll();
        BoardDataTest::TearDown();
    }
    GameBoardArt art;
};

TEST_F(GameArtTest, ShuffleSparklesDealAtTheirHalfFrameAndEnd) {
    UseTempDir();
    std::filesystem::copy_file(std::string(QUILLORY_TEST_DATA) + "/board/Layouts/six.lay", "Layouts/six.lay");
    WriteFile("data/Shuffle.anim", "[Main]\nFrames=0,0,0,0,0,0\nFrameDelay=2\nNeverEnding=0\n");
    WriteFile("data/over.anim", "[Main]\nFrames=0,0,0\nFrameDelay=1\nNeverEnding=1\n");
    Layout_t m;
    m.SetArt(&art);
    Prepare(m);
    RecordingListener rec;
    m.SetListener(&rec);
    ASSERT_TRUE(m.Load("six.lay"));
    m.StartShuffleEffect();
    int ticks = 0;
    while (m.GetShufflePhase() != 0 && ticks < 500) {
        m.Update();
        ++ticks;
    }
    EXPECT_LT(ticks, 500);
    EXPECT_GT(ticks, 6);
    EXPECT_TRUE(rec.Has("ShuffleDealt"));
    EXPECT_EQ(rec.log.back(), "ShuffleFinished");
    // The highlights run on: hovering and selecting a free tile works.
    EXPECT_TRUE(ClickTile(m, 0));
    for (int i = 0; i < 10; ++i) m.Update();
    m.Draw(nullptr);
}

TEST_F(GameArtTest, ComboBlinkLastsItsCountOfFadesOutAndIn) {
    auto blink = art.MakeBlink(100, 100, 2);
    int ticks = 0;
    while (!blink->IsFinished() && ticks < 1000) {
        blink->Advance();
        ++ticks;
    }
    EXPECT_GE(ticks, 100);
    EXPECT_LE(ticks, 210);
}

}  // namespace
}  // namespace boardtest
