/*
 * Tests an in-memory display device driven by result codes: surfaces are described by a
 * SurfaceDesc whose flags mark the fields that count, then created, locked for pixel access,
 * unlocked and copied with Blt. The cases cover rectangle checks, colour keys, stretching, window
 * clipping, flip chains, display modes and lost surfaces, video memory, palettes, device queries,
 * injected failures, result code names and two-thread use. Tests change the global configuration
 * from GetDisplayConfig in place, so the fixture resets it around each device. The helpers reach
 * pixels only through Lock and Unlock, at y times mPitch bytes plus x times the format's bytes per
 * pixel.
 */
#include "platform/DisplayDevice.h"
#include "platform/DxResult.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace plat;

namespace {

class DisplayDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset before the device is created so the device starts from defaults, whatever the last
        // test changed.
        ResetDisplayConfig();
        ASSERT_EQ(CreateDisplayDevice(mDevice), DD_OK);
    }
    void TearDown() override {
        // The device is released before the reset, so the next test starts from a fresh
        // configuration.
        mDevice.reset();
        ResetDisplayConfig();
    }

    // Surfaces made without DESC_PIXELFORMAT take the desktop format current when they are
    // created, which is how tests pick a format by changing mDesktopFormat first. EXPECT rather
    // than ASSERT is used because gtest's ASSERT macros only work in functions returning void.
    std::shared_ptr<Surface> Offscreen(int w, int h, uint32_t caps = CAPS_OFFSCREEN | CAPS_SYSTEMMEMORY) {
        SurfaceDesc d;
        d.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT;
        d.mWidth = w;
        d.mHeight = h;
        d.mCaps = caps;
        std::shared_ptr<Surface> s;
        EXPECT_EQ(mDevice->CreateSurface(d, s), DD_OK);
        return s;
    }

    // Writes f(x, y) into every pixel, copying only the format's bytes per pixel from each value;
    // in X8R8G8B8, for example, pixel (2, 1) starts mPitch + 8 bytes into the buffer.
    static void Fill(Surface& s, uint32_t (*f)(int x, int y)) {
        SurfaceDesc d;
        ASSERT_EQ(s.Lock(d, LOCK_WAIT), DD_OK);
        int bpp = d.mFormat.mBitsPerPixel / 8;
        for (int y = 0; y < d.mHeight; ++y)
            for (int x = 0; x < d.mWidth; ++x) {
                uint32_t v = f(x, y);
                std::memcpy(static_cast<uint8_t*>(d.mPixels) + y * d.mPitch + x * bpp, &v, bpp);
            }
        ASSERT_EQ(s.Unlock(), DD_OK);
    }

    // Reads one pixel into a zeroed word, so in 16- and 24-bit formats the bytes above the pixel's
    // size come back as 0.
    static uint32_t Pixel(Surface& s, int x, int y) {
        SurfaceDesc d;
        EXPECT_EQ(s.Lock(d, LOCK_WAIT | LOCK_READONLY), DD_OK);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(d.mPixels) + y * d.mPitch + x * (d.mFormat.mBitsPerPixel / 8),
                    d.mFormat.mBitsPerPixel / 8);
        s.Unlock();
        return v;
    }

    std::shared_ptr<DisplayDevice> mDevice;
};

TEST_F(DisplayDeviceTest, LockGivesWholeSurfaceWithPitchAMultipleOfThePixelSize) {
    struct Case { PixelFormat fmt; int width; } cases[] = {
        {PixelFormat::X8R8G8B8(), 5}, {PixelFormat::R5G6B5(), 7}, {PixelFormat::X1R5G5B5(), 1},
        {PixelFormat::R8G8B8(), 3},
    };
    for (const Case& c : cases) {
        GetDisplayConfig().mDesktopFormat = c.fmt;
        auto s = Offscreen(c.width, 3);
        SurfaceDesc d;
        ASSERT_EQ(s->Lock(d, LOCK_WAIT), DD_OK);
        EXPECT_EQ(d.mFormat, c.fmt);
        EXPECT_EQ(d.mWidth, c.width);
        EXPECT_EQ(d.mHeight, 3);
        EXPECT_NE(d.mPixels, nullptr);
        // Rows may be padded but must hold whole pixels: for R8G8B8 at width 3 the pitch is at
        // least 9 and a multiple of 3.
        EXPECT_GE(d.mPitch, c.width * c.fmt.mBitsPerPixel / 8);
        EXPECT_EQ(d.mPitch % (c.fmt.mBitsPerPixel / 8), 0);
        SurfaceDesc again;
        // A surface cannot be locked twice, and unlocking it twice fails the second time.
        EXPECT_EQ(s->Lock(again, LOCK_WAIT), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(), DD_OK);
        EXPECT_EQ(s->Unlock(), DDERR_NOTLOCKED);
    }
}

TEST_F(DisplayDeviceTest, BltCopiesAndRejectsRectanglesOutsideItsSurfaces) {
    auto src = Offscreen(4, 4);
    auto dst = Offscreen(8, 8);
    Fill(*src, [](int x, int y) { return uint32_t(0x100 * y + x + 1); });
    // Rects run left, top, right, bottom with right and bottom exclusive, so both are 2×2 and the
    // copy needs no stretch; the source pixel at (1, 1) holds 0x100 + 1 + 1 = 0x102 and lands at
    // (5, 6).
    DDRect s{1, 1, 3, 3}, d{5, 6, 7, 8};
    ASSERT_EQ(dst->Blt(&d, src.get(), &s, BLT_WAIT), DD_OK);
    EXPECT_EQ(Pixel(*dst, 5, 6), 0x102u);
    EXPECT_EQ(Pixel(*dst, 6, 7), 0x203u);
    // Pixels outside the destination rect keep the 0 a new surface holds.
    EXPECT_EQ(Pixel(*dst, 4, 6), 0u);

    // Past the right and bottom edges, a negative left, a zero width and an empty rect.
    DDRect outside[] = {{7, 7, 9, 9}, {-1, 0, 1, 2}, {2, 2, 2, 4}, {0, 0, 0, 0}};
    for (DDRect r : outside) {
        // A source of the same size, at least 1×1, leaves the destination rect as the only bad
        // one.
        DDRect sr{0, 0, r.Width() > 0 ? r.Width() : 1, r.Height() > 0 ? r.Height() : 1};
        EXPECT_EQ(dst->Blt(&r, src.get(), &sr, BLT_WAIT), DDERR_INVALIDRECT);
    }
    // Now the source rect runs to x 5 in a 4-wide surface.
    DDRect badSrc{2, 2, 5, 4}, okDst{0, 0, 3, 2};
    EXPECT_EQ(dst->Blt(&okDst, src.get(), &badSrc, BLT_WAIT), DDERR_INVALIDRECT);
}

TEST_F(DisplayDeviceTest, BltNeedsUnlockedSurfacesOfOneFormat) {
    auto a = Offscreen(2, 2), b = Offscreen(2, 2);
    SurfaceDesc d;
    ASSERT_EQ(a->Lock(d, 0), DD_OK);
    // A locked source makes Blt fail; null rects stand for whole surfaces.
    EXPECT_EQ(b->Blt(nullptr, a.get(), nullptr, BLT_WAIT), DDERR_SURFACEBUSY);
    a->Unlock();
    SurfaceDesc td;
    td.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT | DESC_PIXELFORMAT;
    td.mWidth = td.mHeight = 2;
    td.mCaps = CAPS_TEXTURE;
    td.mFormat = PixelFormat::A4R4G4B4();
    std::shared_ptr<Surface> tex;
    ASSERT_EQ(mDevice->CreateSurface(td, tex), DD_OK);
    // The A4R4G4B4 texture differs from b's desktop format, so Blt refuses it.
    EXPECT_EQ(b->Blt(nullptr, tex.get(), nullptr, BLT_WAIT), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DisplayDeviceTest, ColourKeyIsComparedOnTheWholeStoredWord) {
    auto src = Offscreen(3, 1), dst = Offscreen(3, 1);
    // Same colour, different top byte: only the exact word is transparent.
    Fill(*src, [](int x, int) { return x == 0 ? 0x80000000u : x == 1 ? 0x00000000u : 0x80123456u; });
    Fill(*dst, [](int, int) { return 0x00ABCDEFu; });
    // Both key values are 0x80000000, so only that exact word matches.
    src->SetColorKey(0x80000000u, 0x80000000u);
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, BLT_WAIT | BLT_KEYSRC), DD_OK);
    EXPECT_EQ(Pixel(*dst, 0, 0), 0x00ABCDEFu);
    EXPECT_EQ(Pixel(*dst, 1, 0), 0x00000000u);
    EXPECT_EQ(Pixel(*dst, 2, 0), 0x80123456u);
    // Without the flag the key is not applied.
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, BLT_WAIT), DD_OK);
    EXPECT_EQ(Pixel(*dst, 0, 0), 0x80000000u);
}

TEST_F(DisplayDeviceTest, StretchIsNearestNeighbourAndArithStretchYIsSmooth) {
    auto src = Offscreen(2, 2), dst = Offscreen(4, 4);
    Fill(*src, [](int x, int y) { return uint32_t(y ? 0x0000FF00u : 0) | uint32_t(x ? 0xFFu : 0); });
    // Null rects stretch 2×2 to 4×4, and nearest neighbour gives each source pixel a 2×2 block, so
    // pixel (x, y) has its low byte set when x ≥ 2 and its green byte set when y ≥ 2.
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, BLT_WAIT), DD_OK);
    uint32_t expect[4][4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) expect[y][x] = (y >= 2 ? 0xFF00u : 0) | (x >= 2 ? 0xFFu : 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(*dst, x, y), expect[y][x]) << x << "," << y;

    // Vertically smooth: rows between the two source rows get a mix of green.
    auto tall = Offscreen(1, 4);
    // The left source column, 0 above and green below, is stretched to four rows: the end rows
    // copy the source exactly and the two between blend upward.
    DDRect col{0, 0, 1, 2};
    ASSERT_EQ(tall->Blt(nullptr, src.get(), &col, BLT_WAIT | BLT_ARITHSTRETCHY), DD_OK);
    uint32_t g1 = (Pixel(*tall, 0, 1) >> 8) & 0xFF, g2 = (Pixel(*tall, 0, 2) >> 8) & 0xFF;
    EXPECT_EQ(Pixel(*tall, 0, 0), 0u);
    EXPECT_GT(g1, 0u);
    EXPECT_LT(g1, g2);
    EXPECT_LT(g2, 0xFFu);
    EXPECT_EQ(Pixel(*tall, 0, 3), 0xFF00u);
}

// 32-bit pixels take a word-wide way through a stretch; 24-bit ones the
// pixel-by-pixel one. Both give the same colours, scaled up, down, unevenly
// and clipped, smooth in y or not.
TEST_F(DisplayDeviceTest, StretchedBltsGiveTheSameColoursAtEveryPixelSize) {
    // Each destination is 6 wider and 4 taller than the rect placed at (3, 2), so a border of
    // 0x123456 on every side must come through both paths unchanged; the last case scales only in
    // y.
    struct Case {
        int sw, sh, dw, dh;
        uint32_t flags;
    } cases[] = {{40, 30, 57, 43, BLT_ARITHSTRETCHY}, {40, 30, 57, 43, 0}, {64, 48, 90, 67, BLT_ARITHSTRETCHY},
                 {33, 21, 20, 13, BLT_ARITHSTRETCHY}, {16, 8, 16, 19, BLT_ARITHSTRETCHY}};
    for (const Case& c : cases) {
        std::shared_ptr<Surface> src[2], dst[2];
        const PixelFormat formats[2] = {PixelFormat::X8R8G8B8(), PixelFormat::R8G8B8()};
        for (int k = 0; k < 2; k++) {
            GetDisplayConfig().mDesktopFormat = formats[k];
            src[k] = Offscreen(c.sw, c.sh);
            dst[k] = Offscreen(c.dw + 6, c.dh + 4);
            // A pattern that changes in every channel with x and y, so a pixel taken from the
            // wrong source spot shows.
            Fill(*src[k], [](int x, int y) {
                return uint32_t((x * 37 + y * 11) & 255) << 16 | uint32_t((x * y * 7) & 255) << 8 |
                       uint32_t((255 - y * 9) & 255);
            });
            Fill(*dst[k], [](int, int) { return 0x00123456u; });
            const DDRect to{3, 2, 3 + c.dw, 2 + c.dh};
            ASSERT_EQ(dst[k]->Blt(&to, src[k].get(), nullptr, BLT_WAIT | c.flags), DD_OK);
        }
        for (int y = 0; y < c.dh + 4; ++y)
            for (int x = 0; x < c.dw + 6; ++x)
                ASSERT_EQ(Pixel(*dst[0], x, y) & 0xFFFFFF, Pixel(*dst[1], x, y))
                    << x << "," << y << " of " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST_F(DisplayDeviceTest, OverlappingBltWithinOneSurfaceReadsTheOldPixels) {
    auto s = Offscreen(4, 1);
    Fill(*s, [](int x, int) { return uint32_t(x + 1); });
    DDRect src{0, 0, 3, 1}, dst{1, 0, 4, 1};
    // A forward copy done in place would give 1, 1, 1; reading the old pixels gives 1, 2, 3.
    ASSERT_EQ(s->Blt(&dst, s.get(), &src, BLT_WAIT), DD_OK);
    EXPECT_EQ(Pixel(*s, 1, 0), 1u);
    EXPECT_EQ(Pixel(*s, 2, 0), 2u);
    EXPECT_EQ(Pixel(*s, 3, 0), 3u);
}

TEST_F(DisplayDeviceTest, ClipperClipsThePrimaryDestinationToTheWindow) {
    // The window sits at (10, 10) and is 20×20, so it covers pixels 10 to 29 in each direction.
    GetDisplayConfig().mWindowGeometry = [](WindowHandle, int& x, int& y, int& w, int& h) {
        x = 10; y = 10; w = 20; h = 20;
        return true;
    };
    mDevice->SetCooperativeLevel(nullptr, COOP_NORMAL);
    SurfaceDesc pd;
    pd.mFlags = DESC_CAPS;
    pd.mCaps = CAPS_PRIMARY;
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(mDevice->CreateSurface(pd, primary), DD_OK);
    std::shared_ptr<Clipper> clipper;
    ASSERT_EQ(mDevice->CreateClipper(clipper), DD_OK);
    int window = 0;
    // The handle only has to be non-null here, as the geometry callback ignores it.
    ASSERT_EQ(clipper->SetWindow(&window), DD_OK);
    primary->SetClipper(clipper);

    auto src = Offscreen(8, 8);
    Fill(*src, [](int, int) { return 0x00FFFFFFu; });
    DDRect d{6, 6, 14, 14};
    // The 8×8 white block at (6, 6) is cut to its part inside the window, from (10, 10) to (13,
    // 13).
    ASSERT_EQ(primary->Blt(&d, src.get(), nullptr, BLT_WAIT), DD_OK);
    EXPECT_EQ(Pixel(*primary, 9, 9), 0u);
    EXPECT_EQ(Pixel(*primary, 10, 10), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(*primary, 13, 13), 0x00FFFFFFu);
    // Reading from outside the primary still fails: the cursor code relies on it.
    DDRect off{1020, 760, 1030, 770}, small{0, 0, 10, 10};
    EXPECT_EQ(src->Blt(&small, primary.get(), &off, BLT_WAIT), DDERR_INVALIDRECT);
}

TEST_F(DisplayDeviceTest, FlipChainExchangesBuffersAndNeedsExclusiveMode) {
    SurfaceDesc pd;
    pd.mFlags = DESC_CAPS | DESC_BACKBUFFERCOUNT;
    pd.mCaps = CAPS_PRIMARY | CAPS_FLIP | CAPS_COMPLEX;
    pd.mBackBufferCount = 1;
    std::shared_ptr<Surface> primary;
    mDevice->SetCooperativeLevel(nullptr, COOP_NORMAL);
    // Under the normal level a flip chain cannot be made.
    EXPECT_EQ(mDevice->CreateSurface(pd, primary), DDERR_NOEXCLUSIVEMODE);

    ASSERT_EQ(mDevice->SetCooperativeLevel(nullptr, COOP_FULLSCREEN | COOP_EXCLUSIVE), DD_OK);
    // A 16-bit mode gives the chain R5G6B5 pixels and the mode's width of 640.
    ASSERT_EQ(mDevice->SetDisplayMode(640, 480, 16), DD_OK);
    ASSERT_EQ(mDevice->CreateSurface(pd, primary), DD_OK);
    std::shared_ptr<Surface> back;
    ASSERT_EQ(primary->GetAttachedSurface(CAPS_BACKBUFFER, back), DD_OK);
    EXPECT_EQ(back->Width(), 640);
    EXPECT_EQ(primary->Format(), PixelFormat::R5G6B5());
    Fill(*back, [](int, int) { return 0xF800u; });
    uint64_t serial = mDevice->FrontSerial();
    ASSERT_EQ(primary->Flip(0), DD_OK);
    // Each flip raises the front serial.
    EXPECT_GT(mDevice->FrontSerial(), serial);
    EXPECT_EQ(Pixel(*primary, 3, 3), 0xF800u);
    // The filled back buffer became the front, and the old front, still 0, became the back.
    EXPECT_EQ(Pixel(*back, 3, 3), 0u);

    uint32_t frame[4];
    // Copies the 2×2 block at the corner into frame as 32-bit pixels.
    ASSERT_TRUE(mDevice->CopyFront(frame, 2, 0, 0, 2, 2));
    EXPECT_EQ(frame[0], 0xFFFF0000u);  // 5-6-5 red widened to 8 bits
    // Pixels of another kind are only copied out.
    EXPECT_FALSE(mDevice->ReadFront([](const uint32_t*, int, int, int) { FAIL(); }));

    std::shared_ptr<Surface> second;
    // While this primary lives, a second one is refused.
    EXPECT_EQ(mDevice->CreateSurface(pd, second), DDERR_PRIMARYSURFACEALREADYEXISTS);
}

TEST_F(DisplayDeviceTest, CopyFrontIgnoresTheTopByteOf32BitPixels) {
    SurfaceDesc pd;
    pd.mFlags = DESC_CAPS;
    pd.mCaps = CAPS_PRIMARY;
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(mDevice->CreateSurface(pd, primary), DD_OK);
    // Every row gets the same two pixels, so row 1 also holds 0x102030 at x 1.
    Fill(*primary, [](int x, int) { return x ? 0x00102030u : 0x7F405060u; });
    uint32_t out[2];
    ASSERT_TRUE(mDevice->CopyFront(out, 2, 0, 0, 2, 1));
    // CopyFront sets the top byte to 0xFF whatever is stored: 0x7F405060 comes out as 0xFF405060.
    EXPECT_EQ(out[0], 0xFF405060u);
    EXPECT_EQ(out[1], 0xFF102030u);

    // The same pixels read in place: what the window is shown without a copy.
    int seen = 0;
    // ReadFront hands the callback the front pixels in place with their width, height and pitch in
    // bytes, and calls it once; the test reaches row 1 by stepping pitch bytes.
    ASSERT_TRUE(mDevice->ReadFront([&](const uint32_t* px, int w, int h, int pitch) {
        EXPECT_EQ(w, primary->Width());
        EXPECT_EQ(h, primary->Height());
        EXPECT_EQ(pitch, primary->Pitch());
        EXPECT_EQ(px[0] & 0xFFFFFF, 0x405060u);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(px) + pitch)[1] & 0xFFFFFF,
                  0x102030u);
        seen++;
    }));
    EXPECT_EQ(seen, 1);
}

TEST_F(DisplayDeviceTest, DisplayModesAndLostSurfaces) {
    // Mode changes need exclusive mode, and 12 bits per pixel is not a valid mode.
    EXPECT_EQ(mDevice->SetDisplayMode(800, 600, 32), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(mDevice->SetCooperativeLevel(nullptr, COOP_FULLSCREEN | COOP_EXCLUSIVE), DD_OK);
    EXPECT_EQ(mDevice->SetDisplayMode(800, 600, 12), DDERR_INVALIDMODE);
    // Both surfaces are made before the mode change; only the one in video memory is lost by it.
    auto vid = Offscreen(4, 4, CAPS_OFFSCREEN | CAPS_VIDEOMEMORY);
    auto sys = Offscreen(4, 4, CAPS_OFFSCREEN | CAPS_SYSTEMMEMORY);
    ASSERT_EQ(mDevice->SetDisplayMode(800, 600, 32), DD_OK);
    int w, h;
    PixelFormat f;
    mDevice->GetDisplayMode(w, h, f);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    SurfaceDesc d;
    EXPECT_EQ(vid->Lock(d, 0), DDERR_SURFACELOST);
    EXPECT_EQ(sys->Blt(nullptr, vid.get(), nullptr, 0), DDERR_SURFACELOST);
    // Restore makes the lost surface usable again.
    EXPECT_EQ(vid->Restore(), DD_OK);
    EXPECT_EQ(vid->Lock(d, 0), DD_OK);
    vid->Unlock();
    EXPECT_EQ(sys->Lock(d, 0), DD_OK);
    sys->Unlock();
    // Back to the normal level restores the desktop mode.
    mDevice->SetCooperativeLevel(nullptr, COOP_NORMAL);
    mDevice->GetDisplayMode(w, h, f);
    EXPECT_EQ(w, 1024);
}

TEST_F(DisplayDeviceTest, MemoryKindsFollowVideoMemoryAvailability) {
    // Room for exactly one 64×64 surface at 4 bytes a pixel, 16384 bytes, so free drops to 0 once
    // that surface is made.
    GetDisplayConfig().mVideoMemoryBytes = 64 * 64 * 4;
    uint32_t total, free;
    mDevice->GetAvailableVidMem(total, free);
    EXPECT_EQ(free, total);
    auto a = Offscreen(64, 64, CAPS_OFFSCREEN | CAPS_VIDEOMEMORY);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->Caps() & CAPS_VIDEOMEMORY);
    mDevice->GetAvailableVidMem(total, free);
    EXPECT_EQ(free, 0u);
    SurfaceDesc d;
    d.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT;
    d.mWidth = d.mHeight = 4;
    d.mCaps = CAPS_OFFSCREEN | CAPS_VIDEOMEMORY;
    std::shared_ptr<Surface> b;
    EXPECT_EQ(mDevice->CreateSurface(d, b), DDERR_OUTOFVIDEOMEMORY);
    // Without a memory cap the device falls back to system memory.
    d.mCaps = CAPS_OFFSCREEN;
    ASSERT_EQ(mDevice->CreateSurface(d, b), DD_OK);
    EXPECT_TRUE(b->Caps() & CAPS_SYSTEMMEMORY);
    d.mCaps = CAPS_VIDEOMEMORY | CAPS_SYSTEMMEMORY;
    // Asking for both memory kinds at once is rejected.
    EXPECT_EQ(mDevice->CreateSurface(d, b), DDERR_INVALIDCAPS);
    // Dropping the last reference gives the surface's video memory back.
    a.reset();
    mDevice->GetAvailableVidMem(total, free);
    EXPECT_EQ(free, total);
}

TEST_F(DisplayDeviceTest, PalettesBelongToPalettisedSurfaces) {
    PaletteEntry entries[256] = {};
    // The fourth field of an entry is mFlags, read back as 4 below.
    entries[3] = {1, 2, 3, 4};
    std::shared_ptr<Palette> pal;
    // A palette with no flags is refused.
    EXPECT_EQ(mDevice->CreatePalette(0, entries, pal), DDERR_INVALIDPARAMS);
    ASSERT_EQ(mDevice->CreatePalette(PAL_8BIT | PAL_ALLOW256 | PAL_ALPHA, entries, pal), DD_OK);
    EXPECT_TRUE(pal->HasAlpha());
    PaletteEntry e;
    ASSERT_EQ(pal->GetEntries(3, 1, &e), DD_OK);
    EXPECT_EQ(e.mFlags, 4);
    // Entries 255 and 256 would run past the 256 entries.
    EXPECT_EQ(pal->GetEntries(255, 2, &e), DDERR_INVALIDPARAMS);
    auto plain = Offscreen(2, 2);
    // A surface whose format has no palette refuses one.
    EXPECT_EQ(plain->SetPalette(pal), DDERR_NOTPALETTIZED);
    SurfaceDesc td;
    td.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT | DESC_PIXELFORMAT;
    td.mWidth = td.mHeight = 2;
    td.mCaps = CAPS_TEXTURE;
    td.mFormat = PixelFormat::Palette8();
    std::shared_ptr<Surface> tex;
    ASSERT_EQ(mDevice->CreateSurface(td, tex), DD_OK);
    EXPECT_EQ(tex->SetPalette(pal), DD_OK);
    // The surface keeps the same shared palette it was given.
    EXPECT_EQ(tex->GetPalette(), pal);
}

TEST_F(DisplayDeviceTest, MonitorFrequencyIdentityAndVerticalBlankAnswers) {
    uint32_t hz;
    EXPECT_EQ(mDevice->GetMonitorFrequency(hz), DD_OK);
    // 60 Hz comes from the default configuration; a rate of 0 reads as unsupported.
    EXPECT_EQ(hz, 60u);
    GetDisplayConfig().mMonitorHz = 0;
    EXPECT_EQ(mDevice->GetMonitorFrequency(hz), DDERR_UNSUPPORTED);

    DeviceIdentity id;
    ASSERT_EQ(mDevice->GetDeviceIdentifier(id), DD_OK);
    EXPECT_EQ(id.mDescription, "Quillory Memory Display");

    // The scan line comes from this callback, but with mScanLineSupported false the device answers
    // unsupported even though the callback is set.
    GetDisplayConfig().mScanLine = [](uint32_t& line) { line = 500; return DD_OK; };
    uint32_t line;
    EXPECT_EQ(mDevice->GetScanLine(line), DD_OK);
    EXPECT_EQ(line, 500u);
    GetDisplayConfig().mScanLineSupported = false;
    EXPECT_EQ(mDevice->GetScanLine(line), DDERR_UNSUPPORTED);
    GetDisplayConfig().mVerticalBlankSupported = false;
    EXPECT_EQ(mDevice->WaitForVerticalBlank(0), DDERR_UNSUPPORTED);
}

TEST_F(DisplayDeviceTest, InjectedFailuresHitTheChosenCall) {
    // The failure skips one CreateSurface call and hits the next one only, so the three calls go
    // OK, fail, OK.
    InjectDisplayFailure(DisplayCall::CreateSurface, DDERR_OUTOFMEMORY, 1);
    SurfaceDesc d;
    d.mFlags = DESC_CAPS | DESC_WIDTH | DESC_HEIGHT;
    d.mWidth = d.mHeight = 2;
    d.mCaps = CAPS_OFFSCREEN;
    std::shared_ptr<Surface> s;
    EXPECT_EQ(mDevice->CreateSurface(d, s), DD_OK);
    EXPECT_EQ(mDevice->CreateSurface(d, s), DDERR_OUTOFMEMORY);
    // A failed create leaves the out pointer null.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(mDevice->CreateSurface(d, s), DD_OK);
    // Failed calls are counted too.
    EXPECT_EQ(DisplayCallCount(DisplayCall::CreateSurface), 3);

    // With no count given, the failure hits the next Create.
    InjectDisplayFailure(DisplayCall::Create, DDERR_GENERIC);
    std::shared_ptr<DisplayDevice> other;
    EXPECT_EQ(CreateDisplayDevice(other), DDERR_GENERIC);
    GetDisplayConfig().mHasCreateEx = false;
    EXPECT_EQ(CreateDisplayDevice(other), DDERR_UNSUPPORTED);
    // Without CreateEx support, creation fails unless the second argument is true.
    EXPECT_EQ(CreateDisplayDevice(other, true), DD_OK);
}

TEST_F(DisplayDeviceTest, ResultCodesKeepTheDirectDrawNumbers) {
    // Most codes are named after themselves; out of memory and generic carry other prefixes.
    struct Case { DDResult mCode; const char* mName; } cases[] = {
        {DDERR_INVALIDPIXELFORMAT, "DDERR_INVALIDPIXELFORMAT"},
        {DDERR_INVALIDRECT, "DDERR_INVALIDRECT"},
        {DDERR_UNSUPPORTED, "DDERR_UNSUPPORTED"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {DDERR_VERTICALBLANKINPROGRESS, "DDERR_VERTICALBLANKINPROGRESS"},
        {DDERR_INVALIDCAPS, "DDERR_INVALIDCAPS"},
        {DDERR_INVALIDMODE, "DDERR_INVALIDMODE"},
        {DDERR_INVALIDPARAMS, "DDERR_INVALIDPARAMS"},
        {DDERR_NOCOLORKEY, "DDERR_NOCOLORKEY"},
        {DDERR_NOEXCLUSIVEMODE, "DDERR_NOEXCLUSIVEMODE"},
        {DDERR_NOTFOUND, "DDERR_NOTFOUND"},
        {DDERR_OUTOFVIDEOMEMORY, "DDERR_OUTOFVIDEOMEMORY"},
        {DDERR_SURFACEBUSY, "DDERR_SURFACEBUSY"},
        {DDERR_PRIMARYSURFACEALREADYEXISTS, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
        {DDERR_NOTFLIPPABLE, "DDERR_NOTFLIPPABLE"},
        {DDERR_NOTLOCKED, "DDERR_NOTLOCKED"},
        {DDERR_NOTPALETTIZED, "DDERR_NOTPALETTIZED"},
        {DDERR_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {DDERR_GENERIC, "DSERR_GENERIC"},
    };
    // One raw value pins the numbering the codes keep.
    EXPECT_EQ(uint32_t(DDERR_INVALIDPIXELFORMAT), 0x88760091u);
    for (const Case& c : cases) {
        const char* aName = ResultCodeName(c.mCode);
        ASSERT_NE(aName, nullptr) << c.mName;
        EXPECT_STREQ(aName, c.mName);
    }
}

TEST_F(DisplayDeviceTest, SurfacesAreMadeAndDroppedFromTwoThreads) {
    // Each round keeps four surfaces, made without a memory kind so they may come from video
    // memory, and drops them at the end of the round.
    auto aWork = [this] {
        for (int i = 0; i < 300; i++) {
            std::vector<std::shared_ptr<Surface>> aKeep;
            for (int k = 0; k < 4; k++) aKeep.push_back(Offscreen(8, 8, CAPS_OFFSCREEN));
        }
    };
    std::thread aLoader(aWork);
    aWork();
    aLoader.join();
    uint32_t total, free;
    mDevice->GetAvailableVidMem(total, free);
    // Every surface made by both threads has given its video memory back.
    EXPECT_EQ(free, total);
}

TEST_F(DisplayDeviceTest, SurfacesOutlivingTheirDeviceAreLost) {
    auto s = Offscreen(2, 2);
    // s keeps the surface alive after the device is gone, and its Lock reports it lost.
    mDevice.reset();
    SurfaceDesc d;
    EXPECT_EQ(s->Lock(d, 0), DDERR_SURFACELOST);
}

}  // namespace
