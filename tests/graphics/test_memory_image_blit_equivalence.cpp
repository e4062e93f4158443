// The vectorised fills and blits against the plain per-pixel loops they
// replaced, kept here as the reference: random sources, destinations, colours
// and rects must give the very same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/MemoryImage.h"

using namespace Kavo;

namespace {

// ---------------------------------------------------------------- reference

int RefClamp(const uint8_t* theTable, int v) { return theTable[std::min(unsigned(v), 511u)]; }

// Source-over of a straight colour (sr, sg, sb) with weight k onto d. An opaque destination keeps
// alpha 255 and uses k as the colour weight directly. Otherwise the result alpha A grows from dA
// toward 255, and the colour weight is k rescaled by A. Example: d = 0, red 255, k = 128 gives A =
// 128 + 0, w = 255 * 128 / 128 = 255, r = (255 * 255 + 0) >> 8 = 254, so 0x80FE0000.
uint32_t RefOver(uint32_t d, int sr, int sg, int sb, int k) {
    if (k <= 0) return d;
    int dA = int(d >> 24);
    int A, w;
    if (dA == 255 && k <= 255) {
        A = 255, w = k;
    } else {
        A = dA + (255 - dA) * k / 255;
        if (A <= 0) return d;
        w = 255 * k / A;
    }
    int r = (sr * w + int((d >> 16) & 0xFF) * (256 - w)) >> 8;
    int g = (sg * w + int((d >> 8) & 0xFF) * (256 - w)) >> 8;
    int b = (sb * w + int(d & 0xFF) * (256 - w)) >> 8;
    return (uint32_t(A & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) |
           uint32_t(b & 0xFF);
}

// Blends s over d using s's own alpha as k, and always yields an opaque pixel. Each channel is
// shifted down separately before the sum, so the rounding differs from RefOver. Example: d channel
// 255, s channel 0, k = 128 gives (255 * 128) >> 8 + 0 = 127.
uint32_t RefOverOpaque(uint32_t d, uint32_t s) {
    int k = int(s >> 24);
    auto ch = [&](int shift) {
        int dc = int((d >> shift) & 0xFF), sc = int((s >> shift) & 0xFF);
        return uint32_t((((dc * (256 - k)) >> 8) + ((sc * k) >> 8)) & 0xFF) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Adds a per-channel amount and saturates it through the 512-entry table. RefClamp casts to
// unsigned and caps at 511, so a negative sum reads entry 511 and a sum past 511 reads 511 as
// well. Alpha is not part of the result; callers put it back.
uint32_t RefAddRGB(uint32_t d, int ar, int ag, int ab, const uint8_t* theTable) {
    return (uint32_t(RefClamp(theTable, int((d >> 16) & 0xFF) + ar)) << 16) |
           (uint32_t(RefClamp(theTable, int((d >> 8) & 0xFF) + ag)) << 8) |
           uint32_t(RefClamp(theTable, int(d & 0xFF) + ab));
}

// A w x h pixel array.
struct Pixmap {
    // Row-major, no padding: pixel (x, y) is mBits[y * mWidth + x], and mBits holds mWidth *
    // mHeight words.
    int mWidth, mHeight;
    std::vector<uint32_t> mBits;
};

// Fills only the part of the rect inside the image. An opaque colour is stored as is. A
// translucent colour over an opaque pixel uses the premultiplied fast formula, and every other
// case goes through RefOver. Example: white at alpha 128 on 0xFF000000 gives (255 * 128 + 0) >> 8
// = 127 per channel, so 0xFF7F7F7F.
void RefFillRect(Pixmap& theDest, const Rect& theRect, const Color& theColor) {
    Rect r = theRect.Intersection(Rect(0, 0, theDest.mWidth, theDest.mHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0) return;
    if (theColor.mAlpha == 255) {
        uint32_t aPixel = 0xFF000000u | (uint32_t(theColor.mRed) << 16) |
                          (uint32_t(theColor.mGreen) << 8) | uint32_t(theColor.mBlue);
        for (int y = r.mY; y < r.mY + r.mHeight; y++)
            std::fill_n(&theDest.mBits[size_t(y) * size_t(theDest.mWidth) + size_t(r.mX)],
                        r.mWidth, aPixel);
        return;
    }
    const int k = theColor.mAlpha;
    // The colour is premultiplied once by k so the inner loop adds only the destination term.
    const int sr = theColor.mRed * k, sg = theColor.mGreen * k, sb = theColor.mBlue * k;
    for (int y = r.mY; y < r.mY + r.mHeight; y++) {
        uint32_t* p = &theDest.mBits[size_t(y) * size_t(theDest.mWidth) + size_t(r.mX)];
        for (int x = 0; x < r.mWidth; x++, p++) {
            const uint32_t d = *p;
            // k = 0 falls through to RefOver, which returns d unchanged. That is why weight 0
            // leaves even opaque pixels alone.
            if ((d >> 24) == 255 && k > 0 && k < 255) {
                *p = 0xFF000000u |
                     uint32_t(((sr + int((d >> 16) & 0xFF) * (256 - k)) >> 8) & 0xFF) << 16 |
                     uint32_t(((sg + int((d >> 8) & 0xFF) * (256 - k)) >> 8) & 0xFF) << 8 |
                     uint32_t(((sb + int(d & 0xFF) * (256 - k)) >> 8) & 0xFF);
            } else {
                *p = RefOver(d, theColor.mRed, theColor.mGreen, theColor.mBlue, k);
            }
        }
    }
}

// Clips a blit on both images and rewrites all outputs in place. The source rect is first cut to
// the source image, and the destination position is moved by the amount trimmed. The resulting
// destination rect is then cut to the destination image, and the source origin is moved to match.
// Example: src rect (-1, 0, 6, 6) on a 4x4 source at (1, -1) into 3x3 gives source (0, 0, 4, 4) at
// (2, -1), then destination (2, 0, 1, 3), so source (0, 1, 1, 3) at (2, 0). Returns false when
// nothing is left.
bool RefClipBlit(int& theX, int& theY, Rect& theSrc, int theDestWidth, int theDestHeight,
                 int theSrcWidth, int theSrcHeight) {
    Rect aSrc = theSrc.Intersection(Rect(0, 0, theSrcWidth, theSrcHeight));
    theX += aSrc.mX - theSrc.mX;
    theY += aSrc.mY - theSrc.mY;
    Rect aDest = Rect(theX, theY, aSrc.mWidth, aSrc.mHeight)
                     .Intersection(Rect(0, 0, theDestWidth, theDestHeight));
    aSrc.mX += aDest.mX - theX;
    aSrc.mY += aDest.mY - theY;
    aSrc.mWidth = aDest.mWidth;
    aSrc.mHeight = aDest.mHeight;
    theX = aDest.mX;
    theY = aDest.mY;
    theSrc = aSrc;
    return aSrc.mWidth > 0 && aSrc.mHeight > 0;
}

// Calls thePixel(destination pixel, source pixel) over the clipped blit.
template <typename PixelOp>
void RefEachPixel(Pixmap& theDest, const Pixmap& theSrc, int theX, int theY, const Rect& r,
                  PixelOp thePixel) {
    // r is the already clipped source rect; destination pixel (theX + x, theY + y) pairs with
    // source pixel (r.mX + x, r.mY + y).
    for (int y = 0; y < r.mHeight; y++)
        for (int x = 0; x < r.mWidth; x++)
            thePixel(theDest.mBits[size_t(theY + y) * size_t(theDest.mWidth) + size_t(theX + x)],
                     theSrc.mBits[size_t(r.mY + y) * size_t(theSrc.mWidth) + size_t(r.mX + x)]);
}

// Chooses between two paths. A see-through destination or any non-white colour goes per pixel
// through RefOver. Only an opaque destination with plain white uses the run bytes, copying or
// blending a whole run at a time.
void RefNormalBlit(Pixmap& theDest, bool theDestHasTransOrAlpha, const Pixmap& theSrc,
                   const uint8_t* theRuns, int theX, int theY, Rect theSrcRect,
                   const Color& theColor) {
    if (!RefClipBlit(theX, theY, theSrcRect, theDest.mWidth, theDest.mHeight, theSrc.mWidth,
                     theSrc.mHeight))
        return;
    if (theDestHasTransOrAlpha || theColor != Color::White) {
        const bool aWhite = theColor == Color::White;
        // For a grey colour the three channels are equal, so taking red for all three gives the
        // same values.
        const bool aGrey = theColor.mRed == theColor.mGreen && theColor.mGreen == theColor.mBlue;
        const int cr = theColor.mRed, cg = aGrey ? theColor.mRed : theColor.mGreen,
                  cb = aGrey ? theColor.mRed : theColor.mBlue;
        RefEachPixel(theDest, theSrc, theX, theY, theSrcRect, [&](uint32_t& d, uint32_t s) {
            const int sA = int(s >> 24);
            const int sr = int((s >> 16) & 0xFF), sg = int((s >> 8) & 0xFF), sb = int(s & 0xFF);
            if (aWhite) {
                if (sA != 0) d = RefOver(d, sr, sg, sb, sA);
                return;
            }
            // A tinted blit weights by colour alpha times source alpha and scales each source
            // channel by the colour channel. Example: source 0xFFC86432 with grey 128 at alpha 255
            // on opaque black gives k = 255, red (200 * 128) >> 8 = 100, then (100 * 255) >> 8 =
            // 99, so 0x63.
            const int k = theColor.mAlpha * sA / 255;
            if (k != 0) d = RefOver(d, (sr * cr) >> 8, (sg * cg) >> 8, (sb * cb) >> 8, k);
        });
        return;
    }
    const Rect& r = theSrcRect;
    for (int y = 0; y < r.mHeight; y++) {
        uint32_t* d = &theDest.mBits[size_t(theY + y) * size_t(theDest.mWidth) + size_t(theX)];
        const size_t aRow = size_t(r.mY + y) * size_t(theSrc.mWidth) + size_t(r.mX);
        int x = 0;
        while (x < r.mWidth) {
            // Each run byte counts the same-class pixels from that position to the row end, at
            // most 255. A blit that ends before the run does would overrun, so the run is capped
            // at the width left. A start mid-run works because every position has its own count.
            const int aRun = std::min(int(theRuns[aRow + size_t(x)]), r.mWidth - x);
            // The first pixel's alpha decides the run's class. Alpha 0 skips the run, alpha 255
            // copies it, and any other alpha blends each pixel with its own alpha.
            const uint32_t anAlpha = theSrc.mBits[aRow + size_t(x)] >> 24;
            if (anAlpha == 255) {
                for (int i = 0; i < aRun; i++) d[x + i] = theSrc.mBits[aRow + size_t(x + i)];
            } else if (anAlpha != 0) {
                for (int i = 0; i < aRun; i++)
                    d[x + i] = RefOverOpaque(d[x + i], theSrc.mBits[aRow + size_t(x + i)]);
            }
            x += aRun;
        }
    }
}

// Adds source colour to the destination RGB in one of four ways, depending on white or tinted and
// on whether the source image has alpha. A source without the alpha flag adds its RGB even where
// its alpha is 0. Example: white, source 0x80FF0000 with alpha, on 0xFF100000 adds (255 * 128) >>
// 8 = 127 to 0x10, so 0x8F.
void RefAdditiveBlit(Pixmap& theDest, const Pixmap& theSrc, bool theSrcHasAlpha, int theX,
                     int theY, Rect theSrcRect, const Color& theColor, const uint8_t* theTable) {
    if (!RefClipBlit(theX, theY, theSrcRect, theDest.mWidth, theDest.mHeight, theSrc.mWidth,
                     theSrc.mHeight))
        return;
    auto R = [](uint32_t s) { return int((s >> 16) & 0xFF); };
    auto G = [](uint32_t s) { return int((s >> 8) & 0xFF); };
    auto B = [](uint32_t s) { return int(s & 0xFF); };
    const bool aWhite = theColor == Color::White;
    // The tint is premultiplied by its own alpha with integer division. For (255, 128, 0, 128)
    // this gives cr = 128, cg = 64, cb = 0.
    const int cr = theColor.mRed * theColor.mAlpha / 255;
    const int cg = theColor.mGreen * theColor.mAlpha / 255;
    const int cb = theColor.mBlue * theColor.mAlpha / 255;
    RefEachPixel(theDest, theSrc, theX, theY, theSrcRect, [&](uint32_t& d, uint32_t s) {
        const int sA = int(s >> 24);
        int ar, ag, ab;
        if (aWhite && theSrcHasAlpha) {
            ar = (R(s) * sA) >> 8, ag = (G(s) * sA) >> 8, ab = (B(s) * sA) >> 8;
        } else if (aWhite) {
            ar = R(s), ag = G(s), ab = B(s);
        } else if (theSrcHasAlpha) {
            // Two factors of up to 255 are divided out at once by 65536. Example: 128 * 128 * 128
            // / 65536 = 32.
            ar = R(s) * cr * sA / 65536, ag = G(s) * cg * sA / 65536, ab = B(s) * cb * sA / 65536;
        } else {
            ar = (R(s) * cr) >> 8, ag = (G(s) * cg) >> 8, ab = (B(s) * cb) >> 8;
        }
        // The destination alpha is kept as it was; only RGB goes through the table.
        d = (d & 0xFF000000u) | RefAddRGB(d, ar, ag, ab, theTable);
    });
}

// ---------------------------------------------------------------- random input

struct Random {
    // Fixed seeds make every failing case repeat exactly; Int is inclusive at both ends.
    std::mt19937 mGen;
    explicit Random(unsigned theSeed) : mGen(theSeed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mGen); }
    uint32_t Word() { return uint32_t(mGen()); }

    // Runs of transparent, opaque and translucent pixels (so the run bytes
    // matter), or only opaque ones; theColors > 0 draws from that many colours.
    Pixmap Image(int w, int h, bool opaque, int theColors) {
        // Pixels come in runs of 1 to 20. Each run is all transparent, all opaque or all
        // translucent (1 to 254), or all opaque when requested. With a palette, alpha comes from
        // the drawn palette word instead (or 255 when opaque). The image then holds at most
        // theColors distinct words, few enough for Palletize to succeed.
        std::vector<uint32_t> aPalette;
        for (int i = 0; i < theColors; i++) aPalette.push_back(Word());
        Pixmap p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
        size_t i = 0;
        while (i < p.mBits.size()) {
            const int aKind = opaque ? 1 : Int(0, 2);
            const size_t aRun = std::min(p.mBits.size() - i, size_t(Int(1, 20)));
            for (size_t n = 0; n < aRun; n++, i++) {
                uint32_t c = theColors > 0 ? aPalette[size_t(Int(0, theColors - 1))] : Word();
                uint32_t a = aKind == 0 ? 0 : aKind == 1 ? 255 : uint32_t(Int(1, 254));
                if (theColors > 0) a = opaque ? 255 : c >> 24;
                p.mBits[i] = (a << 24) | (c & 0xFFFFFF);
            }
        }
        return p;
    }

    // Three of the eight outcomes are plain white, so the white-only paths are hit often. Case 4
    // gives alpha 0 or 1, where k rounds to 0 and nothing may change.
    Color AnyColor() {
        switch (Int(0, 7)) {
            case 0:
            case 6:
            case 7: return Color::White;
            case 1: return Color(255, 255, 255, Int(0, 254));  // white, translucent
            case 2: {
                int c = Int(0, 255);
                return Color(c, c, c, Int(0, 255));  // grey
            }
            case 3: return Color(Int(0, 255), Int(0, 255), Int(0, 255), 255);
            case 4: return Color(Int(0, 255), Int(0, 255), Int(0, 255), Int(0, 1));
            default: return Color(Int(0, 255), Int(0, 255), Int(0, 255), Int(0, 255));
        }
    }

    // A source rect and position that may stick out of either image.
    void Placement(int sw, int sh, int dw, int dh, Rect& theSrcRect, int& x, int& y) {
        // Half the time the source rect starts in the first quarter but keeps full size, so it
        // sticks out at the right and bottom. Otherwise it may start up to 3 pixels outside, have
        // any size up to 4 past the image, and land up to 8 pixels off the destination.
        if (Int(0, 1) == 0) {  // mostly inside both
            theSrcRect = Rect(Int(0, sw / 4), Int(0, sh / 4), sw, sh);
            x = Int(0, dw / 4), y = Int(0, dh / 4);
            return;
        }
        theSrcRect = Rect(Int(-3, sw - 1), Int(-3, sh - 1), Int(0, sw + 4), Int(0, sh + 4));
        x = Int(-8, dw), y = Int(-8, dh);
    }
};

// Puts the pixmap's words into a new MemoryImage through SetBits. The optional app is what a
// destination needs to find the add table used by additive blits.
std::unique_ptr<MemoryImage> ToImage(const Pixmap& p, KavoAppBase* theApp = nullptr) {
    auto anImage = std::make_unique<MemoryImage>(theApp);
    anImage->SetBits(p.mBits.data(), p.mWidth, p.mHeight, true);
    return anImage;
}

// Reads exactly width * height words, leaving out the guard word stored after the last pixel.
std::vector<uint32_t> BitsOf(MemoryImage* theImage) {
    uint32_t* aBits = theImage->GetBits();
    return std::vector<uint32_t>(aBits, aBits + size_t(theImage->mWidth) * theImage->mHeight);
}

}  // namespace

// Each of 400 cases fills a random rect on a small random image and compares it with RefFillRect.
// The mode argument is random but the reference ignores it, so FillRect must ignore it too.
TEST(MemoryImageVectorEquivalence, FillRectMatchesScalarLoop) {
    Random aRandom(11);
    for (int aCase = 0; aCase < 400; aCase++) {
        const int w = aRandom.Int(1, 40), h = aRandom.Int(1, 6);
        Pixmap aDest = aRandom.Image(w, h, aRandom.Int(0, 1) == 0, 0);
        if (aRandom.Int(0, 1) == 0)  // mostly opaque with a few see-through pixels
            for (uint32_t& p : aDest.mBits) p |= aRandom.Int(0, 9) != 0 ? 0xFF000000u : 0;
        auto anImage = ToImage(aDest);
        // The rect may start left of or above the image and reach past it, so clipping is checked
        // in every case.
        const Rect aRect(aRandom.Int(-4, w), aRandom.Int(-2, h), aRandom.Int(0, w + 6),
                         aRandom.Int(0, h + 3));
        const Color aColor = aRandom.AnyColor();
        anImage->FillRect(aRect, aColor, aRandom.Int(0, 1));
        RefFillRect(aDest, aRect, aColor);
        ASSERT_EQ(BitsOf(anImage.get()), aDest.mBits) << "case " << aCase;
    }
}

TEST(MemoryImageVectorEquivalence, BlitsMatchScalarLoops) {
    Random aRandom(29);
    KavoAppBase anApp;
    // aPlainTable keeps the app's own table so it can be put back after a case that used the odd
    // one.
    uint8_t aPlainTable[512], anOddTable[512];
    std::copy_n(anApp.mAdd8BitMaxTable, 512, aPlainTable);
    // Identity below 200, then values that repeat 200 to 206. A vectorised add that simply
    // saturated would not match this table.
    for (int i = 0; i < 512; i++) anOddTable[i] = uint8_t(i < 200 ? i : 200 + i % 7);
    for (int aCase = 0; aCase < 3000; aCase++) {
        const int sw = aRandom.Int(1, 40), sh = aRandom.Int(1, 5);
        const int dw = aRandom.Int(1, 48), dh = aRandom.Int(1, 6);
        const bool aPalette = aRandom.Int(0, 3) == 0;
        Pixmap aSrc = aRandom.Image(sw, sh, aRandom.Int(0, 3) == 0, aPalette ? 12 : 0);
        Pixmap aDest = aRandom.Image(dw, dh, aRandom.Int(0, 2) != 0, 0);
        // An application with a table that does not just saturate: the lookups
        // must still be the ones used.
        const bool anOdd = aRandom.Int(0, 5) == 0;
        // Both the image under test (through anApp) and the reference read this same table, so the
        // lookups must agree entry for entry.
        std::copy_n(anOdd ? anOddTable : aPlainTable, 512,
                    anApp.mAdd8BitMaxTable);
        auto aSrcImage = ToImage(aSrc);
        if (aPalette) {
            // Palette sources check that blits read through the colour table, and give the
            // reference the same pixels.
            ASSERT_TRUE(aSrcImage->Palletize());
        }
        auto aDestImage = ToImage(aDest, &anApp);
        // The flags are read from the image after SetBits, so the reference takes the same
        // per-pixel or run path that Blit must take.
        const bool aDestSeeThrough = aDestImage->mHasTrans || aDestImage->mHasAlpha;
        const bool aSrcHasAlpha = aSrcImage->mHasAlpha;
        // The run bytes are copied before Blit, so RefNormalBlit uses the source's runs as Blit
        // saw them. They cover all sw * sh source pixels.
        const std::vector<uint8_t> aRuns(aSrcImage->GetRLAlphaData(),
                                         aSrcImage->GetRLAlphaData() + size_t(sw) * size_t(sh));
        Rect aSrcRect;
        int x, y;
        aRandom.Placement(sw, sh, dw, dh, aSrcRect, x, y);
        const Color aColor = aRandom.AnyColor();
        // Mode 0 is normal and mode 1 is additive; the reference treats anything that is not
        // DRAWMODE_NORMAL as additive.
        const int aMode = aRandom.Int(0, 1);
        aDestImage->Blit(aSrcImage.get(), x, y, aSrcRect, aColor, aMode);
        if (aMode == DRAWMODE_NORMAL)
            RefNormalBlit(aDest, aDestSeeThrough, aSrc, aRuns.data(), x, y, aSrcRect, aColor);
        else
            RefAdditiveBlit(aDest, aSrc, aSrcHasAlpha, x, y, aSrcRect, aColor,
                            anApp.mAdd8BitMaxTable);
        ASSERT_EQ(BitsOf(aDestImage.get()), aDest.mBits)
            << "case " << aCase << " mode " << aMode << " palette " << aPalette;
    }
}
