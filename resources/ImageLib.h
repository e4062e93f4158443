#pragma once
// Image files: decoding TGA, JPEG, PNG, GIF and JPEG-2000 files into plain
// 32-bit 0xAARRGGBB pixel arrays, and writing such arrays as PNG or JPEG.
#include <cstdint>
#include <string>

namespace ImageLib {

class Image {
public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() const { return mBits; }

    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr;  // width * height words, owned
};

// Colour of alpha-only images (an alpha companion without its colour image).
constexpr uint32_t kDefaultAlphaImageColor = 0xFFFFFF;

// Reads an image file; tries ".tga", ".jpg", ".png", ".gif", ".j2k", ".jp2" in
// that order when the path has no extension, and merges an alpha companion
// ("_name" or "name_") when lookForAlpha is set. The caller owns the result;
// null when nothing could be read. theAlphaColor colours an alpha-only image.
Image* LoadImageFile(const std::string& theFileName, bool lookForAlpha = true,
                     uint32_t theAlphaColor = kDefaultAlphaImageColor);

Image* ReadTgaImage(const std::string& theFileName);
Image* ReadJpegImage(const std::string& theFileName);
Image* ReadPngImage(const std::string& theFileName);
Image* ReadGifImage(const std::string& theFileName);
Image* ReadJ2KImage(const std::string& theFileName);

// Writers go straight to disk; a failed write leaves no file behind.
bool WritePngFile(const std::string& theFileName, const Image& theImage);
bool WriteJpegFile(const std::string& theFileName, const Image& theImage);

// The JPEG-2000 codec; loading it is the application's first step.
void LoadJ2KCodec();
void FreeJ2KCodec();

}  // namespace ImageLib
