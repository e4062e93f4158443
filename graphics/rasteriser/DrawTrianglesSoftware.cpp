// The memory images' entry into the rasteriser.
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace Kavo {

void DrawTrianglesSoftware(const TriVertex* strip, int count, MemoryImage* texture,
                           const Color* colour, DrawMode drawMode, const Rect* clip, void* bits,
                           int pitch, RasterFormat format, bool bilinear, bool gouraud,
                           int destWidth, int destHeight) {
    if (texture == nullptr) {
        DrawTrianglesSoftwareView(strip, count, nullptr, colour, drawMode, clip, bits, pitch,
                                  format, bilinear, gouraud, destWidth, destHeight);
        return;
    }
    // Brings HasTrans and HasAlpha up to date before they choose blending.
    texture->CommitBits();
    RasterTextureView view;
    view.width = texture->GetWidth();
    view.height = texture->GetHeight();
    view.hasAlpha = texture->mHasAlpha;
    view.hasTrans = texture->mHasTrans;
    if (count >= 3) view.texels = texture->GetBits();  // made on demand
    DrawTrianglesSoftwareView(strip, count, &view, colour, drawMode, clip, bits, pitch, format,
                              bilinear, gouraud, destWidth, destHeight);
}

}  // namespace Kavo
