#pragma once
// Small helpers for pixel-exact image tests.
#include <cstdint>
#include <vector>

#include "graphics/MemoryImage.h"

namespace testutil {

// A w x h image holding the given pixels (flags committed from them).
inline Kavo::MemoryImage* MakeImage(int w, int h, const std::vector<uint32_t>& thePixels) {
    auto* anImage = new Kavo::MemoryImage();
    anImage->SetBits(thePixels.data(), w, h, true);
    return anImage;
}

inline Kavo::MemoryImage* MakeFilled(int w, int h, uint32_t thePixel) {
    return MakeImage(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), thePixel));
}

inline std::vector<uint32_t> Pixels(Kavo::MemoryImage* theImage) {
    uint32_t* aBits = theImage->GetBits();
    return std::vector<uint32_t>(aBits, aBits + size_t(theImage->mWidth) * theImage->mHeight);
}

}  // namespace testutil
