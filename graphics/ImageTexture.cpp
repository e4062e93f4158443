/*
 * Uploads a MemoryImage into a grid of device textures ("pieces") and draws from them.
 * ChooseTextureSize fits a size to the device limits held in the globals below. ComputeLayout uses
 * it to build the grid, in which the last column, last row and corner may have their own sizes.
 * Upload picks a texel format from the image's alpha, palette and hints, rebuilds the pieces when
 * the size, format or hints change, and fills each piece through UploadPiece. ReadBack reverses
 * that copy. The draw methods split a source rect into runs with GetPiece, so that each quad or
 * clipped polygon samples one piece's texture.
 */
#include "graphics/ImageTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/D3DInterface.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

// Device limits read by ChooseTextureSize. With these initial values, any side that is rounded
// comes out as exactly 64.
int gMinTextureWidth = 64, gMinTextureHeight = 64;
int gMaxTextureWidth = 64, gMaxTextureHeight = 64;
int gMaxTextureAspectRatio = 1;
// Bit mask of the TEXFMT_ codes the device accepts. Upload clears the palette bit after a failed
// palette creation, so later uploads stop trying that format.
int gTextureFormats = 0;

// Unknown codes give a default-constructed pixel format.
plat::PixelFormat TextureFormatToPixelFormat(int theFormat) {
    switch (theFormat) {
        case TEXFMT_A8R8G8B8: return plat::PixelFormat::A8R8G8B8();
        case TEXFMT_A4R4G4B4: return plat::PixelFormat::A4R4G4B4();
        case TEXFMT_R5G6B5: return plat::PixelFormat::R5G6B5();
        case TEXFMT_PALETTE8: return plat::PixelFormat::Palette8();
        default: return plat::PixelFormat();
    }
}

// Searches the four known codes, so a format that none of them produces maps to TEXFMT_NONE.
int PixelFormatToTextureFormat(const plat::PixelFormat& theFormat) {
    for (int aCode : {TEXFMT_A8R8G8B8, TEXFMT_A4R4G4B4, TEXFMT_R5G6B5, TEXFMT_PALETTE8})
        if (TextureFormatToPixelFormat(aCode) == theFormat) return aCode;
    return TEXFMT_NONE;
}

namespace {

// True only for positive powers of two; 0 and negatives give false.
bool IsPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Smallest power of two that is at least v, and never below 1, so 100 gives 128 and 0 gives 1. The
// cap at 2^30 keeps the loop from overflowing on huge inputs.
int NextPow2(int v) {
    int c = 1;
    while (c < v && c < (1 << 30)) c *= 2;
    return c;
}

// For each size below 1024: one piece of the next 2^n when at most 64 texels
// are left over, else the largest 2^n piece whose remainder is below 64 or
// itself a 2^n value.
const int* SizeTable() {
    // Built once, on the first call. Example 300: NextPow2 is 512, which leaves 212 > 64, so d
    // starts at 256; 300 % 256 = 44 < 64, so the entry is 256. Example 700: 1024 leaves 324; the
    // remainder is 188 for 512 and again for 256, then 60 for 128, so the entry is 128.
    static const auto* aTable = [] {
        static int t[1024];
        for (int i = 0; i < 1024; i++) {
            const int c = NextPow2(i);
            if (c - i <= 64) {
                t[i] = c;
                continue;
            }
            int d = c / 2;
            while (i % d >= 64 && !IsPow2(i % d)) d /= 2;
            t[i] = d;
        }
        return t;
    }();
    return aTable;
}

// Palette8 and unknown formats count one byte per texel.
int TexelBytes(int theFormat) {
    switch (theFormat) {
        case TEXFMT_A8R8G8B8: return 4;
        case TEXFMT_A4R4G4B4:
        case TEXFMT_R5G6B5: return 2;
        default: return 1;
    }
}

// One row of ARGB pixels (or palette indices) in the texture format.
void ConvertRow(int theFormat, const uint32_t* theBits, const uint8_t* theIndices,
                const uint32_t* thePalette, int theCount, uint8_t* theOut) {
    // For the palette format the indices are copied unchanged. Otherwise each pixel comes from the
    // colour table when indices are given, else from the ARGB bits.
    for (int i = 0; i < theCount; i++) {
        if (theFormat == TEXFMT_PALETTE8) {
            theOut[i] = theIndices[i];
            continue;
        }
        const uint32_t p = theIndices != nullptr ? thePalette[theIndices[i]] : theBits[i];
        if (theFormat == TEXFMT_A8R8G8B8) {
            std::memcpy(theOut + i * 4, &p, 4);
        } else {
            // Keeps the top bits of each channel. 0xFF804020 becomes 0xF842 in A4R4G4B4, and
            // 0x8204 in R5G6B5, which drops alpha.
            const uint16_t w =
                theFormat == TEXFMT_A4R4G4B4
                    ? uint16_t((p >> 16 & 0xF000) | (p >> 12 & 0x0F00) | (p >> 8 & 0x00F0) |
                               (p >> 4 & 0x000F))
                    : uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F));
            std::memcpy(theOut + i * 2, &w, 2);
        }
    }
}

// One texture row back to ARGB.
void ReadRow(int theFormat, const uint8_t* theIn, const plat::PaletteEntry* thePalette,
             int theCount, uint32_t* theOut) {
    // The dropped low bits come back as zero, so a round trip loses precision: 0xF842 reads back
    // as 0xF0804020.
    for (int i = 0; i < theCount; i++) {
        uint32_t p = 0;
        if (theFormat == TEXFMT_A8R8G8B8) {
            std::memcpy(&p, theIn + i * 4, 4);
        } else if (theFormat == TEXFMT_PALETTE8) {
            if (thePalette != nullptr) {
                const plat::PaletteEntry& e = thePalette[theIn[i]];
                // The palette entry's mFlags is read as alpha. Without a palette, every texel
                // reads as 0.
                p = uint32_t(e.mFlags) << 24 | uint32_t(e.mRed) << 16 | uint32_t(e.mGreen) << 8 |
                    e.mBlue;
            }
        } else {
            uint16_t w;
            std::memcpy(&w, theIn + i * 2, 2);
            // R5G6B5 has no alpha channel, so these texels read back fully opaque.
            if (theFormat == TEXFMT_A4R4G4B4)
                p = uint32_t(w & 0xF000) << 16 | uint32_t(w & 0x0F00) << 12 |
                    uint32_t(w & 0x00F0) << 8 | uint32_t(w & 0x000F) << 4;
            else
                p = 0xFF000000u | uint32_t(w & 0xF800) << 8 | uint32_t(w & 0x07E0) << 5 |
                    uint32_t(w & 0x001F) << 3;
        }
        theOut[i] = p;
    }
}

}  // namespace

// Negative sizes become 0. With rounding, a side at or above the maximum becomes the maximum.
// Otherwise it becomes a power of two when exact or hint bit 1 is set, else the SizeTable entry.
// The result is then raised to the minimum and to 1. Finally the shorter side is doubled until the
// longer side is within the aspect ratio. Example with ratio 4 and a minimum of 64: 1000x10 rounds
// to 1024x64, then the height doubles to 256.
void ChooseTextureSize(int& w, int& h, bool exact, bool rounding, int theHints) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (rounding) {
        const bool aPow2 = exact || (theHints & 1) != 0;
        w = w >= gMaxTextureWidth ? gMaxTextureWidth : (aPow2 ? NextPow2(w) : SizeTable()[w]);
        h = h >= gMaxTextureHeight ? gMaxTextureHeight : (aPow2 ? NextPow2(h) : SizeTable()[h]);
    }
    w = std::max(w, gMinTextureWidth);
    h = std::max(h, gMinTextureHeight);
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The ratio is at least 1, and it is widened to 64 bits so that multiplying by h cannot
    // overflow.
    const int64_t anAspect = std::max(gMaxTextureAspectRatio, 1);
    if (h < w) {
        while (anAspect * h < w) h *= 2;
    } else if (w < h) {
        while (anAspect * w < h) w *= 2;
    }
}

// Drops every piece's texture handle and the palette; Upload calls this before rebuilding.
void ImageTexture::ReleasePieces() {
    mPieces.clear();
    mPalette.reset();
    mTexMemSize = 0;
}

// The full piece size comes from the whole image and is rounded (and capped) by ChooseTextureSize.
// The last column and last row are sized from the remainder, rounded to exact powers of two.
// Example with a width of 300 and a large maximum: the piece width is 256; the remainder of 44
// rounds to a 64-wide last column; there are 2 columns.
void ImageTexture::ComputeLayout(int theWidth, int theHeight) {
    int pw = theWidth, ph = theHeight;
    ChooseTextureSize(pw, ph, false, true, mTextureHints);
    int cw = pw, ch = ph, rw = pw, rh = ph;
    if (theWidth % pw > 0) {
        cw = theWidth % pw;
        ch = ph;
        ChooseTextureSize(cw, ch, true, true, mTextureHints);
    }
    if (theHeight % ph > 0) {
        rw = pw;
        rh = theHeight % ph;
        ChooseTextureSize(rw, rh, true, true, mTextureHints);
    }
    // The corner piece takes the last column's width and the last row's height, rounded again.
    int aCornerW = cw, aCornerH = rh;
    ChooseTextureSize(aCornerW, aCornerH, true, true, mTextureHints);

    mPieceWidth = pw;
    mPieceHeight = ph;
    mColumns = (theWidth + pw - 1) / pw;
    mRows = (theHeight + ph - 1) / ph;
    mPieces.assign(size_t(mColumns) * size_t(mRows), TexturePiece());
    for (TexturePiece& p : mPieces) {
        p.mWidth = pw;
        p.mHeight = ph;
    }
    // The last column is assigned first, and the last row overwrites it. The corner is set last,
    // because it belongs to both.
    for (int r = 0; r < mRows && mColumns > 0; r++) {
        TexturePiece& p = mPieces[size_t(r * mColumns + mColumns - 1)];
        p.mWidth = cw;
        p.mHeight = ch;
    }
    for (int c = 0; c < mColumns && mRows > 0; c++) {
        TexturePiece& p = mPieces[size_t((mRows - 1) * mColumns + c)];
        p.mWidth = rw;
        p.mHeight = rh;
    }
    if (!mPieces.empty()) {
        mPieces.back().mWidth = aCornerW;
        mPieces.back().mHeight = aCornerH;
    }
    // Image size measured in piece sizes, such as 300 / 256 = 1.171875. DrawTriangles uses it to
    // map image-wide 0..1 UVs onto the grid.
    mMaxTotalU = float(theWidth) / float(pw);
    mMaxTotalV = float(theHeight) / float(ph);
}

// The software buffers are dropped and the bits committed before the pixels are read. GetBits is
// requested only when there is neither palette data nor bits.
void ImageTexture::Upload(D3DInterface* theInterface, MemoryImage* theImage) {
    theImage->DeleteSWBuffers();
    theImage->CommitBits();
    const int aHints = theImage->mTextureHints;
    const bool hasPalette = theImage->mColorTable != nullptr && theImage->mColorIndices != nullptr;
    if (!hasPalette && theImage->mBits == nullptr) theImage->GetBits();

    // A8R8G8B8 is chosen when the image has alpha or transparency, when the device lacks R5G6B5,
    // or when the hint asks for it; otherwise the format is R5G6B5.
    int aFormat = (theImage->mHasAlpha || theImage->mHasTrans ||
                   !(gTextureFormats & TEXFMT_R5G6B5) || (aHints & MemoryImage::TextureHint_A8R8G8B8))
                      ? TEXFMT_A8R8G8B8
                      : TEXFMT_R5G6B5;
    std::shared_ptr<plat::Palette> aPalette;
    // The palette format needs both image palette data and device support. Entries are unpacked
    // from the ARGB colour table.
    if (hasPalette && (gTextureFormats & TEXFMT_PALETTE8)) {
        plat::PaletteEntry anEntries[256];
        for (int i = 0; i < 256; i++) {
            const uint32_t p = theImage->mColorTable[i];
            anEntries[i] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        }
        if (theInterface->mDD &&
            !plat::DDFailed(theInterface->mDD->CreatePalette(
                plat::PAL_8BIT | plat::PAL_ALLOW256 | plat::PAL_ALPHA, anEntries, aPalette)) &&
            aPalette) {
            aFormat = TEXFMT_PALETTE8;
        } else {
            gTextureFormats &= ~TEXFMT_PALETTE8;
            aPalette.reset();
        }
    }
    // Without the A4R4G4B4 hint, the format falls back to A4R4G4B4 only when the device lacks
    // A8R8G8B8. With the hint, A4R4G4B4 is used when the device supports it, or when A8R8G8B8 is
    // unsupported.
    if (aFormat == TEXFMT_A8R8G8B8) {
        if (!(aHints & MemoryImage::TextureHint_A4R4G4B4)) {
            if (!(gTextureFormats & TEXFMT_A8R8G8B8)) aFormat = TEXFMT_A4R4G4B4;
        } else if ((gTextureFormats & TEXFMT_A4R4G4B4) || !(gTextureFormats & TEXFMT_A8R8G8B8)) {
            aFormat = TEXFMT_A4R4G4B4;
        }
    }

    // Existing textures are reused and only refilled, unless the size, format or hints changed or
    // there are no pieces yet.
    const bool aRebuild = theImage->mWidth != mWidth || theImage->mHeight != mHeight ||
                          aFormat != mFormat || aHints != mTextureHints || mPieces.empty();
    if (aRebuild) {
        ReleasePieces();
        mFormat = aFormat;
        mTextureHints = aHints;
        ComputeLayout(theImage->mWidth, theImage->mHeight);
    }
    if (aFormat == TEXFMT_PALETTE8) {
        // 1024 bytes counts 256 palette entries of four bytes each.
        if (aRebuild) mTexMemSize += 1024;
        mPalette = aPalette;
    }

    plat::TriangleDevice* aDevice = theInterface->mD3DDevice.get();
    for (int r = 0; r < mRows; r++) {
        for (int c = 0; c < mColumns; c++) {
            TexturePiece& aPiece = mPieces[size_t(r * mColumns + c)];
            if (aRebuild) {
                if (aDevice != nullptr)
                    CheckD3DResult(aDevice->SetTexture(0, nullptr), "SetTexture NULL");
                // When a creation fails, this piece is dropped and mFormat becomes TEXFMT_NONE.
                // That makes the next Upload rebuild, and makes ReadBack refuse.
                if (aDevice == nullptr ||
                    plat::DDFailed(aDevice->CreateTexture(aPiece.mWidth, aPiece.mHeight,
                                                          TextureFormatToPixelFormat(mFormat),
                                                          aPiece.mTexture)) ||
                    !aPiece.mTexture) {
                    aPiece.mTexture.reset();
                    mFormat = TEXFMT_NONE;
                    return;
                }
                // Counts the piece's full padded size, not just the image area it covers.
                mTexMemSize += aPiece.mWidth * aPiece.mHeight * TexelBytes(mFormat);
            }
            // Every piece shows the image's current palette.
            if (mPalette) aPiece.mTexture->SetPalette(mPalette);
            UploadPiece(theImage, c * mPieceWidth, r * mPieceHeight, aPiece);
        }
    }
    // Recorded only after every piece has uploaded. ReadBack compares these values to tell whether
    // the texture still matches the image.
    mWidth = theImage->mWidth;
    mHeight = theImage->mHeight;
    mBitsChangedCount = theImage->mBitsChangedCount;
}

// Returns early when the lock fails; CheckD3DResult is treated as true on failure.
void ImageTexture::UploadPiece(MemoryImage* theImage, int x, int y, TexturePiece& thePiece) {
    plat::TextureDesc aDesc;
    if (CheckD3DResult(thePiece.mTexture->Lock(aDesc, plat::LOCK_WAIT | plat::LOCK_WRITEONLY),
                       "Lock Texture"))
        return;
    // Edge pieces can be larger than the image area left for them. For example, a 64-wide piece at
    // x = 256 of a 300-wide image covers only 44 columns.
    const int aColumns = std::min(thePiece.mWidth, theImage->mWidth - x);
    const int aRows = std::min(thePiece.mHeight, theImage->mHeight - y);
    const int aBytes = TexelBytes(mFormat);
    uint8_t* aPixels = static_cast<uint8_t*>(aDesc.mPixels);
    const bool fromPalette = theImage->mColorIndices != nullptr && theImage->mColorTable != nullptr;
    for (int r = 0; r < aRows && aColumns > 0; r++) {
        const size_t aSrc = size_t(y + r) * size_t(theImage->mWidth) + size_t(x);
        uint8_t* anOut = aPixels + size_t(r) * size_t(aDesc.mPitch);
        ConvertRow(mFormat, fromPalette ? nullptr : theImage->mBits + aSrc,
                   fromPalette ? theImage->mColorIndices + aSrc : nullptr, theImage->mColorTable,
                   aColumns, anOut);
        if (thePiece.mWidth > aColumns)  // one more texel for filtering at the edge
            std::memcpy(anOut + aColumns * aBytes, anOut + (aColumns - 1) * aBytes, size_t(aBytes));
    }
    // Copies the last written row into the next one, including the extra edge texel when there is
    // room for it, so filtering at the bottom edge samples image colours.
    if (thePiece.mHeight > aRows && aRows > 0 && aColumns > 0) {
        const size_t aRowBytes = size_t(std::min(thePiece.mWidth, aColumns + 1)) * size_t(aBytes);
        std::memcpy(aPixels + size_t(aRows) * size_t(aDesc.mPitch),
                    aPixels + size_t(aRows - 1) * size_t(aDesc.mPitch), aRowBytes);
    }
    CheckD3DResult(thePiece.mTexture->Unlock(), "Texture Unlock");
}

// Works only while the texture still matches the image: same size, same change count, and bits
// present. A failed lock returns false after earlier pieces have already been written into the
// bits.
bool ImageTexture::ReadBack(MemoryImage* theImage) {
    if (mFormat == TEXFMT_NONE || mPieces.empty() ||
        mBitsChangedCount != theImage->mBitsChangedCount || theImage->mBits == nullptr ||
        theImage->mWidth != mWidth || theImage->mHeight != mHeight)
        return false;
    for (int r = 0; r < mRows; r++) {
        for (int c = 0; c < mColumns; c++) {
            TexturePiece& aPiece = mPieces[size_t(r * mColumns + c)];
            if (!aPiece.mTexture) return false;
            plat::TextureDesc aDesc;
            if (CheckD3DResult(aPiece.mTexture->Lock(aDesc, plat::LOCK_WAIT | plat::LOCK_READONLY),
                               "Lock Texture"))
                return false;
            const int x = c * mPieceWidth, y = r * mPieceHeight;
            const int aColumns = std::min(aPiece.mWidth, mWidth - x);
            const int aRows = std::min(aPiece.mHeight, mHeight - y);
            const plat::PaletteEntry* aPalette = mPalette ? mPalette->Entries() : nullptr;
            for (int row = 0; row < aRows && aColumns > 0; row++)
                ReadRow(mFormat,
                        static_cast<const uint8_t*>(aDesc.mPixels) + size_t(row) * size_t(aDesc.mPitch),
                        aPalette, aColumns,
                        theImage->mBits + size_t(y + row) * size_t(mWidth) + size_t(x));
            CheckD3DResult(aPiece.mTexture->Unlock(), "Texture Unlock");
        }
    }
    return true;
}

// Finds the piece that holds source pixel (x, y) and shortens the run to end inside it. UVs are
// divided by the piece's own size, because an edge piece may be larger than the area it covers.
// Example: x = 300 with 256-wide pieces gives column 1 and lx = 44; in a 64-wide piece the run is
// limited to 20.
TexturePiece* ImageTexture::GetPiece(int x, int y, int& theRunWidth, int& theRunHeight, float& u0,
                                     float& v0, float& u1, float& v1) {
    const int c = x / mPieceWidth, r = y / mPieceHeight;
    // Integer division truncates toward zero, so -1 / 256 lands in column 0; the sign test rejects
    // it.
    if (x < 0 || y < 0 || c >= mColumns || r >= mRows) return nullptr;
    TexturePiece& aPiece = mPieces[size_t(r * mColumns + c)];
    const int lx = x % mPieceWidth, ly = y % mPieceHeight;
    theRunWidth = std::min(theRunWidth, aPiece.mWidth - lx);
    theRunHeight = std::min(theRunHeight, aPiece.mHeight - ly);
    u0 = float(lx) / float(aPiece.mWidth);
    u1 = float(lx + theRunWidth) / float(aPiece.mWidth);
    v0 = float(ly) / float(aPiece.mHeight);
    v1 = float(ly + theRunHeight) / float(aPiece.mHeight);
    return &aPiece;
}

// Clipped to the image bounds. False when nothing is left or no pieces exist.
bool ImageTexture::ClipSource(const Rect& theSrcRect, Rect& theClipped) const {
    theClipped = theSrcRect.Intersection(Rect(0, 0, mWidth, mHeight));
    return theClipped.mWidth > 0 && theClipped.mHeight > 0 && !mPieces.empty();
}

namespace {

// Walks the source rect run by run, each run inside one piece: f(piece, run
// offset x, y within the source rect, run width, height, u0, v0, u1, v1).
template <class F>
void ForEachRun(ImageTexture& theTexture, const Rect& theSrc, F&& f) {
    // Each row band advances by the height of that row's last run. The walk ends entirely when
    // GetPiece returns null or gives an empty run.
    for (int sy = theSrc.mY; sy < theSrc.mY + theSrc.mHeight;) {
        int aBand = 0;
        for (int sx = theSrc.mX; sx < theSrc.mX + theSrc.mWidth;) {
            int rw = theSrc.mX + theSrc.mWidth - sx, rh = theSrc.mY + theSrc.mHeight - sy;
            float u0, v0, u1, v1;
            TexturePiece* aPiece = theTexture.GetPiece(sx, sy, rw, rh, u0, v0, u1, v1);
            if (aPiece == nullptr || rw <= 0 || rh <= 0) return;
            f(*aPiece, sx - theSrc.mX, sy - theSrc.mY, rw, rh, u0, v0, u1, v1);
            sx += rw;
            aBand = rh;
        }
        sy += aBand;
    }
}

}  // namespace

// The destination is shifted by whatever clipping removed from the left and top of the source.
void ImageTexture::DrawPieces(plat::TriangleDevice* theDevice, float x, float y,
                              const Rect& theSrcRect, uint32_t theColor) {
    Rect aSrc;
    if (theDevice == nullptr || !ClipSource(theSrcRect, aSrc)) return;
    x += float(aSrc.mX - theSrcRect.mX);
    y += float(aSrc.mY - theSrcRect.mY);
    ForEachRun(*this, aSrc, [&](TexturePiece& p, int ox, int oy, int rw, int rh, float u0, float v0,
                                float u1, float v1) {
        // The half-pixel shift lines texel centres up with pixel centres. The strip order is top
        // left, bottom left, top right, bottom right.
        const float dx = x + float(ox) - 0.5f, dy = y + float(oy) - 0.5f;
        plat::TLVertex q[4] = {MakeVertex(dx, dy, theColor, u0, v0),
                               MakeVertex(dx, dy + float(rh), theColor, u0, v1),
                               MakeVertex(dx + float(rw), dy, theColor, u1, v0),
                               MakeVertex(dx + float(rw), dy + float(rh), theColor, u1, v1)};
        CheckD3DResult(theDevice->SetTexture(0, p.mTexture), "SetTexture gTexture");
        CheckD3DResult(theDevice->DrawPrimitive(plat::PT_TRIANGLESTRIP, plat::FVF_TLVERTEX, q, 4,
                                                plat::DP_WAIT),
                       "DrawPrimitive (Tri) 1");
    });
}

// Each run's corners go through the matrix and are then moved to (x, y). When centred, the source
// rect's centre maps to the origin before transforming, and the half-pixel shift is left out.
void ImageTexture::DrawTransformed(D3DInterface* theInterface, const Matrix3x3& theMatrix,
                                   const Rect& theSrcRect, uint32_t theColor,
                                   const Rect* theClipRect, float x, float y, bool centred) {
    plat::TriangleDevice* aDevice = theInterface->mD3DDevice.get();
    Rect aSrc;
    if (aDevice == nullptr || !ClipSource(theSrcRect, aSrc)) return;
    const float ox = (centred ? -float(theSrcRect.mWidth) / 2 : 0) + float(aSrc.mX - theSrcRect.mX);
    const float oy = (centred ? -float(theSrcRect.mHeight) / 2 : 0) + float(aSrc.mY - theSrcRect.mY);
    const float mx = centred ? x : x - 0.5f, my = centred ? y : y - 0.5f;
    ForEachRun(*this, aSrc, [&](TexturePiece& p, int rx, int ry, int rw, int rh, float u0, float v0,
                                float u1, float v1) {
        const float lx = ox + float(rx), ly = oy + float(ry);
        auto corner = [&](float cx, float cy, float u, float v) {
            Vector2 t = theMatrix.TransformPoint(Vector2(cx, cy));
            return MakeVertex(t.x + mx, t.y + my, theColor, u, v);
        };
        // Top left, top right, bottom right, bottom left.
        plat::TLVertex c[4] = {corner(lx, ly, u0, v0), corner(lx + float(rw), ly, u1, v0),
                               corner(lx + float(rw), ly + float(rh), u1, v1),
                               corner(lx, ly + float(rh), u0, v1)};
        CheckD3DResult(aDevice->SetTexture(0, p.mTexture), "SetTexture gTexture");
        bool anOutside = false;
        if (theClipRect != nullptr) {
            for (const plat::TLVertex& v : c) {
                // The clip rect's right and bottom edges are exclusive. A single corner outside
                // sends the whole run to the polygon clipper.
                if (v.x < float(theClipRect->mX) || v.x >= float(theClipRect->mX + theClipRect->mWidth) ||
                    v.y < float(theClipRect->mY) || v.y >= float(theClipRect->mY + theClipRect->mHeight))
                    anOutside = true;
            }
        }
        if (anOutside) {
            ClipVertexList aList;
            for (const plat::TLVertex& v : c) aList.Add(v);
            theInterface->DrawClippedPolygon(aList, *theClipRect);
            return;
        }
        // Reorders the corners into strip order: top left, bottom left, top right, bottom right.
        plat::TLVertex aStrip[4] = {c[0], c[3], c[1], c[2]};
        CheckD3DResult(aDevice->DrawPrimitive(plat::PT_TRIANGLESTRIP, plat::FVF_TLVERTEX, aStrip, 4,
                                              plat::DP_WAIT),
                       "DrawPrimitive (Tri) 3");
    });
}

// Vertex UVs span the whole image from 0 to 1. A vertex colour of 0 means theColor is used
// instead.
void ImageTexture::DrawTriangles(D3DInterface* theInterface, const TriVertex* theVertices,
                                 int theNumTriangles, uint32_t theColor, float tx, float ty) {
    plat::TriangleDevice* aDevice = theInterface->mD3DDevice.get();
    if (aDevice == nullptr || mPieces.empty() || theVertices == nullptr || theNumTriangles <= 0)
        return;
    auto vertexOf = [&](const TriVertex& t, float u, float v) {
        return MakeVertex(t.x + tx, t.y + ty, t.color != 0 ? t.color : theColor, u, v);
    };
    // A single piece covers the whole image. Triangles are sent in batches of at most 100, so 300
    // vertices fit the buffer.
    if (mMaxTotalU <= 1 && mMaxTotalV <= 1) {
        CheckD3DResult(aDevice->SetTexture(0, mPieces[0].mTexture), "SetTexture gTexture");
        plat::TLVertex aBatch[300];
        for (int first = 0; first < theNumTriangles; first += 100) {
            const int n = std::min(100, theNumTriangles - first);
            for (int i = 0; i < n * 3; i++) {
                const TriVertex& t = theVertices[first * 3 + i];
                aBatch[i] = vertexOf(t, t.u * mMaxTotalU, t.v * mMaxTotalV);
            }
            CheckD3DResult(aDevice->DrawPrimitive(plat::PT_TRIANGLELIST, plat::FVF_TLVERTEX, aBatch,
                                                  n * 3, plat::DP_WAIT),
                           "DrawPrimitive (TriList)");
        }
        return;
    }
    for (int i = 0; i < theNumTriangles; i++) {
        const TriVertex* t = theVertices + i * 3;
        float su[3], sv[3];
        for (int k = 0; k < 3; k++) {
            su[k] = t[k].u * mMaxTotalU;
            sv[k] = t[k].v * mMaxTotalV;
        }
        const float aMinU = std::min({su[0], su[1], su[2]}), aMaxU = std::max({su[0], su[1], su[2]});
        const float aMinV = std::min({sv[0], sv[1], sv[2]}), aMaxV = std::max({sv[0], sv[1], sv[2]});
        // Skips triangles whose UVs are not finite, so the float-to-int conversions below stay
        // defined.
        if (!std::isfinite(aMinU + aMaxU + aMinV + aMaxV)) continue;
        // The bounding box is clamped to the grid before conversion. Ceil can add one extra column
        // or row, which the clipping below then leaves empty.
        const int c0 = std::max(0, int(std::floor(std::max(aMinU, -1.0f)))),
                  c1 = std::min(mColumns - 1, int(std::ceil(std::min(aMaxU, float(mColumns)))));
        const int r0 = std::max(0, int(std::floor(std::max(aMinV, -1.0f)))),
                  r1 = std::min(mRows - 1, int(std::ceil(std::min(aMaxV, float(mRows)))));
        for (int r = r0; r <= r1; r++) {
            for (int c = c0; c <= c1; c++) {
                TexturePiece& aPiece = mPieces[size_t(r * mColumns + c)];
                // Last-column and last-row pieces have their own sizes, so the UVs are rescaled.
                // For a 300-wide image with a 64-wide last piece, u = 1 gives 1.171875, then
                // 0.171875 * 4 = 0.6875, which is 44/64.
                const float aScaleU = c == mColumns - 1 ? float(mPieceWidth) / float(aPiece.mWidth) : 1;
                const float aScaleV = r == mRows - 1 ? float(mPieceHeight) / float(aPiece.mHeight) : 1;
                ClipVertexList aList;
                for (int k = 0; k < 3; k++)
                    aList.Add(vertexOf(t[k], (su[k] - float(c)) * aScaleU, (sv[k] - float(r)) * aScaleV));
                // Clipping to 0..1 in U and V keeps just the part of the triangle that lies on
                // this piece. Fewer than three vertices left means nothing to draw.
                ClipPolygonMin(aList, CLIP_U, 0);
                ClipPolygonMax(aList, CLIP_U, 1);
                ClipPolygonMin(aList, CLIP_V, 0);
                ClipPolygonMax(aList, CLIP_V, 1);
                if (aList.Size() <= 2) continue;
                CheckD3DResult(aDevice->SetTexture(0, aPiece.mTexture), "SetTexture gTexture");
                CheckD3DResult(aDevice->DrawPrimitive(plat::PT_TRIANGLEFAN, plat::FVF_TLVERTEX,
                                                      aList.Data(), aList.Size(), plat::DP_WAIT),
                               "DrawPrimitive (Tri) 4");
            }
        }
    }
}

}  // namespace Kavo
