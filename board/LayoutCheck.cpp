/*
 * Scans a loaded layout and returns warning strings, one per finding, without changing the model.
 * It first groups present ordinary tiles by deal group to flag odd-sized groups and lone pairs
 * that stack or touch. It then keys every cell of every tile by layer, row and column to find
 * overlaps. For one-collection layouts (gameType 2) it counts tiles per layer. Last, it checks
 * each tile's hit box against the screen rectangle.
 */
#include "board/LayoutCheck.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "board/Layout.h"

namespace Kavo {

namespace {
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Same value as LayoutOneColl_t::kMaxLayerKinds, the number of distinct kinds a one-collection
// layer can collect.
constexpr int kOneCollLayerLimit = 42;
}  // namespace

std::vector<std::string> CheckLayout(const Layout_t& m, int gameType) {
    std::vector<std::string> out;
    const int items = m.GetItemsCount();
    // The map is ordered, so deal-group findings come out in ascending group number.
    std::map<int, std::vector<int>> groups;
    for (int t = 0; t < items; ++t)
        if (m.Tile(t)->present && m.Tile(t)->special == 0) groups[m.Tile(t)->dealGroup].push_back(t);
    for (const auto& [g, tiles] : groups) {
        if (tiles.size() % 2 == 1)
            out.push_back("deal group " + std::to_string(g) + " has " + std::to_string(tiles.size()) +
                          " tiles: one of them is never dealt a kind");
        if (tiles.size() == 2) {
            const CellRecord* a = m.Tile(tiles[0]);
            const CellRecord* b = m.Tile(tiles[1]);
            // This test ignores layers. Columns and rows must each differ by at most 1, so column
            // 4 row 6 and column 5 row 7 count as near even on different layers.
            bool near = std::abs(a->column - b->column) <= 1 && std::abs(a->row - b->row) <= 1;
            if (near)
                out.push_back("deal group " + std::to_string(g) + " is tiles " + std::to_string(tiles[0]) + " and " +
                              std::to_string(tiles[1]) + " alone, stacked: they always get one kind");
            // Same layer, and either columns within 1 and rows within 2, or columns within 2 and
            // rows within 1. For example, column 3 row 0 and column 4 row 2 touch, but column 3
            // row 0 and column 5 row 2 do not.
            bool touching = a->layer == b->layer &&
                            ((std::abs(a->column - b->column) <= 1 && std::abs(a->row - b->row) <= 2) ||
                             (std::abs(a->column - b->column) <= 2 && std::abs(a->row - b->row) <= 1));
            if (gameType == 1 && touching)
                out.push_back("deal group " + std::to_string(g) +
                              " is two touching tiles alone: a swap-collection deal cannot part them");
        }
    }
    // Overlaps: two tiles of one layer on a shared cell.
    std::map<long, int> cells;
    for (int t = 0; t < items; ++t) {
        const TileRecord& rec = m.TileRec(t);
        for (const CellRecord& c : rec.cell) {
            // Packs the cell as (layer*64+row)*64+column. For example, layer 1, row 2, column 3
            // gives (64+2)*64+3 = 4227.
            long key = (long(c.layer) * 64 + c.row) * 64 + c.column;
            // emplace keeps the first tile that claims a cell, so fresh is false when an earlier
            // tile already holds that key.
            auto [it, fresh] = cells.emplace(key, t);
            // A tile that lists the same cell twice is not reported against itself.
            if (!fresh && it->second != t) {
                out.push_back("tiles " + std::to_string(it->second) + " and " + std::to_string(t) + " overlap on layer " +
                              std::to_string(c.layer));
                // At most one overlap is reported per tile, at its first clash.
                break;
            }
        }
    }
    if (gameType == 2) {
        // Keeps at least one slot even when the model reports zero layers.
        std::vector<int> perLayer(size_t(std::max(m.GetLayerCount(), 1)), 0);
        int top = -1;
        for (int t = 0; t < items; ++t) {
            int l = m.Tile(t)->layer;
            // Layers outside the vector are not counted, but they still raise top. Only the loop
            // bound below keeps top inside the vector.
            if (l >= 0 && l < int(perLayer.size())) ++perLayer[size_t(l)];
            top = std::max(top, l);
        }
        // Runs up to the highest layer any tile uses, capped at the vector's end. An empty layer
        // below that top is reported as a gap.
        for (int l = 0; l <= top && l < int(perLayer.size()); ++l) {
            if (perLayer[size_t(l)] > kOneCollLayerLimit)
                out.push_back("layer " + std::to_string(l) + " has " + std::to_string(perLayer[size_t(l)]) +
                              " tiles: a one-collection layer has 42 kinds to deal");
            if (perLayer[size_t(l)] == 0) out.push_back("layer " + std::to_string(l) + " has no tiles");
        }
    }
    for (int t = 0; t < items; ++t) {
        const CellRecord* c = m.Tile(t);
        // The position comes from the tile's first cell record. The whole kTileHitWidth by
        // kTileHitHeight box must lie inside 0..1024 and 0..768.
        const TileScreenPos& p = m.ScreenPos(c->layer, c->row, c->column);
        if (p.x < 0 || p.y < 0 || p.x + kTileHitWidth > kScreenWidth || p.y + kTileHitHeight > kScreenHeight)
            out.push_back("tile " + std::to_string(t) + " reaches off the 1024 x 768 screen");
    }
    return out;
}

}  // namespace Kavo
