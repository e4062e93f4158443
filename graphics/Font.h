#pragma once
// The abstract font: four metrics plus measurement and drawing of single-byte
// text. Font::DrawString receives the x of the left edge and the y of the
// baseline; glyphs reach GetAscent() pixels above the baseline and
// GetDescent() pixels below it.
#include <cstdint>
#include <string>

#include "graphics/Color.h"

namespace Kavo {

// A sum of font metrics kept inside the int range: an image font's metrics
// come from its descriptor and can be anything.
inline int SaturateToInt(int64_t theValue) {
    return theValue > INT32_MAX ? INT32_MAX : theValue < INT32_MIN ? INT32_MIN : int(theValue);
}

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    // The metric getters are never replaced: derived fonts set the fields.
    virtual int GetAscent() { return mAscent; }
    virtual int GetAscentPadding() { return mAscentPadding; }
    virtual int GetDescent() { return SaturateToInt(int64_t(mHeight) - mAscent); }
    virtual int GetHeight() { return mHeight; }
    virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
    virtual int GetLineSpacing() { return SaturateToInt(int64_t(mHeight) + mLineSpacingOffset); }

    // Width in pixels of the whole string.
    virtual int StringWidth(const std::string& theString) {
        (void)theString;
        return 0;
    }
    virtual int CharWidth(char theChar) { return StringWidth(std::string(1, theChar)); }
    // Advance of theChar when it follows thePrevChar (0 = no previous character).
    virtual int CharWidthKern(char theChar, char thePrevChar) {
        (void)thePrevChar;
        return CharWidth(theChar);
    }
    // x is the left edge, y the baseline.
    virtual void DrawString(Graphics* g, int theX, int theY, const std::string& theString,
                            const Color& theColor, const Rect& theClipRect) {
        (void)g, (void)theX, (void)theY, (void)theString, (void)theColor, (void)theClipRect;
    }
    // A new font of the same kind, owned by the caller.
    virtual Font* Duplicate() = 0;

    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;
};

}  // namespace Kavo
