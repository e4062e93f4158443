// The JPEG-2000 codec over OpenJPEG.
#include "resources/J2KCodec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace J2K {

namespace {

// Each entry point returns one of these codes and also leaves it in tLastError, and GetErrorStr
// gives its text.
enum ErrorCode {
    kOk = 0,
    kErrBadArgument = 1,
    kErrRead = 2,
    kErrFormat = 3,
    kErrHeader = 4,
    kErrDecode = 5,
    kErrTooLarge = 6,
    kErrBuffer = 7,
};

// Streams and images larger than these are refused.
constexpr size_t kMaxStreamBytes = size_t(256) << 20;
// This allows 16,777,216 pixels, for example 4096 by 4096.
constexpr uint64_t kMaxPixels = uint64_t(1) << 24;

// Each thread keeps its own last error.
thread_local int tLastError = kOk;

// The code is returned as well as recorded, so callers can write `return Fail(...)`.
int Fail(int theError) {
    tLastError = theError;
    return theError;
}

}  // namespace

// The whole stream is held in memory, and OpenJPEG reads it back through the Stream callbacks
// using mPos as the cursor.
struct Image {
    std::vector<uint8_t> mData;  // the whole stream
    size_t mPos = 0;
    OPJ_CODEC_FORMAT mFormat = OPJ_CODEC_UNKNOWN;
    opj_codec_t* mCodec = nullptr;
    opj_stream_t* mStream = nullptr;
    opj_image_t* mImage = nullptr;  // header, then the decoded components
    // This flag makes the first Decode call run the codec; later calls convert the already decoded
    // components again.
    bool mDecoded = false;
    // The callbacks are set only by OpenCustom, and Close calls their mClose with mUser.
    const StreamCallbacks* mCallbacks = nullptr;
    void* mUser = nullptr;
};

namespace {

// Returns at most what remains, and -1 once nothing is left. Example: with 10 bytes left and 4096
// asked, it returns 10, then -1 on the next call.
OPJ_SIZE_T StreamRead(void* theBuffer, OPJ_SIZE_T theCount, void* theUser) {
    auto* anImage = static_cast<Image*>(theUser);
    size_t aLeft = anImage->mData.size() - anImage->mPos;
    if (aLeft == 0) return OPJ_SIZE_T(-1);
    size_t aCount = std::min(aLeft, size_t(theCount));
    std::memcpy(theBuffer, anImage->mData.data() + anImage->mPos, aCount);
    anImage->mPos += aCount;
    return aCount;
}

// The skip is clamped to the start or the end, and returns the distance actually moved, which is
// negative when moving backwards.
OPJ_OFF_T StreamSkip(OPJ_OFF_T theCount, void* theUser) {
    auto* anImage = static_cast<Image*>(theUser);
    if (theCount < 0) {
        OPJ_OFF_T aBack = std::min<OPJ_OFF_T>(-theCount, OPJ_OFF_T(anImage->mPos));
        anImage->mPos -= size_t(aBack);
        return -aBack;
    }
    OPJ_OFF_T aLeft = OPJ_OFF_T(anImage->mData.size() - anImage->mPos);
    OPJ_OFF_T aSkip = std::min(theCount, aLeft);
    anImage->mPos += size_t(aSkip);
    return aSkip;
}

// Seeking to exactly the stream size is allowed; any position past it is refused.
OPJ_BOOL StreamSeek(OPJ_OFF_T thePos, void* theUser) {
    auto* anImage = static_cast<Image*>(theUser);
    if (thePos < 0 || uint64_t(thePos) > anImage->mData.size()) return OPJ_FALSE;
    anImage->mPos = size_t(thePos);
    return OPJ_TRUE;
}

void QuietMessage(const char*, void*) {}

int GetVersion() { return 0x120000; }

// Close accepts null and any partly opened image, releasing only what exists. Every failure in
// OpenStream ends here, so those callers simply get null.
void Close(Image* theImage) {
    if (theImage == nullptr) return;
    if (theImage->mImage != nullptr) opj_image_destroy(theImage->mImage);
    if (theImage->mCodec != nullptr) opj_destroy_codec(theImage->mCodec);
    if (theImage->mStream != nullptr) opj_stream_destroy(theImage->mStream);
    if (theImage->mCallbacks != nullptr && theImage->mCallbacks->mClose != nullptr)
        theImage->mCallbacks->mClose(theImage->mUser);
    delete theImage;
}

// Chooses the codec by the stream's signature, reads the main header.
Image* OpenStream(Image* theImage) {
    static const uint8_t kJp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    // The 12-byte signature is tried before the 4-byte one. Any other stream is refused as
    // kErrFormat and closed.
    const std::vector<uint8_t>& d = theImage->mData;
    if (d.size() >= 12 && std::memcmp(d.data(), kJp2, 12) == 0) theImage->mFormat = OPJ_CODEC_JP2;
    else if (d.size() >= 4 && std::memcmp(d.data(), kJ2k, 4) == 0) theImage->mFormat = OPJ_CODEC_J2K;
    else {
        Fail(kErrFormat);
        Close(theImage);
        return nullptr;
    }
    theImage->mCodec = opj_create_decompress(theImage->mFormat);
    // OPJ_TRUE creates an input stream.
    theImage->mStream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (theImage->mCodec == nullptr || theImage->mStream == nullptr) {
        Fail(kErrFormat);
        Close(theImage);
        return nullptr;
    }
    opj_set_info_handler(theImage->mCodec, QuietMessage, nullptr);
    opj_set_warning_handler(theImage->mCodec, QuietMessage, nullptr);
    opj_set_error_handler(theImage->mCodec, QuietMessage, nullptr);
    // No free function is given, so the stream never deletes the Image; Close does that.
    opj_stream_set_user_data(theImage->mStream, theImage, nullptr);
    // Giving the stream its total length tells OpenJPEG where the data ends.
    opj_stream_set_user_data_length(theImage->mStream, theImage->mData.size());
    opj_stream_set_read_function(theImage->mStream, StreamRead);
    opj_stream_set_skip_function(theImage->mStream, StreamSkip);
    opj_stream_set_seek_function(theImage->mStream, StreamSeek);

    opj_dparameters_t aParameters;
    opj_set_default_decoder_parameters(&aParameters);
    if (!opj_setup_decoder(theImage->mCodec, &aParameters) ||
        !opj_read_header(theImage->mStream, theImage->mCodec, &theImage->mImage) ||
        theImage->mImage == nullptr || theImage->mImage->numcomps == 0) {
        Fail(kErrHeader);
        Close(theImage);
        return nullptr;
    }
    const opj_image_t* i = theImage->mImage;
    // The size comes from the image's x0..x1 and y0..y1 bounds, with reversed bounds counting as
    // 0. Example: 5000 by 4000 is 20,000,000 pixels, over the limit, so the open fails with
    // kErrTooLarge.
    uint64_t w = i->x1 > i->x0 ? i->x1 - i->x0 : 0, h = i->y1 > i->y0 ? i->y1 - i->y0 : 0;
    if (w == 0 || h == 0 || w * h > kMaxPixels) {
        Fail(kErrTooLarge);
        Close(theImage);
        return nullptr;
    }
    // A successful open clears any earlier error on this thread.
    tLastError = kOk;
    return theImage;
}

// Reads the whole stream through mRead in 64 KiB chunks until mRead returns 0. A count larger than
// the chunk, or a total past kMaxStreamBytes, fails with kErrRead and runs mClose.
Image* OpenCustom(const StreamCallbacks* theCallbacks, void* theUser) {
    if (theCallbacks == nullptr || theCallbacks->mRead == nullptr) {
        Fail(kErrBadArgument);
        return nullptr;
    }
    auto* anImage = new Image();
    anImage->mCallbacks = theCallbacks;
    anImage->mUser = theUser;
    uint8_t aChunk[65536];
    for (;;) {
        unsigned int aCount = theCallbacks->mRead(aChunk, sizeof(aChunk), theUser);
        if (aCount == 0) break;
        if (aCount > sizeof(aChunk) || anImage->mData.size() + aCount > kMaxStreamBytes) {
            Fail(kErrRead);
            Close(anImage);
            return nullptr;
        }
        anImage->mData.insert(anImage->mData.end(), aChunk, aChunk + aCount);
    }
    return OpenStream(anImage);
}

Image* OpenFile(const char* theFileName) {
    // A null name counts as a read failure.
    std::FILE* aFile = theFileName != nullptr ? std::fopen(theFileName, "rb") : nullptr;
    if (aFile == nullptr) {
        Fail(kErrRead);
        return nullptr;
    }
    auto* anImage = new Image();
    uint8_t aChunk[65536];
    size_t aCount;
    while ((aCount = std::fread(aChunk, 1, sizeof(aChunk), aFile)) > 0) {
        // Unlike OpenCustom, reaching the limit here stops reading and opens the bytes kept so
        // far.
        if (anImage->mData.size() + aCount > kMaxStreamBytes) break;
        anImage->mData.insert(anImage->mData.end(), aChunk, aChunk + aCount);
    }
    std::fclose(aFile);
    return OpenStream(anImage);
}

// Any of the output pointers may be null, and those values are skipped.
int GetInfo(Image* theImage, int* theWidth, int* theHeight, int* theComponents) {
    if (theImage == nullptr || theImage->mImage == nullptr) return Fail(kErrBadArgument);
    const opj_image_t* i = theImage->mImage;
    if (theWidth != nullptr) *theWidth = int(i->x1 - i->x0);
    if (theHeight != nullptr) *theHeight = int(i->y1 - i->y0);
    if (theComponents != nullptr) *theComponents = int(i->numcomps);
    return kOk;
}

// Levels run from 0 to 31. Example: width 1001 at level 2 gives (1001+3)/4 = 251.
int GetResolutionDimensions(Image* theImage, int theLevel, int* theWidth, int* theHeight) {
    if (theImage == nullptr || theImage->mImage == nullptr || theLevel < 0 || theLevel > 31)
        return Fail(kErrBadArgument);
    const opj_image_t* i = theImage->mImage;
    // A level divides both sizes by 2^level, rounding up.
    uint64_t aDiv = uint64_t(1) << theLevel;
    if (theWidth != nullptr) *theWidth = int((uint64_t(i->x1 - i->x0) + aDiv - 1) / aDiv);
    if (theHeight != nullptr) *theHeight = int((uint64_t(i->y1 - i->y0) + aDiv - 1) / aDiv);
    return kOk;
}

// The 8-bit value of one component sample.
int Sample(const opj_image_comp_t& c, int x, int y, int theWidth, int theHeight) {
    // The output pixel is mapped onto the component's own grid, for subsampled components.
    // Example: width 100, c.w 50 and x 99 give 49, clamped to the last column.
    int cx = int(std::min<int64_t>(int64_t(x) * c.w / theWidth, int64_t(c.w) - 1));
    int cy = int(std::min<int64_t>(int64_t(y) * c.h / theHeight, int64_t(c.h) - 1));
    int64_t v = c.data[size_t(cy) * c.w + size_t(cx)];
    int aPrec = int(std::clamp<OPJ_UINT32>(c.prec, 1, 31));
    // Signed samples are moved into the unsigned range by adding half the range, so an 8-bit -128
    // becomes 0.
    if (c.sgnd) v += int64_t(1) << (aPrec - 1);
    // Wider samples keep their top 8 bits, so a 12-bit 4095 becomes 255. Narrower ones are scaled,
    // so a 1-bit 1 becomes 255.
    if (aPrec > 8) v >>= (aPrec - 8);
    else if (aPrec < 8) v = v * 255 / ((int64_t(1) << aPrec) - 1);
    return int(std::clamp<int64_t>(v, 0, 255));
}

// Only 4 bytes per pixel is supported: no "bpp=" option, or "bpp=4". Any other value fails before
// decoding.
int Decode(Image* theImage, unsigned char* theBuffer, int theSize, const char* theOptions,
           int thePitch) {
    if (theImage == nullptr || theBuffer == nullptr || theImage->mImage == nullptr)
        return Fail(kErrBadArgument);
    int aBpp = 4;
    if (theOptions != nullptr && std::strstr(theOptions, "bpp=") != nullptr)
        aBpp = std::atoi(std::strstr(theOptions, "bpp=") + 4);
    if (aBpp != 4) return Fail(kErrBadArgument);
    if (!theImage->mDecoded) {
        if (!opj_decode(theImage->mCodec, theImage->mStream, theImage->mImage) ||
            !opj_end_decompress(theImage->mCodec, theImage->mStream))
            return Fail(kErrDecode);
        theImage->mDecoded = true;
    }
    opj_image_t* i = theImage->mImage;
    const int w = int(i->x1 - i->x0), h = int(i->y1 - i->y0);
    // The last row needs only w*4 bytes. Example: w 10, h 3 and pitch 48 need 48*2+40 = 136 bytes.
    if (thePitch < w * 4 || int64_t(thePitch) * (h - 1) + int64_t(w) * 4 > theSize)
        return Fail(kErrBuffer);
    const int aComps = int(i->numcomps);
    for (int c = 0; c < aComps; c++)
        if (i->comps[c].data == nullptr || i->comps[c].w == 0 || i->comps[c].h == 0)
            return Fail(kErrDecode);
    // One or two components give grey, and three or more give colour. Alpha comes from the second
    // component when there are two, and from the fourth when there are four or more.
    const bool aColour = aComps >= 3;
    const bool aYcc = aColour && i->color_space == OPJ_CLRSPC_SYCC;
    for (int y = 0; y < h; y++) {
        auto* aRow = reinterpret_cast<uint32_t*>(theBuffer + size_t(y) * size_t(thePitch));
        for (int x = 0; x < w; x++) {
            int r, g, b;
            if (!aColour) {
                r = g = b = Sample(i->comps[0], x, y, w, h);
            } else {
                r = Sample(i->comps[0], x, y, w, h);
                g = Sample(i->comps[1], x, y, w, h);
                b = Sample(i->comps[2], x, y, w, h);
                if (aYcc) {
                    // sYCC is converted with fixed coefficients and clamped. Example: Y 128 with
                    // cb and cr 128 gives grey 128.
                    int Y = r, cb = g - 128, cr = b - 128;
                    r = std::clamp(int(Y + 1.402 * cr), 0, 255);
                    g = std::clamp(int(Y - 0.344136 * cb - 0.714136 * cr), 0, 255);
                    b = std::clamp(int(Y + 1.772 * cb), 0, 255);
                }
            }
            int a = 255;
            if (aComps == 2) a = Sample(i->comps[1], x, y, w, h);
            else if (aComps >= 4) a = Sample(i->comps[3], x, y, w, h);
            const uint32_t aPixel =
                uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            // memcpy is used because the pitch can leave a row unaligned for uint32_t.
            std::memcpy(&aRow[x], &aPixel, sizeof(aPixel));
        }
    }
    tLastError = kOk;
    return kOk;
}

int GetLastError() { return tLastError; }

const char* GetErrorStr(int theError) {
    switch (theError) {
        case kOk: return "No error";
        case kErrBadArgument: return "Invalid argument";
        case kErrRead: return "Stream could not be read";
        case kErrFormat: return "Not a JPEG-2000 stream";
        case kErrHeader: return "Invalid JPEG-2000 header";
        case kErrDecode: return "JPEG-2000 decoding failed";
        case kErrTooLarge: return "Image too large";
        case kErrBuffer: return "Output buffer too small";
        default: return "Unknown error";
    }
}

}  // namespace

// The table of entry points is built once, on first call, and the same reference is returned every
// time.
const EntryPoints& GetEntryPoints() {
    static const EntryPoints kEntryPoints = {
        GetVersion, OpenCustom, OpenFile, Close, GetInfo, GetResolutionDimensions, Decode,
        GetLastError, GetErrorStr,
    };
    return kEntryPoints;
}

}  // namespace J2K
