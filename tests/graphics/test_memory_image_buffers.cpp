/*
 * Tests the storage side of MemoryImage: the guard word after the pixels, the transparency and
 * alpha flags set by CommitBits, and palettizing to at most 256 entries. They also cover
 * run-length alpha and additive data, conversion to and from native words, purging to native data,
 * and cache dropping on BitsChanged. An image can hold its pixels as plain words, as palette
 * indices, or only as native data, and reading bits back through GetBits rebuilds the plain form.
 * Copy construction must carry every form, and a live KavoAppBase tracks each image so it can
 * re-palettize or drop native data for all of them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestUtil.h"
#include "app/KavoAppBase.h"
#include "graphics/MemoryImage.h"

using namespace Kavo;
using testutil::MakeImage;
using testutil::Pixels;

// Even with no pixels, GetBits gives a buffer; index 0 is the guard word because width times
// height is 0.
TEST(MemoryImageBuffers, EmptyImageHasOnlyTheGuardWord) {
    MemoryImage anImage;
    uint32_t* aBits = anImage.GetBits();
    ASSERT_NE(aBits, nullptr);
    EXPECT_EQ(aBits[0], kBitsGuardWord);
}

// The guard sits at index width * height (2 here). One opaque and one alpha-0 pixel set mHasTrans
// but not mHasAlpha.
TEST(MemoryImageBuffers, SetBitsWritesGuardAndCommitsFlags) {
    std::unique_ptr<MemoryImage> anImage(MakeImage(2, 1, {0xFF000000, 0x00000000}));
    EXPECT_EQ(anImage->mBits[2], kBitsGuardWord);
    EXPECT_TRUE(anImage->mHasTrans);
    EXPECT_FALSE(anImage->mHasAlpha);
    // Passing the image its own buffer must not mark the bits changed.
    anImage->SetBits(anImage->mBits, 2, 1);  // its own bits: nothing happens
    EXPECT_FALSE(anImage->mBitsChanged);
}

// Create replaces a palettized image with zeroed pixels and frees the table and indices. Both
// flags are set, even though alpha-0 pixels alone would set only mHasTrans in CommitBits.
TEST(MemoryImageBuffers, CreateGivesZeroPixelsAndDropsOldPalette) {
    std::unique_ptr<MemoryImage> anImage(MakeImage(2, 2, {1, 2, 3, 4}));
    ASSERT_TRUE(anImage->Palletize());
    anImage->Create(10, 10);
    EXPECT_EQ(anImage->mColorTable, nullptr);
    EXPECT_EQ(anImage->mColorIndices, nullptr);
    EXPECT_TRUE(anImage->mHasTrans);
    EXPECT_TRUE(anImage->mHasAlpha);
    EXPECT_EQ(Pixels(anImage.get()), std::vector<uint32_t>(100, 0));
    EXPECT_EQ(anImage->mBits[100], kBitsGuardWord);
}

// As the cases show, alpha 0 sets mHasTrans and an alpha strictly between 0 and 255 sets
// mHasAlpha. Alpha 1 next to alpha 0 sets both.
TEST(MemoryImageBuffers, CommitBitsFlagsFromPixelsUnlessForced) {
    struct Case {
        std::vector<uint32_t> pixels;
        bool trans, alpha;
    } cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0xFF000000, 0x00FFFFFF}, true, false},
        {{0x80000000, 0xFFFFFFFF}, false, true},
        {{0x00000000, 0x01FFFFFF}, true, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<MemoryImage> anImage(MakeImage(2, 1, c.pixels));
        EXPECT_EQ(anImage->mHasTrans, c.trans);
        EXPECT_EQ(anImage->mHasAlpha, c.alpha);
    }
    std::unique_ptr<MemoryImage> aForced(MakeImage(1, 1, {0}));
    // After ForceTransAlpha the commit keeps the forced flags although the pixel has alpha 0, and
    // mBitsChanged stays true.
    aForced->ForceTransAlpha(false, false);
    aForced->BitsChanged();
    aForced->CommitBits();
    EXPECT_FALSE(aForced->mHasTrans);
    EXPECT_FALSE(aForced->mHasAlpha);
    EXPECT_TRUE(aForced->mBitsChanged);
}

TEST(MemoryImageBuffers, CommitBitsOnPaletteLooksAtTheEntriesInUse) {
    // A translucent entry that no index uses still counts when it is in use range.
    MemoryImage anImage;
    // The palette form is built by hand. Both indices use opaque entry 0, yet entry 1, which lies
    // inside the count, makes mHasAlpha true.
    anImage.mWidth = 2, anImage.mHeight = 1;
    anImage.mColorTable = new uint32_t[256]();
    anImage.mColorIndices = new uint8_t[2]{0, 0};
    anImage.mColorTable[0] = 0xFF102030;
    anImage.mColorTable[1] = 0x80000000;
    anImage.mColorTableCount = 2;
    anImage.BitsChanged();
    anImage.CommitBits();
    EXPECT_TRUE(anImage.mHasAlpha);
    EXPECT_FALSE(anImage.mHasTrans);  // the unset entries past the count do not count
}

TEST(MemoryImageBuffers, Palletize256ColoursSucceeds257Fails) {
    std::vector<uint32_t> aPixels;
    // 256 distinct opaque colours, with blue running from 255 down to 0, fill exactly one table.
    for (uint32_t i = 0; i < 256; i++) aPixels.push_back(0xFF000000 | (255 - i));
    std::unique_ptr<MemoryImage> anImage(MakeImage(256, 1, aPixels));
    ASSERT_TRUE(anImage->Palletize());
    // Palletize frees the plain bits and lists colours in order of first appearance, so entry 0 is
    // the first pixel. Reading pixels back rebuilds the bits and frees the table again.
    EXPECT_EQ(anImage->mBits, nullptr);
    EXPECT_EQ(anImage->mColorTableCount, 256);
    EXPECT_EQ(anImage->mColorTable[0], 0xFF0000FFu);  // order of first appearance
    EXPECT_TRUE(anImage->mWantPal);
    EXPECT_EQ(Pixels(anImage.get()), aPixels);  // bits come back from the palette
    EXPECT_EQ(anImage->mColorTable, nullptr);

    // One more distinct colour makes 257, so Palletize fails and leaves the image as it was.
    aPixels.push_back(0xFF123456);
    std::unique_ptr<MemoryImage> aTooMany(MakeImage(257, 1, aPixels));
    EXPECT_FALSE(aTooMany->Palletize());
    EXPECT_NE(aTooMany->mBits, nullptr);
    EXPECT_EQ(aTooMany->mColorTable, nullptr);
    EXPECT_FALSE(aTooMany->mWantPal);
    EXPECT_EQ(Pixels(aTooMany.get()), aPixels);
}

// Two colours give a count of 2. The zeroed table entries past that count would read as
// transparent if they were scanned.
TEST(MemoryImageBuffers, PalettizedImageKeepsFlagsFromUsedEntriesOnly) {
    std::unique_ptr<MemoryImage> anImage(MakeImage(3, 1, {0xFF000000, 0xFF000000, 0xFFFFFFFF}));
    ASSERT_TRUE(anImage->Palletize());
    EXPECT_EQ(anImage->mColorTableCount, 2);
    anImage->BitsChanged();
    anImage->CommitBits();
    EXPECT_FALSE(anImage->mHasTrans);  // entries 2..255 are zero but unused
}

// Alpha classes here are alpha 0, alpha 255 and anything between. Each byte is the length of the
// same-class run from that pixel to the row end: two opaque, three transparent, one translucent
// give 2, 1, 3, 2, 1, 1.
TEST(MemoryImageBuffers, RunLengthsOfAlphaClasses) {
    std::unique_ptr<MemoryImage> anImage(MakeImage(
        6, 1, {0xFF000000, 0xFF000000, 0x00000000, 0, 0, 0x80000000}));
    uint8_t* aRuns = anImage->GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(aRuns, aRuns + 6), (std::vector<uint8_t>{2, 1, 3, 2, 1, 1}));

    // In a 300-wide row, position i has 300 - i pixels left, capped at 255, so i < 46 reads 255
    // and i = 46 reads 254. Row two starts again at index 300.
    std::unique_ptr<MemoryImage> aLong(MakeImage(300, 2, std::vector<uint32_t>(600, 0xFF000000)));
    aRuns = aLong->GetRLAlphaData();
    for (int i = 0; i < 46; i++) EXPECT_EQ(aRuns[i], 255) << i;
    for (int i = 46; i < 300; i++) EXPECT_EQ(aRuns[i], 300 - i) << i;
    EXPECT_EQ(aRuns[300], 255);  // runs never cross a row end

    std::unique_ptr<MemoryImage> aColumn(MakeImage(1, 3, {0xFF000000, 0xFF000000, 0}));
    aRuns = aColumn->GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(aRuns, aRuns + 3), (std::vector<uint8_t>{1, 1, 1}));
}

TEST(MemoryImageBuffers, RunLengthsOfAdditiveClasses) {
    std::unique_ptr<MemoryImage> anImage(
        MakeImage(4, 1, {0xFF000000, 0x00FFFFFF, 0xFF010000, 0x80000000}));
    // Runs are taken over native words. Black and the alpha-0 white both come out as words that
    // add nothing, so they share a run of 2.
    uint8_t* aRuns = anImage->GetRLAdditiveData(nullptr);
    // native words: 0 adds nothing; alpha 0 premultiplies to nothing too
    EXPECT_EQ(std::vector<uint8_t>(aRuns, aRuns + 4), (std::vector<uint8_t>{2, 1, 1, 1}));
}

// The expected words match channels premultiplied by alpha. Red 255 at alpha 128 becomes about
// 128, whose top 5 bits, 16, shifted by 11 give 0x8000, and alpha stays in the top byte. Back from
// a default format, 0x40 at alpha 0x80 gives 0x40 * 255 / 128 = 127, so 0x7F.
TEST(MemoryImageBuffers, NativeWordsFollowTheDisplayFormat) {
    NativeFormat a565;
    a565.mBitsPerPixel = 16;
    a565.mRedMask = 0xF800, a565.mGreenMask = 0x07E0, a565.mBlueMask = 0x001F;
    a565.mRedBits = 5, a565.mGreenBits = 6, a565.mBlueBits = 5;
    a565.mRedShift = 11, a565.mGreenShift = 5, a565.mBlueShift = 0;
    EXPECT_EQ(NativeFromPixel(0x80FF0000, a565), 0x80008000u);
    NativeFormat a8888;
    EXPECT_EQ(NativeFromPixel(0xFF102030, a8888), 0xFF102030u);
    EXPECT_EQ(NativeFromPixel(0x00FFFFFF, a8888), 0x00000000u);
    EXPECT_EQ(PixelFromNative(0xFF102030, a8888), 0xFF102030u);
    EXPECT_EQ(PixelFromNative(0x80400000, a8888), 0x807F0000u);
}

// PurgeBits frees the plain bits but keeps the native data, and reading pixels rebuilds the plain
// bits from it.
TEST(MemoryImageBuffers, PurgeBitsKeepsNativeDataAndGetBitsRestores) {
    std::unique_ptr<MemoryImage> anImage(MakeImage(2, 1, {0xFF102030, 0xFFFFFFFF}));
    anImage->PurgeBits();
    EXPECT_EQ(anImage->mBits, nullptr);
    EXPECT_NE(anImage->mNativeAlphaData, nullptr);
    EXPECT_TRUE(anImage->mPurgeBits);
    EXPECT_EQ(Pixels(anImage.get()), (std::vector<uint32_t>{0xFF102030, 0xFFFFFFFF}));
    EXPECT_NE(anImage->mNativeAlphaData, nullptr);  // the native data stays
}

// Each cached form is built first, so BitsChanged is shown to free all three and to bump the
// change count by one.
TEST(MemoryImageBuffers, BitsChangedDropsCachesAndCounts) {
    std::unique_ptr<MemoryImage> anImage(MakeImage(2, 1, {0xFF102030, 0}));
    anImage->GetRLAlphaData();
    anImage->GetNativeAlphaData(nullptr);
    anImage->GetRLAdditiveData(nullptr);
    int aCount = anImage->mBitsChangedCount;
    anImage->BitsChanged();
    EXPECT_EQ(anImage->mBitsChangedCount, aCount + 1);
    EXPECT_EQ(anImage->mRLAlphaData, nullptr);
    EXPECT_EQ(anImage->mNativeAlphaData, nullptr);
    EXPECT_EQ(anImage->mRLAdditiveData, nullptr);
    EXPECT_TRUE(anImage->mBitsChanged);
}

// The copy gets its own buffer with the same pixels and guard. It also gets a copy of the run
// data: the first byte is 1 because the two pixels are in different alpha classes.
TEST(MemoryImageBuffers, CopyConstructorCopiesEveryForm) {
    std::unique_ptr<MemoryImage> aPlain(MakeImage(2, 1, {0xFF102030, 0x80000000}));
    aPlain->GetRLAlphaData();
    MemoryImage aCopy(*aPlain);
    EXPECT_NE(aCopy.mBits, aPlain->mBits);
    EXPECT_EQ(Pixels(&aCopy), Pixels(aPlain.get()));
    EXPECT_EQ(aCopy.mBits[2], kBitsGuardWord);
    ASSERT_NE(aCopy.mRLAlphaData, nullptr);
    EXPECT_EQ(aCopy.mRLAlphaData[0], 1);
    EXPECT_TRUE(aCopy.mHasAlpha);

    // A palettized source is copied without plain bits, and its pixels are still read through the
    // palette.
    ASSERT_TRUE(aPlain->Palletize());
    MemoryImage aPalCopy(*aPlain);
    EXPECT_EQ(aPalCopy.mBits, nullptr);
    EXPECT_EQ(Pixels(&aPalCopy), (std::vector<uint32_t>{0xFF102030, 0x80000000}));

    // GetBits restores the plain bits (freeing the palette), so PurgeBits has bits to turn into
    // native data.
    aPlain->GetBits();
    aPlain->PurgeBits();  // native data only
    MemoryImage aNativeCopy(*aPlain);
    EXPECT_EQ(aPlain->mBits, nullptr);  // the source is left as it was
    EXPECT_EQ(Pixels(&aNativeCopy)[0], 0xFF102030u);
}

// A MemoryImage built without an app picks up the live KavoAppBase. The app's set gains each
// image, copies included, and loses each one on delete.
TEST(MemoryImageBuffers, ApplicationTracksLiveImages) {
    KavoAppBase anApp;
    auto* anImage = new MemoryImage();
    EXPECT_EQ(anImage->mApp, &anApp);
    EXPECT_EQ(anApp.mMemoryImageSet.count(anImage), 1u);
    MemoryImage* aCopy = new MemoryImage(*anImage);
    EXPECT_EQ(anApp.mMemoryImageSet.size(), 2u);
    delete anImage;
    delete aCopy;
    EXPECT_TRUE(anApp.mMemoryImageSet.empty());
}

// The image still wants a palette after GetBits, so ReInitImages palettizes it again.
// DeleteNativeImageData then frees only the native data and leaves the indices.
TEST(MemoryImageBuffers, ReapplyOptionsPalettizesAndPurgesAgain) {
    KavoAppBase anApp;
    std::unique_ptr<MemoryImage> anImage(MakeImage(2, 1, {0xFF102030, 0xFF102030}));
    ASSERT_TRUE(anImage->Palletize());
    anImage->GetBits();  // drawing brings the bits back
    EXPECT_EQ(anImage->mColorTable, nullptr);
    anApp.ReInitImages();
    EXPECT_NE(anImage->mColorTable, nullptr);
    anApp.DeleteNativeImageData();
    EXPECT_EQ(anImage->mNativeAlphaData, nullptr);
    EXPECT_NE(anImage->mColorIndices, nullptr);
}
