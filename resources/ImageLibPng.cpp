// PNG files through libpng.
#include <png.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include "resources/ImageLib.h"
#include "resources/ImageLibIO.h"

namespace ImageLib {

namespace {

// A short read calls png_error, which reaches SilentError and jumps back to DecodePng's setjmp.
void ReadThroughPak(png_structp thePng, png_bytep theData, png_size_t theLength) {
    auto* aFile = static_cast<PakFile*>(png_get_io_ptr(thePng));
    if (aFile->Read(theData, theLength) < theLength) png_error(thePng, "Read Error");
}

// Encoded bytes are appended to the vector registered as the io pointer in EncodePng.
void WriteToVector(png_structp thePng, png_bytep theData, png_size_t theLength) {
    auto* anOut = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(thePng));
    anOut->insert(anOut->end(), theData, theData + theLength);
}

void FlushNothing(png_structp) {}

// libpng's errors return to the reader through longjmp, without a message;
// warnings are dropped.
[[noreturn]] void SilentError(png_structp thePng, png_const_charp) { png_longjmp(thePng, 1); }
void SilentWarning(png_structp, png_const_charp) {}

// Decodes an opened file; everything it allocates lives outside this frame
// so that a longjmp from libpng leaks nothing.
bool DecodePng(png_structp thePng, png_infop theInfo, PakFile& theFile,
               std::unique_ptr<Image>& theImage, std::vector<png_bytep>& theRows) {
    // Every libpng error after this point returns here, and the function returns false.
    if (setjmp(png_jmpbuf(thePng))) return false;
    png_set_read_fn(thePng, &theFile, ReadThroughPak);
    png_read_info(thePng, theInfo);

    png_uint_32 aWidth = 0, aHeight = 0;
    int aDepth = 0, aColorType = 0, anInterlace = 0;
    png_get_IHDR(thePng, theInfo, &aWidth, &aHeight, &aDepth, &aColorType, &anInterlace, nullptr,
                 nullptr);
    // The size is checked before any transform is set up or pixel memory is allocated.
    if (!SizeAcceptable(aWidth, aHeight)) return false;

    // Every form becomes 8-bit blue, green, red, alpha: one 0xAARRGGBB word.
    png_set_expand(thePng);
    // png_set_expand turns palettes and low-depth grey into 8-bit channels and tRNS into real
    // alpha. strip_16 cuts 16-bit samples down to 8 bits.
    png_set_strip_16(thePng);
    png_set_gray_to_rgb(thePng);
    // The 0xFF filler is added only to pixels that have no alpha after expansion.
    png_set_filler(thePng, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(thePng);
    // This makes png_read_image run every interlace pass itself.
    png_set_interlace_handling(thePng);
    png_read_update_info(thePng, theInfo);
    // The check confirms that the transforms produce 4 bytes per pixel. Example: width 100 must
    // give 400 row bytes.
    if (png_get_rowbytes(thePng, theInfo) != size_t(aWidth) * 4) return false;

    theImage.reset(NewImage(int(aWidth), int(aHeight)));
    // The row pointers point straight into the image's words, so libpng decodes in place with no
    // copy.
    theRows.resize(aHeight);
    for (png_uint_32 y = 0; y < aHeight; y++)
        theRows[y] = reinterpret_cast<png_bytep>(theImage->mBits + size_t(y) * aWidth);
    png_read_image(thePng, theRows.data());
    png_read_end(thePng, nullptr);
    return true;
}

}  // namespace

Image* ReadPngImage(const std::string& theFileName) {
    PakFile aFile(theFileName);
    if (!aFile.IsOpen()) return nullptr;
    png_structp aPng =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (aPng == nullptr) return nullptr;
    png_infop anInfo = png_create_info_struct(aPng);
    if (anInfo == nullptr) {
        png_destroy_read_struct(&aPng, nullptr, nullptr);
        return nullptr;
    }
    std::unique_ptr<Image> anImage;
    std::vector<png_bytep> aRows;
    bool anOk = DecodePng(aPng, anInfo, aFile, anImage, aRows);
    // The read struct is destroyed on both paths, after DecodePng has returned from any jump.
    png_destroy_read_struct(&aPng, &anInfo, nullptr);
    return anOk ? anImage.release() : nullptr;
}

namespace {

bool EncodePng(png_structp thePng, png_infop theInfo, const Image& theImage,
               std::vector<uint8_t>& theOut) {
    if (setjmp(png_jmpbuf(thePng))) return false;
    // Output is collected in memory and written to disk only after encoding has succeeded.
    png_set_write_fn(thePng, &theOut, WriteToVector, FlushNothing);
    png_set_IHDR(thePng, theInfo, png_uint_32(theImage.mWidth), png_uint_32(theImage.mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_8 aBits;
    aBits.red = aBits.green = aBits.blue = aBits.alpha = 8;
    aBits.gray = 0;
    // sBIT records that all four channels carry a full 8 significant bits.
    png_set_sBIT(thePng, theInfo, &aBits);
    png_write_info(thePng, theInfo);
    // The words 0xAARRGGBB lie in memory as blue, green, red, alpha.
    png_set_bgr(thePng);
    for (int y = 0; y < theImage.mHeight; y++)
        png_write_row(thePng, reinterpret_cast<png_const_bytep>(
                                  theImage.mBits + size_t(y) * size_t(theImage.mWidth)));
    png_write_end(thePng, theInfo);
    return true;
}

}  // namespace

bool WritePngFile(const std::string& theFileName, const Image& theImage) {
    if (theImage.mBits == nullptr || !SizeAcceptable(theImage.mWidth, theImage.mHeight))
        return false;
    png_structp aPng =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (aPng == nullptr) return false;
    png_infop anInfo = png_create_info_struct(aPng);
    if (anInfo == nullptr) {
        png_destroy_write_struct(&aPng, nullptr);
        return false;
    }
    std::vector<uint8_t> anOut;
    bool anOk = EncodePng(aPng, anInfo, theImage, anOut);
    png_destroy_write_struct(&aPng, &anInfo);
    // The file is written only when the whole PNG has been encoded.
    return anOk && WriteEncodedFile(theFileName, anOut);
}

}  // namespace ImageLib
