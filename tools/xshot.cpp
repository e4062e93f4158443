// xshot: writes what the X desktop shows in an area to a PNG, for the
// end-to-end tests of the sample programs.
//
//   xshot X Y WIDTH HEIGHT OUT.png
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ScreenCapture.h"
#include "resources/ImageLib.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: xshot X Y WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "xshot: bad size\n");
        return 2;
    }
    std::vector<uint32_t> pixels;
    if (!plat::CaptureDesktopArea(x, y, w, h, pixels) || pixels.size() != size_t(w) * size_t(h)) {
        std::fprintf(stderr, "xshot: the desktop cannot be read\n");
        return 1;
    }
    ImageLib::Image image;
    image.mWidth = w;
    image.mHeight = h;
    image.mBits = new uint32_t[pixels.size()];
    for (size_t i = 0; i < pixels.size(); ++i) image.mBits[i] = 0xFF000000u | pixels[i];
    return ImageLib::WritePngFile(argv[5], image) ? 0 : 1;
}
