// Rectangle fills and lines straight into a locked surface.
#include <algorithm>
#include <cmath>

#include "graphics/LineWalkAA.h"
#include "graphics/SurfaceDraw.h"

namespace Kavo {

using namespace surface;

namespace {

// Builds one pixel value: f maps each 8-bit colour channel onto that channel's mask, and the
// result is cut to the mask.
uint32_t Masked(const Target& t, uint32_t (*f)(uint32_t M, uint32_t c), const Color& theColor) {
    const uint32_t c[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen), uint32_t(theColor.mBlue)};
    uint32_t out = 0;
    for (int m = 0; m < 3; m++) out += f(t.mChannels[m].mMask, c[m]) & t.mChannels[m].mMask;
    return out;
}

// The additive terms: (c * a / 255) >> (8 - width) per channel.
void AdditiveTerms(const Target& t, const Color& theColor, uint32_t theTerms[3]) {
    const uint32_t a = uint32_t(theColor.mAlpha);
    const uint32_t c[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen), uint32_t(theColor.mBlue)};
    // Example for a five-bit channel: c = 255 and a = 128 give 255 * 128 / 255 = 128, then 128 >>
    // 3 = 16.
    for (int m = 0; m < 3; m++) theTerms[m] = (c[m] * a / 255) >> (8 - t.mChannels[m].mBits);
}

// The part of a rectangle that lies on the surface.
Rect OnSurface(const Rect& theRect, const DDImage& theImage) {
    // The fill loops rely on this clip, because they call Put without a bounds check of their own.
    return theRect.Intersection(Rect(0, 0, theImage.mWidth, theImage.mHeight));
}

}  // namespace

void DDImage::SurfaceFillRect(const Rect& theRect, const Color& theColor) {
    // Video-only surfaces are never locked for software drawing.
    if (mVideoOnly) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    const Rect r = OnSurface(theRect, *this);
    const uint32_t a = uint32_t(theColor.mAlpha);
    const bool is16 = t.mBpp == 16;
    // An opaque fill writes one precomputed value to every pixel.
    if (a == 255) {
        // At 16 bpp, c + 1 lets full intensity fill the mask. Example: red mask 0xF800 with c =
        // 255 gives 0xF800 * 256 >> 8 = 0xF800, while c = 0 gives 0xF8, which the mask turns to 0.
        const uint32_t C = is16 ? Masked(t, [](uint32_t M, uint32_t c) { return (M * (c + 1)) >> 8; }, theColor)
                                : Masked(t, [](uint32_t M, uint32_t c) { return (M * c) >> 8; }, theColor);
        for (int y = r.mY; y < r.mY + r.mHeight; y++)
            for (int x = r.mX; x < r.mX + r.mWidth; x++) t.Put(x, y, C);
        return;
    }
    const uint32_t c[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen), uint32_t(theColor.mBlue)};
    const uint32_t aRound = is16 ? 128 : 127;
    uint32_t S = 0;
    for (int m = 0; m < 3; m++) {
        uint32_t M = t.mChannels[m].mMask;
        // The source term is scaled by alpha once, outside the pixel loop. Example at 16 bpp: a =
        // 128 and c = 200 give (25600 + 128) >> 8 = 100, then the five-bit mask 0x1F gives 31 *
        // 101 >> 8 = 12.
        S += ((M * (((a * c[m] + aRound) >> 8) + 1)) >> 8) & M;
    }
    for (int y = r.mY; y < r.mY + r.mHeight; y++)
        for (int x = r.mX; x < r.mX + r.mWidth; x++) {
            // Each pixel adds the destination, scaled by 256 - a, to the fixed source term; at 16
            // bpp, adding M before the shift rounds up.
            uint32_t d = t.Get(x, y), out = S;
            for (const Channel& ch : t.mChannels) {
                uint32_t M = ch.mMask;
                out += is16 ? ((((d & M) * (256 - a)) + M) >> 8) & M : (((d & M) * (256 - a)) >> 8) & M;
            }
            t.Put(x, y, out);
        }
}

void DDImage::SurfaceFillRectAdditive(const Rect& theRect, const Color& theColor) {
    if (mVideoOnly) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    const Rect r = OnSurface(theRect, *this);
    uint32_t k[3];
    AdditiveTerms(t, theColor, k);
    // AddTerms combines each pixel with the precomputed terms, inside the same clip as the plain
    // fill.
    for (int y = r.mY; y < r.mY + r.mHeight; y++)
        for (int x = r.mX; x < r.mX + r.mWidth; x++) t.Put(x, y, t.AddTerms(t.Get(x, y), k));
}

namespace {

// Walks the pixels of a line as the surface's Bresenham walk does and hands
// each to plot(x, y).
template <typename Plot>
void WalkLine(double x1, double y1, double x2, double y2, Plot plot) {
    // The bounding box of the endpoints ends the walk if a step would leave it.
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    double dx = x2 - x1, dy = y2 - y1;
    // Steep lines (|dx| <= |dy|) step y one row at a time, while flatter ones step x.
    if (std::fabs(dx) <= std::fabs(dy)) {
        double xs = x1, ys = y1, ye = y2;
        // The endpoints are swapped so the walk always moves towards larger y, and negating dx
        // keeps the x step pointing the right way.
        if (dy < 0) {
            xs = x2;
            ys = y2;
            ye = y1;
            dx = -dx;
            dy = -dy;
        }
        const int aStep = dx < 0 ? -1 : 1;
        const int aStraight = int(2 * std::fabs(dx));
        const int aDiagonal = int(2 * (std::fabs(dx) - std::fabs(dy)));
        // The starting error includes the fractional part of the start x, so non-integer endpoints
        // shift where the steps fall.
        int anError = int((xs - std::trunc(xs)) * aStraight + std::trunc(2 * std::fabs(dx) - std::fabs(dy)));
        int x = int(xs);
        // A zero-length line plots only this pixel, because ye equals ys and the loop does not
        // run.
        plot(x, int(ys));
        for (int y = int(ys + 1); double(y) <= ye; y++) {
            // A positive error means x takes a step on this row.
            if (anError > 0) {
                x += aStep;
                if (x < minX || x > maxX || y < minY || y > maxY) return;
                anError += aDiagonal;
            } else {
                anError += aStraight;
            }
            plot(x, y);
        }
    } else {
        double xs = x1, ys = y1, xe = x2;
        if (dx < 0) {
            xs = x2;
            ys = y2;
            xe = x1;
            dx = -dx;
            dy = -dy;
        }
        // A horizontal line gets a step of 0, so y never changes.
        const int aStep = dy < 0 ? -1 : dy > 0 ? 1 : 0;
        const int aStraight = int(2 * std::fabs(dy));
        const int aDiagonal = int(2 * (std::fabs(dy) - std::fabs(dx)));
        int anError = int((ys - std::trunc(ys)) * aStraight + std::trunc(2 * std::fabs(dy) - std::fabs(dx)));
        int y = int(ys);
        plot(int(xs), y);
        for (int x = int(xs) + 1; double(x) <= xe; x++) {
            if (anError > 0) {
                if (x < minX) return;
                y += aStep;
                if (y < minY || x > maxX || y > maxY) return;
                anError += aDiagonal;
            } else {
                anError += aStraight;
            }
            plot(x, y);
        }
    }
}

}  // namespace

void DDImage::SurfaceDrawLine(double theStartX, double theStartY, double theEndX, double theEndY,
                              const Color& theColor) {
    if (mVideoOnly) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    const uint32_t a = uint32_t(theColor.mAlpha);
    const int w = mWidth, h = mHeight;
    // WalkLine does not clip, so every pixel is tested against the surface bounds.
    auto anInside = [w, h](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    if (a == 255) {
        // Opaque lines round each channel by adding M >> 1 before the shift.
        const uint32_t C = Masked(t, [](uint32_t M, uint32_t c) { return (c * M + (M >> 1)) >> 8; }, theColor);
        WalkLine(theStartX, theStartY, theEndX, theEndY, [&](int x, int y) {
            if (anInside(x, y)) t.Put(x, y, C);
        });
        return;
    }
    const uint32_t c[3] = {uint32_t(theColor.mRed), uint32_t(theColor.mGreen), uint32_t(theColor.mBlue)};
    uint32_t S = 0;
    for (int m = 0; m < 3; m++) {
        uint32_t M = t.mChannels[m].mMask;
        // Partial lines prescale the source by alpha with rounding, and each pixel then adds the
        // destination scaled by 256 - a.
        S += ((M * ((a * c[m] + 128) >> 8) + (M >> 1)) >> 8) & M;
    }
    WalkLine(theStartX, theStartY, theEndX, theEndY, [&](int x, int y) {
        if (!anInside(x, y)) return;
        uint32_t d = t.Get(x, y), out = S;
        for (const Channel& ch : t.mChannels)
            out += ((((d & ch.mMask) * (256 - a)) + (ch.mMask >> 1)) >> 8) & ch.mMask;
        t.Put(x, y, out);
    });
}

void DDImage::SurfaceDrawLineAdditive(double theStartX, double theStartY, double theEndX,
                                      double theEndY, const Color& theColor) {
    if (mVideoOnly) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    uint32_t k[3];
    AdditiveTerms(t, theColor, k);
    const int w = mWidth, h = mHeight;
    WalkLine(theStartX, theStartY, theEndX, theEndY, [&](int x, int y) {
        // As in the plain line, pixels outside the surface are dropped one by one.
        if (x >= 0 && y >= 0 && x < w && y < h) t.Put(x, y, t.AddTerms(t.Get(x, y), k));
    });
}

void DDImage::SurfaceDrawLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                                const Color& theColor) {
    if (mVideoOnly) return;
    SurfaceLock aLock(*this);
    if (!aLock.Valid()) return;
    const Target& t = aLock.Get();
    // T is the line colour as a full-strength pixel, which the coverage weight blends with the
    // destination.
    const uint32_t T = Masked(t, [](uint32_t M, uint32_t c) { return (M * c) >> 8; }, theColor);
    const uint32_t a = uint32_t(theColor.mAlpha);
    const int w = mWidth, h = mHeight;

    auto aBlend = [&](int x, int y, uint32_t weight) {
        // Colour alpha scales the coverage weight. Example: a = 127 and a weight of 200 give 128 *
        // 200 >> 8 = 100.
        if (a < 255) weight = ((a + 1) * weight) >> 8;
        uint32_t d = t.Get(x, y), out;
        if (t.mBpp == 32) {
            // As in the blend blits, the 32-bit lanes handle red and blue together and green
            // alone.
            out = (((T & 0x00FF00FF) * weight + (d & 0x00FF00FF) * (256 - weight)) >> 8 & 0x00FF00FF) |
                  (((T & 0x0000FF00) * weight + (d & 0x0000FF00) * (256 - weight)) >> 8 & 0x0000FF00);
        } else if (t.mSpread != 0) {
            const uint32_t K = t.mSpread;
            // The spread 16-bit form uses five-bit weights for both the line and destination
            // terms.
            out = Fold(((Spread(T, K) * (weight >> 3)) >> 5) & K) +
                  Fold(((Spread(d, K) * ((256 - weight) >> 3)) >> 5) & K);
        } else {
            out = 0;
            for (const Channel& ch : t.mChannels) {
                uint32_t M = ch.mMask;
                out += ((((T & M) * weight) + ((d & M) * (256 - weight))) >> 8) & M;
            }
        }
        t.Put(x, y, out);
    };

    // WalkLineAA receives the surface size along with the blend callback.
    WalkLineAA(theStartX, theStartY, theEndX, theEndY, w, h, aBlend);
}

}  // namespace Kavo
