// boardplay: deals a layout and plays it by hints, as a player would click.
//   boardplay [--data DIR] [--tileset FILE] [--type 0|1|2] [--seed N]
//             [--shuffles N] [--check] [--png FILE] [--json] LAYOUT
// Reads "Layouts/LAYOUT" below DIR (or DIR/main.pak), seeds the generator,
// deals and plays the first hint with two clicks until the board is cleared
// or no pair is left, then deals again up to N times. Exit 0 cleared, 2
// stuck (with the tiles no deal can pair: "without a partner", and whether
// the board screen would call it a dead end or offer a shuffle), 1 bad
// input. --check lists what is legal but unwise in the layout; --png draws
// the dealt board.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/Layout.h"
#include "board/LayoutCheck.h"
#include "board/LayoutOneColl.h"
#include "board/LayoutSwapColl.h"
#include "board/Tileset.h"
#include "platform/CrtRand.h"
#include "resources/ImageLib.h"
#include "resources/PakInterface.h"

using namespace Kavo;

namespace {

struct Options {
    std::string data = ".";
    std::string tileset;
    int type = 0;
    unsigned seed = 1;
    int shuffles = 0;
    bool check = false;
    bool json = false;
    std::string png;
    std::string layout;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: boardplay [--data DIR] [--tileset FILE] [--type 0|1|2] [--seed N] [--shuffles N]\n"
                 "                 [--check] [--png FILE] [--json] LAYOUT\n");
    return 1;
}

bool ParseInt(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Draws the board into a plain pixel image: each visible tile, in the order
// the board draws them, as a face coloured by its kind.
class PngPainter : public LayoutListener {
public:
    PngPainter() {
        image.mWidth = 1024;
        image.mHeight = 768;
        image.mBits = new uint32_t[size_t(1024 * 768)];
        for (int i = 0; i < 1024 * 768; ++i) image.mBits[i] = 0xFF204030;
    }
    void DrawTileOverlay(Graphics*, CellRecord* tile) override {
        int x0 = int(tile->x) - 29, y0 = int(tile->y) - 34;
        uint32_t face = tile->special ? 0xFFE0C060 : Colour(tile->kind);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 51; ++x) {
                bool edge = x < 2 || y < 2 || x >= 49 || y >= 62;
                bool side = x >= 45 || y >= 57;  // the tile's thickness
                Put(x0 + x, y0 + y, edge ? 0xFF101010 : side ? 0xFFB0A890 : face);
            }
        // The kind as a row of marks: tens as tall bars, ones as short ones.
        int k = tile->kind, mx = x0 + 6;
        for (int i = 0; i < k / 10; ++i, mx += 4)
            for (int y = 0; y < 18; ++y) Put(mx, y0 + 8 + y, 0xFF000000), Put(mx + 1, y0 + 8 + y, 0xFF000000);
        for (int i = 0; i < k % 10; ++i, mx += 4)
            for (int y = 0; y < 8; ++y) Put(mx, y0 + 18 + y, 0xFF000000), Put(mx + 1, y0 + 18 + y, 0xFF000000);
    }
    ImageLib::Image image;

private:
    static uint32_t Colour(int kind) {
        uint32_t h = uint32_t(kind) * 2654435761u;
        return 0xFF000000u | (0x80 + ((h >> 8) & 0x7F)) << 16 | (0x80 + ((h >> 16) & 0x7F)) << 8 | (0x80 + ((h >> 24) & 0x7F));
    }
    void Put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < image.mWidth && y < image.mHeight) image.mBits[y * image.mWidth + x] = c;
    }
};

bool PointAt(const Layout_t& m, int t, int& x, int& y) {
    const CellRecord* c = m.Tile(t);
    const TileScreenPos& p = m.ScreenPos(c->layer, c->row, c->column);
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

// Moves the mouse onto the tile and clicks. A tile wholly under the images of
// others (one left floating over a gap hides it) is hovered directly.
bool ClickOn(Layout_t& m, int t) {
    int x = 0, y = 0;
    if (PointAt(m, t, x, y)) {
        m.MouseMove(x, y);
        return m.Click(x, y);
    }
    m.SetHovered(t);
    return m.Click(0, 0);
}

// Tiles left that no deal can pair: per kind (tiles that match), one when an
// odd number of its tiles is on the board.
int LoneTiles(Layout_t& m) {
    auto playable = [&](int t) {
        const CellRecord* c = m.Tile(t);
        return c->present && (c->special == 0 || c->special == kSpecialGold);
    };
    auto pairs = [&](int a, int b) { return m.Tile(a)->special == m.Tile(b)->special && m.TilesMatch(a, b); };
    int lone = 0;
    for (int t = 0; t < m.GetItemsCount(); ++t) {
        if (!playable(t)) continue;
        bool seen = false;
        for (int o = 0; o < t && !seen; ++o) seen = playable(o) && pairs(t, o);
        if (seen) continue;
        int n = 1;
        for (int o = t + 1; o < m.GetItemsCount(); ++o) n += playable(o) && pairs(t, o) ? 1 : 0;
        lone += n % 2;
    }
    return lone;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long v = 0;
        if (a == "--data") {
            const char* s = value();
            if (!s) return Usage();
            o.data = s;
        } else if (a == "--tileset") {
            const char* s = value();
            if (!s) return Usage();
            o.tileset = s;
        } else if (a == "--type") {
            const char* s = value();
            if (!s || !ParseInt(s, 0, 2, v)) return Usage();
            o.type = int(v);
        } else if (a == "--seed") {
            const char* s = value();
            if (!s || !ParseInt(s, 0, 4294967295L, v)) return Usage();
            o.seed = unsigned(v);
        } else if (a == "--shuffles") {
            const char* s = value();
            if (!s || !ParseInt(s, 0, 1000, v)) return Usage();
            o.shuffles = int(v);
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--png") {
            const char* s = value();
            if (!s) return Usage();
            o.png = s;
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (o.layout.empty()) {
            o.layout = a;
        } else {
            return Usage();
        }
    }
    if (o.layout.empty()) return Usage();
    std::string pngPath = o.png.empty() ? "" : std::filesystem::absolute(o.png).string();

    std::error_code ec;
    std::filesystem::current_path(o.data, ec);
    if (ec) {
        std::fprintf(stderr, "boardplay: cannot use data folder '%s': %s\n", o.data.c_str(), ec.message().c_str());
        return 1;
    }
    PakInterface pak;
    if (std::filesystem::exists("main.pak") && !pak.AddPakFile("main.pak")) {
        std::fprintf(stderr, "boardplay: main.pak in '%s' is not a valid archive\n", o.data.c_str());
        return 1;
    }

    TilesetRegistry sets;
    if (o.tileset.empty()) {
        sets.Add(Tileset::MakeDefault());
    } else {
        auto set = std::make_unique<Tileset>(o.tileset);
        if (set->FaceCount() < kTilesetFaces) {
            std::fprintf(stderr, "boardplay: tile set '%s' has %d faces, needs %d\n", o.tileset.c_str(),
                         set->FaceCount(), kTilesetFaces);
            return 1;
        }
        sets.Add(std::move(set));
    }
    sets.Select(0);

    std::unique_ptr<Layout_t> model;
    if (o.type == 1)
        model = std::make_unique<LayoutSwapColl_t>();
    else if (o.type == 2)
        model = std::make_unique<LayoutOneColl_t>();
    else
        model = std::make_unique<Layout_t>();
    Layout_t& m = *model;
    m.SetTilesets(&sets);
    m.Init();
    if (!m.Load(o.layout)) {
        std::fprintf(stderr, "boardplay: %s\n", m.GetLoadError().c_str());
        return 1;
    }
    std::vector<std::string> warnings;
    if (o.check) warnings = CheckLayout(m, o.type);

    plat::CrtSrand(o.seed);
    m.Shuffle(true);
    m.ApplyTileset(sets.Current());
    m.FindRemovablePairs();

    if (!pngPath.empty()) {
        PngPainter painter;
        m.SetListener(&painter);
        m.Draw(nullptr);
        m.SetListener(nullptr);
        if (!ImageLib::WritePngFile(pngPath, painter.image)) {
            std::fprintf(stderr, "boardplay: cannot write '%s'\n", pngPath.c_str());
            return 1;
        }
    }

    if (!o.json) {
        std::printf("layout %s (\"%s\"): %d tiles, %d layers, type %d, seed %u\n", o.layout.c_str(),
                    m.GetLayoutName().c_str(), m.GetItemsCount(), m.GetLayerCount(), o.type, o.seed);
        for (const std::string& w : warnings) std::printf("check: %s\n", w.c_str());
    }

    std::string movesJson;
    int moves = 0, deals = 0;
    constexpr int kMoveLimit = 20000;
    while (!m.IsCleared() && moves < kMoveLimit) {
        if (!m.NextHint()) {
            if (deals >= o.shuffles) break;
            ++deals;
            m.Shuffle(true);
            if (o.type == 1) m.UpdateCollection();
            if (!o.json) std::printf("deal again (%d of %d): %d pairs\n", deals, o.shuffles, int(m.GetPairs().size()));
            continue;
        }
        int a = m.GetHintTile(false)->tileIndex, b = m.GetHintTile(true)->tileIndex;
        int ka = m.Tile(a)->kind, kb = m.Tile(b)->kind;
        size_t steps = m.GetHistory().size();
        ClickOn(m, a);
        ClickOn(m, b);
        if (o.type == 1 && m.GetHistory().size() == steps) m.CompleteSwap();
        if (m.GetHistory().size() == steps) {
            std::fprintf(stderr, "boardplay: the hint %d + %d was refused\n", a, b);
            return 1;
        }
        ++moves;
        if (o.json) {
            if (!movesJson.empty()) movesJson += ",";
            movesJson += "[" + std::to_string(a) + "," + std::to_string(b) + "]";
        } else {
            std::printf("move %d: %s %d (kind %d) + %d (kind %d), %d tiles left\n", moves,
                        o.type == 1 ? "exchange" : "pair", a, ka, b, kb, m.CountPlayable());
        }
    }
    bool cleared = m.IsCleared();
    int left = m.CountPlayable();
    int lone = cleared ? 0 : LoneTiles(m);
    // What the board screen would open: the shuffle question, or the dead-end
    // panel when no shuffle can free a pair.
    bool deadEnd = !cleared && !m.ShuffleCanFreeAPair();
    if (o.json) {
        std::string w;
        for (const std::string& s : warnings) w += (w.empty() ? "" : ",") + JsonString(s);
        std::printf("{\"layout\":%s,\"name\":%s,\"type\":%d,\"seed\":%u,\"tiles\":%d,\"moves\":[%s],\"deals\":%d,"
                    "\"result\":\"%s\",\"tilesLeft\":%d,\"lone\":%d,\"deadEnd\":%s,\"check\":[%s]}\n",
                    JsonString(o.layout).c_str(), JsonString(m.GetLayoutName()).c_str(), o.type, o.seed,
                    m.GetItemsCount(), movesJson.c_str(), deals, cleared ? "cleared" : "stuck", left, lone,
                    deadEnd ? "true" : "false", w.c_str());
    } else if (cleared) {
        std::printf("cleared in %d moves after %d extra deals\n", moves, deals);
    } else {
        std::printf("stuck after %d moves and %d extra deals: %d tiles left, no pair, %d without a partner, %s\n",
                    moves, deals, left, lone,
                    deadEnd ? "a dead end (no shuffle can free a pair)" : "a shuffle could still free a pair");
    }
    return cleared ? 0 : 2;
}
