// Draws triangle strips built from the input (any float, NaN and infinity
// included, any clip, flags and format) into a small destination with guard
// bytes around it, and stops when a guard byte changed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/rasteriser/Rasteriser.h"

namespace {

// Reads the input front to back. Once it is used up, every Byte is 0, so Word and Float still
// return values, zeros, for short inputs.
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    uint32_t Word() {
        uint32_t v = 0;
        // Little-endian: the bytes 01 02 03 04 give 0x04030201.
        for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    float Float() {
        const uint32_t w = Word();
        float f;
        // The raw bits are copied, so NaN and infinity patterns reach the vertices unchanged.
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
};

// Bytes of 0x5A on each side of the destination; the loop at the end traps if any of them changed.
constexpr size_t kGuard = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = (Kavo::InitTriangleFuncTable(), true);
    (void)initialised;
    Reader in{data, size};

    static const uint32_t kFormats[] = {0x8888, 0x888, 0x565, 0x555, 0x1234};
    const uint8_t flags = in.Byte();
    // The low three bits choose the format, and 5 to 7 wrap around: flags 6 gives index 1, which
    // is 0x888.
    const uint32_t format = kFormats[(flags & 7) % 5];
    const bool bilinear = flags & 8, gouraud = flags & 16, textured = flags & 32;
    Kavo::Color colour;
    for (int i = 0; i < 4; ++i) colour[i] = in.Byte();
    const int destW = 1 + in.Byte() % 48;
    const int destH = 1 + in.Byte() % 48;
    Kavo::Rect clip;
    // Signed bytes let the clip start above or left of the destination (0xF0 gives -16), and sides
    // up to 79 can overhang a destination of at most 48.
    clip.mX = int8_t(in.Byte());
    clip.mY = int8_t(in.Byte());
    clip.mWidth = in.Byte() % 80;
    clip.mHeight = in.Byte() % 80;
    // Padding of 0 to 7 bytes per row: destW 10 in 0x565 with a padding byte of 13 gives a pitch
    // of 20 + 5 = 25.
    const int pixelSize = format == 0x565 || format == 0x555 ? 2 : 4;
    const int pitch = destW * pixelSize + in.Byte() % 8;

    const int texW = in.Byte() % 17;
    const int texH = in.Byte() % 17;
    // Each side is 0 to 16; a zero side leaves no texels, so the view below gets a null pointer.
    std::vector<uint32_t> texels(size_t(texW * texH));
    for (uint32_t& t : texels) t = in.Word();
    Kavo::RasterTextureView tex;
    tex.texels = texels.empty() ? nullptr : texels.data();
    tex.width = texW;
    tex.height = texH;
    tex.hasAlpha = flags & 64;
    tex.hasTrans = flags & 128;

    std::vector<Kavo::TriVertex> strip;
    // A vertex takes 20 bytes, four floats and a colour word. A tail shorter than that is ignored,
    // and at most 16 vertices are kept.
    while (in.size >= 20 && strip.size() < 16) {
        Kavo::TriVertex v;
        v.x = in.Float();
        v.y = in.Float();
        v.u = in.Float();
        v.v = in.Float();
        v.color = in.Word();
        strip.push_back(v);
    }

    std::vector<uint8_t> buffer(kGuard * 2 + size_t(pitch) * size_t(destH), 0x5A);
    Kavo::DrawTrianglesSoftwareView(strip.data(), int(strip.size()), textured ? &tex : nullptr,
                                    &colour, Kavo::DRAWMODE_NORMAL, &clip, buffer.data() + kGuard,
                                    pitch, format, bilinear, gouraud, destW, destH);
    // Compares both guard regions, walking inward from the two outer ends.
    for (size_t i = 0; i < kGuard; ++i)
        if (buffer[i] != 0x5A || buffer[buffer.size() - 1 - i] != 0x5A) __builtin_trap();
    return 0;
}
