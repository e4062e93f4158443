// fontsample: draws text with an image font made by fontgen and with a
// system font into a memory image and writes it out as PNG.
//
//   fontsample DESCRIPTOR OUT.png [SYSTEM-FACE]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/KavoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "resources/ImageLib.h"

using namespace Kavo;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontsample DESCRIPTOR OUT.png [SYSTEM-FACE]\n");
        return 2;
    }
    KavoAppBase app;
    ImageFont imageFont(&app, argv[1]);
    if (!imageFont.mFontData->mInitialized) {
        std::fprintf(stderr, "fontsample: failed to load font: %s\n", argv[1]);
        return 1;
    }
    SysFont sysFont(argc > 3 ? argv[3] : "Arial", 14);

    MemoryImage canvas(&app);
    canvas.Create(520, 300);
    Graphics g(&canvas);
    g.SetColor(Color(40, 48, 72));
    g.FillRect(0, 0, 520, 300);

    const char* text =
        "Quillory: match the free tiles in pairs. ^FFC040^Gold^oldclr^ pairs give "
        "pearls, and ^80FF80^combos^oldclr^ double them.";
    // 64 bits, kept to the canvas: a descriptor may give any metrics.
    auto clampY = [](int64_t v) { return int(std::clamp<int64_t>(v, -1000, 1000)); };
    int64_t y = 10;
    for (Font* font : {static_cast<Font*>(&imageFont), static_cast<Font*>(&sysFont)}) {
        g.SetFont(font);
        g.SetColor(Color(255, 255, 255));
        g.DrawString(font == &imageFont ? "Image font (fontgen):" : "System font:", 10,
                     clampY(y + font->GetAscent()));
        y = clampY(y + int64_t(font->GetLineSpacing()) + 4);
        g.SetColor(Color(230, 230, 255));
        y = clampY(y + int64_t(g.DrawWordWrappedInRect(Rect(20, int(y), 480, 0), text)) + 16);
    }

    // White text on a light panel shows the outline and shadow layers, if any.
    g.SetColor(Color(150, 180, 220));
    g.FillRect(0, int(y), 520, int(300 - y));
    g.SetFont(&imageFont);
    g.SetColor(Color(255, 255, 255));
    g.DrawWordWrappedInRect(Rect(20, int(y) + 10, 480, 0), "White text with the font's own outline and shadow.");

    ImageLib::Image out;
    out.mWidth = canvas.GetWidth();
    out.mHeight = canvas.GetHeight();
    out.mBits = new uint32_t[size_t(out.mWidth) * out.mHeight];
    std::memcpy(out.mBits, canvas.GetBits(), size_t(out.mWidth) * out.mHeight * sizeof(uint32_t));
    if (!ImageLib::WritePngFile(argv[2], out)) {
        std::fprintf(stderr, "fontsample: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("fontsample: wrote %s\n", argv[2]);
    return 0;
}
