#pragma once
// Layout recipes: the game's board layouts drawn as text, one block of lines
// per layer, turned into layout files ("Layouts/<name>.txt").
//
//   # a comment
//   name = Pyramid           the layout's display name (LAYOUTNAME)
//   layer                    starts the next layer (0, 1, ...); "layer group N"
//                            puts its tiles into deal group N (default 0)
//   ..o.o.o..                one line per cell row of the board grid
//
// In a layer's lines each tile is marked by one letter at its upper-left cell
// and covers that cell, the one to its right and the two below. 'o' is an
// ordinary tile; the special tiles are 's' swap bonus, 'c' change bonus,
// 'b' bridge end, 'r' remover bonus, 'i' instant bonus and 'g' gold.
// '.' and ' ' are empty cells.
//
// A recipe is refused, with the line that breaks the rule, when a tile leaves
// the 10 x 24 x 38 grid or overlaps another of its layer, when a tile above
// the ground layer does not rest on tiles in all four cells, when a deal group
// holds an odd number of ordinary tiles or an odd number of gold tiles, or
// when a deal group is not below the layer count.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace layoutrecipe {

constexpr int kLayers = 10, kRows = 24, kCols = 38, kMaxTiles = 3000;

struct Tile {
    int layer = 0, row = 0, col = 0;
    int field4 = 1;  // 1 ordinary, 2..7 the special tiles 1..6
    int group = 0;
    int line = 0;    // recipe line, for messages
};

struct Layout {
    std::string name;
    std::vector<Tile> tiles;  // by layer, then row, then column
    int layers = 0, rows = 0, cols = 0;
};

inline int FieldOfMark(char c) {
    switch (c) {
        case 'o': return 1;
        case 's': return 2;
        case 'c': return 3;
        case 'b': return 4;
        case 'r': return 5;
        case 'i': return 6;
        case 'g': return 7;
        default: return 0;
    }
}

inline std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Reads a recipe; false with `error` ("line N: ...") when it breaks a rule.
inline bool Parse(const std::string& text, Layout& out, std::string& error) {
    out = Layout{};
    int layer = -1, group = 0, row = 0, lineNo = 0;
    // occupancy per layer, cell -> tile index + 1
    std::vector<std::vector<int>> occ;
    auto fail = [&](const std::string& why) {
        error = lineNo > 0 ? "line " + std::to_string(lineNo) + ": " + why : why;
        return false;
    };
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string t = Trim(line);
        if (t.empty() && layer < 0) continue;
        if (!t.empty() && t[0] == '#') continue;
        if (t.rfind("name", 0) == 0 && t.find('=') != std::string::npos && layer < 0) {
            out.name = Trim(t.substr(t.find('=') + 1));
            continue;
        }
        if (t.rfind("layer", 0) == 0) {
            ++layer;
            if (layer >= kLayers) return fail("more than " + std::to_string(kLayers) + " layers");
            group = 0;
            std::string rest = Trim(t.substr(5));
            if (rest.rfind("group", 0) == 0) {
                std::string n = Trim(rest.substr(5));
                if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
                    return fail("bad deal group '" + n + "'");
                group = std::stoi(n);
            } else if (!rest.empty()) {
                return fail("unexpected '" + rest + "' after layer");
            }
            occ.emplace_back(size_t(kRows) * kCols, 0);
            row = 0;
            continue;
        }
        if (layer < 0) return fail("tiles before the first 'layer' line");
        for (size_t c = 0; c < line.size(); ++c) {
            char ch = line[c];
            if (ch == '.' || ch == ' ') continue;
            int field = FieldOfMark(ch);
            if (field == 0) return fail(std::string("unknown mark '") + ch + "'");
            int col = int(c);
            if (row + 1 >= kRows || col + 1 >= kCols)
                return fail("tile at row " + std::to_string(row) + ", column " + std::to_string(col) +
                            " leaves the grid");
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc) {
                    int& cell = occ[size_t(layer)][size_t(row + dr) * kCols + col + dc];
                    if (cell) return fail("tile at column " + std::to_string(col) + " overlaps another");
                    cell = int(out.tiles.size()) + 1;
                    if (layer > 0 && !occ[size_t(layer - 1)][size_t(row + dr) * kCols + col + dc])
                        return fail("tile at column " + std::to_string(col) + " does not rest on the layer below");
                }
            out.tiles.push_back(Tile{layer, row, col, field, group, lineNo});
        }
        ++row;
    }
    if (out.tiles.empty()) return fail("no tiles");
    if (int(out.tiles.size()) > kMaxTiles) return fail("more than 3000 tiles");
    out.layers = layer + 1;
    std::map<int, int> ordinary, gold;
    for (const Tile& t : out.tiles) {
        out.rows = std::max(out.rows, t.row + 2);
        out.cols = std::max(out.cols, t.col + 2);
        if (t.group >= out.layers) {
            lineNo = t.line;
            return fail("deal group " + std::to_string(t.group) + " is not below the layer count");
        }
        if (t.field4 == 1) ++ordinary[t.group];
        if (t.field4 == 7) ++gold[t.group];
    }
    for (auto [g, n] : ordinary)
        if (n % 2) {
            lineNo = 0;
            return fail("deal group " + std::to_string(g) + " has an odd number (" + std::to_string(n) +
                        ") of ordinary tiles");
        }
    for (auto [g, n] : gold)
        if (n % 2) {
            lineNo = 0;
            return fail("deal group " + std::to_string(g) + " has an odd number of gold tiles");
        }
    return true;
}

// The layout file the board model reads.
inline std::string Write(const Layout& l) {
    std::string s = "[info]\n";
    s += "LAYOUTNAME=" + l.name + "\n";
    s += "ITEMSCOUNT=" + std::to_string(l.tiles.size()) + "\n";
    s += "LAYERCOUNT=" + std::to_string(l.layers) + "\n";
    s += "ROWCOUNT=" + std::to_string(l.rows) + "\n";
    s += "COLCOUNT=" + std::to_string(l.cols) + "\n";
    for (size_t i = 0; i < l.tiles.size(); ++i) {
        const Tile& t = l.tiles[i];
        s += std::to_string(i) + "=" + std::to_string(t.layer) + ";" + std::to_string(t.row) + ";" +
             std::to_string(t.col) + ";" + std::to_string(t.field4) + ";" + std::to_string(t.group) + "\n";
    }
    return s;
}

}  // namespace layoutrecipe
