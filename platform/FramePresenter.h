#pragma once
// What a window shows of a frame, worked out in memory: which parts of a frame
// differ from the one shown before, and a frame scaled smoothly into the
// window's pixels, only where it changed. PresentPixels (Window.cpp) uses it
// to send the window just the pixels that changed.
#include <cstdint>
#include <vector>

#include "platform/Window.h"

namespace plat {

// The frame last shown, and where a new one differs from it.
class FrameDiff {
public:
    // The areas of a width x height frame (pitch in bytes) that differ from
    // the frame given before, as rectangles in frame pixels, top to bottom,
    // and the frame remembered for the next call. Only `within` is compared
    // when given (the caller knows nothing changed outside it). Everything
    // counts as changed for the first frame, after Forget, and when the size
    // changed.
    std::vector<ScreenRect> Changes(const uint32_t* pixels, int width, int height, int pitch,
                                    const ScreenRect* within = nullptr);
    // The next frame is taken as wholly changed.
    void Forget() { mWidth = mHeight = 0; }

    // Rows compared in one band: changes inside a band make one rectangle.
    static constexpr int kBand = 16;

private:
    std::vector<uint32_t> mLast;
    int mWidth = 0, mHeight = 0;
};

// A frame of srcWidth x srcHeight drawn into `placed` (a rectangle of the
// destination, which may be larger, smaller or the same size; the source is
// filtered bilinearly when the sizes differ, copied when they are the same),
// but only the destination pixels inside `clip` are written. The destination
// is destWidth x destHeight pixels, destPitch bytes a row, 0x00RRGGBB words.
void ScaleFrame(const uint32_t* src, int srcWidth, int srcHeight, int srcPitch, uint32_t* dest,
                int destWidth, int destHeight, int destPitch, const ScreenRect& placed,
                const ScreenRect& clip);

// The destination pixels of `placed` whose values depend on the source pixels
// in `changed` (source coordinates): the area ScaleFrame must redo. Clipped
// to `placed`.
ScreenRect ScaledArea(const ScreenRect& changed, int srcWidth, int srcHeight, const ScreenRect& placed);

}  // namespace plat
