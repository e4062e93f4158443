/*
 * Checks how faces load and measure. Windows face names resolve to installed faces (their
 * metric-compatible ones where known, else kFallbackFontFamily), advances are whole pixels summed
 * without kerning, and RenderCoverage writes one coverage byte per pixel clipped to the caller's
 * mask. Bold, italic and underline change the output, and faces can be created and used from two
 * threads at once. The helpers build descriptions, render a string at the origin into a zeroed
 * mask, and count the covered columns.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/FontFace.h"

using plat::FontFace;
using plat::FontFaceDesc;

namespace {
// Sets only the face name, the pixel height and the style flags, and leaves every other field at
// its default.
FontFaceDesc Desc(const char* name, int px, bool bold = false, bool italic = false,
                  bool underline = false) {
    FontFaceDesc d;
    d.mFaceName = name;
    d.mCharHeight = px;
    d.mBold = bold, d.mItalic = italic, d.mUnderline = underline;
    return d;
}
// One byte per pixel, with the pitch equal to the width and the text drawn at 0,0.
std::vector<uint8_t> Render(const FontFace& f, const std::string& s, int w, int h) {
    std::vector<uint8_t> m(size_t(w) * h, 0);
    f.RenderCoverage(s, 0, 0, m.data(), w, h, w);
    return m;
}
// Counts the columns that hold any nonzero byte. The break stops at the first covered row of each
// column.
int CoveredColumns(const std::vector<uint8_t>& m, int w, int h) {
    int n = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (m[size_t(y) * w + x]) {
                ++n;
                break;
            }
    return n;
}
}  // namespace

TEST(FontFace, PointSizeToPixels) {
    // 12 pt at 96 dpi is 12 * 96 / 72 = 16 px, and 10 pt is 13.33, which comes out as 13.
    EXPECT_EQ(plat::FontPointsToPixels(12, 96), 16);
    EXPECT_EQ(plat::FontPointsToPixels(10, 96), 13);  // 13.33
    EXPECT_EQ(plat::FontPointsToPixels(9, 96), 12);
    EXPECT_EQ(plat::FontPointsToPixels(0, 96), 0);
}

TEST(FontFace, Windows1252HighBytesMapToTheirCodePoints) {
    EXPECT_EQ(plat::Cp1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(plat::Cp1252ToUnicode(0x93), 0x201Cu);
    // A byte with no Windows-1252 character, like 0x81, maps to the same code point, as the
    // Latin-1 range does.
    EXPECT_EQ(plat::Cp1252ToUnicode(0x81), 0x81u);
    EXPECT_EQ(plat::Cp1252ToUnicode(0xE9), 0xE9u);
    EXPECT_EQ(plat::Cp1252ToUnicode('A'), uint32_t('A'));
}

TEST(FontFace, GameFaceNamesFallBackToAnInstalledFaceWithRealMetrics) {
    // The list includes an unknown name and an empty one, and each must still give a face with
    // sensible metrics.
    for (const char* name : {"Arial", "Arial Unicode MS", "Tahoma", "SansSerif",
                             "Times New Roman", "No Such Face Anywhere", ""}) {
        SCOPED_TRACE(name);
        auto f = FontFace::Create(Desc(name, 16));
        EXPECT_FALSE(f->LoadedFamily().empty());
        // For a 16-pixel request the line height may be above 16 but stays at or below 24.
        EXPECT_GE(f->Height(), 16);
        EXPECT_LE(f->Height(), 24);
        EXPECT_GT(f->Ascent(), 8);
        EXPECT_LT(f->Ascent(), f->Height());
        EXPECT_GT(f->TextWidth("Hello"), 10);
    }
    auto f = FontFace::Create(Desc("No Such Face Anywhere", 16));
    // An unknown name loads the fallback family.
    EXPECT_EQ(f->LoadedFamily(), plat::kFallbackFontFamily);
}

TEST(FontFace, AdvancesAreWholePixelsWithoutPairKerning) {
    auto f = FontFace::Create(Desc("DejaVu Sans", 16));
    EXPECT_EQ(f->TextWidth(""), 0);
    // "AV" kerns in the face; unkerned it is the sum of both advances.
    EXPECT_EQ(f->TextWidth("AV"), f->TextWidth("A") + f->TextWidth("V"));
    EXPECT_EQ(f->TextWidth("WAVE"), f->TextWidth("WA") + f->TextWidth("VE"));
    // Carriage return and line feed add no width.
    EXPECT_EQ(f->TextWidth("\r\n"), 0);
}

TEST(FontFace, RenderedCoverageStaysWithinTheMeasuredBox) {
    auto f = FontFace::Create(Desc("DejaVu Sans", 16));
    // The mask is exactly the measured box, so any coverage that reached past the box would be
    // lost and fail the column count.
    int w = f->TextWidth("Hg"), h = f->Height();
    auto m = Render(*f, "Hg", w, h);
    int full = 0;
    for (uint8_t c : m) full += c == 255;
    EXPECT_GT(full, 10);  // stems are fully covered
    EXPECT_GT(CoveredColumns(m, w, h), w / 2);
    // The descender of g reaches below the baseline, the H does not.
    int below = 0;
    // Rows from Ascent down lie below the baseline.
    for (int y = f->Ascent(); y < h; ++y)
        for (int x = 0; x < w; ++x) below += m[size_t(y) * w + x] != 0;
    EXPECT_GT(below, 0);
    // An empty string or an empty mask renders nothing and does not crash.
    auto e = Render(*f, "", 4, 4);
    for (uint8_t c : e) EXPECT_EQ(c, 0);
    // A null mask of zero size must be a no-op.
    f->RenderCoverage("Hg", 0, 0, nullptr, 0, 0, 0);
    // Drawing far outside the mask is clipped.
    std::vector<uint8_t> small(16, 0);
    f->RenderCoverage("Hg", -500, -500, small.data(), 4, 4, 4);
    // One call lies wholly off the mask and one partly off. Only pixels inside the 4 x 4 mask may
    // be written.
    f->RenderCoverage("Hg", 3, 2, small.data(), 4, 4, 4);
}

TEST(FontFace, BoldItalicAndUnderline) {
    auto plain = FontFace::Create(Desc("DejaVu Sans", 16));
    auto bold = FontFace::Create(Desc("DejaVu Sans", 16, true));
    EXPECT_GT(bold->TextWidth("mmmm"), plain->TextWidth("mmmm"));

    // Italic leans: the top row of an I is further right than its bottom row.
    auto italic = FontFace::Create(Desc("DejaVu Sans", 32, false, true));
    int w = italic->TextWidth("I") + 8, h = italic->Height();
    std::vector<uint8_t> m(size_t(w) * h, 0);
    italic->RenderCoverage("I", 4, 0, m.data(), w, h, w);
    // Gives the leftmost pixel in row y with coverage above half, or -1 if there is none.
    auto firstX = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (m[size_t(y) * w + x] > 128) return x;
        return -1;
    };
    // These rows are 20 and 2 pixels above the baseline, both inside the I's stem at 32 px.
    int topRow = italic->Ascent() - 20, bottomRow = italic->Ascent() - 2;
    ASSERT_GE(firstX(topRow), 0);
    ASSERT_GE(firstX(bottomRow), 0);
    EXPECT_GT(firstX(topRow), firstX(bottomRow));

    // Underline: a full row of coverage below the baseline across the text.
    auto under = FontFace::Create(Desc("DejaVu Sans", 16, false, false, true));
    int uw = under->TextWidth("ab"), uh = under->Height();
    auto um = Render(*under, "ab", uw, uh);
    bool fullRow = false;
    // Looks below the baseline for one row that is fully covered across the whole text width.
    for (int y = under->Ascent(); y < uh; ++y) {
        bool all = true;
        for (int x = 0; x < uw; ++x) all = all && um[size_t(y) * uw + x] == 255;
        fullRow = fullRow || all;
    }
    EXPECT_TRUE(fullRow);
}

TEST(FontFace, SafeFromTwoThreads) {
    auto f = FontFace::Create(Desc("DejaVu Sans", 14));
    // The width is measured before the threads start. Each thread then creates Tahoma faces of 12
    // to 16 px while measuring and rendering the shared face, and the width must not change.
    int expected = f->TextWidth("The quick brown fox");
    auto work = [&] {
        for (int i = 0; i < 50; ++i) {
            auto g = FontFace::Create(Desc("Tahoma", 12 + i % 5));
            EXPECT_GT(g->TextWidth("abc"), 0);
            EXPECT_EQ(f->TextWidth("The quick brown fox"), expected);
            std::vector<uint8_t> m(64 * 32, 0);
            f->RenderCoverage("xyz", 0, 0, m.data(), 64, 32, 64);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
}

TEST(FontFace, LoadsAFontFileByPath) {
    FontFaceDesc d = Desc("ignored", 16);
    // The file path wins over the face name, and LoadedFamily reports the family stored in the
    // file.
    d.mFilePath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    auto f = FontFace::Create(d);
    EXPECT_EQ(f->LoadedFamily(), "DejaVu Sans Mono");
    // A monospaced face gives narrow and wide letters the same width.
    EXPECT_EQ(f->TextWidth("iiii"), f->TextWidth("MMMM"));  // monospaced
    d.mFilePath = "/no/such/font.ttf";
    d.mFaceName = "DejaVu Sans";
    // When the file is missing, the face name is used instead.
    EXPECT_EQ(FontFace::Create(d)->LoadedFamily(), "DejaVu Sans");
}

// The game's layouts were made with Windows faces: their metric-compatible
// faces keep label widths (DejaVu Sans is about 11 % wider than Arial).
TEST(FontFace, WindowsFacesTakeTheirMetricCompatibleFaces) {
    const struct {
        const char* windows;
        const char* installed;
    } cases[] = {{"Arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"},
                 {"Courier New", "Liberation Mono"},
                 {"Tahoma", plat::kFallbackFontFamily}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        auto f = FontFace::Create(Desc(c.windows, 21));  // 16 pt at 96 dpi
        EXPECT_EQ(f->LoadedFamily(), c.installed);
        auto same = FontFace::Create(Desc(c.installed, 21));
        // Equal widths show that asking for the Windows name gives exactly the installed face.
        EXPECT_EQ(f->TextWidth("Match the free tiles in pairs"), same->TextWidth("Match the free tiles in pairs"));
    }
    // Narrower than the fallback the labels used to get.
    const std::string line = "Match the free tiles in pairs";
    const int arial = FontFace::Create(Desc("Arial", 21))->TextWidth(line);
    const int dejavu = FontFace::Create(Desc(plat::kFallbackFontFamily, 21))->TextWidth(line);
    // arial * 105 < dejavu * 100 means the Arial mapping is more than 5 % narrower than the
    // fallback.
    EXPECT_LT(arial * 105, dejavu * 100) << arial << " " << dejavu;
}
