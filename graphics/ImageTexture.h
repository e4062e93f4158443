#pragma once
// The texture form of a memory image in 3D mode: the image cut into a grid of
// pieces, each a texture with 2^n sides within the device's limits, sized to
// waste little texture memory at the right and bottom edges.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Matrix.h"
#include "graphics/Color.h"
#include "platform/DisplayDevice.h"
#include "platform/TriangleDevice.h"

namespace Kavo {

class D3DInterface;
class MemoryImage;

enum TextureFormat {
    TEXFMT_NONE = 0,
    TEXFMT_A8R8G8B8 = 1,
    TEXFMT_A4R4G4B4 = 2,
    TEXFMT_R5G6B5 = 4,
    TEXFMT_PALETTE8 = 8,
};

plat::PixelFormat TextureFormatToPixelFormat(int theFormat);
// 0 when the pixel format matches none of the four exactly.
int PixelFormatToTextureFormat(const plat::PixelFormat& theFormat);

// Device limits, found when the device is made.
extern int gMinTextureWidth, gMinTextureHeight;
extern int gMaxTextureWidth, gMaxTextureHeight;
extern int gMaxTextureAspectRatio;
// Bit set of the usable TextureFormat codes.
extern int gTextureFormats;

// Sets w and h to a texture size (see ImageTexture.cpp).
void ChooseTextureSize(int& w, int& h, bool exact, bool rounding, int theHints);

struct TexturePiece {
    std::shared_ptr<plat::Texture3D> mTexture;
    int mWidth = 0, mHeight = 0;
};

class ImageTexture {
public:
    ImageTexture() = default;
    ImageTexture(const ImageTexture&) = delete;
    ImageTexture& operator=(const ImageTexture&) = delete;
    ~ImageTexture() { ReleasePieces(); }

    void ReleasePieces();
    void ComputeLayout(int theWidth, int theHeight);
    void Upload(D3DInterface* theInterface, MemoryImage* theImage);
    // Copies the pieces back into the image's bits (which must exist).
    bool ReadBack(MemoryImage* theImage);

    // The piece holding (x, y); cuts the run to it and gives its u/v bounds.
    TexturePiece* GetPiece(int x, int y, int& theRunWidth, int& theRunHeight, float& u0,
                              float& v0, float& u1, float& v1);
    void DrawPieces(plat::TriangleDevice* theDevice, float x, float y, const Rect& theSrcRect,
                    uint32_t theColor);
    void DrawTransformed(D3DInterface* theInterface, const Matrix3x3& theMatrix,
                         const Rect& theSrcRect, uint32_t theColor, const Rect* theClipRect,
                         float x, float y, bool centred);
    void DrawTriangles(D3DInterface* theInterface, const TriVertex* theVertices,
                       int theNumTriangles, uint32_t theColor, float tx, float ty);

    std::vector<TexturePiece> mPieces;  // columns x rows, row by row
    std::shared_ptr<plat::Palette> mPalette;
    int mWidth = 0, mHeight = 0;
    int mColumns = 0, mRows = 0;
    int mPieceWidth = 64, mPieceHeight = 64;
    int mBitsChangedCount = 0;
    int mTexMemSize = 0;
    float mMaxTotalU = 0, mMaxTotalV = 0;
    int mFormat = TEXFMT_NONE;
    int mTextureHints = 0;
    D3DInterface* mInterface = nullptr;  // the renderer whose set holds the image

private:
    void UploadPiece(MemoryImage* theImage, int x, int y, TexturePiece& thePiece);
    // The source rect cut to the image; false when nothing is left. The
    // destination moves with a cut left or top edge.
    bool ClipSource(const Rect& theSrcRect, Rect& theClipped) const;
};

}  // namespace Kavo
