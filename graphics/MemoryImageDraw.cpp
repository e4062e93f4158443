// MemoryImage: fills, lines and unscaled blits.
#include "graphics/MemoryImage.h"

namespace Kavo {

void MemoryImage::FillRect(const Rect&, const Color&, int) {}
void MemoryImage::ClearRect(const Rect&) {}
void MemoryImage::DrawLine(double, double, double, double, const Color&, int) {}
void MemoryImage::DrawLineAA(double, double, double, double, const Color&, int) {}
void MemoryImage::FillSpansWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int,
                                        int, int) {}
void MemoryImage::Blit(Image*, int, int, const Rect&, const Color&, int) {}
void MemoryImage::NormalBlit(MemoryImage*, int, int, const Rect&, const Color&) {}
void MemoryImage::AdditiveBlit(MemoryImage*, int, int, const Rect&, const Color&) {}
void MemoryImage::NormalDrawLine(double, double, double, double, const Color&) {}
void MemoryImage::AdditiveDrawLine(double, double, double, double, const Color&) {}
void MemoryImage::NormalDrawLineAA(double, double, double, double, const Color&) {}

}  // namespace Kavo
