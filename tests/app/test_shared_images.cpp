/*
 * Tests the app's shared-image cache and its image helpers. Handles count references on a shared
 * entry, and dropping the last one sets the app's mCleanSharedImages flag. PurgeSharedImages then
 * removes entries nobody references. GetSharedImage keys entries by path, ignoring case, together
 * with a second string, and concurrent callers share one entry. Later tests cover GetImage, the
 * rect and whole-image copies, the 8-bit clamp table and HSL conversion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/SharedImage.h"
#include "resources/ImageLib.h"

using namespace Kavo;

namespace {

// Makes a randomly suffixed directory under the system temp path so that separate runs do not
// collide, and deletes it with its contents on destruction.
class TempFolder {
public:
    TempFolder() {
        std::random_device r;
        mDir = std::filesystem::temp_directory_path() / ("quillory_shared_" + std::to_string(r()));
        std::filesystem::create_directories(mDir);
    }
    ~TempFolder() {
        std::error_code e;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(mDir, e);
    }
    std::string Path(const std::string& theName) const { return (mDir / theName).string(); }

private:
    std::filesystem::path mDir;
};

// Writes a w by h PNG in which every pixel is thePixel; the ASSERT_TRUE only returns from this
// helper, so callers go on even if the write failed.
void WritePng(const std::string& thePath, int w, int h, uint32_t thePixel) {
    ImageLib::Image anImage;
    anImage.mWidth = w, anImage.mHeight = h;
    // The size is multiplied as size_t so that a large w times h does not overflow int.
    anImage.mBits = new uint32_t[size_t(w) * size_t(h)];
    std::fill_n(anImage.mBits, size_t(w) * size_t(h), thePixel);
    ASSERT_TRUE(ImageLib::WritePngFile(thePath, anImage));
}

}  // namespace

// A copy-constructed handle keeps the unshared image pointer, while assigning a handle leaves the
// target without it.
TEST(SharedImageHandle, CopyKeepsTheUnsharedImageAssignmentDoesNot) {
    KavoAppBase anApp;
    MemoryImage anImage;
    SharedImageHandle a;
    a = &anImage;
    SharedImageHandle aCopy(a);
    EXPECT_EQ(aCopy.GetImage(), &anImage);
    EXPECT_EQ(aCopy.GetDDImage(), nullptr);
    SharedImageHandle anAssigned;
    anAssigned = a;
    EXPECT_EQ(anAssigned.GetImage(), nullptr);
}

// Releasing an empty handle must leave the clean flag unset. Assigning a handle to itself must not
// drop its count.
TEST(SharedImageHandle, CountsAndTheCleanFlag) {
    KavoAppBase anApp;
    SharedImageHandle anEmpty;
    anEmpty.Release();
    EXPECT_FALSE(anApp.mCleanSharedImages);

    SharedImage anEntry;
    anEntry.mImage = new DDImage();
    {
        SharedImageHandle a(&anEntry);
        SharedImageHandle b = a;
        EXPECT_EQ(anEntry.mRefCount, 2);
        a.Release();
        EXPECT_EQ(anEntry.mRefCount, 1);
        EXPECT_FALSE(anApp.mCleanSharedImages);
        SharedImageHandle& aSame = b;
        b = aSame;  // assigning a handle to itself keeps the reference
        EXPECT_EQ(anEntry.mRefCount, 1);
    }
    // The count reaches zero when b goes out of scope. The entry's image is not freed then, so the
    // test deletes it itself.
    EXPECT_EQ(anEntry.mRefCount, 0);
    EXPECT_TRUE(anApp.mCleanSharedImages);
    EXPECT_NE(anEntry.mImage, nullptr);  // still reachable until the purge
    delete anEntry.mImage;
}

// An owned unshared image is registered in mMemoryImageSet. Release deletes it, which empties the
// set, and mOwnsUnshared stays true.
TEST(SharedImageHandle, OwnedUnsharedImageIsDeletedOnRelease) {
    KavoAppBase anApp;
    SharedImageHandle h;
    h = new MemoryImage();
    h.mOwnsUnshared = true;
    EXPECT_EQ(anApp.mMemoryImageSet.size(), 1u);
    h.Release();
    EXPECT_TRUE(anApp.mMemoryImageSet.empty());
    EXPECT_TRUE(h.mOwnsUnshared);
}

TEST(AppSharedImages, SharedByPathIgnoringCase) {
    TempFolder d;
    WritePng(d.Path("Pic.png"), 3, 2, 0x80FF0000);
    KavoAppBase anApp;
    bool aNew = false;
    SharedImageHandle a = anApp.GetSharedImage(d.Path("Pic.png"), "", &aNew);
    EXPECT_TRUE(aNew);
    ASSERT_NE(a.GetDDImage(), nullptr);
    EXPECT_EQ(a.GetImage()->GetWidth(), 3);
    EXPECT_EQ(a.GetDDImage()->mFilePath, d.Path("Pic.png"));
    // d.Path("") is the folder plus a separator, so this is the same file with only its name
    // upper-cased, for example "…_N/Pic.png" becomes "…_N/PIC.PNG".
    SharedImageHandle b = anApp.GetSharedImage(d.Path("Pic.png").substr(0, d.Path("").size()) +
                                                   "PIC.PNG",
                                               "", &aNew);
    EXPECT_FALSE(aNew);
    EXPECT_EQ(a.mSharedImage, b.mSharedImage);
    EXPECT_EQ(a.mSharedImage->mRefCount, 2);
    // The same path with a different second argument makes a separate entry, so the map holds two.
    SharedImageHandle c = anApp.GetSharedImage(d.Path("Pic.png"), "other");
    EXPECT_NE(c.mSharedImage, a.mSharedImage);
    EXPECT_EQ(anApp.mSharedImageMap.size(), 2u);
}

TEST(AppSharedImages, BangGivesABlankImageAndMissingFilesGiveNone) {
    KavoAppBase anApp;
    // A name starting with "!" gives a blank, zero-width image without reading any file. A missing
    // file still gets an entry, but its image is null.
    SharedImageHandle aBlank = anApp.GetSharedImage("!scratch");
    ASSERT_NE(aBlank.GetDDImage(), nullptr);
    EXPECT_EQ(aBlank.GetDDImage()->GetWidth(), 0);
    SharedImageHandle aMissing = anApp.GetSharedImage("no/such/image");
    EXPECT_EQ(aMissing.GetImage(), nullptr);
    EXPECT_NE(aMissing.mSharedImage, nullptr);
}

TEST(AppSharedImages, PurgeDropsOnlyUnreferencedEntries) {
    KavoAppBase anApp;
    SharedImageHandle a = anApp.GetSharedImage("!a");
    SharedImageHandle b = anApp.GetSharedImage("!b");
    // Purging does nothing until a release has set the clean flag.
    anApp.PurgeSharedImages();  // flag not set: nothing happens
    EXPECT_EQ(anApp.mSharedImageMap.size(), 2u);
    DDImage* anImageA = a.GetDDImage();
    a.Release();
    EXPECT_TRUE(anApp.mCleanSharedImages);
    // After release the image stays in the app's memory-image set until the purge deletes it.
    EXPECT_EQ(anApp.mMemoryImageSet.count(anImageA), 1u);
    anApp.PurgeSharedImages();
    EXPECT_EQ(anApp.mSharedImageMap.size(), 1u);
    EXPECT_EQ(anApp.mMemoryImageSet.count(anImageA), 0u);
    EXPECT_FALSE(anApp.mCleanSharedImages);
    EXPECT_NE(b.GetDDImage(), nullptr);
}

TEST(AppSharedImages, ConcurrentRequestsWaitForTheLoad) {
    TempFolder d;
    WritePng(d.Path("big.png"), 256, 256, 0xFF123456);
    KavoAppBase anApp;
    constexpr int kThreads = 6;
    std::vector<SharedImageHandle> aHandles(kThreads);
    std::atomic<int> aReady = 0;
    std::vector<std::thread> aThreads;
    for (int i = 0; i < kThreads; i++) {
        // Each thread spins until all six have started, so that their GetSharedImage calls
        // overlap. They must end with one image, one map entry and a count of six.
        aThreads.emplace_back([&, i] {
            aReady++;
            while (aReady < kThreads) std::this_thread::yield();
            aHandles[size_t(i)] = anApp.GetSharedImage(d.Path("big.png"));
        });
    }
    for (std::thread& t : aThreads) t.join();
    for (const SharedImageHandle& h : aHandles) {
        ASSERT_NE(h.GetImage(), nullptr);
        EXPECT_EQ(h.GetImage(), aHandles[0].GetImage());
    }
    EXPECT_EQ(aHandles[0].mSharedImage->mRefCount, kThreads);
    EXPECT_EQ(anApp.mSharedImageMap.size(), 1u);
}

TEST(AppImages, GetImageAndCopies) {
    TempFolder d;
    WritePng(d.Path("p.png"), 4, 2, 0x80FF0000);
    KavoAppBase anApp;
    std::unique_ptr<DDImage> anImage(anApp.GetImage(d.Path("p.png")));
    ASSERT_NE(anImage, nullptr);
    EXPECT_TRUE(anImage->mHasAlpha);  // committed
    EXPECT_EQ(anImage->mFilePath, d.Path("p.png"));
    EXPECT_EQ(anApp.GetImage(d.Path("none.png")), nullptr);

    anImage->mNumCols = 2;
    anImage->GetBits()[5] = 0xFF00FF00;
    anImage->BitsChanged();
    // On the 4 by 2 image, Rect(1,1,2,1) starts at source index 1*4+1 = 5, the pixel just set, so
    // the copy's first pixel is that green one.
    std::unique_ptr<DDImage> aCopy(anApp.CopyImageRect(anImage.get(), Rect(1, 1, 2, 1)));
    EXPECT_EQ(aCopy->GetWidth(), 2);
    EXPECT_EQ(aCopy->mNumCols, 2);
    EXPECT_EQ(aCopy->GetBits()[0], 0xFF00FE00u);  // the over rule onto a clear image
    EXPECT_EQ(aCopy->GetBits()[1], 0x80FE0000u);  // composited onto a clear image
    std::unique_ptr<DDImage> aWhole(anApp.CopyImage(anImage.get()));
    EXPECT_EQ(aWhole->GetWidth(), 4);
}

TEST(AppImages, ClampTableAndHsl) {
    KavoAppBase anApp;
    // Index 511 is the largest sum of two 8-bit values (255+255), and it clamps to 255.
    EXPECT_EQ(anApp.mAdd8BitMaxTable[0], 0);
    EXPECT_EQ(anApp.mAdd8BitMaxTable[255], 255);
    EXPECT_EQ(anApp.mAdd8BitMaxTable[511], 255);
    EXPECT_EQ(gAppBase, &anApp);
    EXPECT_EQ(anApp.RGBToHSL(255, 0, 0), 0xFF7FFF00u);
    EXPECT_EQ(anApp.RGBToHSL(10, 10, 10), 0xFF0A0000u);
    // With saturation 0 the hue is ignored and each channel equals the lightness, 90 = 0x5A.
    for (int h : {0, 77, 200, 255}) EXPECT_EQ(anApp.HSLToRGB(h, 0, 90), 0xFF5A5A5Au) << h;
    // Round trip of a saturated colour stays close.
    uint32_t hsl = anApp.RGBToHSL(40, 160, 90);
    uint32_t rgb = anApp.HSLToRGB(int(hsl & 0xFF), int((hsl >> 8) & 0xFF), int((hsl >> 16) & 0xFF));
    EXPECT_NEAR(int((rgb >> 16) & 0xFF), 40, 3);
    EXPECT_NEAR(int((rgb >> 8) & 0xFF), 160, 3);
    EXPECT_NEAR(int(rgb & 0xFF), 90, 3);
}
