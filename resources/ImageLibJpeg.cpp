// JPEG files through libjpeg.
#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <vector>

#include "resources/ImageLib.h"
#include "resources/ImageLibIO.h"

namespace ImageLib {

namespace {

// The standard error manager whose fatal exit returns to the caller.
struct JpegError {
    // mPublic must stay the first member, because ErrorExit casts the jpeg_error_mgr pointer that
    // libjpeg hands back into the whole JpegError to reach mJump.
    jpeg_error_mgr mPublic;
    jmp_buf mJump;
};

void ErrorExit(j_common_ptr theInfo) {
    (*theInfo->err->output_message)(theInfo);
    // libjpeg's fatal handler must not return, so this jumps back to the setjmp in DecodeJpeg or
    // EncodeJpeg, which then return false.
    longjmp(reinterpret_cast<JpegError*>(theInfo->err)->mJump, 1);
}

// Message output stays quiet: failures are reported by the result.
void OutputNothing(j_common_ptr) {}

// The standard error manager with our exit and no messages.
jpeg_error_mgr* QuietErrors(JpegError& theError) {
    // jpeg_std_error fills in every default handler first; only the fatal exit and the message
    // output are replaced afterwards.
    jpeg_error_mgr* anErr = jpeg_std_error(&theError.mPublic);
    anErr->error_exit = ErrorExit;
    anErr->output_message = OutputNothing;
    return anErr;
}

constexpr size_t kJpegBlock = 4096;

// Source manager reading the file through the pak file layer.
struct PakSource {
    // mPublic must stay the first member, because the callbacks cast theInfo->src back into the
    // whole PakSource.
    jpeg_source_mgr mPublic;
    PakFile* mFile;
    JOCTET mBuffer[kJpegBlock];
    // This flag separates an empty file, which is a fatal error, from one that ends early, which
    // only gets a warning.
    bool mStartOfFile;
};

void InitSource(j_decompress_ptr theInfo) {
    reinterpret_cast<PakSource*>(theInfo->src)->mStartOfFile = true;
}

// The function never returns FALSE, so the decoder never suspends. At end of data after the first
// fill, it supplies a two-byte end-of-image marker, so the decoder finishes with what it has and
// any loop waiting for bytes still gets some.
boolean FillInputBuffer(j_decompress_ptr theInfo) {
    auto* aSrc = reinterpret_cast<PakSource*>(theInfo->src);
    size_t aCount = aSrc->mFile->Read(aSrc->mBuffer, kJpegBlock);
    if (aCount == 0) {
        if (aSrc->mStartOfFile) ERREXIT(theInfo, JERR_INPUT_EMPTY);
        WARNMS(theInfo, JWRN_JPEG_EOF);
        aSrc->mBuffer[0] = JOCTET(0xFF);
        aSrc->mBuffer[1] = JOCTET(JPEG_EOI);
        aCount = 2;
    }
    aSrc->mPublic.next_input_byte = aSrc->mBuffer;
    aSrc->mPublic.bytes_in_buffer = aCount;
    aSrc->mStartOfFile = false;
    return TRUE;
}

// This skips across buffer boundaries by refilling. Example: with 100 bytes buffered, skipping
// 5000 subtracts 100 and refills 4096, then subtracts 4096 and refills again, then advances 804
// bytes into the new buffer.
void SkipInputData(j_decompress_ptr theInfo, long theCount) {
    if (theCount <= 0) return;
    auto* aSrc = &theInfo->src[0];
    while (theCount > long(aSrc->bytes_in_buffer)) {
        theCount -= long(aSrc->bytes_in_buffer);
        (*aSrc->fill_input_buffer)(theInfo);
    }
    aSrc->next_input_byte += size_t(theCount);
    aSrc->bytes_in_buffer -= size_t(theCount);
}

void TermSource(j_decompress_ptr) {}

// Plain CMYK is flipped first, so both cases reach the inverted form. Example: inverted c=m=y=255
// and k=128 gives grey 128.
uint32_t CmykToPixel(const JSAMPLE* p, bool inverted) {
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Inverted (Adobe) values: each channel is the ink's absence times the black's absence.
    uint32_t r = uint32_t(c * k / 255), g = uint32_t(m * k / 255), b = uint32_t(y * k / 255);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool DecodeJpeg(jpeg_decompress_struct& theInfo, JpegError& theError,
                std::unique_ptr<Image>& theImage, std::vector<JSAMPLE>& theRow) {
    // Any fatal libjpeg error after this point lands here and returns false. The image and row
    // buffer belong to the caller, so the jump skipping this frame leaves their release to the
    // caller's destructors.
    if (setjmp(theError.mJump)) return false;
    jpeg_read_header(&theInfo, TRUE);
    // Oversized headers are refused before any pixel memory is allocated.
    if (!SizeAcceptable(theInfo.image_width, theInfo.image_height)) return false;
    const bool aCmyk = theInfo.jpeg_color_space == JCS_CMYK || theInfo.jpeg_color_space == JCS_YCCK;
    // libjpeg converts YCCK to CMYK, and CmykToPixel then turns CMYK into RGB.
    if (aCmyk) theInfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&theInfo);
    const int aComponents = theInfo.output_components;
    // Only the grey, RGB and CMYK layouts are handled by the pixel loop below.
    if (aComponents != 1 && aComponents != 3 && !(aCmyk && aComponents == 4)) return false;
    const bool anInverted = aCmyk && theInfo.saw_Adobe_marker;
    const int aWidth = int(theInfo.output_width), aHeight = int(theInfo.output_height);
    theImage.reset(NewImage(aWidth, aHeight));
    theRow.resize(size_t(aWidth) * size_t(aComponents));
    while (theInfo.output_scanline < theInfo.output_height) {
        const int y = int(theInfo.output_scanline);
        JSAMPROW aRows[1] = {theRow.data()};
        if (jpeg_read_scanlines(&theInfo, aRows, 1) != 1) return false;
        uint32_t* aDest = theImage->mBits + size_t(y) * size_t(aWidth);
        const JSAMPLE* p = theRow.data();
        for (int x = 0; x < aWidth; x++, p += aComponents) {
            // Multiplying by 0x010101 copies the grey byte into red, green and blue. Example: 0x40
            // becomes 0x404040.
            if (aComponents == 1) aDest[x] = 0xFF000000u | uint32_t(p[0]) * 0x010101u;
            else if (aComponents == 3)
                aDest[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            else aDest[x] = CmykToPixel(p, anInverted);
        }
    }
    jpeg_finish_decompress(&theInfo);
    return true;
}

}  // namespace

// The caller owns the returned image. The result is null when the file won't open or decoding
// fails.
Image* ReadJpegImage(const std::string& theFileName) {
    PakFile aFile(theFileName);
    if (!aFile.IsOpen()) return nullptr;

    jpeg_decompress_struct anInfo;
    JpegError anError;
    // The error manager must be installed before jpeg_create_decompress, which can itself fail
    // through it.
    anInfo.err = QuietErrors(anError);
    jpeg_create_decompress(&anInfo);

    // The source outlives jpeg_destroy_decompress, because anInfo.src points into it until this
    // function returns.
    auto aSource = std::make_unique<PakSource>();
    aSource->mFile = &aFile;
    aSource->mPublic.init_source = InitSource;
    aSource->mPublic.fill_input_buffer = FillInputBuffer;
    aSource->mPublic.skip_input_data = SkipInputData;
    aSource->mPublic.resync_to_restart = jpeg_resync_to_restart;
    aSource->mPublic.term_source = TermSource;
    // An empty buffer makes libjpeg call FillInputBuffer for the first bytes.
    aSource->mPublic.bytes_in_buffer = 0;
    aSource->mPublic.next_input_byte = nullptr;
    anInfo.src = &aSource->mPublic;

    std::unique_ptr<Image> anImage;
    std::vector<JSAMPLE> aRow;
    bool anOk = DecodeJpeg(anInfo, anError, anImage, aRow);
    // The decompressor is destroyed on both success and failure, after DecodeJpeg has returned
    // from any longjmp.
    jpeg_destroy_decompress(&anInfo);
    return anOk ? anImage.release() : nullptr;
}

namespace {

bool EncodeJpeg(jpeg_compress_struct& theInfo, JpegError& theError, const Image& theImage,
                unsigned char** theBuffer, unsigned long* theSize, std::vector<JSAMPLE>& theRow) {
    if (setjmp(theError.mJump)) return false;
    // libjpeg allocates *theBuffer and updates *theSize as it writes. The caller frees the buffer
    // even when this function fails.
    jpeg_mem_dest(&theInfo, theBuffer, theSize);
    theInfo.image_width = JDIMENSION(theImage.mWidth);
    theInfo.image_height = JDIMENSION(theImage.mHeight);
    theInfo.input_components = 3;
    theInfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before it.
    jpeg_set_defaults(&theInfo);
    jpeg_set_quality(&theInfo, 80, TRUE);
    jpeg_start_compress(&theInfo, TRUE);
    theRow.resize(size_t(theImage.mWidth) * 3);
    while (theInfo.next_scanline < theInfo.image_height) {
        const uint32_t* aSrc = theImage.mBits + size_t(theInfo.next_scanline) * theImage.mWidth;
        for (int x = 0; x < theImage.mWidth; x++) {
            // Each 0xAARRGGBB word gives its red, green and blue bytes; alpha is dropped.
            theRow[size_t(x) * 3] = JSAMPLE((aSrc[x] >> 16) & 0xFF);
            theRow[size_t(x) * 3 + 1] = JSAMPLE((aSrc[x] >> 8) & 0xFF);
            theRow[size_t(x) * 3 + 2] = JSAMPLE(aSrc[x] & 0xFF);
        }
        JSAMPROW aRows[1] = {theRow.data()};
        jpeg_write_scanlines(&theInfo, aRows, 1);
    }
    jpeg_finish_compress(&theInfo);
    return true;
}

}  // namespace

bool WriteJpegFile(const std::string& theFileName, const Image& theImage) {
    if (theImage.mBits == nullptr || !SizeAcceptable(theImage.mWidth, theImage.mHeight))
        return false;
    jpeg_compress_struct anInfo;
    JpegError anError;
    anInfo.err = QuietErrors(anError);
    jpeg_create_compress(&anInfo);
    unsigned char* aBuffer = nullptr;
    unsigned long aSize = 0;
    std::vector<JSAMPLE> aRow;
    bool anOk = EncodeJpeg(anInfo, anError, theImage, &aBuffer, &aSize, aRow);
    jpeg_destroy_compress(&anInfo);
    std::vector<uint8_t> aBytes;
    // The bytes are copied out before the libjpeg buffer is released with std::free.
    if (anOk && aBuffer != nullptr) aBytes.assign(aBuffer, aBuffer + aSize);
    std::free(aBuffer);
    return anOk && WriteEncodedFile(theFileName, aBytes);
}

}  // namespace ImageLib
