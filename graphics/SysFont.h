#pragma once
// A font of the system: a face found by name, measured and rendered by the
// platform font layer. Advances are whole pixels without pair kerning, text
// is single-byte Windows-1252.
#include <memory>
#include <string>

#include "graphics/Font.h"

namespace plat {
class FontFace;
}

namespace Kavo {

class DDImage;
class KavoAppBase;

enum { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };

class SysFont : public Font {
public:
    // The application's window resolution (96 dots per inch on this platform);
    // the character set is accepted for compatibility: text is always Windows-1252.
    SysFont(KavoAppBase* theApp, const std::string& theFace, int thePointSize, int theCharSet,
            bool bold = false, bool italics = false, bool underline = false);
    // On the global application object, ANSI_CHARSET, 96 dots per inch.
    SysFont(const std::string& theFace, int thePointSize, bool bold = false, bool italics = false,
            bool underline = false);
    // The same face, height and ascent; shadow and double draw are off in the copy.
    SysFont(const SysFont& theSysFont);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    // Widest line of the text (lines end at '\n').
    int StringWidth(const std::string& theString) override;
    void DrawString(Graphics* g, int theX, int theY, const std::string& theString,
                    const Color& theColor, const Rect& theClipRect) override;
    Font* Duplicate() override;

    std::unique_ptr<plat::FontFace> mFace;
    KavoAppBase* mApp = nullptr;
    bool mDrawShadow = false;  // a black copy one pixel right and down, under the text
    bool mDoubleDraw = false;  // every pass again one pixel to the right

private:
    // Straight into the image's display surface, by coverage; the top of the
    // text lies one pixel lower than on a memory image.
    void DrawToSurface(Graphics* g, DDImage* theImage, int theX, int theY,
                       const std::string& theString, const Color& theColor,
                       const Rect& theClipRect);
    void Init(const std::string& theFace, int thePointSize, int theDotsPerInch, bool bold,
              bool italics, bool underline);
};

}  // namespace Kavo
