/*
 * Turns a model into a flat snapshot with Snapshot, then answers every rule question from that
 * vector alone, with each tile indexed by its tile number. A tile spans two rows and two columns:
 * OracleCell, Overlap and the side checks of OracleFreeSide all assume that footprint.
 * OracleRemovable combines the kind match with the cover and free-side checks, and OraclePairs
 * runs it over every i < j pair. SweepTileAt reads the model directly rather than the snapshot.
 */
#pragma once
// The board rules told plainly from tile positions alone, with no grid: the
// tests hold the model to it and the benchmark runs it beside the model.
#include <cstdlib>
#include <utility>
#include <vector>

#include "board/Layout.h"

namespace boardtest {

using namespace Kavo;

struct OracleTile {
    int layer, row, column, kind, special;
    bool present;
};

inline std::vector<OracleTile> Snapshot(const Layout_t& m) {
    std::vector<OracleTile> out;
    for (int t = 0; t < m.GetItemsCount(); ++t) {
        const CellRecord* c = m.Tile(t);
        out.push_back({c->layer, c->row, c->column, c->kind, c->special, c->present});
    }
    return out;
}

inline bool Overlap(const OracleTile& a, const OracleTile& b) {
    // Rows and columns within one step overlap because of the two-by-two footprint, so a tile
    // above at row + 1 or column - 1 still covers.
    return std::abs(a.row - b.row) <= 1 && std::abs(a.column - b.column) <= 1;
}

inline bool OracleCovered(const std::vector<OracleTile>& s, int t) {
    // Only a present tile exactly one layer up counts; t's own presence is not checked here.
    for (const auto& u : s)
        if (u.present && u.layer == s[size_t(t)].layer + 1 && Overlap(u, s[size_t(t)])) return true;
    return false;
}

// Some present tile of the layer holds the cell (row, column).
inline bool OracleCell(const std::vector<OracleTile>& s, int layer, int row, int column) {
    for (const auto& u : s)
        if (u.present && u.layer == layer && (row == u.row || row == u.row + 1) &&
            (column == u.column || column == u.column + 1))
            return true;
    return false;
}

inline bool OracleFreeSide(const std::vector<OracleTile>& s, int t) {
    const OracleTile& a = s[size_t(t)];
    // Column 0 counts as free even when a neighbour lies to its right.
    if (a.column == 0) return true;
    bool left = !OracleCell(s, a.layer, a.row, a.column - 1) && !OracleCell(s, a.layer, a.row + 1, a.column - 1);
    // The tile fills columns c and c + 1, so its right neighbour's cell is c + 2: a tile at column
    // 4 checks column 3 on the left and 6 on the right.
    bool right = !OracleCell(s, a.layer, a.row, a.column + 2) && !OracleCell(s, a.layer, a.row + 1, a.column + 2);
    return left || right;
}

inline int OracleGroup(int kind) {
    // Kinds 28 to 31 form group 1 and kinds 36 to 39 form group 2, so kinds 36 and 37 match though
    // they differ.
    int f = kind - 1;
    if (f >= 27 && f <= 30) return 1;
    if (f >= 35 && f <= 38) return 2;
    return 0;
}

inline bool OracleMatch(int ka, int kb) {
    if (ka <= 0 || kb <= 0) return false;
    if (ka == kb) return true;
    // Kinds of 45 or more match only an equal kind.
    if (ka >= 45 || kb >= 45) return false;
    int ga = OracleGroup(ka), gb = OracleGroup(kb);
    return ga != 0 && ga == gb;
}

inline bool OracleRemovable(const std::vector<OracleTile>& s, int a, int b) {
    const OracleTile& ta = s[size_t(a)];
    const OracleTile& tb = s[size_t(b)];
    if (!ta.present || !tb.present || a == b) return false;
    return OracleMatch(ta.kind, tb.kind) && !OracleCovered(s, a) && !OracleCovered(s, b) &&
           OracleFreeSide(s, a) && OracleFreeSide(s, b);
}

// Every removable pair of ordinary (or gold) tiles, i < j.
inline std::vector<std::pair<int, int>> OraclePairs(const std::vector<OracleTile>& s) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < int(s.size()); ++i)
        for (int j = i + 1; j < int(s.size()); ++j) {
            bool ordinary = s[size_t(i)].special == 0 && s[size_t(j)].special == 0;
            bool gold = s[size_t(i)].special == 6 && s[size_t(j)].special == 6;
            // A special-0 tile is never paired with a special-6 tile.
            if ((ordinary || gold) && OracleRemovable(s, i, j)) out.push_back({i, j});
        }
    return out;
}

// The hit test as a sweep over every cell, to hold the fast one to.
inline int SweepTileAt(const Layout_t& m, int x, int y) {
    // The top layer is swept first, so an upper tile wins over one below it; within a layer, the
    // first hit in row and column order wins.
    for (int l = m.GetLayerCount() - 1; l >= 0; --l)
        for (int r = 0; r < m.GetRowCount(); ++r)
            for (int c = 0; c < m.GetColCount(); ++c) {
                if (!m.Occupied(l, r, c)) continue;
                int t = m.FindTileAt(l, r, c);
                if (t < 0 || !m.Tile(t)->present) continue;
                const CellRecord* cell = m.Tile(t);
                const TileScreenPos& p = m.ScreenPos(cell->layer, cell->row, cell->column);
                if (x >= p.x && x < p.x + 58 && y >= p.y && y < p.y + 69) return t;
            }
    return -1;
}

}  // namespace boardtest
