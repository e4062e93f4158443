#pragma once
// Writers of small image files for the reader tests: a scratch folder, raw
// bytes, and PNG, JPEG, GIF and JPEG-2000 encoders independent of ours.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imgtest {

// A fresh folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string Path(const std::string& theName) const { return (mDir / theName).string(); }

private:
    std::filesystem::path mDir;
};

void WriteBytes(const std::string& thePath, const std::vector<uint8_t>& theBytes);

// PNG through libpng: rows of raw samples in the given colour type and depth.
struct PngSpec {
    int width = 0, height = 0, bitDepth = 8, colorType = 0;
    bool interlaced = false;
    std::vector<uint8_t> samples;          // packed rows as libpng expects them
    std::vector<uint32_t> palette;         // 0xRRGGBB entries
    std::vector<uint8_t> paletteAlpha;     // tRNS for palette images
    int transparentGrey = -1;              // tRNS for grey images
};
void WritePng(const std::string& thePath, const PngSpec& theSpec);

// JPEG through libjpeg: components 1 (grey), 3 (RGB) or 4 (CMYK with the
// Adobe marker libjpeg writes); quality 100.
void WriteJpeg(const std::string& thePath, int theWidth, int theHeight, int theComponents,
               const std::vector<uint8_t>& theSamples);

// GIF LZW code stream of the indices: codes of growing width up to 12 bits,
// a clear code whenever the table is full.
std::vector<uint8_t> GifLzw(const std::vector<uint8_t>& theIndices, int theMinCodeSize);
// Packs explicit codes of explicit widths into sub-blocks (with the final 0).
std::vector<uint8_t> GifPackCodes(const std::vector<std::pair<int, int>>& theCodes);
// A whole GIF file around an LZW stream.
struct GifSpec {
    int width = 0, height = 0;
    std::vector<uint32_t> globalTable;  // 0xRRGGBB; size a power of two
    std::vector<uint32_t> localTable;
    bool interlaced = false;
    int transparentIndex = -1;
    int minCodeSize = 2;
    std::vector<uint8_t> lzw;  // sub-blocks including the terminating 0
    bool comment = false;      // add a comment and an application extension first
};
std::vector<uint8_t> MakeGif(const GifSpec& theSpec);

// JPEG-2000 through OpenJPEG, lossless: 0xAARRGGBB pixels as 3 or 4 components.
void WriteJ2K(const std::string& thePath, int theWidth, int theHeight,
              const std::vector<uint32_t>& thePixels, int theComponents, bool jp2);

// A 32-bit TGA with the given depth and descriptor bytes.
std::vector<uint8_t> MakeTga(int theWidth, int theHeight, int theDepth, int theDescriptor,
                             const std::vector<uint32_t>& thePixels);

}  // namespace imgtest
