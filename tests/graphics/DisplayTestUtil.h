/*
 * Gives surface tests a display on the in-memory device and raw access to its pixels.
 * DisplayFixture resets the platform display configuration around each test, and Open writes the
 * desktop and 16-bit formats into it before building and starting a DDInterface. Get and Put lock
 * an image's surface for a single pixel, and Fill calls Put once per pixel. PerFormat and Pack
 * derive expected display values, so one test body can run over each entry of kFormats.
 */
#pragma once
// A display on the in-memory device for the surface tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/DisplayDevice.h"

namespace displaytest {

using Kavo::Color;
using Kavo::DDImage;
using Kavo::DDInterface;
using Kavo::Rect;

// Only its address is used, as the window handed to InitDisplay; being inline, every file that
// includes this header shares the one object.
inline int gWindowTag = 0;

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override { plat::ResetDisplayConfig(); }
    void TearDown() override {
        mDisplay.reset();
        plat::ResetDisplayConfig();
    }

    // A windowed display of the given format and size.
    Kavo::DisplayResult Open(const plat::PixelFormat& theFormat, int w = 64, int h = 48,
                             bool windowed = true) {
        mDisplay.reset();
        // The configuration is written before the DDInterface is made so that InitDisplay reads
        // it; a 16-bit format is also the 16-bit format, while any other depth leaves R5G6B5
        // there.
        plat::GetDisplayConfig().mDesktopFormat = theFormat;
        plat::GetDisplayConfig().mFormat16 =
            theFormat.mBitsPerPixel == 16 ? theFormat : plat::PixelFormat::R5G6B5();
        mDisplay.reset();
        mDisplay = std::make_unique<DDInterface>(nullptr);
        mDisplay->mSettings.mWidth = w;
        mDisplay->mSettings.mHeight = h;
        mDisplay->mSettings.mColorDepth = theFormat.mBitsPerPixel;
        return mDisplay->InitDisplay(&gWindowTag, windowed);
    }

    DDImage* Screen() { return mDisplay->GetScreenImage(); }

    // A surface image of w x h filled with one display-format value.
    std::unique_ptr<DDImage> SurfaceImage(int w, int h, uint32_t theValue = 0) {
        auto anImage = std::make_unique<DDImage>(mDisplay.get());
        // The opaque black bits only give the surface its size; Fill then writes theValue in the
        // display's own format.
        std::vector<uint32_t> aBits(size_t(w) * size_t(h), 0xFF000000u);
        anImage->SetBits(aBits.data(), w, h);
        EXPECT_TRUE(anImage->CreateSurfaceFromBits());
        anImage->DropMemoryCopies();  // the surface is the only form
        Fill(*anImage, theValue);
        return anImage;
    }

    static uint32_t Get(DDImage& theImage, int x, int y) {
        plat::SurfaceDesc d;
        EXPECT_EQ(theImage.mSurface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
        int b = d.mFormat.mBitsPerPixel / 8;
        uint32_t v = 0;
        // The byte offset is y * pitch plus x times the bytes per pixel, so padded rows still
        // address correctly; only that many bytes are copied into v, which starts at zero.
        std::memcpy(&v, static_cast<uint8_t*>(d.mPixels) + y * d.mPitch + x * b, size_t(b));
        theImage.mSurface->Unlock();
        return v;
    }
    static void Put(DDImage& theImage, int x, int y, uint32_t v) {
        plat::SurfaceDesc d;
        ASSERT_EQ(theImage.mSurface->Lock(d, plat::LOCK_WAIT), plat::DD_OK);
        int b = d.mFormat.mBitsPerPixel / 8;
        std::memcpy(static_cast<uint8_t*>(d.mPixels) + y * d.mPitch + x * b, &v, size_t(b));
        theImage.mSurface->Unlock();
    }
    static void Fill(DDImage& theImage, uint32_t v) {
        for (int y = 0; y < theImage.mHeight; y++)
            for (int x = 0; x < theImage.mWidth; x++) Put(theImage, x, y, v);
    }

    std::unique_ptr<DDInterface> mDisplay;
};

// Formats every surface test runs in.
struct FormatCase {
    const char* mName;
    plat::PixelFormat mFormat;
};
inline const FormatCase kFormats[] = {
    {"X8R8G8B8", plat::PixelFormat::X8R8G8B8()},
    {"R5G6B5", plat::PixelFormat::R5G6B5()},
    {"X1R5G5B5", plat::PixelFormat::X1R5G5B5()},
};

// The one of three golden values that belongs to the format: 32-bit, 5-6-5 or 5-5-5.
inline uint32_t PerFormat(const plat::PixelFormat& f, uint32_t the32, uint32_t the565,
                          uint32_t the555) {
    // 16-bit formats are told apart by the green mask alone: 0x07E0 selects the 5-6-5 value and
    // any other 16-bit mask the 5-5-5 one.
    return f.mBitsPerPixel == 32 ? the32 : f.mGreenMask == 0x07E0 ? the565 : the555;
}

// Display-format value of 8-bit channels, each cut to its width.
inline uint32_t Pack(const plat::PixelFormat& f, uint32_t r, uint32_t g, uint32_t b) {
    // sh is the mask's lowest set bit and w the length of its run of ones; the channel keeps its
    // top w bits, placed at sh. Green 0xFF in mask 0x07E0: sh 5, w 6, 0xFF >> 2 = 0x3F, shifted to
    // 0x7E0. Each mask needs at least one set bit.
    auto aPut = [](uint32_t c, uint32_t M) {
        int sh = 0, w = 0;
        while (!((M >> sh) & 1)) sh++;
        while ((M >> (sh + w)) & 1) w++;
        return ((c >> (8 - w)) << sh) & M;
    };
    return aPut(r, f.mRedMask) | aPut(g, f.mGreenMask) | aPut(b, f.mBlueMask);
}

}  // namespace displaytest
