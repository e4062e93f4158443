// imgtool: image files as the game reads them.
//   imgtool convert IN OUT.png
// decodes IN like the game (a name without extension tries .tga, .jpg, .png,
// .gif, .j2k and .jp2, and an alpha companion "_name" or "name_" supplies the
// alpha) and writes the 32-bit result as a PNG file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "resources/ImageLib.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: imgtool convert IN OUT.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "convert") != 0) return Usage();
    const std::string anIn = argv[2], anOut = argv[3];
    ImageLib::LoadJ2KCodec();
    std::unique_ptr<ImageLib::Image> anImage(ImageLib::LoadImageFile(anIn, true));
    if (anImage == nullptr) {
        std::fprintf(stderr, "imgtool: cannot decode '%s' (missing, or not a TGA, JPEG, PNG, GIF "
                             "or JPEG-2000 image this program reads)\n",
                     anIn.c_str());
        return 1;
    }
    if (!ImageLib::WritePngFile(anOut, *anImage)) {
        std::fprintf(stderr, "imgtool: cannot write '%s'\n", anOut.c_str());
        return 1;
    }
    std::printf("%s: %d x %d -> %s\n", anIn.c_str(), anImage->mWidth, anImage->mHeight,
                anOut.c_str());
    return 0;
}
