/*
 * Tests the font generator by turning its output back into an image font and comparing that font
 * with the system font it was rendered from. fontgen::Generate yields a descriptor text plus main
 * and outline pixel strips. Generated writes the descriptor to a temporary file and serves the
 * strips from memory through StripApp, so no image files are needed. One test instead writes the
 * strips as PNG files beside the descriptor and loads them through a plain application. DrawnAlpha
 * replays the blits recorded by a RecordingImage into an alpha mask, so drawn glyphs can be
 * compared pixel by pixel with the system font's coverage.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "resources/ImageLib.h"
#include "tests/graphics/FontTestSupport.h"
#include "tools/FontGen.h"

using namespace Kavo;
using namespace fonttest;

namespace {
// Serves the generated strips as the layer images of the descriptor.
class StripApp : public KavoAppBase {
public:
    std::map<std::string, const fontgen::Strip*> mStrips;  // by file name
    std::vector<std::string> mPopups;
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    // Matches by path suffix, so any directory the descriptor prefixes to 'cover.png' still finds
    // the strip. A path that matches no strip name yields nullptr.
    DDImage* GetImage(const std::string& thePath, bool) override {
        for (auto& [name, strip] : mStrips) {
            if (thePath.size() < name.size() ||
                thePath.compare(thePath.size() - name.size(), name.size(), name) != 0)
                continue;
            // Builds a fresh image on each call by copying the strip's pixels, then marks the bits
            // as changed.
            auto* img = new DDImage(nullptr);
            img->Create(strip->mWidth, strip->mHeight);
            std::copy(strip->mPixels.begin(), strip->mPixels.end(), img->GetBits());
            img->BitsChanged();
            return img;
        }
        return nullptr;
    }
};

struct Generated {
    fontgen::Result res;
    StripApp app;
    std::unique_ptr<ImageFont> font;
    // res is declared before app, so the strip pointers stored in app point into an already built
    // Result. The font is created last, in the body, because loading the descriptor asks app for
    // the layer images, and those must already be registered.
    explicit Generated(const fontgen::Options& opt) : res(fontgen::Generate(opt)) {
        app.mStrips[opt.mName + ".png"] = &res.mMain;
        app.mStrips[opt.mName + "_outline.png"] = &res.mOutline;
        font = std::make_unique<ImageFont>(&app, WriteTempFile(opt.mName + ".txt", res.mDescriptor));
    }
};

// The alpha that the image font's glyph draws put at each pixel of a
// w x h box whose top-left corner is (0, 0).
std::vector<uint8_t> DrawnAlpha(ImageFont& font, const std::string& text, int baseline, int w,
                                int h) {
    RecordingImage dest(w, h);
    Graphics g(&dest);
    font.DrawString(&g, 0, baseline, text, Color::White, g.GetClipRect());
    std::vector<uint8_t> alpha(size_t(w) * h, 0);
    // Each blit copies a source rectangle of a MemoryImage to (b.x, b.y). Only its alpha byte is
    // kept, and the maximum is taken where blits overlap, so layers drawn over each other do not
    // add up.
    for (auto& b : dest.mBlits) {
        auto* img = dynamic_cast<MemoryImage*>(b.image);
        EXPECT_NE(img, nullptr);
        if (!img) continue;
        for (int y = 0; y < b.src.mHeight; ++y)
            for (int x = 0; x < b.src.mWidth; ++x) {
                int dx = b.x + x, dy = b.y + y;
                // Drops pixels outside the w x h box. A glyph starting at x = -1 loses its first
                // column.
                if (dx < 0 || dy < 0 || dx >= w || dy >= h) continue;
                uint32_t p = img->PixelAt((b.src.mY + y) * img->GetWidth() + b.src.mX + x);
                uint8_t& d = alpha[size_t(dy) * w + dx];
                d = std::max<uint8_t>(d, uint8_t(p >> 24));
            }
    }
    return alpha;
}
}  // namespace

TEST(FontGen, GeneratedFontMeasuresLikeTheSystemFont) {
    fontgen::Options opt;
    opt.mFace = "DejaVu Sans";
    opt.mPointSize = 12;
    opt.mName = "dejavu12";
    Generated gen(opt);
    ASSERT_TRUE(gen.font->mFontData->mInitialized) << gen.font->mFontData->mError;
    SysFont sys("DejaVu Sans", 12);
    EXPECT_EQ(gen.res.mFamily, "DejaVu Sans");
    EXPECT_EQ(gen.font->GetAscent(), sys.GetAscent());
    EXPECT_EQ(gen.font->GetHeight(), sys.GetHeight());
    EXPECT_EQ(gen.font->GetDefaultPointSize(), 12);
    // The widths are checked against strings holding quotes, backslashes and bytes above 0x7F, so
    // the descriptor has to carry these characters' widths and kerning unchanged.
    for (const char* s : {"Hello, World!", "AVAVA", "\"quoted\" 'single' \\back\\", "\x80\xe9\xfc"})
        EXPECT_EQ(gen.font->StringWidth(s), sys.StringWidth(s)) << s;
}

TEST(FontGen, GlyphsDrawTheSystemFontsCoverage) {
    fontgen::Options opt;
    opt.mName = "cover";
    Generated gen(opt);
    ASSERT_TRUE(gen.font->mFontData->mInitialized);
    SysFont sys("DejaVu Sans", 12);
    const std::string text = "Hi, qj!";
    // An 8-pixel margin on each axis. The system mask is rendered at (4, 4), so nothing is clipped
    // by the box edge.
    int w = sys.StringWidth(text) + 8, h = sys.GetHeight() + 8;
    std::vector<uint8_t> expected(size_t(w) * h, 0);
    sys.mFace->RenderCoverage(text, 4, 4, expected.data(), w, h, w);
    // The image font's baseline at 4 + ascent puts the cell tops at 4.
    std::vector<uint8_t> drawn = DrawnAlpha(*gen.font, text, 4 + sys.GetAscent(), w, h);
    int covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The image font is drawn at x = 0; the mask at x = 4.
            uint8_t want = x + 4 < w ? expected[size_t(y) * w + x + 4] : 0;
            EXPECT_EQ(drawn[size_t(y) * w + x], want) << x << "," << y;
            covered += want != 0;
        }
    // Needs more than 30 inked pixels, so that two empty masks cannot pass as a match.
    EXPECT_GT(covered, 30);
}

TEST(FontGen, OutlineAndShadowLayers) {
    fontgen::Options opt;
    opt.mName = "outlined";
    opt.mOutline = 2;
    opt.mShadow = true;
    opt.mShadowX = 2;
    opt.mShadowY = 3;
    opt.mChars = "ab";
    Generated gen(opt);
    ASSERT_TRUE(gen.font->mFontData->mInitialized) << gen.font->mFontData->mError;
    // Three layers are expected here: the main glyphs, the outline and the shadow.
    ASSERT_EQ(gen.font->mActiveLayerList.size(), 3u);
    EXPECT_EQ(gen.res.mOutline.mWidth, gen.res.mMain.mWidth);
    // The outline is black and covers at least the glyph.
    size_t outlineOnly = 0;
    for (size_t i = 0; i < gen.res.mMain.mPixels.size(); ++i) {
        uint32_t m = gen.res.mMain.mPixels[i], o = gen.res.mOutline.mPixels[i];
        EXPECT_GE(o >> 24, m >> 24);
        if (o) {
            EXPECT_EQ(o & 0xFFFFFF, 0u);
        }
        outlineOnly += (o >> 24) > 0 && (m >> 24) == 0;
    }
    EXPECT_GT(outlineOnly, 10u);
    RecordingImage dest;
    Graphics g(&dest);
    gen.font->DrawString(&g, 10, 40, "ab", Color(255, 0, 0), g.GetClipRect());
    // Two characters times three layers gives six blits. Blits 0 and 1 are the shadow, 2 and 3 the
    // outline, and 4 and 5 the text.
    ASSERT_EQ(dest.mBlits.size(), 6u);
    // Shadow first (offset and darkened), then the outline, then the text.
    EXPECT_EQ(dest.mBlits[0].x, dest.mBlits[4].x + 2);
    EXPECT_EQ(dest.mBlits[0].y, dest.mBlits[4].y + 3);
    EXPECT_EQ(dest.mBlits[0].color, Color(0, 0, 0, 153));
    EXPECT_EQ(dest.mBlits[4].color, Color(255, 0, 0));
    // The outline and the text use different layer images.
    EXPECT_NE(dest.mBlits[2].image, dest.mBlits[4].image);
}

TEST(FontGen, EveryCharacterSurvivesQuoting) {
    fontgen::Options opt;
    opt.mName = "quoting";
    opt.mChars = "'\"\\;#(), ";
    Generated gen(opt);
    ASSERT_TRUE(gen.font->mFontData->mInitialized) << gen.font->mFontData->mError;
    SysFont sys("DejaVu Sans", 12);
    // These characters are the ones with a meaning in the descriptor's syntax. Each must still be
    // measured like the system font after quoting.
    for (char c : opt.mChars) EXPECT_EQ(gen.font->CharWidth(c), sys.CharWidth(c)) << c;
    // 'a' was not in mChars, so it has no glyph and measures 0.
    EXPECT_EQ(gen.font->CharWidth('a'), 0);  // not in the font
}

TEST(FontGen, FontFilesOnDiskLoadThroughTheApplicationsImages) {
    fontgen::Options opt;
    opt.mName = "ondisk";
    opt.mOutline = 1;
    fontgen::Result res = fontgen::Generate(opt);
    std::string desc = WriteTempFile("ondisk.txt", res.mDescriptor);
    std::string dir = desc.substr(0, desc.find_last_of('/') + 1);
    auto writeStrip = [&](const std::string& name, const fontgen::Strip& s) {
        ImageLib::Image img;
        img.mWidth = s.mWidth;
        img.mHeight = s.mHeight;
        img.mBits = new uint32_t[s.mPixels.size()];
        std::copy(s.mPixels.begin(), s.mPixels.end(), img.mBits);
        // An ASSERT inside this lambda only returns from the lambda, so a failed write does not
        // stop the test by itself.
        ASSERT_TRUE(ImageLib::WritePngFile(dir + name, img));
    };
    writeStrip("ondisk.png", res.mMain);
    writeStrip("ondisk_outline.png", res.mOutline);

    // A plain application has no in-memory strips, so both layers are read from the PNG files
    // beside the descriptor.
    KavoAppBase app;
    ImageFont font(&app, desc);
    ASSERT_TRUE(font.mFontData->mInitialized) << font.mFontData->mError;
    ASSERT_EQ(font.mActiveLayerList.size(), 2u);
    MemoryImage* main = font.mActiveLayerList.front().mScaledImage;
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetWidth(), res.mMain.mWidth);
    ASSERT_EQ(main->GetHeight(), res.mMain.mHeight);
    // The pixels must match exactly, so the PNG round trip and the font loading must leave every
    // ARGB value unchanged.
    for (int i = 0; i < main->GetWidth() * main->GetHeight(); ++i)
        ASSERT_EQ(main->PixelAt(i), res.mMain.mPixels[size_t(i)]) << i;
    SysFont sys("DejaVu Sans", 12);
    EXPECT_EQ(font.StringWidth("Fonts on disk"), sys.StringWidth("Fonts on disk"));
}

// A glow is a white layer under the glyphs, strongest at the ink and fading
// with the distance, tinted warm by its layer colour; an outline stays black.
TEST(FontGen, GlowLayerFadesFromTheInk) {
    fontgen::Options opt;
    opt.mFace = "DejaVu Sans";
    opt.mPointSize = 14;
    opt.mGlow = 3;
    opt.mChars = "I";
    opt.mName = "glow14";
    fontgen::Result res = fontgen::Generate(opt);
    EXPECT_NE(res.mDescriptor.find("CreateLayerFrom Glow Main;"), std::string::npos) << res.mDescriptor;
    EXPECT_NE(res.mDescriptor.find("LayerSetImage Glow 'glow14_glow.png';"), std::string::npos);
    EXPECT_NE(res.mDescriptor.find("LayerSetColorMult Glow"), std::string::npos);
    // The glow is produced in the mOutline strip, which has the same width as the main strip.
    ASSERT_EQ(res.mOutline.mWidth, res.mMain.mWidth);
    // Along the middle row: full alpha on the stem, falling off beside it.
    const int w = res.mOutline.mWidth, y = res.mOutline.mHeight / 2;
    int inkX = -1;
    for (int x = 0; x < w; ++x)
        if ((res.mMain.mPixels[size_t(y) * w + x] >> 24) == 255) inkX = x;
    ASSERT_GE(inkX, 0);
    uint32_t at = res.mOutline.mPixels[size_t(y) * w + inkX];
    EXPECT_EQ(at & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(at >> 24, 255u);
    int x = inkX;
    while (x + 1 < w && (res.mMain.mPixels[size_t(y) * w + x + 1] >> 24) != 0) ++x;
    uint32_t near = res.mOutline.mPixels[size_t(y) * w + x + 1] >> 24;
    uint32_t far = x + 3 < w ? res.mOutline.mPixels[size_t(y) * w + x + 3] >> 24 : 0;
    EXPECT_GT(near, far);
    EXPECT_GT(near, 0u);

    // Reuses the same options with the glow off and a 1-pixel outline, to check that the outline
    // strip stays black where it has alpha.
    opt.mGlow = 0;
    opt.mOutline = 1;
    fontgen::Result outlined = fontgen::Generate(opt);
    for (uint32_t p : outlined.mOutline.mPixels)
        if (p >> 24) EXPECT_EQ(p & 0xFFFFFF, 0u);
}
