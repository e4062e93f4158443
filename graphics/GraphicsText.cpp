// Text drawing of the drawing context: plain strings, colour-tagged strings
// and word-wrapped text.
#include <algorithm>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Kavo {

namespace {

// Maps one hex digit to 0..15, upper or lower case; any other character counts as 0, so a
// malformed tag still yields a colour, e.g. 'c' gives 12 and 'g' gives 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The red, green and blue of the tag whose caret is at s[i] (eight
// characters available), as 0xRRGGBB.
int TagColor(const std::string& s, size_t i, int theOldColor) {
    // No hex digit is 'o', so a tag starting with 'o' is either oldclr, which gives back the
    // colour passed in with its alpha byte masked off, or anything else, which gives black (0).
    if (s[i + 1] == 'o') {
        if (s.compare(i + 1, 6, "oldclr") == 0) return theOldColor & 0xFFFFFF;
        return 0;
    }
    int rgb = 0;
    // The six digits after the caret are read most significant first, e.g. FF8000 gives 0xFF8000;
    // the eighth character is never read, only skipped by the caller.
    for (size_t k = 1; k <= 6; ++k) rgb = rgb * 16 + HexDigit(s[i + k]);
    return rgb;
}

}  // namespace

// Without a font nothing is drawn; the font gets the current colour and clip rectangle.
void Graphics::DrawString(const std::string& theString, int theX, int theY) {
    if (mFont != nullptr) mFont->DrawString(this, theX, theY, theString, mColor, mClipRect);
}

// Walks [theOffset, theOffset + theLength) drawing runs between tags, and returns the summed
// width. Justification 0 centres and 1 right-aligns within theWidth; drawString false only
// measures. Tags change mColor and leave it changed after the call.
int Graphics::DrawColourTaggedString(const std::string& theString, int theX, int theY,
                                     int theWidth, int theJustification, bool drawString,
                                     int theOffset, int theLength, int theOldColor) {
    if (mFont == nullptr) return 0;
    // -1 stands for the current colour; it is resolved once here, so the measuring pass and any
    // oldclr tag use the same value.
    if (theOldColor == -1) theOldColor = int(mColor.ToInt());
    // Alignment first measures the piece with drawString false, which neither draws nor touches
    // mColor, then moves x by the spare width: width 100 and text 60 give +20 centred and +40
    // right-aligned, and a negative shift when the text is wider.
    if (drawString && (theJustification == 0 || theJustification == 1)) {
        int aWidth = DrawColourTaggedString(theString, theX, theY, theWidth, theJustification,
                                            false, theOffset, theLength, theOldColor);
        theX = SaturateToInt(theX + (theJustification == 0 ? (int64_t(theWidth) - aWidth) / 2
                                                            : int64_t(theWidth) - aWidth));
    }

    // An offset outside the string leaves nothing to walk.
    size_t aLen = theString.size();
    size_t aStart = theOffset < 0 ? 0 : std::min(size_t(theOffset), aLen);
    size_t anEnd = aLen;
    // A negative length, or one reaching past the end, runs to the end of the string: size 10,
    // offset 4, length 20 walks [4, 10).
    if (theLength >= 0 && size_t(theLength) < aLen - aStart) anEnd = aStart + size_t(theLength);

    // Widths and offsets are summed in 64 bits: a font's metrics can be anything.
    std::string aRun;
    int64_t aWidthSoFar = 0;
    size_t i = aStart;
    while (i < anEnd) {
        char c = theString[i];
        // Carets are tags only while mWriteColoredString is set; otherwise they are ordinary
        // characters.
        if (c == '^' && mWriteColoredString) {
            // A doubled caret is an escaped literal: one caret joins the run and both are
            // consumed.
            if (i + 1 < anEnd && theString[i + 1] == '^') {
                aRun += '^';
                i += 2;
                continue;
            }
            if (anEnd - i < 8) break;  // an unfinished tag ends the piece
            int aRGB = TagColor(theString, i, theOldColor);
            // Each tag flushes the run so far at its pen position, then sets only red, green and
            // blue, so the alpha set by the caller survives every tag.
            if (drawString) {
                mFont->DrawString(this, SaturateToInt(theX + aWidthSoFar), theY, aRun, mColor, mClipRect);
                mColor.mRed = (aRGB >> 16) & 0xFF;
                mColor.mGreen = (aRGB >> 8) & 0xFF;
                mColor.mBlue = aRGB & 0xFF;
            }
            // The pen advances by the run's width whether drawn or not, so the measuring pass and
            // the drawing pass place runs identically.
            aWidthSoFar += mFont->StringWidth(aRun);
            aRun.clear();
            i += 8;
            continue;
        }
        aRun += c;
        ++i;
    }
    if (drawString)
        mFont->DrawString(this, SaturateToInt(theX + aWidthSoFar), theY, aRun, mColor, mClipRect);
    return SaturateToInt(aWidthSoFar + mFont->StringWidth(aRun));
}

// Wraps theLine to theRect.mWidth and draws each line through DrawColourTaggedString, returning
// the text height below the rectangle top. theLastWidth, when given, supplies the first line's
// indent on entry and receives the last drawn line's width on exit, so calls can be chained.
int Graphics::DrawWordWrappedInRect(const Rect& theRect, const std::string& theLine,
                                    int theLineSpacing, int theJustification, int* theMaxWidth,
                                    int theMaxChars, int* theLastWidth) {
    if (mFont == nullptr) return 0;
    // Tags inside drawn lines change mColor; the saved copy is put back before returning.
    Color aSavedColor = mColor;
    int anOldColor = int(mColor.ToInt());
    if (mColor.mAlpha == 255) anOldColor &= 0x00FFFFFF;

    const int aLen = int(theLine.size());
    // Offsets and widths are summed in 64 bits: a font's metrics can be anything.
    int64_t aYOffset = int64_t(mFont->GetAscent()) - mFont->GetAscentPadding();
    if (theLineSpacing == -1) theLineSpacing = mFont->GetLineSpacing();
    if (theMaxChars < 0) theMaxChars = aLen;
    int anIndent = theLastWidth != nullptr ? *theLastWidth : 0;
    int64_t aCurWidth = anIndent;
    int64_t aMaxWidth = 0;
    int aLineStart = 0;
    int aBreak = -1;
    char aPrev = 0;

    // Draws characters [from, to) cut to the first theMaxChars of the string;
    // false when none remain.
    auto drawLine = [&](int from, int to, int* theDrawnWidth) {
        // Characters at theMaxChars and beyond are never drawn, but the main loop still wraps over
        // the whole string, so line breaks and the returned height are those of the full text.
        int aCut = std::min(to, theMaxChars);
        if (aCut <= from) return false;
        int aWidth = DrawColourTaggedString(theLine, SaturateToInt(int64_t(theRect.mX) + anIndent),
                                            SaturateToInt(theRect.mY + aYOffset),
                                            theRect.mWidth, theJustification, true, from,
                                            aCut - from, anOldColor);
        if (theDrawnWidth != nullptr) *theDrawnWidth = aWidth;
        return true;
    };

    int i = 0;
    while (i < aLen) {
        char c = theLine[i];
        // Tags take no width: eight characters are skipped unmeasured, and a doubled caret skips
        // the first and measures the second.
        if (mWriteColoredString && c == '^') {
            if (i + 1 < aLen && theLine[i + 1] == '^') {
                ++i;  // the second caret is measured as a character
            } else {
                i += 8;
                continue;
            }
        }
        bool aForced = false;
        if (c == ' ') {
            aBreak = i;
        } else if (c == '\n') {
            aBreak = i;
            aForced = true;
        }
        aCurWidth += mFont->CharWidthKern(c, aPrev);
        aPrev = c;
        // The line grows while the kerned width still fits; a newline ends it regardless of width.
        if (!aForced && aCurWidth <= theRect.mWidth) {
            ++i;
            continue;
        }

        int64_t aLineWidth = 0;
        int aDrawnWidth = 0;
        // With no space or newline on the overflowing line, aCut = i moves the overflowing
        // character to the next line; if even the line's first character overflows, the cut falls
        // after it (start 5, overflow at 5, cut 6), so each pass consumes input.
        if (aBreak < 0) {
            // No break on this line: cut inside the word, one character at least.
            int aCut = std::max(i, aLineStart + 1);
            if (drawLine(aLineStart, aCut, &aDrawnWidth)) {
                if (theLastWidth != nullptr) *theLastWidth = aDrawnWidth;
            }
            aLineWidth = aDrawnWidth;
            aLineStart = aCut;
        } else {
            // A line is drawn only when its translated baseline lies between the clip top and the
            // clip bottom plus one line spacing; lines outside are still laid out so later lines
            // keep their places.
            int aBaseline = SaturateToInt(int64_t(double(theRect.mY + aYOffset) + mTransY));
            if (mClipRect.mY <= aBaseline &&
                aBaseline < int64_t(mClipRect.mY) + mClipRect.mHeight + theLineSpacing)
                drawLine(aLineStart, aBreak, nullptr);
            aLineWidth = aCurWidth + anIndent;
            aLineStart = aBreak + 1;
            // After a space break the whole run of following spaces is skipped so the next line
            // starts on a visible character; after a newline only the newline itself is dropped.
            if (theLine[aBreak] == ' ')
                while (aLineStart < aLen && theLine[aLineStart] == ' ') ++aLineStart;
        }
        aMaxWidth = std::max(aMaxWidth, aLineWidth);
        // The indent applies to the first line only; the pen, kerning pair and break reset, and
        // layout restarts one spacing lower at aLineStart.
        anIndent = 0;
        aPrev = 0;
        aCurWidth = 0;
        aBreak = -1;
        aYOffset += theLineSpacing;
        i = aLineStart;
    }

    // The remainder is drawn as the last line without the clip test, and its width goes to
    // theLastWidth so a following call can continue on that line.
    if (aLineStart < aLen) {
        int aLineWidth = 0;
        if (drawLine(aLineStart, aLen, &aLineWidth)) {
            if (theLastWidth != nullptr) *theLastWidth = aLineWidth;
            aMaxWidth = std::max(aMaxWidth, int64_t(aLineWidth));
            aYOffset += theLineSpacing;
        }
    } else if (aLen > 0 && theLine[aLen - 1] == '\n') {
        aYOffset += theLineSpacing;
        if (theLastWidth != nullptr) *theLastWidth = 0;
    }

    mColor = aSavedColor;
    if (theMaxWidth != nullptr) *theMaxWidth = SaturateToInt(aMaxWidth);
    // aYOffset is one spacing past the last baseline, hence the subtraction: ascent 20, padding 0,
    // spacing 25, descent 5 and two lines give 20 + 25 + 25 + 5 - 25 = 50.
    return SaturateToInt(aYOffset + mFont->GetDescent() - theLineSpacing);
}

int Graphics::DrawWordWrapped(const std::string& theLine, int theX, int theY, int theWrapWidth,
                              int theLineSpacing, int theJustification, int* theMaxWidth) {
    if (mFont == nullptr) return 0;
    // The top is set to theY minus ascent plus padding so that, after DrawWordWrappedInRect adds
    // ascent minus padding back, the first baseline lands exactly at theY.
    Rect aRect(theX, SaturateToInt(int64_t(theY) + mFont->GetAscentPadding() - mFont->GetAscent()),
               theWrapWidth, 0);
    return DrawWordWrappedInRect(aRect, theLine, theLineSpacing, theJustification, theMaxWidth);
}

int Graphics::MeasureWordWrappedHeight(int theWidth, const std::string& theLine,
                                       int theLineSpacing, int* theMaxWidth) {
    // Lays the text out in a context made without an image, which draws to NullImage and so only
    // measures; justification -1 skips the alignment pre-pass.
    Graphics aTemp(nullptr);
    aTemp.SetFont(mFont);
    return aTemp.DrawWordWrappedInRect(Rect(0, 0, theWidth, 0), theLine, theLineSpacing, -1,
                                       theMaxWidth);
}

}  // namespace Kavo
