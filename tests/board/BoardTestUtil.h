#pragma once
// Shared helpers of the board tests: the data folder as working directory,
// a listener that writes down every report, a plain tile-set registry, and a
// plain oracle of the rules worked out from tile positions alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/Layout.h"
#include "board/Tileset.h"
#include "platform/CrtRand.h"
#include "tests/board/BoardOracle.h"

namespace boardtest {

using namespace Kavo;

// Layout and tile-set paths are relative to the data folder.
class BoardDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(std::string(QUILLORY_TEST_DATA) + "/board");
        mSets.Add(Tileset::MakeDefault());
        mSets.Select(0);
    }
    void TearDown() override {
        std::filesystem::current_path(mOldDir);
        if (!mTemp.empty()) std::filesystem::remove_all(mTemp);
    }

    // Works in a fresh folder from here on; layouts written with WriteLayout.
    void UseTempDir() {
        char pattern[] = "/tmp/boardtest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mTemp = pattern;
        std::filesystem::create_directories(mTemp / "Layouts");
        std::filesystem::current_path(mTemp);
    }
    void WriteLayout(const std::string& name, const std::string& text) {
        FILE* f = std::fopen(("Layouts/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // A layout text from (layer, row, column, field 4, group) lines.
    static std::string LayoutText(int layers, int rows, int cols, const std::vector<std::vector<int>>& tiles) {
        std::string s = "[info]\nLAYOUTNAME=T\nITEMSCOUNT=" + std::to_string(tiles.size()) +
                        "\nLAYERCOUNT=" + std::to_string(layers) + "\nROWCOUNT=" + std::to_string(rows) +
                        "\nCOLCOUNT=" + std::to_string(cols) + "\n";
        for (size_t i = 0; i < tiles.size(); ++i) {
            const auto& t = tiles[i];
            s += std::to_string(i) + "=" + std::to_string(t[0]) + ";" + std::to_string(t[1]) + ";" +
                 std::to_string(t[2]) + ";" + std::to_string(t.size() > 3 ? t[3] : 1) + ";" +
                 std::to_string(t.size() > 4 ? t[4] : 0) + "\n";
        }
        return s;
    }

    // Loads and prepares a model as a level start does, without the deal.
    void Prepare(Layout_t& m) {
        m.SetTilesets(&mSets);
        m.Init();
    }

    TilesetRegistry mSets;
    std::filesystem::path mOldDir;
    std::filesystem::path mTemp;
};

// Writes each report as one short line.
class RecordingListener : public LayoutListener {
public:
    std::vector<std::string> log;
    std::vector<int> lastList;
    int Index(CellRecord* c) const { return c ? c->tileIndex : -1; }
    void Add(const std::string& s) { log.push_back(s); }
    void Add(const std::string& s, CellRecord* c) { log.push_back(s + " " + std::to_string(Index(c))); }
    void Keep(const CellList& list) {
        lastList.clear();
        for (CellRecord* c : list) lastList.push_back(c->tileIndex);
    }

    void OnPairRemoved(CellRecord* t) override { Add("PairRemoved", t); }
    void OnNoMatch() override { Add("NoMatch"); }
    void OnSelect(CellRecord* t) override { Add("Select", t); }
    bool logHover = false;
    void OnHover(CellRecord* t) override {
        if (logHover && t) Add("Hover", t);
    }
    void OnTilesExchanged(CellRecord* a, CellRecord* b) override {
        Add("TilesExchanged " + std::to_string(Index(a)) + " " + std::to_string(Index(b)));
    }
    void OnBlockedClick() override { Add("BlockedClick"); }
    void OnPairBonus() override { Add("PairBonus"); }
    void OnMoveDone() override { Add("MoveDone"); }
    void OnSwapStart(CellRecord* a, CellRecord* b, CellRecord* bonus) override {
        Add("SwapStart " + std::to_string(Index(a)) + " " + std::to_string(Index(b)) + " " + std::to_string(Index(bonus)));
    }
    void OnRemoverStart(const CellList& l, CellRecord* b) override {
        Keep(l);
        Add("RemoverStart", b);
    }
    void OnChangeStart(const CellList& l, CellRecord* b) override {
        Keep(l);
        Add("ChangeStart", b);
    }
    void OnSwapFirstChosen() override { Add("SwapFirstChosen"); }
    void OnChangeFirstChosen() override { Add("ChangeFirstChosen"); }
    void OnShuffleDealt() override { Add("ShuffleDealt"); }
    void OnSwapDone() override { Add("SwapDone"); }
    void OnChangeDone() override { Add("ChangeDone"); }
    void OnRemoverDone() override { Add("RemoverDone"); }
    void OnShuffleFinished() override { Add("ShuffleFinished"); }
    void OnBonusTile(int code, CellRecord* t) override { Add("BonusTile " + std::to_string(code), t); }
    void OnBonusCancelled(int code, CellRecord* t) override { Add("BonusCancelled " + std::to_string(code), t); }
    void OnCombo(int count, CellRecord* t) override { Add("Combo " + std::to_string(count), t); }
    void OnComboMode(CellRecord* t) override { Add("ComboMode", t); }
    void OnTargetsChanged(const CellList& l, int) override {
        Keep(l);
        Add("TargetsChanged " + std::to_string(l.size()));
    }
    void OnTargetCount(const CellList& l) override { Add("TargetCount " + std::to_string(l.size())); }
    void OnOneCollStep(const CellList& l, const CellList& second) override {
        Keep(l);
        Add("OneCollStep " + std::to_string(l.size()) + " " + std::to_string(second.size()));
    }
    bool Has(const std::string& s) const {
        for (const auto& e : log)
            if (e == s) return true;
        return false;
    }
};

// A point inside tile t's image where the hit test finds t; false when the
// tile is wholly under others.
inline bool PointOf(const Layout_t& m, int t, int& x, int& y) {
    const CellRecord* c = m.Tile(t);
    const TileScreenPos& p = m.ScreenPos(c->layer, c->row, c->column);
    if (m.TileAt(p.x + 29, p.y + 34) == t) {
        x = p.x + 29;
        y = p.y + 34;
        return true;
    }
    for (int step : {6, 1})
        for (int dy = 0; dy < kTileHitHeight; dy += step)
            for (int dx = 0; dx < kTileHitWidth; dx += step)
                if (m.TileAt(p.x + dx, p.y + dy) == t) {
                    x = p.x + dx;
                    y = p.y + dy;
                    return true;
                }
    return false;
}

// Hovers tile t and clicks it; the result of Click.
inline bool ClickTile(Layout_t& m, int t) {
    int x = 0, y = 0;
    EXPECT_TRUE(PointOf(m, t, x, y)) << "tile " << t << " cannot be pointed at";
    m.MouseMove(x, y);
    return m.Click(x, y);
}

// As ClickTile; a tile that lies wholly under the images of others (a tile
// left floating above a gap hides it) is hovered directly.
inline bool ClickTileOrHover(Layout_t& m, int t) {
    int x = 0, y = 0;
    if (PointOf(m, t, x, y)) {
        m.MouseMove(x, y);
        return m.Click(x, y);
    }
    m.SetHovered(t);
    return m.Click(0, 0);
}

}  // namespace boardtest
