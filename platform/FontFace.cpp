#include "platform/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// FreeType's library object and faces, and fontconfig, are used from the
// loading thread and the main thread: every access holds this lock.
std::mutex gFontLock;
FT_Library gLibrary = nullptr;
bool gLibraryTried = false;
int gLiveFaces = 0;

// Releases FreeType and fontconfig at exit. FreeType stays when a face is
// still alive (a font leaked or owned by a static that outlives this).
void ReleaseFontLibraries() {
    std::lock_guard<std::mutex> lock(gFontLock);
    FcFini();
    if (gLibrary && gLiveFaces == 0) {
        FT_Done_FreeType(gLibrary);
        gLibrary = nullptr;
    }
}

FT_Library Library() {
    if (!gLibraryTried) {
        gLibraryTried = true;
        if (FT_Init_FreeType(&gLibrary) != 0) gLibrary = nullptr;
        std::atexit(ReleaseFontLibraries);
    }
    return gLibrary;
}

// Code points of 0x80..0x9F; the five unassigned bytes keep their own value.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct Match {
    std::string mFile;
    int mIndex = 0;
    bool mFamilyMatches = false;
    std::string mFamily;
    bool mBold = false;
    bool mItalic = false;
};

// Asks fontconfig for the best face of a family in the given style. The
// match says whether one of the face's family names is the one asked for.
bool FindFace(const std::string& family, bool bold, bool italic, Match& out) {
    if (!FcInit()) return false;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!found) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
        ok = true;
        out.mFile = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch) out.mIndex = index;
        FcChar8* fam = nullptr;
        for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
            if (i == 0) out.mFamily = reinterpret_cast<const char*>(fam);
            if (strcasecmp(reinterpret_cast<const char*>(fam), family.c_str()) == 0) {
                out.mFamilyMatches = true;
                out.mFamily = reinterpret_cast<const char*>(fam);
            }
        }
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        out.mBold = weight >= FC_WEIGHT_DEMIBOLD;
        out.mItalic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return ok;
}

struct MetricAlias {
    const char* windows;
    const char* installed;
};
constexpr MetricAlias kMetricAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

int RoundDiv(long long num, long long den) {
    // Nearest, halves away from zero (den > 0).
    return int(num >= 0 ? (num * 2 + den) / (den * 2) : -((-num * 2 + den) / (den * 2)));
}

}  // namespace

std::string MetricCompatibleFamily(const std::string& windowsFamily) {
    for (const MetricAlias& a : kMetricAliases)
        if (strcasecmp(a.windows, windowsFamily.c_str()) == 0) return a.installed;
    return std::string();
}

int FontPointsToPixels(int pointSize, int dotsPerInch) {
    return RoundDiv(static_cast<long long>(pointSize) * dotsPerInch, 72);
}

uint32_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kCp1252High[c - 0x80];
    return c;
}

struct FontFace::Impl {
    FT_Face mFace = nullptr;
    int mPixels = 0;
    // Whole-pixel advance of each byte, -1 until measured.
    std::array<int, 256> mAdvance;
    Impl() { mAdvance.fill(-1); }
    ~Impl() {
        if (mFace) {
            FT_Done_Face(mFace);
            --gLiveFaces;
        }
    }
};

namespace {

// Loads the glyph of byte c into the face's slot, hinted, with the synthetic
// styles applied to the outline. Caller holds gFontLock. False for bytes
// that draw nothing.
bool LoadGlyph(FT_Face face, unsigned char c, bool synthBold, bool synthItalic, int* advance) {
    *advance = 0;
    if (c < 0x20) return false;
    FT_UInt index = FT_Get_Char_Index(face, Cp1252ToUnicode(c));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    *advance = int((slot->advance.x + 32) >> 6);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (synthBold) {
            // One pixel wider, like the synthetic bold of the original system.
            FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        }
        if (synthItalic) {
            FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (synthBold) *advance += 1;
    return true;
}

}  // namespace

FontFace::~FontFace() {
    std::lock_guard<std::mutex> lock(gFontLock);
    mImpl.reset();
}

std::unique_ptr<FontFace> FontFace::Create(const FontFaceDesc& desc) {
    std::unique_ptr<FontFace> f(new FontFace());
    f->mDesc = desc;
    f->mImpl = std::make_unique<Impl>();
    int pixels = std::abs(desc.mCharHeight);
    if (pixels == 0) pixels = 16;  // the default size of a face asked for without one
    f->mImpl->mPixels = pixels;

    std::lock_guard<std::mutex> lock(gFontLock);
    FT_Library lib = Library();
    Match m;
    bool found = false;
    if (lib) {
        found = FindFace(desc.mFaceName, desc.mBold, desc.mItalic, m) && m.mFamilyMatches;
        // A face with the same widths keeps the layouts made for the Windows
        // face (fontconfig's own answer may already be that alias).
        const std::string alias = MetricCompatibleFamily(desc.mFaceName);
        if (!found && !alias.empty()) {
            m = Match();
            found = FindFace(alias, desc.mBold, desc.mItalic, m) && m.mFamilyMatches;
        }
        if (!found) {
            m = Match();
            found = FindFace(kFallbackFontFamily, desc.mBold, desc.mItalic, m);
        }
    }
    FT_Face face = nullptr;
    if (lib && !desc.mFilePath.empty() && FT_New_Face(lib, desc.mFilePath.c_str(), 0, &face) == 0) {
        found = false;
        m = Match();
        m.mFamily = face->family_name ? face->family_name : "";
        m.mBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        m.mItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    } else {
        face = nullptr;
    }
    if (found && FT_New_Face(lib, m.mFile.c_str(), m.mIndex, &face) != 0) face = nullptr;
    if (face && FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
        FT_Done_Face(face);
        face = nullptr;
    }
    if (!face) {
        // Nothing usable is installed: keep believable metrics so that layout
        // never sees a zero-height font; such a face draws nothing.
        f->mHeight = RoundDiv(pixels * 19LL, 16);
        f->mAscent = RoundDiv(pixels * 15LL, 16);
        f->mUnderlinePos = 1;
        return f;
    }
    f->mImpl->mFace = face;
    ++gLiveFaces;
    f->mFamily = m.mFamily;
    f->mSynthBold = desc.mBold && !m.mBold;
    f->mSynthItalic = desc.mItalic && !m.mItalic;

    // Windows measured TrueType faces by their OS/2 "win" extents.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    long long upem = face->units_per_EM > 0 ? face->units_per_EM : 0;
    if (os2 && upem > 0 && os2->version != 0xFFFF && (os2->usWinAscent | os2->usWinDescent)) {
        f->mAscent = RoundDiv(os2->usWinAscent * static_cast<long long>(pixels), upem);
        f->mHeight = f->mAscent + RoundDiv(os2->usWinDescent * static_cast<long long>(pixels), upem);
    } else {
        f->mAscent = int((face->size->metrics.ascender + 63) >> 6);
        f->mHeight = f->mAscent + int((-face->size->metrics.descender + 63) >> 6);
    }
    if (f->mHeight <= 0) f->mHeight = RoundDiv(pixels * 19LL, 16);
    if (f->mAscent <= 0 || f->mAscent > f->mHeight) f->mAscent = RoundDiv(f->mHeight * 4LL, 5);
    if (upem > 0) {
        // underline_position is the line's centre, negative below the baseline.
        long long thick = RoundDiv(face->underline_thickness * static_cast<long long>(pixels), upem);
        f->mUnderlineThickness = thick < 1 ? 1 : int(thick);
        long long centre = RoundDiv(-face->underline_position * static_cast<long long>(pixels), upem);
        int pos = int(centre) - f->mUnderlineThickness / 2;
        f->mUnderlinePos = pos < 1 ? 1 : pos;
    } else {
        f->mUnderlinePos = 1;
    }
    return f;
}

int FontFace::TextWidth(const std::string& text) const {
    std::lock_guard<std::mutex> lock(gFontLock);
    int width = 0;
    for (unsigned char c : text) {
        int& adv = mImpl->mAdvance[c];
        if (adv < 0) {
            if (mImpl->mFace) {
                LoadGlyph(mImpl->mFace, c, mSynthBold, mSynthItalic, &adv);
            } else {
                adv = c < 0x20 ? 0 : (mImpl->mPixels + 1) / 2;
            }
        }
        width += adv;
    }
    return width;
}

void FontFace::RenderCoverage(const std::string& text, int x, int top, uint8_t* mask, int w,
                              int h, int stride) const {
    if (!mask || w <= 0 || h <= 0) return;
    auto plot = [&](int px, int py, unsigned cov) {
        if (px < 0 || py < 0 || px >= w || py >= h || cov == 0) return;
        uint8_t& d = mask[size_t(py) * size_t(stride) + size_t(px)];
        d = uint8_t(d + cov - d * cov / 255);
    };
    std::lock_guard<std::mutex> lock(gFontLock);
    FT_Face face = mImpl->mFace;
    int pen = x;
    if (face) {
        int baseline = top + mAscent;
        for (unsigned char c : text) {
            int adv = 0;
            if (!LoadGlyph(face, c, mSynthBold, mSynthItalic, &adv)) {
                pen += adv;
                continue;
            }
            mImpl->mAdvance[c] = adv;
            FT_GlyphSlot slot = face->glyph;
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
                slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const FT_Bitmap& bm = slot->bitmap;
                int gx = pen + slot->bitmap_left;
                int gy = baseline - slot->bitmap_top;
                for (unsigned row = 0; row < bm.rows; ++row) {
                    const unsigned char* src = bm.buffer + long(row) * bm.pitch;
                    for (unsigned col = 0; col < bm.width; ++col)
                        plot(gx + int(col), gy + int(row), src[col]);
                }
            }
            pen += adv;
        }
    } else {
        for (unsigned char c : text) pen += c < 0x20 ? 0 : (mImpl->mPixels + 1) / 2;
        return;
    }
    if (mDesc.mUnderline && pen > x) {
        int ly = top + mAscent + mUnderlinePos;
        for (int t = 0; t < mUnderlineThickness; ++t)
            for (int px = x; px < pen; ++px) plot(px, ly + t, 255);
    }
}

}  // namespace plat
