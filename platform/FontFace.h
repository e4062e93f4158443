#pragma once
// System fonts: a face looked up by name through fontconfig and rendered by
// FreeType. Text is single-byte Windows-1252. Advances are whole pixels and
// pairs are not kerned. Every call is safe from any thread (one process-wide
// lock guards FreeType and fontconfig).
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// The face every unknown or unavailable name falls back to.
inline constexpr const char* kFallbackFontFamily = "DejaVu Sans";
// The installed face with the same advance widths as a Windows face the
// layouts were made with ("Arial" -> "Liberation Sans", "Times New Roman" ->
// "Liberation Serif", "Courier New" -> "Liberation Mono"); empty for others.
std::string MetricCompatibleFamily(const std::string& windowsFamily);

// Character height in pixels for a point size at the given resolution
// (point size x dpi / 72, rounded to nearest like a 64-bit MulDiv).
int FontPointsToPixels(int pointSize, int dotsPerInch);

// Unicode code point of a Windows-1252 byte.
uint32_t Cp1252ToUnicode(unsigned char c);

struct FontFaceDesc {
    std::string mFaceName;
    std::string mFilePath;  // a font file to load instead of looking the name up
    int mCharHeight = 0;  // pixels of the em square ("character height")
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
};

class FontFace {
public:
    // Never fails: a name that is not installed takes its metric-compatible
    // face when there is one, else falls back to kFallbackFontFamily,
    // and without any usable face the metrics are estimated from the height.
    static std::unique_ptr<FontFace> Create(const FontFaceDesc& desc);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // A new face made from the same description.
    std::unique_ptr<FontFace> Clone() const { return Create(mDesc); }

    const FontFaceDesc& Desc() const { return mDesc; }
    int Height() const { return mHeight; }  // ascent + descent
    int Ascent() const { return mAscent; }
    // The family that was actually loaded (empty when none could be).
    const std::string& LoadedFamily() const { return mFamily; }
    // True when the face is rendered with synthetic emboldening / slant.
    bool SyntheticBold() const { return mSynthBold; }
    bool SyntheticItalic() const { return mSynthItalic; }

    // Sum of the whole-pixel advances of the bytes of text.
    int TextWidth(const std::string& text) const;

    // Adds the text's coverage (0..255) into mask (w x h bytes, stride bytes a
    // row), the left edge at x and the top of the character cell at top.
    // Overlapping coverage combines as a + b - a*b/255. Clipped to the mask.
    void RenderCoverage(const std::string& text, int x, int top, uint8_t* mask, int w, int h,
                        int stride) const;

private:
    FontFace() = default;
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    FontFaceDesc mDesc;
    std::string mFamily;
    int mHeight = 0;
    int mAscent = 0;
    int mUnderlinePos = 0;        // pixels below the baseline to the line's top
    int mUnderlineThickness = 1;  // pixels
    bool mSynthBold = false;
    bool mSynthItalic = false;
};

}  // namespace plat
