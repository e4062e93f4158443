#pragma once
// The anti-aliased line walk of both drawing paths (in-memory images and
// locked surfaces); each path brings its own pixel blend.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "graphics/TruncToInt.h"

namespace Kavo {

// Walks a coverage line in 16.16 fixed point, two pixels a step, and hands
// every pixel inside a theWidth x theHeight image to thePlot(x, y, coverage),
// coverage 0..255. The walk starts at the end with the smaller real y and
// leans to the side of the line's real run, so lines nearly parallel to an
// axis stay on their side; both ends in one pixel draw that pixel once.
template <typename Plot>
void WalkLineAA(double theStartX, double theStartY, double theEndX, double theEndY,
                int theWidth, int theHeight, Plot thePlot) {
    auto aPlot = [&](int64_t x, int64_t y, uint32_t theCoverage) {
        if (x >= 0 && y >= 0 && x < theWidth && y < theHeight) thePlot(int(x), int(y), theCoverage);
    };
    double xs = theStartX, ys = theStartY, xe = theEndX, ye = theEndY;
    if (ye < ys) {
        std::swap(xs, xe);
        std::swap(ys, ye);
    }
    const int x1 = TruncToInt(xs), y1 = TruncToInt(ys), x2 = TruncToInt(xe), y2 = TruncToInt(ye);
    const int64_t dxi = std::abs(int64_t(x2) - x1);
    const int64_t dyi = int64_t(y2) - y1;
    const int d = xe - xs < 0 ? -1 : 1;
    const double DX = std::fabs(xe - xs), DY = ye - ys;
    int64_t acc = int64_t(std::fabs(ys - std::trunc(ys)) * std::fabs(xs - std::trunc(xs)) * 65536);
    auto f = [&acc]() { return uint32_t(acc >> 8) & 0xFF; };

    aPlot(x1, y1, 255 - f());
    if (dxi == 0 && dyi == 0) return;

    const bool yMajor = dxi < dyi;
    double aStepD = yMajor ? DX / DY * 65536 : DY / DX * 65536;
    if (!std::isfinite(aStepD)) aStepD = 0;
    const int64_t aStep = int64_t(std::clamp(aStepD, -2147483647.0, 2147483647.0));
    // Past the image the walk draws nothing more: its length is bounded by it.
    const int64_t aSteps = std::min<int64_t>((yMajor ? dyi : dxi) - 1,
                                             int64_t(theWidth) + int64_t(theHeight) + 2 +
                                                 std::abs(int64_t(yMajor ? y1 : x1)));
    int64_t x = x1, y = y1;
    for (int64_t i = 0; i < aSteps; i++) {
        acc += aStep;
        if (acc >= 0x10000) {
            if (yMajor) x += d;
            else y++;
            acc &= 0xFFFF;
        }
        if (yMajor) y++;
        else x += d;
        aPlot(x, y, 255 - f());
        if (yMajor) aPlot(x + d, y, f());
        else aPlot(x, y + 1, f());
    }
    aPlot(x2, y2, 255 - f());
}

}  // namespace Kavo
