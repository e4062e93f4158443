#pragma once
// Image file readers on untrusted bytes: the input is written to a file with
// the reader's extension and read through LoadImageFile; every pixel of a
// result is read back so that a short allocation shows.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "resources/ImageLib.h"

inline int FuzzImageFile(const uint8_t* data, size_t size, const char* ext) {
    static const std::string path = [ext] {
        ImageLib::LoadJ2KCodec();
        return FuzzTempPath("quillory_fuzz_image_", ext);
    }();
    if (!WriteFuzzInput(path, data, size)) return 0;
    std::unique_ptr<ImageLib::Image> image(ImageLib::LoadImageFile(path, false));
    if (image) {
        if (image->mWidth <= 0 || image->mHeight <= 0 || !image->mBits) __builtin_trap();
        volatile uint32_t sum = 0;
        for (size_t i = 0; i < size_t(image->mWidth) * size_t(image->mHeight); i++)
            sum = sum + image->mBits[i];
    }
    std::remove(path.c_str());
    return 0;
}
