// MemoryImage: blits at float positions, rotated, stretched, through a matrix
// and onto triangles.
#include "graphics/MemoryImage.h"

namespace Kavo {

void MemoryImage::BlitF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void MemoryImage::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int,
                              double, float, float) {}
void MemoryImage::StretchBlit(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                              bool) {}
void MemoryImage::BlitMatrix(Image*, float, float, const Matrix3x3&, const Rect&, const Color&,
                             int, const Rect&, bool) {}
void MemoryImage::BlitTriangles(Image*, const TriVertex*, int, const Rect&, const Color&, int,
                                float, float, bool) {}
DRect MemoryImage::CalcRotatedBlitBounds(float, float, const Rect&, double, float, float) {
    return DRect();
}
bool MemoryImage::CalcStretchRects(const Rect&, const Rect&, const Rect&, Rect&, DRect&) {
    return false;
}
void MemoryImage::SlowStretchBlit(uint32_t*, int, int, int, const Rect&, MemoryImage*,
                                  const DRect&) {}
void MemoryImage::FastStretchBlit(MemoryImage*, const Rect&, const DRect&, const Color&) {}
void MemoryImage::BlitMatrixHelper(MemoryImage*, float, float, const Matrix3x3&, const Rect&,
                                   const Color&, int, const Rect&, void*, int, int, bool) {}
void MemoryImage::BlitTrianglesHelper(MemoryImage*, const TriVertex*, int, const Rect&,
                                      const Color&, int, float, float, void*, int, int, bool) {}

}  // namespace Kavo
