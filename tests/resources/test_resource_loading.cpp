// Loading resource groups: images with alpha images and grids, fonts, sounds,
// step-by-step progress, getters and releasing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ResManTestUtil.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "resources/ImagesManager.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

using Kavo::Font;
using Kavo::ImageFont;
using Kavo::MemoryImage;
using Kavo::ResourceManager;
using Kavo::ResourceManagerException;
using Kavo::SharedImageHandle;

namespace {

// Fixture built on restest::ResManTest, which supplies mgr, app, the fake sounds manager and the
// temporary Dir(). Each test parses a manifest and then loads groups from it.
class LoadingTest : public restest::ResManTest {
protected:
    // A manifest whose default path is the temporary folder.
    bool ParseGroup(const std::string& group, const std::string& body) {
        // Dir() must end with a separator, because error texts below are formed as Dir() + file
        // name.
        return Parse("<ResourceManifest><Resources id=\"" + group + "\"><SetDefaults path=\"" +
                     Dir() + "\"/>" + body + "</Resources></ResourceManifest>");
    }
    // Bits are stored row by row, so the pixel at x=1, y=1 of a 2-wide image is index 1*2+1 = 3.
    // GetImageThrow throws if the id is not loaded.
    uint32_t PixelOf(const std::string& id, int x, int y) {
        SharedImageHandle h = mgr.GetImageThrow(id);
        MemoryImage* img = h.GetImage();
        return img->GetBits()[y * img->GetWidth() + x];
    }
};

// The top byte is 0xFF, so the colour is fully opaque.
const uint32_t kRed = 0xFFFF0000;

TEST_F(LoadingTest, GroupLoadsOnceAndAgainAfterRelease) {
    ASSERT_TRUE(restest::WritePng(Path("a.png"), 2, 2, [](int, int) { return kRed; }));
    ASSERT_TRUE(restest::WritePng(Path("b.png"), 3, 1, [](int, int) { return kRed; }));
    // Record B names "b" without an extension and must still resolve to b.png. P's "!program" path
    // is not loaded from a file by the group.
    ASSERT_TRUE(ParseGroup("Game", "<Image id=\"A\" path=\"a.png\" nopal=\"\"/>"
                                   "<Image id=\"B\" path=\"b\" rows=\"1\" cols=\"3\" anim=\"loop\"/>"
                                   "<Image id=\"P\" path=\"!program\"/>"
                                   "<Sound id=\"S\" path=\"snd/x\"/>"))
        << mgr.GetErrorText();

    // The group was defined as "Game", so group names are matched without regard to case.
    EXPECT_TRUE(mgr.LoadResources("game"));
    // P is missing from mLoaded, which shows that a "!program" record is skipped by a group load.
    EXPECT_EQ(mgr.mLoaded, (std::vector<std::string>{"A", "B", "S"}));
    MemoryImage* a = mgr.GetImageThrow("A").GetImage();
    EXPECT_EQ(a->GetWidth(), 2);
    MemoryImage* b = mgr.GetImageThrow("B").GetImage();
    EXPECT_EQ(b->mNumCols, 3);
    ASSERT_NE(b->mAnimInfo, nullptr);
    EXPECT_EQ(b->mAnimInfo->mAnimType, Kavo::CelAnimation::AnimType_Loop);

    // With mLoaded cleared, a second load of the same group shows that nothing already loaded is
    // read again.
    mgr.mLoaded.clear();
    EXPECT_TRUE(mgr.LoadResources("Game"));
    EXPECT_TRUE(mgr.mLoaded.empty());

    // After releasing, P still cannot be loaded alone, A's image is gone, and the sound in slot 0
    // has been handed back to the sound manager.
    mgr.DeleteResources("Game");
    EXPECT_EQ(mgr.LoadImage("P").GetImage(), nullptr);
    EXPECT_THROW(mgr.GetImageThrow("A"), ResourceManagerException);
    EXPECT_EQ(sounds.mReleased, (std::vector<int>{0}));
    EXPECT_TRUE(mgr.LoadResources("Game"));
    EXPECT_EQ(mgr.mLoaded, (std::vector<std::string>{"A", "B", "S"}));
    // A group the manifest does not have loads nothing.
    EXPECT_TRUE(mgr.LoadResources("Missing"));
    // A group that does not exist counts zero records.
    EXPECT_EQ(mgr.GetNumResources("Missing"), 0);
}

// Two groups are loaded, so passing "" must release the records of both, not just one group.
TEST_F(LoadingTest, ReleasingWithAnEmptyGroupReleasesEverything) {
    ASSERT_TRUE(restest::WritePng(Path("a.png"), 1, 1, [](int, int) { return kRed; }));
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"one\"><SetDefaults path=\"" + Dir() +
                      "\"/><Image id=\"A\" path=\"a.png\"/></Resources>"
                      "<Resources id=\"two\"><Sound id=\"S\" path=\"s\"/></Resources></ResourceManifest>"));
    ASSERT_TRUE(mgr.LoadResources("one"));
    ASSERT_TRUE(mgr.LoadResources("two"));
    // The sound in group "two" lands in slot 0, which the release below reports.
    mgr.DeleteResources("");
    EXPECT_THROW(mgr.GetImageThrow("A"), ResourceManagerException);
    EXPECT_THROW(mgr.GetSoundThrow("S"), ResourceManagerException);
    EXPECT_EQ(sounds.mReleased, (std::vector<int>{0}));
}

// Records load in manifest order A, S, Gone, After. The first two succeed and Gone fails, so After
// is never reached.
TEST_F(LoadingTest, StepByStepWithProgressStopsAtTheFirstFailure) {
    ASSERT_TRUE(restest::WritePng(Path("a.png"), 1, 1, [](int, int) { return kRed; }));
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"A\" path=\"a.png\"/><Sound id=\"S\" path=\"s\"/>"
                                "<Image id=\"Gone\" path=\"gone.png\"/><Image id=\"After\" path=\"a.png\"/>"));
    EXPECT_EQ(mgr.GetNumResources("g"), 4);
    mgr.StartLoadResources("g");
    int steps = 0;
    while (mgr.LoadNextResource()) steps++;
    // Each successful LoadNextResource counts one step; the failing call returns false and ends
    // the loop.
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(mgr.HadError());
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load image: " + Dir() + "gone.png");
    EXPECT_FALSE(mgr.LoadNextResource());  // nothing more once an error is recorded
    EXPECT_THROW(mgr.GetImageThrow("After"), ResourceManagerException);
    EXPECT_NO_THROW(mgr.GetSoundThrow("S"));
    // A new start clears the error; loaded records are skipped.
    mgr.mLoaded.clear();
    // The call fails again at Gone. A and S are already loaded and are not appended again, and the
    // load stops before After.
    EXPECT_FALSE(mgr.LoadResources("g"));
    EXPECT_TRUE(mgr.mLoaded.empty());
}

// Before any load, a getter's exception names the missing id. After a failed load, every throwing
// getter reports the recorded load error instead, whatever id it was asked for.
TEST_F(LoadingTest, ThrowingGettersCarryTheFirstError) {
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"P\" path=\"!program\"/><Font id=\"F\" path=\"nofont.txt\"/>"));
    try {
        mgr.GetImageThrow("P");
        FAIL() << "no throw";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: P");
    }
    // The font file does not exist, so the load fails at F and records the font error.
    EXPECT_TRUE(mgr.LoadResources("g") == false);
    std::string loadError = "Failed to load font: " + Dir() + "nofont.txt";
    EXPECT_EQ(mgr.GetErrorText(), loadError);
    // The unary plus turns each captureless lambda into a plain function pointer, so all three
    // share one type in the initializer list.
    for (auto getter : {+[](ResourceManager& m) { m.GetSoundThrow("Nope"); },
                        +[](ResourceManager& m) { m.GetFontThrow("F"); },
                        +[](ResourceManager& m) { m.GetImageThrow("Nope"); }}) {
        try {
            getter(mgr);
            FAIL() << "no throw";
        } catch (const ResourceManagerException& e) {
            // Even the unknown ids "Nope" report the load error rather than "resource not found".
            EXPECT_EQ(e.mWhat, loadError);
        }
    }
    // A missing id with no earlier error names the id.
    mgr.StartLoadResources("g");
    EXPECT_THROW(
        {
            try {
                mgr.GetFontThrow("X");
            } catch (const ResourceManagerException& e) {
                EXPECT_STREQ(e.what(), "Font resource not found: X");
                throw;
            }
        },
        ResourceManagerException);
}

// The mask's blue channel becomes the picture's alpha, and its red and green bytes (0x11, 0x22)
// are ignored. At x=1, y=1 the picture pixel is 0xFF004100 and the mask blue is 10+1+2 = 13,
// giving 0x0D004100.
TEST_F(LoadingTest, AlphaImageSameSizeTakesTheBlueChannel) {
    ASSERT_TRUE(restest::WritePng(Path("pic.png"), 2, 2, [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 0x40 + y) << 8;
    }));
    ASSERT_TRUE(restest::WritePng(Path("mask.png"), 2, 2, [](int x, int y) {
        return 0xFF112200u | uint32_t(10 + x + 2 * y);
    }));
    ASSERT_TRUE(restest::WritePng(Path("small.png"), 1, 2, [](int, int) { return 0xFF0000FFu; }));
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"A\" path=\"pic.png\" alphaimage=\"mask.png\" nopal=\"\"/>"));
    ASSERT_TRUE(mgr.LoadResources("g")) << mgr.GetErrorText();
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++)
            EXPECT_EQ(PixelOf("A", x, y), (uint32_t(10 + x + 2 * y) << 24) | uint32_t(x * 0x40 + y) << 8);

    // A second manager with its own manifest file lets the error case run without disturbing the
    // loaded group.
    ResourceManager other(&app);
    ASSERT_TRUE(other.ParseResourcesFile(WriteManifest(
        "<ResourceManifest><Resources id=\"g\"><SetDefaults path=\"" + Dir() +
            "\"/><Image id=\"B\" path=\"pic\" alphaimage=\"small.png\"/></Resources></ResourceManifest>",
        "other.xml")));
    EXPECT_FALSE(other.LoadResources("g"));
    // The picture is 2x2 and the mask is 1x2, so the load fails. The error uses the record's path
    // "pic" as written, without an extension.
    EXPECT_EQ(other.GetErrorText(),
              "AlphaImage size mismatch between " + Dir() + "pic and " + Dir() + "small.png");
}

// The 4x4 sheet in 2 rows and 2 columns has 2x2 cels, matching cel.png. The cel's blue channel is
// laid as alpha over each cel. At x=3, y=2 the cel position is (1, 0), whose blue is 1+1+0 = 2, so
// the pixel is 0x02123456.
TEST_F(LoadingTest, AlphaGridRepeatsOverEveryCel) {
    ASSERT_TRUE(restest::WritePng(Path("sheet.png"), 4, 4, [](int, int) { return 0xFF123456u; }));
    ASSERT_TRUE(restest::WritePng(Path("cel.png"), 2, 2, [](int x, int y) { return 0xFF000000u | uint32_t(1 + x + 2 * y); }));
    ASSERT_TRUE(restest::WritePng(Path("wrong.png"), 4, 4, [](int, int) { return 0xFFFFFFFFu; }));
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"G\" path=\"sheet.png\" alphagrid=\"cel.png\" rows=\"2\" cols=\"2\" nopal=\"\"/>"
                                "<Image id=\"W\" path=\"sheet\" alphagrid=\"wrong.png\" rows=\"2\" cols=\"2\"/>"));
    mgr.StartLoadResources("g");
    ASSERT_TRUE(mgr.LoadNextResource()) << mgr.GetErrorText();
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(PixelOf("G", x, y), (uint32_t(1 + x % 2 + 2 * (y % 2)) << 24) | 0x123456u)
                << x << "," << y;
    // wrong.png is 4x4, not the 2x2 cel size, so the second record fails.
    EXPECT_FALSE(mgr.LoadNextResource());
    EXPECT_EQ(mgr.GetErrorText(),
              "GridAlphaImage size mismatch between " + Dir() + "sheet and " + Dir() + "wrong.png");
}

// The two paths differ only in case and name the same image, so both records share it. Only the
// first record's alpha image, m1 with blue 0x11, is applied; m2's 0x22 never reaches the shared
// pixels.
TEST_F(LoadingTest, SharedImageGetsItsAlphaOnlyOnce) {
    ASSERT_TRUE(restest::WritePng(Path("pic.png"), 1, 1, [](int, int) { return 0xFF00FF00u; }));
    ASSERT_TRUE(restest::WritePng(Path("m1.png"), 1, 1, [](int, int) { return 0xFF000011u; }));
    ASSERT_TRUE(restest::WritePng(Path("m2.png"), 1, 1, [](int, int) { return 0xFF000022u; }));
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"One\" path=\"pic.png\" alphaimage=\"m1.png\" nopal=\"\"/>"
                                "<Image id=\"Two\" path=\"PIC.png\" alphaimage=\"m2.png\" nopal=\"\"/>"));
    ASSERT_TRUE(mgr.LoadResources("g"));
    EXPECT_EQ(mgr.GetImageThrow("One").GetImage(), mgr.GetImageThrow("Two").GetImage());
    EXPECT_EQ(PixelOf("Two", 0, 0), 0x1100FF00u);
}

TEST_F(LoadingTest, AlphaOnlyImageTakesTheRecordsColour) {
    // Only the companion "_ghost.png" exists: the image is its blue channel
    // as alpha over the record's alpha colour.
    ASSERT_TRUE(restest::WritePng(Path("_ghost.png"), 1, 1, [](int, int) { return 0xFF000080u; }));
    // The alpha colour ff8000 supplies red, green and blue, and the companion's blue 0x80 supplies
    // the alpha, giving 0x80FF8000.
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"G\" path=\"ghost.png\" alphacolor=\"ff8000\" nopal=\"\"/>"));
    ASSERT_TRUE(mgr.LoadResources("g")) << mgr.GetErrorText();
    EXPECT_EQ(PixelOf("G", 0, 0), 0x80FF8000u);
}

// Each manager loads 12 images whose companions all have blue 0xC0. Only the record's alpha colour
// differs, so a colour shared between threads would show up as a wrong pixel.
TEST_F(LoadingTest, TwoThreadsLoadAlphaOnlyImagesInTheirOwnColours) {
    // The main and the loading thread load through two managers at once; the
    // alpha colour travels with each load.
    const int kImages = 12;
    std::string red, blue;
    for (int i = 0; i < kImages; i++) {
        for (const char* side : {"r", "b"}) {
            std::string name = std::string(side) + std::to_string(i) + ".png";
            ASSERT_TRUE(restest::WritePng(Path("_" + name), 8, 8, [](int, int) { return 0xFF0000C0u; }));
            (side[0] == 'r' ? red : blue) +=
                "<Image id=\"I" + std::to_string(i) + "\" path=\"" + name + "\" nopal=\"\" alphacolor=\"" +
                (side[0] == 'r' ? "ff0000" : "0000ff") + "\"/>";
        }
    }
    // Both managers use ids I0 to I11, but their file names differ by the r or b prefix.
    ASSERT_TRUE(ParseGroup("g", red));
    ResourceManager other(&app);
    ASSERT_TRUE(other.ParseResourcesFile(WriteManifest(
        "<ResourceManifest><Resources id=\"g\"><SetDefaults path=\"" + Dir() + "\"/>" + blue +
            "</Resources></ResourceManifest>",
        "blue.xml")));
    bool otherLoaded = false;
    // otherLoaded is written on the loader thread and read only after join, so the read sees the
    // thread's result.
    std::thread loader([&] { otherLoaded = other.LoadResources("g"); });
    // The main thread loads at the same time as the loader thread.
    EXPECT_TRUE(mgr.LoadResources("g")) << mgr.GetErrorText();
    loader.join();
    EXPECT_TRUE(otherLoaded) << other.GetErrorText();
    for (int i = 0; i < kImages; i++) {
        std::string id = "I" + std::to_string(i);
        // The red side gives alpha 0xC0 over ff0000, and the blue side the same alpha over 0000ff.
        EXPECT_EQ(mgr.GetImageThrow(id).GetImage()->GetBits()[0], 0xC0FF0000u) << id;
        EXPECT_EQ(other.GetImageThrow(id).GetImage()->GetBits()[0], 0xC00000FFu) << id;
    }
}

// Manifest attributes become texture hints and palette or purge settings on the loaded image.
TEST_F(LoadingTest, ImageFlagsReachTheImage) {
    ASSERT_TRUE(restest::WritePng(Path("p.png"), 2, 1, [](int x, int) { return x ? 0xFF0000FFu : kRed; }));
    ASSERT_TRUE(restest::WritePng(Path("q.png"), 2, 1, [](int, int) { return kRed; }));
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"P\" path=\"p.png\" a4r4g4b4=\"\" minsubdivide=\"\"/>"
                                "<Image id=\"Q\" path=\"q.png\" nopal=\"\" a8r8g8b8=\"\" ddsurface=\"\"/>"));
    ASSERT_TRUE(mgr.LoadResources("g")) << mgr.GetErrorText();
    MemoryImage* p = mgr.GetImageThrow("P").GetImage();
    // The two hint attributes on P are combined into one mask.
    EXPECT_EQ(p->mTextureHints, MemoryImage::TextureHint_A4R4G4B4 | MemoryImage::TextureHint_MinSubdivide);
    // P has no nopal attribute, so it asks for a palette.
    EXPECT_TRUE(p->mWantPal);  // palletized
    // P has no ddsurface attribute, so it keeps its bits.
    EXPECT_FALSE(p->mPurgeBits);
    MemoryImage* q = mgr.GetImageThrow("Q").GetImage();
    EXPECT_EQ(q->mTextureHints, MemoryImage::TextureHint_A8R8G8B8);
    EXPECT_FALSE(q->mWantPal);
    // An opaque image on a display surface gives up its bits.
    EXPECT_TRUE(q->mPurgeBits);
}

// glyphs.png holds vertical bands 10 pixels wide, and desc.txt defines two layers. Main maps 'a'
// and 'b' with width 10 each and a space of width 4. Wide gives 'a' a width of 50 and is active
// only when the font has the tag "wide".
TEST_F(LoadingTest, FontsOfEveryKind) {
    ASSERT_TRUE(restest::WritePng(Path("glyphs.png"), 40, 12, [](int x, int) {
        return 0xFF000000u | uint32_t(x / 10 + 1) * 0x10101u;
    }));
    datatest::WriteFile(Path("desc.txt"),
                        "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                        "LayerSetImageMap Main ('a' 'b') ((0 0 10 12) (10 0 10 12));\n"
                        "LayerSetCharWidths Main ('a' 'b' ' ') (10 10 4);\n"
                        "LayerSetAscent Main 9;\n"
                        "CreateLayer Wide; LayerRequireTags Wide ('wide'); LayerSetCharWidths Wide ('a') (50);\n");
    ASSERT_TRUE(ParseGroup("g", "<Font id=\"Plain\" path=\"desc.txt\"/>"
                                "<Font id=\"Tagged\" path=\"desc.txt\" tags=\"wide,\tother\"/>"
                                "<Font id=\"Copy\" path=\"!ref:Tagged\"/>"
                                "<Font id=\"Sys\" path=\"!sys:DejaVu Sans\" size=\"14\" shadow=\"\"/>"));
    ASSERT_TRUE(mgr.LoadResources("g")) << mgr.GetErrorText();
    auto* plain = dynamic_cast<ImageFont*>(mgr.GetFontThrow("Plain"));
    ASSERT_NE(plain, nullptr);
    // Only Main is active for a font without tags, so "ab" measures 10 + 10.
    EXPECT_EQ(plain->StringWidth("ab"), 20);
    EXPECT_FALSE(plain->HasTag("wide"));
    auto* tagged = dynamic_cast<ImageFont*>(mgr.GetFontThrow("Tagged"));
    ASSERT_NE(tagged, nullptr);
    EXPECT_TRUE(tagged->HasTag("wide"));
    EXPECT_TRUE(tagged->HasTag("other"));
    EXPECT_EQ(tagged->StringWidth("a"), 50);  // the widest active layer
    Font* copy = mgr.GetFontThrow("Copy");
    // A "!ref:" record gets its own font object, yet it measures the same as the font it refers
    // to.
    EXPECT_NE(copy, tagged);
    EXPECT_EQ(copy->StringWidth("a"), 50);
    auto* sys = dynamic_cast<Kavo::SysFont*>(mgr.GetFontThrow("Sys"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->mDrawShadow);
    EXPECT_GT(sys->GetHeight(), 0);
    // GetFont is the non-throwing getter: it returns the loaded pointer, or null for an unknown
    // id.
    EXPECT_EQ(mgr.GetFont("Plain"), plain);
    EXPECT_EQ(mgr.GetFont("Nope"), nullptr);

    mgr.DeleteResources("g");
    // After the group is released, GetFont returns null for an id that was loaded before.
    EXPECT_EQ(mgr.GetFont("Plain"), nullptr);
}

// Here the font comes from a separate image plus a width file, instead of a descriptor naming its
// own image.
TEST_F(LoadingTest, ImageFontFromAnImageAndAWidthFile) {
    ASSERT_TRUE(restest::WritePng(Path("strip.png"), 20, 8, [](int, int) { return 0xFFFFFFFFu; }));
    // Each of the lines for a and b gives a width of 10, so "ab" measures 20.
    datatest::WriteFile(Path("widths.txt"), "3 7\na 10\nb 10\n");
    ASSERT_TRUE(ParseGroup("g", "<Font id=\"F\" path=\"widths.txt\" image=\"" + Dir() + "strip.png\"/>"
                                "<Font id=\"Missing\" path=\"widths.txt\" image=\"" + Dir() + "none.png\"/>"));
    mgr.StartLoadResources("g");
    ASSERT_TRUE(mgr.LoadNextResource()) << mgr.GetErrorText();
    // The test reads the manager's internal record to check that the font record holds the image
    // it loaded.
    auto* res = static_cast<ResourceManager::FontRes*>(mgr.mFontMap["F"]);
    ASSERT_NE(res->mImage, nullptr);
    EXPECT_EQ(res->mImage->GetWidth(), 20);
    EXPECT_EQ(mgr.GetFontThrow("F")->StringWidth("ab"), 20);
    // The second record's image does not exist, so the error names the image, not the width file.
    EXPECT_FALSE(mgr.LoadNextResource());
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load image: " + Dir() + "none.png");
}

// app.mMemoryImageSet counts live images, which makes a leaked image visible as an extra entry.
TEST_F(LoadingTest, ImageFontLoadedAgainAfterAFailureKeepsOneImage) {
    // The image loads but the width file is missing: the load fails with the
    // image already read. Loading again reads the image anew and must let go
    // of the first one.
    ASSERT_TRUE(restest::WritePng(Path("strip.png"), 20, 8, [](int, int) { return 0xFFFFFFFFu; }));
    ASSERT_TRUE(ParseGroup("g", "<Font id=\"F\" path=\"widths.txt\" image=\"" + Dir() + "strip.png\"/>"));
    const size_t before = app.mMemoryImageSet.size();
    EXPECT_FALSE(mgr.LoadResources("g"));
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load font: " + Dir() + "widths.txt");
    // The failed load leaves its image alive in the record.
    EXPECT_EQ(app.mMemoryImageSet.size(), before + 1);

    datatest::WriteFile(Path("widths.txt"), "3 7\na 10\nb 10\n");
    ASSERT_TRUE(mgr.LoadResources("g")) << mgr.GetErrorText();
    EXPECT_EQ(mgr.GetFontThrow("F")->StringWidth("ab"), 20);
    // After the retry the count is still one above the start, so the first image was released when
    // the second was read.
    EXPECT_EQ(app.mMemoryImageSet.size(), before + 1);

    mgr.DeleteResources("g");
    // Releasing the group frees the font's image too.
    EXPECT_EQ(app.mMemoryImageSet.size(), before);
}

// The copy must keep the glyph image alive on its own, because the referenced record drops its
// image when "base" is released.
TEST_F(LoadingTest, RefCopyOfAnImageFontOutlivesTheReferencedGroup) {
    // The copy of an image + width-file font draws from the image the other
    // record loaded; releasing that record's group must leave it usable.
    ASSERT_TRUE(restest::WritePng(Path("strip.png"), 20, 8, [](int, int) { return 0xFFFFFFFFu; }));
    datatest::WriteFile(Path("widths.txt"), "3 7\na 10\nb 10\n");
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"base\"><SetDefaults path=\"" + Dir() +
                      "\"/><Font id=\"F\" path=\"widths.txt\" image=\"" + Dir() +
                      "strip.png\"/></Resources><Resources id=\"later\">"
                      "<Font id=\"Copy\" path=\"!ref:F\"/></Resources></ResourceManifest>"));
    ASSERT_TRUE(mgr.LoadResources("base")) << mgr.GetErrorText();
    ASSERT_TRUE(mgr.LoadResources("later")) << mgr.GetErrorText();
    mgr.DeleteResources("base");
    // The referenced font is gone, yet the copy loaded in "later" stays in use below.
    EXPECT_EQ(mgr.GetFont("F"), nullptr);

    Font* copy = mgr.GetFontThrow("Copy");
    MemoryImage canvas(&app);
    canvas.Create(30, 10);
    canvas.Clear();
    {
        Kavo::Graphics g(&canvas);
        copy->DrawString(&g, 0, 7, "ab", Kavo::Color(255, 255, 255), Kavo::Rect(0, 0, 30, 10));
    }
    // The top-left pixel falls inside the glyph 'a' drawn at x=0.
    EXPECT_NE(canvas.GetBits()[0] & 0x00FFFFFFu, 0u);  // a glyph pixel was drawn

    // Loading the referenced group again and releasing both leaves nothing behind.
    ASSERT_TRUE(mgr.LoadResources("base")) << mgr.GetErrorText();
    mgr.DeleteResources("later");
    mgr.DeleteResources("base");
    // With both groups released, the copy's record no longer holds an image.
    auto* res = static_cast<ResourceManager::FontRes*>(mgr.mFontMap["Copy"]);
    EXPECT_EQ(res->mImage, nullptr);
}

// Duplicate hands back a new font owned by the caller, here through unique_ptr. It must still draw
// after the group that loaded the original is released.
TEST_F(LoadingTest, DuplicateOfAnImageFontOutlivesItsGroup) {
    // A widget keeps its own copy of a font; releasing the group that loaded an
    // image + width-file font must leave that copy drawable.
    ASSERT_TRUE(restest::WritePng(Path("strip.png"), 20, 8, [](int, int) { return 0xFFFFFFFFu; }));
    datatest::WriteFile(Path("widths.txt"), "3 7\na 10\nb 10\n");
    ASSERT_TRUE(ParseGroup("base", "<Font id=\"F\" path=\"widths.txt\" image=\"" + Dir() +
                                       "strip.png\"/>"));
    ASSERT_TRUE(mgr.LoadResources("base")) << mgr.GetErrorText();
    std::unique_ptr<Font> copy(mgr.GetFontThrow("F")->Duplicate());
    mgr.DeleteResources("base");
    // The original font record is empty now; only the duplicate remains.
    EXPECT_EQ(mgr.GetFont("F"), nullptr);

    MemoryImage canvas(&app);
    canvas.Create(30, 10);
    canvas.Clear();
    {
        Kavo::Graphics g(&canvas);
        copy->DrawString(&g, 0, 7, "ab", Kavo::Color(255, 255, 255), Kavo::Rect(0, 0, 30, 10));
    }
    EXPECT_NE(canvas.GetBits()[0] & 0x00FFFFFFu, 0u);  // a glyph pixel was drawn
}

// Records load in order, so a "!ref:" to a font later in the same group finds nothing yet and
// fails.
TEST_F(LoadingTest, RefToAFontNotLoadedYet) {
    ASSERT_TRUE(ParseGroup("g", "<Font id=\"Copy\" path=\"!ref:Later\"/>"
                                "<Font id=\"Later\" path=\"!sys:DejaVu Sans\" size=\"10\"/>"));
    EXPECT_FALSE(mgr.LoadResources("g"));
    EXPECT_EQ(mgr.GetErrorText(), "Ref font not found: Later");
}

// In the fake sound manager, mMissing marks names that fail to load, and mNames, mVolumes and
// mPans record each slot's name, volume and pan.
TEST_F(LoadingTest, SoundsGoIntoTheSlots) {
    sounds.mMissing["snd/bad"] = true;
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"g\"><SetDefaults path=\"snd\"/>"
                      "<Sound id=\"A\" path=\"a\" volume=\"0.5\" pan=\"100\"/>"
                      "<Sound id=\"B\" path=\"b\" volume=\"0\"/>"
                      "<Sound id=\"C\" path=\"bad\"/></Resources></ResourceManifest>"));
    // A and B load before C fails. The error gives the default path joined with C's path.
    EXPECT_FALSE(mgr.LoadResources("g"));
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load sound: snd/bad");
    EXPECT_EQ(mgr.GetSoundThrow("A"), 0);
    EXPECT_EQ(mgr.GetSoundThrow("B"), 1);
    EXPECT_EQ(sounds.mNames[0], "snd/a");
    // B's volume of 0 is still set, while pan is set only for A, the record that has one.
    EXPECT_EQ(sounds.mVolumes, (std::map<int, double>{{0, 0.5}, {1, 0.0}}));
    EXPECT_EQ(sounds.mPans, (std::map<int, int>{{0, 100}}));

    // Every slot taken.
    for (auto& name : sounds.mNames) name = "taken";
    sounds.mMissing.clear();
    EXPECT_FALSE(mgr.LoadResources("g"));
    EXPECT_EQ(mgr.GetErrorText(), "Out of free sound ids");
}

// app.mSoundManager is replaced by a manager built without a device.
TEST_F(LoadingTest, SilentSoundManagerLoadsEverySoundIntoSlotZero) {
    // The device-less manager keeps nothing in its slots, so the lowest free
    // id stays 0; without any sound manager nothing loads.
    app.mSoundManager = new Kavo::DSoundManager(nullptr, false);
    delete &sounds;
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"g\"><Sound id=\"A\" path=\"a\" volume=\"0.3\"/>"
                      "<Sound id=\"B\" path=\"b\"/></Resources></ResourceManifest>"));
    EXPECT_TRUE(mgr.LoadResources("g"));
    // Both sounds get id 0, because this manager keeps nothing in its slots.
    EXPECT_EQ(mgr.GetSoundThrow("A"), 0);
    EXPECT_EQ(mgr.GetSoundThrow("B"), 0);
    // The base volume is stored under id 0 even without a device.
    EXPECT_DOUBLE_EQ(app.mSoundManager->GetBaseVolume(0), 0.3);

    mgr.DeleteResources("g");
    // With no sound manager at all, loading a sound fails and the error names its path; this
    // manifest sets no default path.
    delete app.mSoundManager;
    app.mSoundManager = nullptr;
    EXPECT_FALSE(mgr.LoadResources("g"));
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load sound: a");
}

// LoadImage loads a single record outside any group load and keeps it, so asking again returns the
// same image without reading the file again.
TEST_F(LoadingTest, LoadImageOnDemand) {
    ASSERT_TRUE(restest::WritePng(Path("a.png"), 1, 1, [](int, int) { return kRed; }));
    ASSERT_TRUE(ParseGroup("g", "<Image id=\"A\" path=\"a.png\"/><Image id=\"Bad\" path=\"none.png\"/>"));
    SharedImageHandle h = mgr.LoadImage("A");
    ASSERT_NE(h.GetImage(), nullptr);
    EXPECT_EQ(mgr.LoadImage("A").GetImage(), h.GetImage());
    EXPECT_EQ(mgr.mLoaded, (std::vector<std::string>{"A"}));
    // An unknown id returns a null handle without an error. A missing file returns a null handle
    // and records the load error.
    EXPECT_EQ(mgr.LoadImage("Unknown").GetImage(), nullptr);
    EXPECT_EQ(mgr.LoadImage("Bad").GetImage(), nullptr);
    EXPECT_EQ(mgr.GetErrorText(), "Failed to load image: " + Dir() + "none.png");
}

}  // namespace

namespace {

using Kavo::ImagesManager;

// Fixture that adds an ImagesManager tied to the same app as the other managers.
class ImagesManagerTest : public restest::ResManTest {
protected:
    ImagesManager images{&app};
};

// Images registered in code land in the group named "", so loading "" loads them.
TEST_F(ImagesManagerTest, RegisteredImagesLoadWithTheEmptyGroup) {
    ASSERT_TRUE(restest::WritePng(Path("sprite.png"), 2, 1, [](int, int) { return 0xFF102030u; }));
    // The alpha companion beside the file.
    ASSERT_TRUE(restest::WritePng(Path("_sprite.png"), 2, 1, [](int, int) { return 0xFF000040u; }));
    ASSERT_TRUE(restest::WritePng(Path("sheet.png"), 1, 1, [](int, int) { return 0xFF102030u; }));
    ASSERT_TRUE(restest::WritePng(Path("_sheet.png"), 1, 1, [](int, int) { return 0xFF000040u; }));
    ASSERT_TRUE(restest::WritePng(Path("sheet_a.png"), 1, 1, [](int, int) { return 0xFF000077u; }));

    ImagesManager::ImageFlags plain;
    plain.mPalletize = false;
    ImagesManager::ImageFlags noAlpha = plain;
    noAlpha.mNoAlpha = true;
    // "with" and "without" point at the same file under different case, so they share one image.
    // Only "without" has mNoAlpha set.
    ASSERT_NE(images.RegisterImage("with", Path("sprite.png"), "", plain), nullptr);
    ASSERT_NE(images.RegisterImage("without", Path("SPRITE.png"), "", noAlpha), nullptr);
    ASSERT_NE(images.RegisterImage("alpha", Path("sheet.png"), Path("sheet_a.png"), noAlpha), nullptr);
    // An empty id is refused and returns null, leaving three records in the group.
    EXPECT_EQ(images.RegisterImage("", Path("x.png"), "", plain), nullptr);
    EXPECT_EQ(images.GetNumResources(""), 3);

    ASSERT_TRUE(images.LoadResources("")) << images.GetErrorText();
    // Both records share one image by path; the first load merged its companion.
    EXPECT_EQ(images.GetImageThrow("with").GetImage()->GetBits()[0], 0x40102030u);
    // The fresh manager registers the same path but with mNoAlpha set.
    ImagesManager fresh(&app);
    ASSERT_NE(fresh.RegisterImage("own", Path("sprite.png"), "", noAlpha), nullptr);
    images.DeleteResources("");
    app.mCleanSharedImages = true;
    // The shared image is purged once "images" lets go of it, so the fresh load below reads the
    // file again without the companion.
    app.PurgeSharedImages();
    ASSERT_NE(fresh.LoadImage("own").GetImage(), nullptr);
    EXPECT_EQ(fresh.LoadImage("own").GetImage()->GetBits()[0], 0xFF102030u);
    // The separate alpha image replaces the alpha (no companion was merged).
    ASSERT_TRUE(images.LoadResources(""));
    // sheet_a.png has blue 0x77, which becomes the alpha over sheet.png's colour.
    EXPECT_EQ(images.GetImageThrow("alpha").GetImage()->GetBits()[0], 0x77102030u);
}

// Registering an existing id again overwrites that record's path, alpha image and flags, and
// returns the same pointer.
TEST_F(ImagesManagerTest, RegisteringAnIdAgainKeepsOneRecord) {
    ImagesManager::ImageFlags flags;
    auto* first = images.RegisterImage("id", "a.png", "", flags);
    flags.mDDSurface = true;
    auto* second = images.RegisterImage("id", "b.png", "b_a.png", flags);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->mPath, "b.png");
    EXPECT_EQ(second->mAlphaImage, "b_a.png");
    EXPECT_TRUE(second->mDDSurface);
    // The group "" and the image map still hold exactly one entry for the id.
    EXPECT_EQ(images.mResGroupMap[""].size(), 1u);
    EXPECT_EQ(images.mImageMap.size(), 1u);
}

// A manifest with images, fonts and sounds, all inside a pak archive whose
// entries have no file on disk.
class PakLoadingTest : public restest::ResManTest {};

// Every file is reached only through the archive added to the global PakInterface.
TEST_F(PakLoadingTest, ManifestFromAPakLoadsStepByStep) {
    // The archive is made from a folder the way paktool makes it; its entries
    // are relative names under a prefix of this test alone, and the folder is
    // deleted before anything is read, so every read comes from the archive.
    const std::string base = dir.filename().string() + "/";
    const std::filesystem::path src = dir / "src";
    auto add = [&](const std::string& name, const std::string& data) {
        datatest::WriteFile((src / base / name).string(), data);
    };
    auto png = [&](const std::string& name, int w, int h, uint32_t pixel) {
        // WritePng does not create missing folders in this use, so the parent folder is made
        // first.
        std::filesystem::create_directories((src / base / name).parent_path());
        ASSERT_TRUE(restest::WritePng((src / base / name).string(), w, h, [pixel](int, int) { return pixel; }));
    };
    png("images/title.png", 4, 2, 0xFF336699u);
    png("images/title_mask.png", 4, 2, 0xFF000080u);
    png("images/tiles.png", 4, 4, 0xFF00FF00u);
    png("fonts/glyphs.png", 20, 10, 0xFFFFFFFFu);
    add("fonts/main.txt",
        "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
        "LayerSetImageMap Main ('a' 'b') ((0 0 10 10) (10 0 10 10));\n"
        "LayerSetCharWidths Main ('a' 'b') (9 11); LayerSetAscent Main 8;\n");
    // idprefix is prepended to each id. An image without an id takes its file name without
    // extension, so title.png becomes IMAGE_title. The sound path "sounds" is not in the archive,
    // because sounds go to the fake manager by name.
    add("properties/resources.xml",
        "<?xml version=\"1.0\"?>\n"
        "<ResourceManifest>\n"
        "  <Resources id=\"Game\">\n"
        "    <SetDefaults path=\"" + base + "images\" idprefix=\"IMAGE_\"/>\n"
        "    <Image path=\"title.png\" alphaimage=\"title_mask.png\"/>\n"
        "    <Image path=\"tiles\" rows=\"2\" cols=\"2\" anim=\"loop\" framedelay=\"4\"/>\n"
        "    <SetDefaults path=\"" + base + "fonts\" idprefix=\"FONT_\"/>\n"
        "    <Font id=\"MAIN\" path=\"main.txt\"/>\n"
        "    <Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"12\" bold=\"\"/>\n"
        "    <SetDefaults path=\"sounds\" idprefix=\"SOUND_\"/>\n"
        "    <Sound path=\"click.ogg\" volume=\"0.8\"/>\n"
        "    <Sound path=\"chime.ogg\" pan=\"-500\"/>\n"
        "  </Resources>\n"
        "</ResourceManifest>\n");
    add("properties/bad.xml",
        "<ResourceManifest>\n  <Resources id=\"Game\">\n    <Image path=\"x.png\"/>\n"
        "    <Sound id=\"x\" path=\"y\"/>\n    <Image path=\"x.png\"/>\n");
    std::string error;
    ASSERT_TRUE(PakCreateFromFolder(Path("main.pak"), src.string(), error)) << error;
    // With the folder deleted, any read that fell back to disk would fail.
    std::filesystem::remove_all(src);
    PakInterface* pak = GetPakInterface();
    ASSERT_NE(pak, nullptr);
    ASSERT_TRUE(pak->AddPakFile(Path("main.pak")));

    // Backslash separators match the archive's entry names, as in the listing test.
    ASSERT_TRUE(mgr.ParseResourcesFile(base + "properties\\resources.xml")) << mgr.GetErrorText();
    int total = mgr.GetNumResources("Game");
    // The six records are two images, two fonts and two sounds.
    EXPECT_EQ(total, 6);
    mgr.StartLoadResources("Game");
    std::vector<int> progress;
    int count = 0;
    while (mgr.LoadNextResource()) progress.push_back(++count);
    EXPECT_FALSE(mgr.HadError()) << mgr.GetErrorText();
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(mgr.mLoaded, (std::vector<std::string>{"IMAGE_title", "IMAGE_tiles", "FONT_MAIN",
                                                     "FONT_SYS", "SOUND_click", "SOUND_chime"}));

    MemoryImage* title = mgr.GetImageThrow("IMAGE_title").GetImage();
    EXPECT_EQ(title->GetWidth(), 4);
    // The mask's blue channel 0x80 becomes the alpha of 0x336699.
    EXPECT_EQ(title->PixelAt(0), 0x80336699u);
    MemoryImage* tiles = mgr.GetImageThrow("IMAGE_tiles").GetImage();
    // 4 pixels across in 2 columns gives a cel width of 2.
    EXPECT_EQ(tiles->GetCelWidth(), 2);
    ASSERT_NE(tiles->mAnimInfo, nullptr);
    EXPECT_EQ(tiles->mAnimInfo->mTotalAnimTime, 8);
    // The font's char widths are 9 and 11, giving 20 for "ab".
    EXPECT_EQ(mgr.GetFontThrow("FONT_MAIN")->StringWidth("ab"), 20);
    EXPECT_GT(mgr.GetFontThrow("FONT_SYS")->GetHeight(), 0);
    EXPECT_EQ(sounds.mNames[mgr.GetSoundThrow("SOUND_click")], "sounds/click.ogg");
    EXPECT_EQ(sounds.mNames[mgr.GetSoundThrow("SOUND_chime")], "sounds/chime.ogg");
    EXPECT_EQ(sounds.mVolumes.at(mgr.GetSoundThrow("SOUND_click")), 0.8);
    EXPECT_EQ(sounds.mPans.at(mgr.GetSoundThrow("SOUND_chime")), -500);

    ResourceManager bad(&app);
    EXPECT_FALSE(bad.ParseResourcesFile(base + "properties\\bad.xml"));
    // The error text appends the line number and the file name exactly as passed to
    // ParseResourcesFile.
    EXPECT_EQ(bad.GetErrorText(), "Resource already defined. on Line 5 in File '" + base +
                                      "properties\\bad.xml'");
}

}  // namespace
