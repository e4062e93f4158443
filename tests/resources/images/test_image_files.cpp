/*
 * Tests ImageLib's readers against files made by the independent writers in ImageFileUtil. The
 * order covers extension probing and alpha companion files, then TGA, GIF, PNG, JPEG and JPEG-2000
 * decoding, and finally reading from a pak archive. Each test works in its own ScratchDir, writes
 * its inputs, reads them back through ImageLib, and compares 0xAARRGGBB pixels, mostly through
 * Bits. Readers return a heap image or null, and ImagePtr takes ownership of it. The archive tests
 * add archives to the process's PakInterface, so their entry names use folder prefixes found
 * nowhere else.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "ImageFileUtil.h"
#include "resources/ImageLib.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

using namespace imgtest;
using ImagePtr = std::unique_ptr<ImageLib::Image>;

namespace {

// Copies width × height pixels in row order, so whole images compare with one EXPECT_EQ.
std::vector<uint32_t> Bits(const ImageLib::Image* theImage) {
    return std::vector<uint32_t>(theImage->mBits,
                                 theImage->mBits + size_t(theImage->mWidth) * theImage->mHeight);
}

// An 8-bit RGBA PNG of the given pixels (0xAARRGGBB).
void WriteRgbaPng(const std::string& thePath, int w, int h, const std::vector<uint32_t>& thePixels) {
    // Colour type 6 is 8-bit RGBA, so each 0xAARRGGBB pixel becomes R, G, B, A bytes.
    PngSpec s;
    s.width = w, s.height = h, s.colorType = 6;
    for (uint32_t p : thePixels) {
        s.samples.push_back(uint8_t(p >> 16));
        s.samples.push_back(uint8_t(p >> 8));
        s.samples.push_back(uint8_t(p));
        s.samples.push_back(uint8_t(p >> 24));
    }
    WritePng(thePath, s);
}

}  // namespace

// ---------------------------------------------------------------- probing

TEST(ImageFileProbing, ExtensionOrderAndCase) {
    ScratchDir d;
    WriteJpeg(d.Path("x.jpg"), 8, 8, 1, std::vector<uint8_t>(64, 100));
    WriteRgbaPng(d.Path("x.png"), 2, 1, {0xFFFF0000, 0xFFFF0000});
    WriteRgbaPng(d.Path("y.png"), 1, 1, {0xFF00FF00});
    WriteRgbaPng(d.Path("z.bmp"), 1, 1, {0xFF00FF00});
    WriteRgbaPng(d.Path("z.png"), 1, 1, {0xFF00FF00});

    // Both x.jpg and x.png exist. Width 8 shows that ".jpg" is tried before ".png".
    ImagePtr x(ImageLib::LoadImageFile(d.Path("x")));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->mWidth, 8);  // ".jpg" comes before ".png"
    ImagePtr aPng(ImageLib::LoadImageFile(d.Path("x.png")));
    ASSERT_NE(aPng, nullptr);
    EXPECT_EQ(aPng->mWidth, 2);
    // Only y.png is on disk, yet "y.PNG" finds it.
    ImagePtr anUpper(ImageLib::LoadImageFile(d.Path("y.PNG")));
    ASSERT_NE(anUpper, nullptr);
    EXPECT_EQ(anUpper->mBits[0], 0xFF00FF00u);
    // z.bmp holds valid PNG bytes but still gives null: an extension with no reader is not rescued
    // by the file's content.
    EXPECT_EQ(ImageLib::LoadImageFile(d.Path("z.bmp")), nullptr);
    // z.png exists, but an explicit ".jpeg" is not replaced by probing.
    EXPECT_EQ(ImageLib::LoadImageFile(d.Path("z.jpeg")), nullptr);
    EXPECT_EQ(ImageLib::LoadImageFile(d.Path("missing")), nullptr);
    // A dot in a folder name is no extension.
    std::filesystem::create_directories(d.Path("a.b"));
    WriteRgbaPng(d.Path("a.b/c.png"), 1, 1, {0xFF0000FF});
    // Had ".b/c" been taken for an extension, no probing would happen and this would fail.
    ImagePtr aNested(ImageLib::LoadImageFile(d.Path("a.b/c")));
    ASSERT_NE(aNested, nullptr);
}

TEST(ImageFileProbing, AlphaCompanions) {
    ScratchDir d;
    WriteRgbaPng(d.Path("x.png"), 2, 1, {0xFF102030, 0x80405060});
    WriteRgbaPng(d.Path("_x.png"), 2, 1, {0xFF0000AB, 0xFF000011});
    WriteRgbaPng(d.Path("big.png"), 2, 1, {0xFF102030, 0x80405060});
    WriteRgbaPng(d.Path("_big.png"), 1, 1, {0xFF0000AB});
    WriteRgbaPng(d.Path("t.png"), 1, 1, {0xFF102030});
    WriteRgbaPng(d.Path("t_.png"), 1, 1, {0xFF000042});
    WriteRgbaPng(d.Path("_only.png"), 2, 1, {0xFF0000FF, 0xFF000080});

    // The companion _x.png supplies alpha from its blue channel, so 0xAB and 0x11 replace the top
    // bytes.
    ImagePtr x(ImageLib::LoadImageFile(d.Path("x.png")));
    EXPECT_EQ(Bits(x.get()), (std::vector<uint32_t>{0xAB102030, 0x11405060}));
    // false turns off the companion lookup, so the file's own alpha is kept.
    ImagePtr aPlain(ImageLib::LoadImageFile(d.Path("x.png"), false));
    EXPECT_EQ(Bits(aPlain.get()), (std::vector<uint32_t>{0xFF102030, 0x80405060}));
    // _big.png is 1x1 against a 2x1 image, so it is ignored and the original alpha stays.
    ImagePtr aBig(ImageLib::LoadImageFile(d.Path("big.png")));
    EXPECT_EQ(Bits(aBig.get()), (std::vector<uint32_t>{0xFF102030, 0x80405060}));
    // Without an extension the trailing form is found too; with ".png" it is not.
    ImagePtr t(ImageLib::LoadImageFile(d.Path("t")));
    EXPECT_EQ(t->mBits[0], 0x42102030u);
    ImagePtr tExt(ImageLib::LoadImageFile(d.Path("t.png")));
    EXPECT_EQ(tExt->mBits[0], 0xFF102030u);
    // An alpha image alone gives the alpha colour with its blue as alpha.
    ImagePtr anOnly(ImageLib::LoadImageFile(d.Path("only.png")));
    EXPECT_EQ(Bits(anOnly.get()), (std::vector<uint32_t>{0xFFFFFFFF, 0x80FFFFFF}));
    // The third argument replaces the white colour, while the alpha still comes from blue: 0xFF
    // and 0x80.
    ImagePtr aTinted(ImageLib::LoadImageFile(d.Path("only"), true, 0x123456));
    EXPECT_EQ(Bits(aTinted.get()), (std::vector<uint32_t>{0xFF123456, 0x80123456}));
}

// ---------------------------------------------------------------- TGA

TEST(ImageFileTga, AcceptedAndRefusedForms) {
    ScratchDir d;
    const std::vector<uint32_t> aPixels = {0x80102030, 0xFF405060, 0x00000000, 0x01020304};
    // Descriptor 0x28 is top-left origin (bit 5) with 8 alpha bits, and the pixels come back
    // unchanged.
    WriteBytes(d.Path("ok.tga"), MakeTga(2, 2, 32, 0x28, aPixels));
    ImagePtr anOk(ImageLib::ReadTgaImage(d.Path("ok.tga")));
    ASSERT_NE(anOk, nullptr);
    EXPECT_EQ(Bits(anOk.get()), aPixels);

    auto aShort = MakeTga(2, 2, 32, 0x28, aPixels);
    aShort.resize(aShort.size() - 1);
    // Each entry breaks one requirement of the accepted form: 24-bit depth, bottom-left origin,
    // one byte missing, a 10-byte header, zero width, or 65535×65535 with only four pixels of
    // data.
    struct Refused {
        const char* name;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"depth24.tga", MakeTga(2, 2, 24, 0x28, aPixels)},
        {"bottomleft.tga", MakeTga(2, 2, 32, 0x08, aPixels)},
        {"short.tga", aShort},
        {"header.tga", std::vector<uint8_t>(10, 0)},
        {"empty.tga", MakeTga(0, 2, 32, 0x28, {})},
        {"huge.tga", MakeTga(65535, 65535, 32, 0x28, aPixels)},
    };
    for (const Refused& r : refused) {
        WriteBytes(d.Path(r.name), r.bytes);
        EXPECT_EQ(ImageLib::ReadTgaImage(d.Path(r.name)), nullptr) << r.name;
    }
}

// ---------------------------------------------------------------- GIF

namespace {
// Every call overwrites t.gif, so the cases of one test share that file.
ImagePtr ReadGif(ScratchDir& d, const GifSpec& s) {
    WriteBytes(d.Path("t.gif"), MakeGif(s));
    return ImagePtr(ImageLib::ReadGifImage(d.Path("t.gif")));
}
// Index 0 is red, 1 green, 2 blue and 3 white. The entries have no alpha, and the reader makes
// them opaque.
const std::vector<uint32_t> kFourColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
}  // namespace

TEST(ImageFileGif, PlainImageWithTransparency) {
    ScratchDir d;
    GifSpec s;
    // Index 2 is transparent, so the blue pixel becomes 0. The comment flag puts two extensions
    // before the image.
    s.width = 3, s.height = 2, s.globalTable = kFourColours, s.transparentIndex = 2;
    s.comment = true;
    s.lzw = GifLzw({0, 1, 2, 3, 3, 3}, 2);
    ImagePtr anImage = ReadGif(d, s);
    ASSERT_NE(anImage, nullptr);
    EXPECT_EQ(Bits(anImage.get()), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0x00000000,
                                                          0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(ImageFileGif, InterlacedRowsComeInPassOrder) {
    ScratchDir d;
    GifSpec s;
    s.width = 1, s.height = 4, s.globalTable = kFourColours, s.interlaced = true;
    // Stream order 0, 1, 2, 3 lands on rows 0, 2, 1, 3.
    s.lzw = GifLzw({0, 1, 2, 3}, 2);
    ImagePtr anImage = ReadGif(d, s);
    ASSERT_NE(anImage, nullptr);
    // Row 1 gets the third index (blue) and row 2 the second (green).
    EXPECT_EQ(Bits(anImage.get()),
              (std::vector<uint32_t>{0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF}));

    s.width = 1, s.height = 10;
    std::vector<uint8_t> anOrder = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    s.lzw = GifLzw(anOrder, 2);
    anImage = ReadGif(d, s);
    // rows 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9
    const int kRows[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    // Width is 1, so a row number equals a pixel index. Stream entry i must land on row kRows[i].
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(anImage->mBits[kRows[i]], 0xFF000000u | kFourColours[anOrder[size_t(i)]]) << i;
}

TEST(ImageFileGif, LongStreamWithTwelveBitCodesClearsAndKwKwK) {
    ScratchDir d;
    // A fixed seed makes the 40000 indices the same on every run.
    std::mt19937 aRandom(7);
    std::vector<uint8_t> anIndices;
    // Runs of one index (KwKwK codes) mixed with noise, long enough to fill the
    // 4096-entry table several times.
    while (anIndices.size() < 40000) {
        int aRun = int(aRandom() % 40) + 1;
        uint8_t v = uint8_t(aRandom() % 16);
        // About one index in four is replaced by noise, which breaks the runs at varying points.
        for (int i = 0; i < aRun; i++) anIndices.push_back(aRandom() % 4 == 0 ? uint8_t(aRandom() % 16) : v);
    }
    anIndices.resize(200 * 200);
    GifSpec s;
    // 16 colours need min code size 4. Only a local table is given, so the reader must use it in
    // place of a global one.
    s.width = 200, s.height = 200, s.minCodeSize = 4;
    // Grey levels i × 0x111111 make the expected colour easy to compute from the index.
    for (uint32_t i = 0; i < 16; i++) s.localTable.push_back(i * 0x111111);
    s.lzw = GifLzw(anIndices, 4);
    ImagePtr anImage = ReadGif(d, s);
    ASSERT_NE(anImage, nullptr);
    // ASSERT stops at the first mismatch rather than reporting thousands.
    for (size_t i = 0; i < anIndices.size(); i++)
        ASSERT_EQ(anImage->mBits[i], 0xFF000000u | anIndices[i] * 0x111111u) << i;
}

TEST(ImageFileGif, KwKwKCodeByHand) {
    ScratchDir d;
    GifSpec s;
    s.width = 4, s.height = 1, s.globalTable = kFourColours;
    // clear, 1, then 6 (= the next free code): "1" then "1 1" -> 1 1 1
    s.lzw = GifPackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}});
    ImagePtr anImage = ReadGif(d, s);
    ASSERT_NE(anImage, nullptr);
    // The stream ends after three pixels, so the fourth stays 0.
    EXPECT_EQ(Bits(anImage.get()),
              (std::vector<uint32_t>{0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0x00000000}));
}

TEST(ImageFileGif, EarlyEndsLeaveTheRestTransparent) {
    ScratchDir d;
    GifSpec s;
    s.width = 2, s.height = 2, s.globalTable = kFourColours;
    // drawn is the number of leading pixels written before the reader stops. The rest must stay 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> lzw;
        int drawn;
    } cases[] = {
        // the data ends without an end code
        {"cut", {1, 0x44 /* clear(4), 0 */}, 1},
        // a code above the next free code
        {"above", GifPackCodes({{4, 3}, {1, 3}, {7, 3}}), 1},
        // a first code after a clear that is no plain index
        {"noprev", GifPackCodes({{4, 3}, {6, 3}, {1, 3}}), 0},
        // the end code
        {"end", GifPackCodes({{4, 3}, {3, 3}, {5, 3}, {1, 3}}), 1},
    };
    for (const Case& c : cases) {
        s.lzw = c.lzw;
        ImagePtr anImage = ReadGif(d, s);
        ASSERT_NE(anImage, nullptr) << c.name;
        auto b = Bits(anImage.get());
        // Pixel i is non-zero exactly when i < drawn. This works because every drawn colour here
        // is opaque and so non-zero.
        for (int i = 0; i < 4; i++) EXPECT_EQ(b[size_t(i)] != 0, i < c.drawn) << c.name << i;
    }
}

TEST(ImageFileGif, IndicesOutsideTheTableAndMissingTablesGiveZero) {
    ScratchDir d;
    GifSpec s;
    s.width = 3, s.height = 1, s.minCodeSize = 3;
    s.globalTable = {0x112233, 0x445566};
    // Min code size 3 allows indices up to 7, but the table has two entries. Index 1 gives
    // 0xFF445566, while 5 and 7 give 0.
    s.lzw = GifLzw({1, 5, 7}, 3);
    ImagePtr anImage = ReadGif(d, s);
    EXPECT_EQ(Bits(anImage.get()), (std::vector<uint32_t>{0xFF445566, 0, 0}));
    s.globalTable.clear();
    anImage = ReadGif(d, s);
    EXPECT_EQ(Bits(anImage.get()), (std::vector<uint32_t>{0, 0, 0}));
}

TEST(ImageFileGif, RefusedForms) {
    ScratchDir d;
    GifSpec s;
    s.width = 2, s.height = 1, s.globalTable = kFourColours;
    s.lzw = GifLzw({0, 1}, 2);
    // The LZW data was built with size 2, so only the header byte differs.
    for (int aSize : {1, 12, 0}) {
        GifSpec t = s;
        t.minCodeSize = aSize;
        EXPECT_EQ(ReadGif(d, t), nullptr) << aSize;
    }
    // Put16 writes -5 as 65531.
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {-5, 1}, {1, 40000}, {4097, 4097}}) {
        GifSpec t = s;
        t.width = w, t.height = h;
        EXPECT_EQ(ReadGif(d, t), nullptr) << w << "x" << h;
    }
    // "GIF88a" is not a known version.
    WriteBytes(d.Path("bad.gif"), {'G', 'I', 'F', '8', '8', 'a', 0, 0});
    EXPECT_EQ(ImageLib::ReadGifImage(d.Path("bad.gif")), nullptr);
    // Cut right after the 13-byte header, so the trailer comes before any image descriptor.
    auto aTrailer = MakeGif(s);
    aTrailer.resize(13);
    aTrailer.push_back(0x3B);
    WriteBytes(d.Path("noimage.gif"), aTrailer);
    EXPECT_EQ(ImageLib::ReadGifImage(d.Path("noimage.gif")), nullptr);
}

// ---------------------------------------------------------------- PNG

TEST(ImageFilePng, ColourTypesAndDepths) {
    ScratchDir d;
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<uint32_t> want;
    };
    // Only the first two entries have tRNS values, so the third is opaque: 0xFF708090.
    PngSpec aPalette;
    aPalette.width = 3, aPalette.height = 1, aPalette.colorType = 3;
    aPalette.palette = {0x102030, 0x405060, 0x708090};
    aPalette.paletteAlpha = {0, 128};
    aPalette.samples = {0, 1, 2};
    PngSpec aGrey;
    aGrey.width = 2, aGrey.height = 1, aGrey.colorType = 0, aGrey.samples = {7, 200};
    PngSpec aGreyTrns = aGrey;
    // Only grey 7 becomes transparent, and 200 (0xC8) stays opaque.
    aGreyTrns.transparentGrey = 7;
    PngSpec aGrey2;
    // 0x1B is 00 01 10 11. The levels 0–3 scale by 85 to 0x00, 0x55, 0xAA and 0xFF.
    aGrey2.width = 4, aGrey2.height = 1, aGrey2.bitDepth = 2, aGrey2.samples = {0x1B};
    PngSpec aGreyAlpha;
    aGreyAlpha.width = 2, aGreyAlpha.height = 1, aGreyAlpha.colorType = 4;
    // Grey 10 with alpha 20 gives 0x140A0A0A.
    aGreyAlpha.samples = {10, 20, 30, 255};
    PngSpec a16;
    a16.width = 1, a16.height = 1, a16.bitDepth = 16, a16.colorType = 6;
    // Little-endian pairs give R 0x1234, G 0x5678, B 0x9ABC and A 0x80FF. Keeping the high bytes
    // gives 0x8012569A.
    a16.samples = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xFF, 0x80};
    PngSpec aRgb;
    aRgb.width = 1, aRgb.height = 1, aRgb.colorType = 2, aRgb.samples = {1, 2, 3};
    const Case cases[] = {
        {"palette", aPalette, {0x00102030, 0x80405060, 0xFF708090}},
        {"grey", aGrey, {0xFF070707, 0xFFC8C8C8}},
        {"grey trns", aGreyTrns, {0x00070707, 0xFFC8C8C8}},
        {"grey 2 bit", aGrey2, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"grey alpha", aGreyAlpha, {0x140A0A0A, 0xFF1E1E1E}},
        {"16 bit", a16, {0x8012569Au}},
        {"rgb", aRgb, {0xFF010203}},
    };
    for (const Case& c : cases) {
        WritePng(d.Path("t.png"), c.spec);
        ImagePtr anImage(ImageLib::ReadPngImage(d.Path("t.png")));
        ASSERT_NE(anImage, nullptr) << c.name;
        EXPECT_EQ(Bits(anImage.get()), c.want) << c.name;
    }
}

TEST(ImageFilePng, InterlacedMatchesPlain) {
    ScratchDir d;
    PngSpec s;
    s.width = 13, s.height = 11, s.colorType = 6;
    std::vector<uint32_t> aWant;
    for (int i = 0; i < 13 * 11; i++) {
        // Multiplying by a large odd constant spreads values over all four bytes, alpha included.
        // The odd 13×11 size leaves partial Adam7 blocks at the edges.
        uint32_t p = uint32_t(i * 2654435761u);
        aWant.push_back(p);
        s.samples.push_back(uint8_t(p >> 16));
        s.samples.push_back(uint8_t(p >> 8));
        s.samples.push_back(uint8_t(p));
        s.samples.push_back(uint8_t(p >> 24));
    }
    s.interlaced = true;
    WritePng(d.Path("i.png"), s);
    ImagePtr anImage(ImageLib::ReadPngImage(d.Path("i.png")));
    ASSERT_NE(anImage, nullptr);
    EXPECT_EQ(Bits(anImage.get()), aWant);
}

TEST(ImageFilePng, BrokenFilesGiveNone) {
    ScratchDir d;
    WriteRgbaPng(d.Path("ok.png"), 4, 4, std::vector<uint32_t>(16, 0xFF112233));
    std::vector<uint8_t> aBytes;
    {
        std::FILE* f = std::fopen(d.Path("ok.png").c_str(), "rb");
        int c;
        while ((c = std::fgetc(f)) != EOF) aBytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    auto aCut = aBytes;
    // Keeps the signature and header but loses the image data.
    aCut.resize(aBytes.size() / 2);
    WriteBytes(d.Path("cut.png"), aCut);
    EXPECT_EQ(ImageLib::ReadPngImage(d.Path("cut.png")), nullptr);
    WriteBytes(d.Path("junk.png"), {1, 2, 3});
    EXPECT_EQ(ImageLib::ReadPngImage(d.Path("junk.png")), nullptr);
    EXPECT_EQ(ImageLib::ReadPngImage(d.Path("none.png")), nullptr);
}

TEST(ImageFilePng, WriteThenReadIsBitExact) {
    ScratchDir d;
    ImageLib::Image anImage;
    anImage.mWidth = 5, anImage.mHeight = 3;
    anImage.mBits = new uint32_t[15];
    // Varied alphas with unrelated colours must come back bit for bit, so colour is stored without
    // regard to alpha.
    for (uint32_t i = 0; i < 15; i++) anImage.mBits[i] = i * 0x0B1D2F41u;
    ASSERT_TRUE(ImageLib::WritePngFile(d.Path("w.png"), anImage));
    ImagePtr aBack(ImageLib::ReadPngImage(d.Path("w.png")));
    ASSERT_NE(aBack, nullptr);
    EXPECT_EQ(Bits(aBack.get()), Bits(&anImage));
    // A failed write leaves no file.
    EXPECT_FALSE(ImageLib::WritePngFile(d.Path("no/such/dir/w.png"), anImage));
    EXPECT_FALSE(std::filesystem::exists(d.Path("no/such/dir/w.png")));
    // A default-constructed image is refused, and no file appears.
    ImageLib::Image anEmpty;
    EXPECT_FALSE(ImageLib::WritePngFile(d.Path("e.png"), anEmpty));
    EXPECT_FALSE(std::filesystem::exists(d.Path("e.png")));
}

// ---------------------------------------------------------------- JPEG

TEST(ImageFileJpeg, GreyIsExactAndColourIsClose) {
    ScratchDir d;
    std::vector<uint8_t> aGrey;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) aGrey.push_back(uint8_t((x / 8 + 2 * (y / 8)) * 60 + 10));
    WriteJpeg(d.Path("g.jpg"), 16, 16, 1, aGrey);
    ImagePtr g(ImageLib::ReadJpegImage(d.Path("g.jpg")));
    ASSERT_NE(g, nullptr);
    for (size_t i = 0; i < aGrey.size(); i++)
        ASSERT_EQ(g->mBits[i], 0xFF000000u | aGrey[i] * 0x010101u) << i;

    std::vector<uint8_t> aRgb;
    std::vector<uint32_t> aWant;
    for (int i = 0; i < 16 * 16; i++) {
        int x = i % 16, y = i / 16;
        // A gradient allows a tolerance of 12 for colour conversion and chroma subsampling.
        uint8_t r = uint8_t(x * 16), gr = uint8_t(y * 16), b = uint8_t(128);
        aRgb.insert(aRgb.end(), {r, gr, b});
        aWant.push_back(0xFF000000u | uint32_t(r) << 16 | uint32_t(gr) << 8 | b);
    }
    WriteJpeg(d.Path("c.jpg"), 16, 16, 3, aRgb);
    ImagePtr c(ImageLib::ReadJpegImage(d.Path("c.jpg")));
    ASSERT_NE(c, nullptr);
    // Shift 24 also checks that alpha is 0xFF.
    for (size_t i = 0; i < aWant.size(); i++)
        for (int s : {0, 8, 16, 24})
            ASSERT_NEAR(int((c->mBits[i] >> s) & 0xFF), int((aWant[i] >> s) & 0xFF), 12) << i;
}

TEST(ImageFileJpeg, CmykConvertsToRgb) {
    ScratchDir d;
    // libjpeg writes CMYK with the Adobe marker; such files hold inverted inks.
    // Red: no cyan, full magenta and yellow, no black -> inverted 255, 0, 0, 255.
    std::vector<uint8_t> aCmyk;
    for (int i = 0; i < 64; i++) aCmyk.insert(aCmyk.end(), {255, 0, 0, 255});
    WriteJpeg(d.Path("k.jpg"), 8, 8, 4, aCmyk);
    ImagePtr k(ImageLib::ReadJpegImage(d.Path("k.jpg")));
    ASSERT_NE(k, nullptr);
    EXPECT_NEAR(int((k->mBits[0] >> 16) & 0xFF), 255, 3);
    EXPECT_NEAR(int((k->mBits[0] >> 8) & 0xFF), 0, 3);
    EXPECT_NEAR(int(k->mBits[0] & 0xFF), 0, 3);
}

TEST(ImageFileJpeg, BrokenFilesAndWriting) {
    ScratchDir d;
    WriteBytes(d.Path("empty.jpg"), {});
    EXPECT_EQ(ImageLib::ReadJpegImage(d.Path("empty.jpg")), nullptr);
    // A start-of-image marker followed by bytes that form no valid segment.
    WriteBytes(d.Path("junk.jpg"), {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
    EXPECT_EQ(ImageLib::ReadJpegImage(d.Path("junk.jpg")), nullptr);

    ImageLib::Image anImage;
    anImage.mWidth = 16, anImage.mHeight = 8;
    anImage.mBits = new uint32_t[128];
    for (int i = 0; i < 128; i++) anImage.mBits[i] = 0x00336699;  // alpha is dropped
    ASSERT_TRUE(ImageLib::WriteJpegFile(d.Path("w.jpg"), anImage));
    ImagePtr aBack(ImageLib::ReadJpegImage(d.Path("w.jpg")));
    ASSERT_NE(aBack, nullptr);
    EXPECT_NEAR(int((aBack->mBits[5] >> 16) & 0xFF), 0x33, 4);
    EXPECT_EQ(aBack->mBits[5] >> 24, 0xFFu);
    // A truncated file still gives the rows it holds (the end is supplied).
    std::vector<uint8_t> aBytes;
    {
        std::FILE* f = std::fopen(d.Path("w.jpg").c_str(), "rb");
        int ch;
        while ((ch = std::fgetc(f)) != EOF) aBytes.push_back(uint8_t(ch));
        std::fclose(f);
    }
    aBytes.resize(aBytes.size() - 5);  // the end marker and some data
    WriteBytes(d.Path("cut.jpg"), aBytes);
    ImagePtr aCut(ImageLib::ReadJpegImage(d.Path("cut.jpg")));
    ASSERT_NE(aCut, nullptr);
    EXPECT_EQ(aCut->mWidth, 16);
    EXPECT_FALSE(ImageLib::WriteJpegFile(d.Path("no/dir/w.jpg"), anImage));
}

// ---------------------------------------------------------------- JPEG-2000

TEST(ImageFileJ2K, LosslessStreamsReadExactAndOpaque) {
    ScratchDir d;
    // The codec must be loaded before J2K files can be read.
    ImageLib::LoadJ2KCodec();
    std::vector<uint32_t> aPixels;
    // No channel carries: 34 × 0x030507 is 0x66AAEE. The input alpha 0x40 must still come back as
    // 0xFF.
    for (int i = 0; i < 7 * 5; i++) aPixels.push_back(0x40000000u | uint32_t(i * 0x030507));
    WriteJ2K(d.Path("a.j2k"), 7, 5, aPixels, 3, false);
    WriteJ2K(d.Path("b.jp2"), 7, 5, aPixels, 4, true);
    for (const char* aName : {"a.j2k", "b.jp2"}) {
        // Given the extension, LoadImageFile sends both ".j2k" and ".jp2" to the JPEG-2000 reader.
        ImagePtr anImage(ImageLib::LoadImageFile(d.Path(aName)));
        ASSERT_NE(anImage, nullptr) << aName;
        ASSERT_EQ(anImage->mWidth, 7);
        for (size_t i = 0; i < aPixels.size(); i++)
            ASSERT_EQ(anImage->mBits[i], aPixels[i] | 0xFF000000u) << aName << i;
    }
    // SOC and SIZ markers followed by truncated data.
    WriteBytes(d.Path("junk.j2k"), {0xFF, 0x4F, 0xFF, 0x51, 0, 1, 2});
    EXPECT_EQ(ImageLib::ReadJ2KImage(d.Path("junk.j2k")), nullptr);
    // Once the codec is freed, reading gives null.
    ImageLib::FreeJ2KCodec();
    EXPECT_EQ(ImageLib::ReadJ2KImage(d.Path("a.j2k")), nullptr);
    // Reloads the codec for any later test that reads JPEG-2000.
    ImageLib::LoadJ2KCodec();
}

// ---------------------------------------------------------------- through the archive

TEST(ImageFilePak, FilesComeFromTheArchiveWithAnyCaseAndSeparator) {
    ScratchDir d;
    WriteRgbaPng(d.Path("x.png"), 2, 1, {0xFF102030, 0xFF405060});
    WriteRgbaPng(d.Path("ax.png"), 2, 1, {0xFF000080, 0xFF000040});
    auto aRead = [](const std::string& thePath) {
        std::FILE* f = std::fopen(thePath.c_str(), "rb");
        std::vector<uint8_t> aBytes;
        int c;
        while ((c = std::fgetc(f)) != EOF) aBytes.push_back(uint8_t(c));
        std::fclose(f);
        return aBytes;
    };
    PakWriterEntry aColour, anAlpha;
    // Stored with backslashes and "X", but looked up in mixed case with both separators. The
    // companion _X.png is also found inside the archive.
    aColour.name = "pakimages_only\\Tiles\\X.png";
    aColour.data = aRead(d.Path("x.png"));
    anAlpha.name = "pakimages_only\\Tiles\\_X.png";
    anAlpha.data = aRead(d.Path("ax.png"));
    std::vector<uint8_t> anArchive;
    ASSERT_TRUE(BuildPakArchive({aColour, anAlpha}, anArchive));
    WriteBytes(d.Path("main.pak"), anArchive);

    // The process's own archive interface (names under "pakimages_only" exist nowhere else).
    PakInterface* aPak = GetPakInterface();
    ASSERT_NE(aPak, nullptr);
    ASSERT_TRUE(aPak->AddPakFile(d.Path("main.pak")));
    ImagePtr anImage(ImageLib::LoadImageFile("PakImages_Only/tiles\\x"));
    ASSERT_NE(anImage, nullptr);
    // The companion's blue values 0x80 and 0x40 become the alpha.
    EXPECT_EQ(Bits(anImage.get()), (std::vector<uint32_t>{0x80102030, 0x40405060}));
}

// Every reader reads bytes in binary: a character read would drop the 0x0D
// bytes of archive entries (a 13-byte GIF sub-block, pixel bytes of 13).
TEST(ImageFilePak, SameFileDecodesAlikeFromDiskAndFromAnArchive) {
    ScratchDir d;
    std::vector<uint8_t> anIndices;
    std::minstd_rand aRandom(29);
    for (int i = 0; i < 16 * 8; ++i) anIndices.push_back(uint8_t(aRandom() % 4));
    // The LZW data again, cut into sub-blocks of 13 bytes.
    const std::vector<uint8_t> aBlocks = GifLzw(anIndices, 2);
    std::vector<uint8_t> aData;
    // Walks the length-prefixed sub-blocks up to the zero terminator and joins their data.
    for (size_t at = 0; at < aBlocks.size() && aBlocks[at] != 0; at += 1 + aBlocks[at])
        aData.insert(aData.end(), aBlocks.begin() + long(at) + 1, aBlocks.begin() + long(at) + 1 + aBlocks[at]);
    // More than 26 bytes gives at least three 13-byte blocks, so several 0x0D length bytes follow
    // one another.
    ASSERT_GT(aData.size(), 26u);
    GifSpec aGif;
    aGif.width = 16, aGif.height = 8;
    // Palette bytes of 0x0D put that value into the colour table as well.
    aGif.globalTable = {0x0D0D0D, 0x0D200D, 0x300D40, 0xFFFFFF};
    for (size_t at = 0; at < aData.size(); at += 13) {
        const size_t n = std::min<size_t>(13, aData.size() - at);
        aGif.lzw.push_back(uint8_t(n));
        aGif.lzw.insert(aGif.lzw.end(), aData.begin() + long(at), aData.begin() + long(at + n));
    }
    aGif.lzw.push_back(0);
    WriteBytes(d.Path("x.gif"), MakeGif(aGif));

    std::vector<uint32_t> aPixels;
    std::vector<uint8_t> aRgb;
    for (int i = 0; i < 64; ++i) {
        // Every third pixel is 0x0D0D0D0D, and the others, i × 0x0D0301, also contain 0x0D bytes.
        aPixels.push_back(i % 3 == 0 ? 0x0D0D0D0Du : 0xFF000000u | uint32_t(i * 0x0D0301));
        // Odd pixels are 13 in all three channels.
        for (int k = 0; k < 3; ++k) aRgb.push_back(uint8_t(i % 2 ? 13 : i * 4 + k));
    }
    WriteRgbaPng(d.Path("x.png"), 8, 8, aPixels);
    WriteJpeg(d.Path("x.jpg"), 8, 8, 3, aRgb);
    WriteBytes(d.Path("x.tga"), MakeTga(8, 8, 32, 0x28, aPixels));

    struct Format {
        const char* ext;
        ImageLib::Image* (*read)(const std::string&);
    } formats[] = {{".gif", ImageLib::ReadGifImage},
                   {".png", ImageLib::ReadPngImage},
                   {".jpg", ImageLib::ReadJpegImage},
                   {".tga", ImageLib::ReadTgaImage}};
    std::vector<PakWriterEntry> anEntries;
    for (const Format& f : formats) {
        PakWriterEntry e;
        // Stored with a backslash and read back with "/" below.
        e.name = std::string("pakdiskalike\\x") + f.ext;
        std::FILE* file = std::fopen(d.Path(std::string("x") + f.ext).c_str(), "rb");
        ASSERT_NE(file, nullptr);
        int c;
        while ((c = std::fgetc(file)) != EOF) e.data.push_back(uint8_t(c));
        std::fclose(file);
        anEntries.push_back(e);
    }
    std::vector<uint8_t> anArchive;
    ASSERT_TRUE(BuildPakArchive(anEntries, anArchive));
    WriteBytes(d.Path("alike.pak"), anArchive);
    ASSERT_TRUE(GetPakInterface()->AddPakFile(d.Path("alike.pak")));

    // Each archive result is compared with the disk result, not with fixed pixels, so lossy JPEG
    // can be checked exactly too.
    for (const Format& f : formats) {
        ImagePtr aDisk(f.read(d.Path(std::string("x") + f.ext)));
        ImagePtr aPacked(f.read(std::string("pakdiskalike/x") + f.ext));
        ASSERT_NE(aDisk, nullptr) << f.ext;
        ASSERT_NE(aPacked, nullptr) << f.ext;
        EXPECT_EQ(aPacked->mWidth, aDisk->mWidth) << f.ext;
        EXPECT_EQ(Bits(aPacked.get()), Bits(aDisk.get())) << f.ext;
    }
}
