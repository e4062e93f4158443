#pragma once
// Image file readers on untrusted bytes: the input is written to a file with
// the reader's extension and read through LoadImageFile, from disk and again
// as an entry of an archive; both reads must give the same image. Every pixel
// of a result is read back so that a short allocation shows.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "resources/ImageLib.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

inline void FuzzTouchImage(const ImageLib::Image* image) {
    if (image->mWidth <= 0 || image->mHeight <= 0 || !image->mBits) __builtin_trap();
    volatile uint32_t sum = 0;
    for (size_t i = 0; i < size_t(image->mWidth) * size_t(image->mHeight); i++) sum = sum + image->mBits[i];
}

inline int FuzzImageFile(const uint8_t* data, size_t size, const char* ext) {
    static const std::string path = [ext] {
        ImageLib::LoadJ2KCodec();
        return FuzzTempPath("quillory_fuzz_image_", ext);
    }();
    static const std::string pakPath = FuzzTempPath("quillory_fuzz_image_", ".pak");
    if (!WriteFuzzInput(path, data, size)) return 0;
    std::unique_ptr<ImageLib::Image> image(ImageLib::LoadImageFile(path, false));
    if (image) FuzzTouchImage(image.get());
    std::remove(path.c_str());

    // The same bytes as an archive entry.
    PakWriterEntry entry;
    entry.name = std::string("fuzzpak\\input") + ext;
    entry.data.assign(data, data + size);
    std::vector<uint8_t> archive;
    if (!BuildPakArchive({entry}, archive) || !WriteFuzzInput(pakPath, archive.data(), archive.size())) return 0;
    std::unique_ptr<ImageLib::Image> packed;
    {
        PakInterface pak;
        PakInterface* previous = PublishPakInterface(&pak);
        if (pak.AddPakFile(pakPath)) packed.reset(ImageLib::LoadImageFile(std::string("fuzzpak/input") + ext, false));
        PublishPakInterface(previous);
    }
    std::remove(pakPath.c_str());
    if (packed) FuzzTouchImage(packed.get());
    if (!image != !packed) __builtin_trap();
    if (image && (image->mWidth != packed->mWidth || image->mHeight != packed->mHeight ||
                  std::memcmp(image->mBits, packed->mBits,
                              size_t(image->mWidth) * size_t(image->mHeight) * sizeof(uint32_t)) != 0))
        __builtin_trap();
    return 0;
}
