// fontgen: renders a face at one point size into an image font of this
// system (a glyph-strip PNG and a font descriptor), for the game's data.
//
//   fontgen [--file] [--bold] [--italic] [--outline N] [--glow N]
//           [--shadow DX DY] [--chars TEXT] FACE POINTS OUTDIR NAME
//
// FACE is a face name looked up like a system font, or with --file the path
// of a TrueType file. Writes OUTDIR/NAME.txt, OUTDIR/NAME.png and, with an
// outline, OUTDIR/NAME_outline.png; with a glow, OUTDIR/NAME_glow.png.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "resources/ImageLib.h"
#include "tools/FontGen.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: fontgen [--file] [--bold] [--italic] [--outline N] [--glow N]\n"
                 "               [--shadow DX DY] [--chars TEXT] FACE POINTS OUTDIR NAME\n");
    return 2;
}

bool WriteStrip(const std::string& path, const fontgen::Strip& strip) {
    ImageLib::Image img;
    img.mWidth = strip.mWidth;
    img.mHeight = strip.mHeight;
    img.mBits = new uint32_t[strip.mPixels.size()];
    std::memcpy(img.mBits, strip.mPixels.data(), strip.mPixels.size() * sizeof(uint32_t));
    return ImageLib::WritePngFile(path, img);
}

}  // namespace

int main(int argc, char** argv) {
    fontgen::Options opt;
    std::string positional[4];
    int n = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--file") opt.mFaceIsFile = true;
        else if (a == "--bold") opt.mBold = true;
        else if (a == "--italic") opt.mItalic = true;
        else if (a == "--outline" && i + 1 < argc) opt.mOutline = std::atoi(argv[++i]);
        else if (a == "--glow" && i + 1 < argc) opt.mGlow = std::atoi(argv[++i]);
        else if (a == "--shadow" && i + 2 < argc) {
            opt.mShadow = true;
            opt.mShadowX = std::atoi(argv[++i]);
            opt.mShadowY = std::atoi(argv[++i]);
        } else if (a == "--chars" && i + 1 < argc) opt.mChars = argv[++i];
        else if (a.rfind("--", 0) == 0 || n == 4) return Usage();
        else positional[n++] = a;
    }
    if (n != 4) return Usage();
    opt.mFace = positional[0];
    opt.mPointSize = std::atoi(positional[1].c_str());
    if (opt.mPointSize <= 0 || opt.mPointSize > 500 || opt.mOutline < 0 || opt.mOutline > 16 ||
        opt.mGlow < 0 || opt.mGlow > 16)
        return Usage();
    opt.mName = positional[3];
    std::string dir = positional[2];
    if (!dir.empty() && dir.back() != '/') dir += '/';

    fontgen::Result res = fontgen::Generate(opt);
    bool ok = plat::WriteFileAtomic(dir + opt.mName + ".txt", res.mDescriptor) &&
              WriteStrip(dir + opt.mName + ".png", res.mMain);
    if (ok && opt.mOutline > 0) ok = WriteStrip(dir + opt.mName + "_outline.png", res.mOutline);
    else if (ok && opt.mGlow > 0) ok = WriteStrip(dir + opt.mName + "_glow.png", res.mOutline);
    if (!ok) {
        std::fprintf(stderr, "fontgen: cannot write the font into %s\n", dir.c_str());
        return 1;
    }
    std::printf("fontgen: %s, %d pt -> %s%s.txt\n", res.mFamily.c_str(), opt.mPointSize,
                dir.c_str(), opt.mName.c_str());
    return 0;
}
