#pragma once
// Turns a system or TrueType face at one point size into an image font of
// this system: white glyph strips (alpha = coverage) and a descriptor that
// maps the characters onto them, with an optional outline or shadow layer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FontFace.h"

namespace fontgen {

struct Options {
    std::string mFace = "DejaVu Sans";  // a face name, or a font file when mFaceIsFile
    bool mFaceIsFile = false;
    int mPointSize = 12;
    bool mBold = false;
    bool mItalic = false;
    int mOutline = 0;  // radius in pixels of a black outline layer; 0 = none
    int mGlow = 0;     // radius in pixels of a soft warm glow layer; 0 = none (not with an outline)
    bool mShadow = false;
    int mShadowX = 1, mShadowY = 1;
    std::string mName = "font";  // file names: <name>.txt, <name>.png, <name>_outline.png
    std::string mChars;          // empty: the default set
};

// A strip of glyph cells, 0xAARRGGBB.
struct Strip {
    int mWidth = 0, mHeight = 0;
    std::vector<uint32_t> mPixels;
};

struct Result {
    std::string mDescriptor;
    Strip mMain;
    Strip mOutline;  // empty without an outline
    std::string mFamily;
};

// Printable ASCII and the assigned printable Windows-1252 characters.
inline std::string DefaultChars() {
    std::string s;
    for (int c = 32; c < 127; ++c) s += char(c);
    for (int c = 128; c < 256; ++c) {
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xA0 || c == 0xAD)
            continue;
        s += char(c);
    }
    return s;
}

// One character as a descriptor string literal.
inline std::string QuoteChar(char c) {
    if (c == '\'') return "\"'\"";
    if (c == '\\') return "'\\\\'";
    return std::string("'") + c + "'";
}

inline Result Generate(const Options& opt) {
    plat::FontFaceDesc desc;
    desc.mFaceName = opt.mFaceIsFile ? std::string() : opt.mFace;
    desc.mFilePath = opt.mFaceIsFile ? opt.mFace : std::string();
    desc.mCharHeight = plat::FontPointsToPixels(opt.mPointSize, 96);
    desc.mBold = opt.mBold;
    desc.mItalic = opt.mItalic;
    auto face = plat::FontFace::Create(desc);

    std::string chars = opt.mChars.empty() ? DefaultChars() : opt.mChars;
    // Keep each character once, in order.
    std::string unique;
    for (char c : chars)
        if (unique.find(c) == std::string::npos) unique += c;
    chars = unique;

    const bool glow = opt.mOutline <= 0 && opt.mGlow > 0;
    const int r = std::max(0, glow ? opt.mGlow : opt.mOutline);
    const int pad = r + 1;
    const int cellH = face->Height() + 2 * pad;
    const int left = pad + cellH / 2;  // room for glyphs that reach left of the pen

    struct Cell {
        int advance, x0, w;
        std::vector<uint8_t> cov, outline;  // cellH rows of w
    };
    std::vector<Cell> cells;
    int stripW = 0;
    for (char c : chars) {
        std::string s(1, c);
        int adv = face->TextWidth(s);
        int maskW = left + adv + cellH + pad;
        std::vector<uint8_t> cov(size_t(maskW) * cellH, 0);
        face->RenderCoverage(s, left, pad, cov.data(), maskW, cellH, maskW);
        std::vector<uint8_t> dil;
        if (r > 0) {
            dil.assign(cov.size(), 0);
            for (int y = 0; y < cellH; ++y)
                for (int x = 0; x < maskW; ++x) {
                    uint8_t m = 0;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx) {
                            if (dx * dx + dy * dy > r * r) continue;
                            int sx = x + dx, sy = y + dy;
                            if (sx < 0 || sy < 0 || sx >= maskW || sy >= cellH) continue;
                            int v = cov[size_t(sy) * maskW + sx];
                            // A glow fades with the distance from the ink.
                            if (glow) v = v * (r + 1 - int(std::lround(std::sqrt(double(dx * dx + dy * dy))))) / (r + 1);
                            m = std::max(m, uint8_t(v));
                        }
                    dil[size_t(y) * maskW + x] = m;
                }
        }
        const std::vector<uint8_t>& ink = r > 0 ? dil : cov;
        int x0 = maskW, x1 = -1;
        for (int y = 0; y < cellH; ++y)
            for (int x = 0; x < maskW; ++x)
                if (ink[size_t(y) * maskW + x]) x0 = std::min(x0, x), x1 = std::max(x1, x);
        Cell cell{adv, left, 0, {}, {}};
        if (x1 >= x0) {
            cell.x0 = x0;
            cell.w = x1 - x0 + 1;
            cell.cov.resize(size_t(cell.w) * cellH);
            if (r > 0) cell.outline.resize(cell.cov.size());
            for (int y = 0; y < cellH; ++y)
                for (int x = 0; x < cell.w; ++x) {
                    cell.cov[size_t(y) * cell.w + x] = cov[size_t(y) * maskW + x0 + x];
                    if (r > 0) cell.outline[size_t(y) * cell.w + x] = dil[size_t(y) * maskW + x0 + x];
                }
        }
        stripW += cell.w;
        cells.push_back(std::move(cell));
    }

    Result res;
    res.mFamily = face->LoadedFamily();
    auto makeStrip = [&](bool outline) {
        Strip s;
        s.mWidth = std::max(stripW, 1);
        s.mHeight = cellH;
        s.mPixels.assign(size_t(s.mWidth) * cellH, 0);
        int x = 0;
        for (const Cell& cell : cells) {
            const std::vector<uint8_t>& src = outline ? cell.outline : cell.cov;
            for (int y = 0; y < cellH; ++y)
                for (int cx = 0; cx < cell.w; ++cx) {
                    uint32_t a = src[size_t(y) * cell.w + cx];
                    // An outline is black; a glow is white, tinted by its layer's colour.
                    if (a) s.mPixels[size_t(y) * s.mWidth + x + cx] = (a << 24) | (outline && !glow ? 0 : 0xFFFFFF);
                }
            x += cell.w;
        }
        return s;
    };
    res.mMain = makeStrip(false);
    if (r > 0) res.mOutline = makeStrip(true);

    std::string d;
    d += "# " + opt.mName + ": " + res.mFamily + ", " + std::to_string(opt.mPointSize) +
         " pt, made by fontgen\n";
    d += "SetDefaultPointSize " + std::to_string(opt.mPointSize) + ";\n";
    d += "Define Chars (";
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i) d += ' ';
        d += QuoteChar(chars[i]);
    }
    d += ");\n";
    d += "CreateHorzSpanRectList Rects (0 0 " + std::to_string(stripW) + " " +
         std::to_string(cellH) + ") (";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) d += ' ';
        d += std::to_string(cells[i].w);
    }
    d += ");\n";
    d += "CreateLayer Main;\n";
    d += "LayerSetImage Main '" + opt.mName + ".png';\n";
    d += "LayerSetPointSize Main " + std::to_string(opt.mPointSize) + ";\n";
    d += "LayerSetAscent Main " + std::to_string(face->Ascent()) + ";\n";
    d += "LayerSetHeight Main " + std::to_string(face->Height()) + ";\n";
    d += "LayerSetImageMap Main Chars Rects;\n";
    d += "LayerSetCharWidths Main Chars (";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) d += ' ';
        d += std::to_string(cells[i].advance);
    }
    d += ");\n";
    d += "LayerSetCharOffsets Main Chars (";
    for (size_t i = 0; i < cells.size(); ++i)
        d += (i ? " (" : "(") + std::to_string(cells[i].x0 - left) + " " + std::to_string(-pad) + ")";
    d += ");\n";
    if (r > 0 && glow) {
        d += "CreateLayerFrom Glow Main;\n";
        d += "LayerSetImage Glow '" + opt.mName + "_glow.png';\n";
        d += "LayerSetColorMult Glow (1, 0.82, 0.4, 0.85);\n";
        d += "LayerSetBaseOrder Glow -1;\n";
    } else if (r > 0) {
        d += "CreateLayerFrom Outline Main;\n";
        d += "LayerSetImage Outline '" + opt.mName + "_outline.png';\n";
        d += "LayerSetBaseOrder Outline -1;\n";
    }
    if (opt.mShadow) {
        d += "CreateLayerFrom Shadow Main;\n";
        d += "LayerSetOffset Shadow (" + std::to_string(opt.mShadowX) + " " +
             std::to_string(opt.mShadowY) + ");\n";
        d += "LayerSetColorMult Shadow (0, 0, 0, 0.6);\n";
        d += "LayerSetBaseOrder Shadow -2;\n";
    }
    res.mDescriptor = d;
    return res;
}

}  // namespace fontgen
