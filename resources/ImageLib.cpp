// Image files: choosing the reader, alpha companions, and the TGA and GIF
// readers of our own.
#include "resources/ImageLib.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/Files.h"
#include "resources/ImageLibIO.h"
#include "resources/J2KCodec.h"

namespace ImageLib {

Image::~Image() { delete[] mBits; }

// The pixel array is value-initialised, so every pixel starts as 0, fully transparent black;
// callers are expected to have passed the sizes through SizeAcceptable first.
Image* NewImage(int theWidth, int theHeight) {
    auto* anImage = new Image();
    size_t aCount = size_t(theWidth) * size_t(theHeight);
    anImage->mWidth = theWidth;
    anImage->mHeight = theHeight;
    anImage->mBits = new uint32_t[aCount]();
    return anImage;
}

// Measures the file by seeking to its end and reading the position there; -1 when the current
// position cannot be told or the seek fails.
long PakFile::Size() {
    long aPos = PakFTell(mHandle);
    if (aPos < 0 || PakFSeek(mHandle, 0, SEEK_END) != 0) return -1;
    long aSize = PakFTell(mHandle);
    // Puts the position back so a reader can ask for the size in the middle of parsing.
    PakFSeek(mHandle, aPos, SEEK_SET);
    return aSize;
}

bool WriteEncodedFile(const std::string& thePath, const std::vector<uint8_t>& theBytes) {
    return plat::WriteFileAtomic(thePath, theBytes.data(), theBytes.size());
}

// ---------------------------------------------------------------- LoadImageFile

namespace {

std::string Lower(std::string s) {
    // std::tolower requires values representable as unsigned char, so a negative char is cast
    // before the call.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

using Reader = Image* (*)(const std::string&);

struct ReaderEntry {
    const char* mExtension;
    Reader mRead;
};

// Order matters: for a path without an extension, the first reader that returns an image wins, so
// ".tga" is tried before ".jpg" and so on. Both ".j2k" and ".jp2" go to the same reader.
constexpr ReaderEntry kReaders[] = {
    {".tga", ReadTgaImage}, {".jpg", ReadJpegImage}, {".png", ReadPngImage},
    {".gif", ReadGifImage}, {".j2k", ReadJ2KImage},  {".jp2", ReadJ2KImage},
};

// Splits off the extension and lowercases it, then calls only the matching reader with the base
// plus the table's spelling. For example, "gfx/logo.PNG" reads "gfx/logo.png". Without an
// extension, "gfx/logo" tries "gfx/logo.tga", "gfx/logo.jpg" and the rest in turn. An unknown
// extension matches no entry and gives null.
Image* LoadWithoutCompanion(const std::string& theFileName) {
    size_t aSlash = theFileName.find_last_of("/\\");
    size_t aDot = theFileName.find_last_of('.');
    std::string anExt, aBase = theFileName;
    // A dot before the last slash belongs to a folder name. "a.b/c" therefore has no extension.
    if (aDot != std::string::npos && (aSlash == std::string::npos || aDot > aSlash)) {
        anExt = Lower(theFileName.substr(aDot));
        aBase = theFileName.substr(0, aDot);
    }
    for (const ReaderEntry& r : kReaders) {
        if (!anExt.empty() && anExt != r.mExtension) continue;
        if (Image* anImage = r.mRead(aBase + r.mExtension)) return anImage;
    }
    return nullptr;
}

}  // namespace

// The companion is looked for even when the colour image is missing. For "gfx/logo" the first try
// is "gfx/_logo" (underscore before the file name, after any folder) and the second is
// "gfx/logo_". Each try goes through the extension search.
Image* LoadImageFile(const std::string& theFileName, bool lookForAlpha, uint32_t theAlphaColor) {
    std::unique_ptr<Image> anImage(LoadWithoutCompanion(theFileName));
    if (!lookForAlpha) return anImage.release();

    size_t aSlash = theFileName.find_last_of("/\\");
    size_t aNameStart = aSlash == std::string::npos ? 0 : aSlash + 1;
    std::string aLeading(theFileName, 0, aNameStart);
    aLeading.push_back('_');
    aLeading.append(theFileName, aNameStart, std::string::npos);
    std::unique_ptr<Image> anAlpha(LoadWithoutCompanion(aLeading));
    if (anAlpha == nullptr) anAlpha.reset(LoadWithoutCompanion(theFileName + "_"));
    if (anAlpha == nullptr) return anImage.release();

    if (anImage != nullptr) {
        // A companion of a different size is dropped and the colour image is returned unchanged.
        if (anImage->mWidth == anAlpha->mWidth && anImage->mHeight == anAlpha->mHeight) {
            size_t aCount = size_t(anImage->mWidth) * size_t(anImage->mHeight);
            // Only the low byte of each companion pixel (its blue channel) survives the shift, and
            // it replaces the colour pixel's alpha.
            for (size_t i = 0; i < aCount; i++)
                anImage->mBits[i] = (anImage->mBits[i] & 0x00FFFFFF) | (anAlpha->mBits[i] << 24);
        }
        return anImage.release();
    }
    size_t aCount = size_t(anAlpha->mWidth) * size_t(anAlpha->mHeight);
    // With no colour image, the companion's low byte becomes the alpha and theAlphaColor supplies
    // the colour. With the default 0xFFFFFF, a companion byte of 0x80 gives 0x80FFFFFF.
    for (size_t i = 0; i < aCount; i++)
        anAlpha->mBits[i] = (anAlpha->mBits[i] << 24) | theAlphaColor;
    return anAlpha.release();
}

// ---------------------------------------------------------------- TGA

Image* ReadTgaImage(const std::string& theFileName) {
    PakFile aFile(theFileName);
    if (!aFile.IsOpen()) return nullptr;
    uint8_t h[18];
    if (!aFile.ReadExact(h, sizeof(h))) return nullptr;
    // The TGA header stores width and height as little-endian 16-bit values at bytes 12 and 14.
    const int aWidth = h[12] | (h[13] << 8);
    const int aHeight = h[14] | (h[15] << 8);
    const int aDepth = h[16], aDescriptor = h[17];
    // Only uncompressed 32-bit pixels with 8 alpha bits and a top-left origin.
    if (aDepth != 32 || aDescriptor != 0x28) return nullptr;
    if (!SizeAcceptable(aWidth, aHeight)) return nullptr;
    const size_t aBytes = size_t(aWidth) * size_t(aHeight) * 4;
    long aSize = aFile.Size();
    // A file known to be shorter than the header plus the pixel data is refused before the pixel
    // array is allocated. When the size is unknown (-1), the short read below catches it instead.
    if (aSize >= 0 && size_t(aSize) < sizeof(h) + aBytes) return nullptr;
    std::unique_ptr<Image> anImage(NewImage(aWidth, aHeight));
    // Pixels are stored blue, green, red, alpha: little-endian 0xAARRGGBB.
    uint8_t* aDest = reinterpret_cast<uint8_t*>(anImage->mBits);
    if (!aFile.ReadExact(aDest, aBytes)) return nullptr;
    // Rebuilds each word from its own four bytes, so the result is 0xAARRGGBB whatever the host's
    // byte order. Each word reads only its own bytes before it is overwritten.
    for (size_t i = 0; i < size_t(aWidth) * size_t(aHeight); i++) {
        const uint8_t* p = aDest + i * 4;
        anImage->mBits[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                            uint32_t(p[3]) << 24;
    }
    return anImage.release();
}

// ---------------------------------------------------------------- GIF

namespace {

// Reads the LZW data of one image as codes, least significant bit first,
// across the data sub-blocks.
class GifCodeReader {
public:
    explicit GifCodeReader(PakFile& theFile) : mFile(theFile) {}

    // -1 when a zero-length sub-block or the end of the file comes first.
    int Next(int theWidth) {
        // Bits accumulate low-first in mBits. With width 3 and a first byte 0x8C, the first code
        // is 0x8C & 7 = 4, and the remaining five bits wait for the next call. Codes are at most
        // 12 bits wide, so 32 bits always hold the backlog.
        while (mBitCount < theWidth) {
            if (mPos >= mLength) {
                if (mEnded) return -1;
                int aLength = mFile.GetByte();
                if (aLength <= 0) {
                    mEnded = true;
                    return -1;
                }
                mLength = int(mFile.Read(mBlock, size_t(aLength)));
                mPos = 0;
                // A short read marks the end; the bytes already read are still handed out before
                // -1 is returned.
                if (mLength < aLength) mEnded = true;
                if (mLength == 0) return -1;
            }
            mBits |= uint32_t(mBlock[mPos++]) << mBitCount;
            mBitCount += 8;
        }
        int aCode = int(mBits & ((1u << theWidth) - 1));
        mBits >>= theWidth;
        mBitCount -= theWidth;
        return aCode;
    }

private:
    PakFile& mFile;
    uint8_t mBlock[256];
    // mLength and mPos index the current sub-block in mBlock; mBits and mBitCount hold the unused
    // bits.
    int mLength = 0, mPos = 0;
    uint32_t mBits = 0;
    int mBitCount = 0;
    bool mEnded = false;
};

// Consumes length-prefixed sub-blocks up to and including the zero-length terminator. False when
// the file ends first.
bool SkipSubBlocks(PakFile& theFile) {
    uint8_t aBlock[256];
    for (;;) {
        int aLength = theFile.GetByte();
        if (aLength < 0) return false;
        if (aLength == 0) return true;
        if (!theFile.ReadExact(aBlock, size_t(aLength))) return false;
    }
}

bool ReadColorTable(PakFile& theFile, int thePacked, std::vector<uint32_t>& theTable) {
    // The low three bits N give 2^(N+1) entries. N = 7 gives 256 entries, that is 768 bytes. Every
    // entry is made fully opaque.
    size_t aCount = size_t(1) << ((thePacked & 7) + 1);
    std::vector<uint8_t> aRGB(aCount * 3);
    if (!theFile.ReadExact(aRGB.data(), aRGB.size())) return false;
    theTable.resize(aCount);
    for (size_t i = 0; i < aCount; i++)
        theTable[i] = 0xFF000000u | uint32_t(aRGB[i * 3]) << 16 | uint32_t(aRGB[i * 3 + 1]) << 8 |
                      aRGB[i * 3 + 2];
    return true;
}

// Hands the decoded indices out in the row order of the image.
class GifRowWriter {
public:
    GifRowWriter(Image* theImage, bool interlaced, const std::vector<uint32_t>& theTable,
                 int theTransparent)
        : mImage(theImage), mInterlaced(interlaced), mTable(theTable),
          mTransparent(theTransparent) {}

    // False once every row is full.
    bool Put(uint8_t theIndex) {
        // Returning false tells the decoder to stop once the image is full; extra pixel data is
        // ignored.
        if (mRow >= mImage->mHeight) return false;
        uint32_t aPixel = 0;
        // The transparent index and indices past the table's end leave the pixel at 0, fully
        // transparent.
        if (theIndex != mTransparent && theIndex < mTable.size()) aPixel = mTable[theIndex];
        mImage->mBits[size_t(mRow) * size_t(mImage->mWidth) + size_t(mX)] = aPixel;
        if (++mX == mImage->mWidth) {
            mX = 0;
            NextRow();
        }
        return true;
    }

private:
    void NextRow() {
        if (!mInterlaced) {
            mRow++;
            return;
        }
        // Interlaced GIF rows come in four passes: rows 0, 8, 16…, then 4, 12…, then 2, 6…, then
        // 1, 3…. For a height of 3 the order is 0, 2, 1, and after that mRow is 3, which ends the
        // image.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        mRow += kStep[mPass];
        while (mRow >= mImage->mHeight && mPass < 3) {
            mPass++;
            mRow = kStart[mPass];  // a pass holding no row is passed over
        }
    }

    Image* mImage;
    bool mInterlaced;
    // A reference: the table vector must outlive the writer.
    const std::vector<uint32_t>& mTable;
    int mTransparent;
    int mRow = 0, mX = 0, mPass = 0;
};

void DecodeGifLzw(GifCodeReader& theReader, int theMinCodeSize, GifRowWriter& theOut) {
    // For a minimum code size of 2, codes 0 to 3 are literal bytes, 4 clears the table, 5 ends the
    // data, and the first new entry is 6.
    const int aClear = 1 << theMinCodeSize, anEnd = aClear + 1;
    static constexpr int kTableSize = 4096;
    std::vector<uint16_t> aPrefix(kTableSize, 0);
    std::vector<uint8_t> aSuffix(kTableSize, 0), aStack(kTableSize + 1, 0);
    for (int i = 0; i < aClear; i++) aSuffix[size_t(i)] = uint8_t(i);

    int aWidth = theMinCodeSize + 1, aNext = aClear + 2, aPrev = -1;
    uint8_t aFirst = 0;
    for (;;) {
        int aCode = theReader.Next(aWidth);
        // A code beyond the next free entry cannot be decoded, so decoding stops; the rows already
        // written are kept.
        if (aCode < 0 || aCode == anEnd || aCode > aNext) return;
        if (aCode == aClear) {
            aWidth = theMinCodeSize + 1;
            aNext = aClear + 2;
            aPrev = -1;
            continue;
        }
        if (aPrev < 0) {
            // The first code after a clear must be a plain byte.
            if (aCode >= aClear) return;
            if (!theOut.Put(aSuffix[size_t(aCode)])) return;
            aPrev = aCode;
            aFirst = uint8_t(aCode);
            continue;
        }
        // Once all 4096 entries exist, any code other than a clear ends decoding.
        if (aNext >= kTableSize) return;
        int aStackTop = 0, aWalk = aCode;
        // A code equal to the next free entry is the previous string followed by that string's own
        // first byte.
        if (aCode == aNext) {
            aStack[size_t(aStackTop++)] = aFirst;
            aWalk = aPrev;
        }
        // The prefix chain is walked from the last byte back to the first, so the stack is emptied
        // in reverse to write bytes in order. The stack has room for the longest chain plus the
        // extra byte pushed above.
        while (aWalk >= aClear) {
            aStack[size_t(aStackTop++)] = aSuffix[size_t(aWalk)];
            aWalk = aPrefix[size_t(aWalk)];
        }
        aFirst = aSuffix[size_t(aWalk)];
        aStack[size_t(aStackTop++)] = aFirst;
        while (aStackTop > 0)
            if (!theOut.Put(aStack[size_t(--aStackTop)])) return;
        aPrefix[size_t(aNext)] = uint16_t(aPrev);
        aSuffix[size_t(aNext)] = aFirst;
        aNext++;
        // The code width grows when the next entry reaches a power of two: from 3 bits to 4 when
        // aNext becomes 8. It stops at 12 bits because aNext never reaches 4096 here.
        if ((aNext & ((1 << aWidth) - 1)) == 0 && aNext < kTableSize) aWidth++;
        aPrev = aCode;
    }
}

}  // namespace

Image* ReadGifImage(const std::string& theFileName) {
    PakFile aFile(theFileName);
    if (!aFile.IsOpen()) return nullptr;
    // Signature and version (6 bytes) plus the logical screen descriptor. Byte 10 holds the global
    // colour table flag (0x80) and its size bits.
    uint8_t aHeader[13];
    if (!aFile.ReadExact(aHeader, sizeof(aHeader))) return nullptr;
    if (std::memcmp(aHeader, "GIF87", 5) != 0 && std::memcmp(aHeader, "GIF89", 5) != 0)
        return nullptr;
    std::vector<uint32_t> aTable;
    if ((aHeader[10] & 0x80) != 0 && !ReadColorTable(aFile, aHeader[10], aTable)) return nullptr;

    int aTransparent = -1;
    for (;;) {
        int aByte = aFile.GetByte();
        // 0x3B is the GIF trailer, so a file ending before any image gives null. 0x2C starts an
        // image descriptor, and 0x21 starts an extension; any other byte is skipped.
        if (aByte < 0 || aByte == 0x3B) return nullptr;
        if (aByte == 0x2C) break;
        if (aByte != 0x21) continue;
        int aLabel = aFile.GetByte();
        if (aLabel < 0) return nullptr;
        if (aLabel == 0xF9) {
            int aLength = aFile.GetByte();
            if (aLength < 0) return nullptr;
            uint8_t aData[256] = {};
            if (!aFile.ReadExact(aData, size_t(aLength))) return nullptr;
            // In a graphic control extension, bit 0 of the flags marks byte 3 as the transparent
            // index. A later such extension before the image replaces an earlier one.
            if (aLength >= 4 && (aData[0] & 1) != 0) aTransparent = aData[3];
            // A zero length byte was itself the terminator, so there are no sub-blocks left to
            // skip.
            if (aLength > 0 && !SkipSubBlocks(aFile)) return nullptr;
        } else if (!SkipSubBlocks(aFile)) {
            return nullptr;
        }
    }

    uint8_t aDesc[9];
    if (!aFile.ReadExact(aDesc, sizeof(aDesc))) return nullptr;
    // The sign-extending cast turns sizes above 32767 into negative values, which SizeAcceptable
    // refuses. Only the first image is read, and its left/top offsets are not used.
    const int aWidth = int16_t(aDesc[4] | (aDesc[5] << 8));
    const int aHeight = int16_t(aDesc[6] | (aDesc[7] << 8));
    if (!SizeAcceptable(aWidth, aHeight)) return nullptr;
    // A local colour table replaces the global one in the same vector.
    if ((aDesc[8] & 0x80) != 0 && !ReadColorTable(aFile, aDesc[8], aTable)) return nullptr;
    const bool anInterlaced = (aDesc[8] & 0x40) != 0;

    int aMinCodeSize = aFile.GetByte();
    if (aMinCodeSize < 2 || aMinCodeSize > 11) return nullptr;

    // Rows the decoding does not reach stay transparent.
    std::unique_ptr<Image> anImage(NewImage(aWidth, aHeight));
    GifCodeReader aReader(aFile);
    GifRowWriter aWriter(anImage.get(), anInterlaced, aTable, aTransparent);
    DecodeGifLzw(aReader, aMinCodeSize, aWriter);
    return anImage.release();
}

// ---------------------------------------------------------------- JPEG-2000

namespace {

// The codec "module" (present once LoadJ2KCodec ran) and its entry points,
// resolved on the first read.
std::atomic<bool> gJ2KLoaded = false;
// ResolveJ2K runs at most once per process. If it fails, gJ2K stays null and every later read
// gives null, even after another LoadJ2KCodec.
std::once_flag gJ2KResolveOnce;
std::atomic<const J2K::EntryPoints*> gJ2K = nullptr;

constexpr int kMinJ2KVersion = 0x120000;

void ResolveJ2K() {
    const J2K::EntryPoints& e = J2K::GetEntryPoints();
    bool aComplete = e.getVersion && e.OpenCustom && e.OpenFile && e.Close && e.GetInfo &&
                     e.GetResolutionDimensions && e.Decode && e.getLastError && e.getErrorStr;
    // Missing entry points or a version below the minimum clear the loaded flag.
    if (!aComplete || e.getVersion() < kMinJ2KVersion) {
        FreeJ2KCodec();
        return;
    }
    gJ2K = &e;
}

// theUser is the PakFile on ReadJ2KImage's stack; the codec reads and seeks through it with
// absolute positions.
unsigned int J2KRead(void* theBuffer, unsigned int theCount, void* theUser) {
    return unsigned(static_cast<PakFile*>(theUser)->Read(theBuffer, theCount));
}

int J2KSeek(unsigned int thePosition, void* theUser) {
    return PakFSeek(static_cast<PakFile*>(theUser)->Handle(), long(thePosition), SEEK_SET);
}

// Nothing to close here: the PakFile closes its handle when ReadJ2KImage returns.
void J2KClose(void*) {}

}  // namespace

void LoadJ2KCodec() { gJ2KLoaded = true; }

void FreeJ2KCodec() { gJ2KLoaded = false; }

Image* ReadJ2KImage(const std::string& theFileName) {
    if (!gJ2KLoaded) return nullptr;
    PakFile aFile(theFileName);
    if (!aFile.IsOpen()) return nullptr;
    std::call_once(gJ2KResolveOnce, ResolveJ2K);
    const J2K::EntryPoints* j = gJ2K;
    // Also returns null if FreeJ2KCodec ran while the entry points were being resolved.
    if (j == nullptr || !gJ2KLoaded) return nullptr;

    static const J2K::StreamCallbacks kCallbacks = {J2KRead, J2KSeek, J2KClose};
    J2K::Image* aStream = j->OpenCustom(&kCallbacks, &aFile);
    if (aStream == nullptr) {
        j->getErrorStr(j->getLastError());
        return nullptr;
    }
    int aWidth = 0, aHeight = 0, aComponents = 0;
    // The level-0 resolution dimensions overwrite the sizes from GetInfo; these are the ones
    // checked and allocated.
    if (j->GetInfo(aStream, &aWidth, &aHeight, &aComponents) != 0 ||
        j->GetResolutionDimensions(aStream, 0, &aWidth, &aHeight) != 0 ||
        !SizeAcceptable(aWidth, aHeight)) {
        j->Close(aStream);
        return nullptr;
    }
    std::unique_ptr<Image> anImage(NewImage(aWidth, aHeight));
    const size_t aBytes = size_t(aWidth) * size_t(aHeight) * 4;
    // The buffer is handed over as bytes with a row stride of width × 4. The byte count is at most
    // 2^24 × 4, which fits an int.
    if (j->Decode(aStream, reinterpret_cast<unsigned char*>(anImage->mBits), int(aBytes),
                  "bpp=4,rl=0", aWidth * 4) != 0) {
        j->Close(aStream);
        return nullptr;
    }
    j->Close(aStream);
    // The decoded pixels are made fully opaque by forcing the alpha byte to 0xFF.
    for (size_t i = 0; i < size_t(aWidth) * size_t(aHeight); i++) anImage->mBits[i] |= 0xFF000000u;
    return anImage.release();
}

}  // namespace ImageLib
