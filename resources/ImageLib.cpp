#include "resources/ImageLib.h"

namespace ImageLib {

Image::~Image() { delete[] mBits; }

Image* LoadImageFile(const std::string&, bool, uint32_t) { return nullptr; }
Image* ReadTgaImage(const std::string&) { return nullptr; }
Image* ReadJpegImage(const std::string&) { return nullptr; }
Image* ReadPngImage(const std::string&) { return nullptr; }
Image* ReadGifImage(const std::string&) { return nullptr; }
Image* ReadJ2KImage(const std::string&) { return nullptr; }
bool WritePngFile(const std::string&, const Image&) { return false; }
bool WriteJpegFile(const std::string&, const Image&) { return false; }
void LoadJ2KCodec() {}
void FreeJ2KCodec() {}

}  // namespace ImageLib
