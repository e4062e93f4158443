/*
 * Produces small image files for the reader tests using encoders other than the ones being tested:
 * libpng for PNG, libjpeg for JPEG and OpenJPEG for JPEG-2000, with GIF and TGA bytes assembled by
 * hand. GIF data comes from GifLzw or GifPackCodes. Both feed a BitPacker that packs codes
 * least-significant-bit first and cuts the result into length-prefixed sub-blocks, and MakeGif
 * then wraps that stream in the header, colour tables and extensions. ScratchDir gives each test
 * its own folder under the system temporary path, where WriteBytes and the file writers place
 * their output. WritePng, WriteJpeg and WriteJ2K throw std::runtime_error on some failures.
 */
#include "ImageFileUtil.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <openjpeg.h>

#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

namespace imgtest {

// The static counter makes every ScratchDir in one process differ, even if the random part
// repeats.
ScratchDir::ScratchDir() {
    static int sCounter = 0;
    std::random_device aRandom;
    mDir = std::filesystem::temp_directory_path() /
           ("quillory_img_" + std::to_string(aRandom()) + "_" + std::to_string(sCounter++));
    std::filesystem::create_directories(mDir);
}

// The error_code overload keeps the destructor from throwing when removal fails.
ScratchDir::~ScratchDir() {
    std::error_code anError;
    std::filesystem::remove_all(mDir, anError);
}

void WriteBytes(const std::string& thePath, const std::vector<uint8_t>& theBytes) {
    std::ofstream anOut(thePath, std::ios::binary);
    anOut.write(reinterpret_cast<const char*>(theBytes.data()), std::streamsize(theBytes.size()));
}

void WritePng(const std::string& thePath, const PngSpec& s) {
    std::FILE* aFile = std::fopen(thePath.c_str(), "wb");
    if (aFile == nullptr) throw std::runtime_error("cannot write " + thePath);
    png_structp aPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop anInfo = png_create_info_struct(aPng);
    // libpng reports errors by jumping back here, and this turns that jump into an exception.
    if (setjmp(png_jmpbuf(aPng))) throw std::runtime_error("libpng");
    png_init_io(aPng, aFile);
    png_set_IHDR(aPng, anInfo, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth,
                 s.colorType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> aPalette;
    // Each 0xRRGGBB entry splits into red, green and blue bytes, e.g. 0x102030 gives {0x10, 0x20,
    // 0x30}.
    for (uint32_t c : s.palette)
        aPalette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    if (!aPalette.empty()) png_set_PLTE(aPng, anInfo, aPalette.data(), int(aPalette.size()));
    // For palette images, tRNS holds one alpha per entry and may be shorter than the palette. By
    // the PNG standard, entries past its end stay opaque.
    if (!s.paletteAlpha.empty())
        png_set_tRNS(aPng, anInfo, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    // For grey images, tRNS names a single grey value that becomes fully transparent.
    if (s.transparentGrey >= 0) {
        png_color_16 aGrey{};
        aGrey.gray = png_uint_16(s.transparentGrey);
        png_set_tRNS(aPng, anInfo, nullptr, 0, &aGrey);
    }
    png_write_info(aPng, anInfo);
    // Must come after png_write_info. libpng then swaps each 16-bit sample pair, so 0x34, 0x12 is
    // stored as 0x1234.
    if (s.bitDepth == 16) png_set_swap(aPng);  // samples are given little-endian
    // The samples must hold height equal rows. For example, 2x1 RGBA at 8 bits is 8 bytes over 1
    // row, giving 8 bytes per row.
    size_t aRowBytes = s.samples.size() / size_t(s.height);
    std::vector<png_bytep> aRows;
    for (int y = 0; y < s.height; y++)
        aRows.push_back(const_cast<png_bytep>(s.samples.data() + size_t(y) * aRowBytes));
    png_write_image(aPng, aRows.data());
    png_write_end(aPng, anInfo);
    png_destroy_write_struct(&aPng, &anInfo);
    std::fclose(aFile);
}

void WriteJpeg(const std::string& thePath, int theWidth, int theHeight, int theComponents,
               const std::vector<uint8_t>& theSamples) {
    std::FILE* aFile = std::fopen(thePath.c_str(), "wb");
    if (aFile == nullptr) throw std::runtime_error("cannot write " + thePath);
    jpeg_compress_struct anInfo;
    jpeg_error_mgr anError;
    anInfo.err = jpeg_std_error(&anError);
    jpeg_create_compress(&anInfo);
    jpeg_stdio_dest(&anInfo, aFile);
    anInfo.image_width = JDIMENSION(theWidth);
    anInfo.image_height = JDIMENSION(theHeight);
    anInfo.input_components = theComponents;
    // Any count other than 1 or 3 is written as CMYK.
    anInfo.in_color_space =
        theComponents == 1 ? JCS_GRAYSCALE : theComponents == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&anInfo);
    // Sets quality 100 and forces baseline-compatible quantisation tables.
    jpeg_set_quality(&anInfo, 100, TRUE);
    jpeg_start_compress(&anInfo, TRUE);
    while (anInfo.next_scanline < anInfo.image_height) {
        // Each row starts at scanline × width × components bytes. For example, row 2 of a 16-wide
        // RGB image starts at byte 96.
        JSAMPROW aRow = const_cast<JSAMPROW>(theSamples.data() + size_t(anInfo.next_scanline) *
                                                                     size_t(theWidth) *
                                                                     size_t(theComponents));
        jpeg_write_scanlines(&anInfo, &aRow, 1);
    }
    jpeg_finish_compress(&anInfo);
    jpeg_destroy_compress(&anInfo);
    std::fclose(aFile);
}

namespace {

// Gathers codes least-significant bit first, as GIF requires. mBits holds the pending bits and
// mCount their number, which stays below 8 between calls.
class BitPacker {
public:
    void Put(int theCode, int theWidth) {
        // For example, Put(4, 3) then Put(1, 3) leaves 0b001100 with 6 bits pending, and nothing
        // is emitted yet.
        mBits |= uint64_t(theCode) << mCount;
        mCount += theWidth;
        while (mCount >= 8) {
            mBytes.push_back(uint8_t(mBits));
            mBits >>= 8;
            mCount -= 8;
        }
    }
    // Flushes a partial last byte with zero high bits, then splits the data into blocks of at most
    // 255 bytes, each preceded by its length, and adds a zero terminator. For example, 300 bytes
    // give a 255-block, a 45-block and then 0.
    std::vector<uint8_t> Blocks() {
        if (mCount > 0) mBytes.push_back(uint8_t(mBits));
        std::vector<uint8_t> anOut;
        for (size_t i = 0; i < mBytes.size(); i += 255) {
            size_t n = std::min<size_t>(255, mBytes.size() - i);
            anOut.push_back(uint8_t(n));
            anOut.insert(anOut.end(), mBytes.begin() + long(i), mBytes.begin() + long(i + n));
        }
        anOut.push_back(0);
        return anOut;
    }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mBits = 0;
    int mCount = 0;
};

}  // namespace

// A plain LZW encoder. aTable maps (prefix code, next index) to a code. The clear code is 1 <<
// min, the end code follows it, and free codes start two above clear at width min + 1.
std::vector<uint8_t> GifLzw(const std::vector<uint8_t>& theIndices, int theMinCodeSize) {
    const int aClear = 1 << theMinCodeSize, anEnd = aClear + 1;
    BitPacker aPacker;
    std::map<std::pair<int, int>, int> aTable;
    int aWidth = theMinCodeSize + 1, aNext = aClear + 2;
    aPacker.Put(aClear, aWidth);
    // -1 means no string has been started yet, so the first index simply becomes the prefix.
    int aPrefix = -1;
    for (uint8_t c : theIndices) {
        if (aPrefix < 0) {
            aPrefix = c;
            continue;
        }
        auto anItr = aTable.find({aPrefix, c});
        if (anItr != aTable.end()) {
            aPrefix = anItr->second;
            continue;
        }
        // The current string cannot be extended, so its code is emitted and the extended string
        // becomes the next table entry.
        aPacker.Put(aPrefix, aWidth);
        if (aNext < 4096) {
            aTable[{aPrefix, c}] = aNext++;
            // With min size 2, codes stay 3 bits wide until code 8 is assigned (aNext becomes 9),
            // and then widen to 4.
            if (aNext > (1 << aWidth) && aWidth < 12) aWidth++;
        } else {
            aPacker.Put(aClear, aWidth);
            aTable.clear();
            aWidth = theMinCodeSize + 1;
            aNext = aClear + 2;
        }
        aPrefix = c;
    }
    // Empty input skips this step and yields just the clear and end codes.
    if (aPrefix >= 0) aPacker.Put(aPrefix, aWidth);
    aPacker.Put(anEnd, aWidth);
    return aPacker.Blocks();
}

// Takes codes and widths exactly as given and checks neither, so tests can build streams a reader
// must reject.
std::vector<uint8_t> GifPackCodes(const std::vector<std::pair<int, int>>& theCodes) {
    BitPacker aPacker;
    for (auto [aCode, aWidth] : theCodes) aPacker.Put(aCode, aWidth);
    return aPacker.Blocks();
}

namespace {
void PutTable(std::vector<uint8_t>& theOut, const std::vector<uint32_t>& theTable) {
    for (uint32_t c : theTable) {
        theOut.push_back(uint8_t(c >> 16));
        theOut.push_back(uint8_t(c >> 8));
        theOut.push_back(uint8_t(c));
    }
}
// Returns the smallest n with 2 << n at least the size, which is GIF's table-size field for
// 2^(n+1) entries: size 2 gives 0, size 4 gives 1, size 16 gives 3. PutTable does not pad, so the
// size should be a power of two.
int TableBits(size_t theSize) {
    int aBits = 0;
    while ((size_t(2) << aBits) < theSize) aBits++;
    return aBits;
}
// Little-endian, as GIF stores all 16-bit fields.
void Put16(std::vector<uint8_t>& theOut, int v) {
    theOut.push_back(uint8_t(v));
    theOut.push_back(uint8_t(v >> 8));
}
}  // namespace

std::vector<uint8_t> MakeGif(const GifSpec& s) {
    std::vector<uint8_t> o = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(o, s.width);
    Put16(o, s.height);
    // Writes the global-table flag and size bits. The colour-resolution and sort bits are zero, as
    // are the background index and aspect-ratio bytes that follow.
    o.push_back(s.globalTable.empty() ? 0 : uint8_t(0x80 | TableBits(s.globalTable.size())));
    o.push_back(0);
    o.push_back(0);
    PutTable(o, s.globalTable);
    if (s.comment) {
        // A comment extension and a NETSCAPE2.0 application extension with a loop sub-block, which
        // a reader must skip before reaching the image.
        std::vector<uint8_t> aComment = {0x21, 0xFE, 3, 'h', 'i', '!', 0,
                                         0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                         '2', '.', '0', 3, 1, 0, 0, 0};
        o.insert(o.end(), aComment.begin(), aComment.end());
    }
    if (s.transparentIndex >= 0) {
        // Graphic control extension: flag 1 marks the transparent index as valid, and the delay is
        // zero.
        std::vector<uint8_t> aGce = {0x21, 0xF9, 4, 1, 0, 0, uint8_t(s.transparentIndex), 0};
        o.insert(o.end(), aGce.begin(), aGce.end());
    }
    // Image descriptor at origin 0,0, covering the full width and height.
    o.push_back(0x2C);
    Put16(o, 0);
    Put16(o, 0);
    Put16(o, s.width);
    Put16(o, s.height);
    uint8_t aPacked = s.interlaced ? 0x40 : 0;
    if (!s.localTable.empty()) aPacked |= uint8_t(0x80 | TableBits(s.localTable.size()));
    o.push_back(aPacked);
    PutTable(o, s.localTable);
    // The minimum code size byte is written as given, with no check against the LZW data, so a
    // test can make them disagree.
    o.push_back(uint8_t(s.minCodeSize));
    o.insert(o.end(), s.lzw.begin(), s.lzw.end());
    o.push_back(0x3B);
    return o;
}

void WriteJ2K(const std::string& thePath, int w, int h, const std::vector<uint32_t>& thePixels,
              int theComponents, bool jp2) {
    opj_cparameters_t aParams;
    opj_set_default_encoder_parameters(&aParams);
    aParams.tcp_numlayers = 1;
    aParams.cp_disto_alloc = 1;
    aParams.tcp_rates[0] = 0;  // lossless
    // Each resolution level halves the image, so few levels suit the tiny test images.
    aParams.numresolution = 2;
    std::vector<opj_image_cmptparm_t> aComps(static_cast<size_t>(theComponents));
    for (auto& c : aComps) {
        c = {};
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(w);
        c.h = OPJ_UINT32(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    opj_image_t* anImage =
        opj_image_create(OPJ_UINT32(theComponents), aComps.data(), OPJ_CLRSPC_SRGB);
    anImage->x1 = OPJ_UINT32(w);
    anImage->y1 = OPJ_UINT32(h);
    // Red, green and blue come from bits 16, 8 and 0, and the fourth component takes the top byte.
    // theComponents must be 3 or 4.
    for (int i = 0; i < w * h; i++) {
        uint32_t p = thePixels[size_t(i)];
        anImage->comps[0].data[i] = int((p >> 16) & 0xFF);
        anImage->comps[1].data[i] = int((p >> 8) & 0xFF);
        anImage->comps[2].data[i] = int(p & 0xFF);
        if (theComponents == 4) anImage->comps[3].data[i] = int(p >> 24);
    }
    // Marks the fourth component as opacity, not as a colour channel.
    if (theComponents == 4) anImage->comps[3].alpha = 1;
    opj_codec_t* aCodec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(aCodec, &aParams, anImage);
    opj_stream_t* aStream = opj_stream_create_default_file_stream(thePath.c_str(), OPJ_FALSE);
    // The && stops at the first failed step. Resources are released before any throw.
    bool anOk = opj_start_compress(aCodec, anImage, aStream) &&
                opj_encode(aCodec, aStream) && opj_end_compress(aCodec, aStream);
    opj_stream_destroy(aStream);
    opj_destroy_codec(aCodec);
    opj_image_destroy(anImage);
    if (!anOk) throw std::runtime_error("openjpeg encode");
}

// Byte 2 is the image type, bytes 12–15 hold width and height little-endian, and bytes 16 and 17
// hold depth and descriptor. Each pixel is written as 4 bytes whatever the depth, so 0xAARRGGBB
// appears in memory as B, G, R, A.
std::vector<uint8_t> MakeTga(int w, int h, int theDepth, int theDescriptor,
                             const std::vector<uint32_t>& thePixels) {
    std::vector<uint8_t> o(18, 0);
    o[2] = 2;  // uncompressed true colour
    o[12] = uint8_t(w), o[13] = uint8_t(w >> 8);
    o[14] = uint8_t(h), o[15] = uint8_t(h >> 8);
    o[16] = uint8_t(theDepth);
    o[17] = uint8_t(theDescriptor);
    for (uint32_t p : thePixels)
        for (int i = 0; i < 4; i++) o.push_back(uint8_t(p >> (8 * i)));
    return o;
}

}  // namespace imgtest
