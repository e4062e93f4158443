// The tips the board opens, on the built content: tip 14 (the badge, after a
// pair on the fourth level of the first stage), tip 19 (a jewel, in the first
// stage) and tip 20 (the clothes bar, in any stage) open beside the layout in
// play, never on one of its tiles, placed as the board places them
// (board/BoardTips.h) over the whole layout of every level where they may open
// (a postponed level brings any layout of its stage to any place); tips 14
// and 19 find a place on every layout of the first stage.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ContentTestUtil.h"
#include "app/KavoAppBase.h"
#include "board/Backgrounds.h"
#include "board/BoardJewels.h"
#include "board/BoardTips.h"
#include "board/Layout.h"
#include "board/Tileset.h"
#include "game/ResourceIds.h"
#include "game/StageList.h"
#include "game/TermTable.h"
#include "game/TipWidget.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "sound/SoundManager.h"
#include "tools/ContentCheck.h"
#include "ui/UiLoader.h"
#include "widgets/ButtonWidget.h"

namespace {

using namespace contenttest;
using namespace Kavo;

// Sounds are only counted: nothing plays.
class SilentSounds : public DSoundManager {
public:
    SilentSounds() : DSoundManager(nullptr, false) {}
    int GetFreeSoundId() override { return mNext < 256 ? mNext : -1; }
    bool LoadSoundAt(int id, const std::string&) override {
        mNext = id + 1;
        return true;
    }
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    void ReleaseSound(int) override {}
    int mNext = 1;
};

// The tile pictures of a layout with all its tiles: 58 x 69 at the cell's
// screen place.
std::vector<Rect> TileRects(const Layout_t& model) {
    std::vector<Rect> rects;
    for (int t = 0; t < model.GetItemsCount(); ++t) {
        const CellRecord* c = model.Tile(t);
        if (c->present) rects.emplace_back(int(c->x) - 29, int(c->y) - 34, 58, 69);
    }
    return rects;
}

bool Overlap(const Rect& a, const Rect& b) {
    const Rect o = a.Intersection(b);
    return o.mWidth > 0 && o.mHeight > 0;
}

class BoardTips : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::current_path(PakDir());
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
        mApp.mSoundManager = new SilentSounds();  // owned by the application
        mResources = std::make_unique<ResourceManager>(&mApp);
        ASSERT_TRUE(mResources->ParseResourcesFile("properties\\resources.xml")) << mResources->GetErrorText();
        ASSERT_TRUE(mResources->LoadResources("Init")) << mResources->GetErrorText();
        ASSERT_TRUE(TakeInitResources(*mResources));
        mResources->StartLoadResources("Game");
        while (mResources->LoadNextResource()) {
        }
        ASSERT_TRUE(TakeGameResources(*mResources)) << mResources->GetErrorText();
        ASSERT_TRUE(TermTable::Instance()->Load("termins.txt"));
        mSets.Load("tilesets/tilesets.set");
        mSets.Select(0);
    }
    void TearDown() override {
        TermTable::Release();
        mResources->DeleteResources("");
        for (ResourceGroup g : {ResourceGroup::Init, ResourceGroup::Game}) ReleaseResourceGroup(g);
        TempDirTest::TearDown();
    }
    // Tip n offered at (x, y) over the layout: where the board opens it
    // (false when nowhere), checked against every tile picture.
    bool Opens(int tip, int x, int y, const std::string& layout, const std::vector<Point>& places) {
        Layout_t model;
        model.SetTilesets(&mSets);
        model.Init();
        EXPECT_TRUE(model.Load(layout)) << model.GetLoadError();
        TipWidget widget(TermTable::Instance()->GetText(TipName(tip)));
        widget.mSoundOnPlacement = false;
        if (!PlaceBoardTip(widget, x, y, places, [&](const Rect& r) { return MeetsTile(model, r); })) return false;
        std::vector<Rect> covered = {Rect(widget.mX, widget.mY, widget.mWidth, widget.mHeight)};
        if (widget.mArrowShown)
            covered.emplace_back(widget.mX + widget.mArrowX, widget.mY + widget.mArrowY,
                                 widget.mArrowImage->GetWidth(), widget.mArrowImage->GetHeight());
        for (const Rect& c : covered)
            for (const Rect& t : TileRects(model))
                EXPECT_FALSE(Overlap(c, t)) << "tip " << tip << " at " << widget.mX << "," << widget.mY
                                            << " on a tile at " << t.mX << "," << t.mY << " of " << layout;
        return true;
    }
    KavoAppBase mApp;
    std::unique_ptr<ResourceManager> mResources;
    TilesetRegistry mSets;
};

TEST_F(BoardTips, TheBoardsTipsOpenBesideTheLayoutNeverOnATile) {
    Dialog owner(nullptr, nullptr, 1, false, "", "", "", 0);
    UiLoader board("ui/board.txt", &owner);
    const std::vector<Point> places = ReadTipPlaces(board);
    ASSERT_FALSE(places.empty());
    const Widget* badge = board.GetWidget("GameTypeLbl");
    const Point* bar = board.GetPoint("ClothesValue");
    ASSERT_TRUE(badge != nullptr && bar != nullptr);

    StageList stages;
    stages.Load("stages/stages.txt");
    ASSERT_FALSE(stages.mStages.empty());
    BackgroundRegistry backs;
    backs.Load("data/backs.txt");
    JewelCatalogue jewels;
    jewels.Load("data/jewels.txt");
    for (size_t s = 0; s < stages.mStages.size(); ++s) {
        const Stage& stage = *stages.mStages[s];
        std::set<std::string> layouts;
        for (int i = 0; i < stage.GameCount(0); ++i) layouts.insert(stage.GetLevel(i, 0)->mLayout);
        for (const std::string& layout : layouts) {
            SCOPED_TRACE(stage.mName + ": " + layout);
            // The clothes bar's tip, in every stage: where it opens.
            Opens(20, bar->mX, bar->mY + 40, layout, places);
            if (s != 0) continue;
            // The badge's tip, at the centre of the game-type label.
            EXPECT_TRUE(Opens(14, badge->mX + badge->mWidth / 2, badge->mY + badge->mHeight / 2, layout, places));
            // A jewel's tip, 15 below the top-left corner of its picture, for
            // a jewel of the stage on every place of its background that no
            // tile hides.
            const BackgroundSet* back = backs.Find(stage.mBack);
            ASSERT_NE(back, nullptr);
            Layout_t model;
            model.SetTilesets(&mSets);
            model.Init();
            ASSERT_TRUE(model.Load(layout));
            for (const std::string& name : stage.mJewels) {
                const JewelKind* kind = jewels.FindByName(name);
                ASSERT_TRUE(kind != nullptr);
                int w = 0, h = 0;
                ASSERT_TRUE(contentcheck::PngSize(PakDir() / "images/jewels" / kind->mImageName, w, h))
                    << kind->mImageName;
                for (const Point& p : back->mPoints) {
                    const int x = p.mX - w / 2, y = p.mY - h / 2;
                    if (model.TileAt(x, y) >= 0) continue;
                    EXPECT_TRUE(Opens(19, x, y + 15, layout, places)) << name << " at " << p.mX << "," << p.mY;
                }
            }
        }
    }
}

}  // namespace
