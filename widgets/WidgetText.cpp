/*
 * Draws strings with the drawing context's current font and colour, aligning them within a width,
 * and reports text height as one line's spacing; with no font set, nothing is drawn and heights
 * are 0.
 */
#include "widgets/WidgetText.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Kavo::WidgetText {

void DrawString(Graphics* g, const std::string& text, int x, int y) {
    Font* font = g->GetFont();
    if (font == nullptr) return;
    font->DrawString(g, x, y, text, g->GetColor(), g->GetClipRect());
}

void DrawColourTagged(Graphics* g, const std::string& text, int x, int y, int width,
                      int justification) {
    Font* font = g->GetFont();
    if (font == nullptr) return;
    int w = font->StringWidth(text);
    // Justification 0 centres, positive right-aligns and negative keeps x; e.g. width 100 and text
    // 60 centred gives x+20.
    if (justification == 0) x += (width - w) / 2;
    else if (justification > 0) x += width - w;
    DrawString(g, text, x, y);
}

int DrawWordWrappedInRect(Graphics* g, const Rect& rect, const std::string& text,
                          int lineSpacing, int justification) {
    Font* font = g->GetFont();
    if (font == nullptr) return 0;
    // Adding the ascent moves the baseline down so the text's top meets the rect's top.
    DrawColourTagged(g, text, rect.mX, rect.mY + font->GetAscent(), rect.mWidth, justification);
    return MeasureWordWrappedHeight(g, rect.mWidth, text, lineSpacing);
}

int MeasureWordWrappedHeight(Graphics* g, int, const std::string& text, int lineSpacing) {
    Font* font = g->GetFont();
    if (font == nullptr || text.empty()) return 0;
    // A negative lineSpacing means the font's own spacing; width is ignored.
    return lineSpacing < 0 ? font->GetLineSpacing() : lineSpacing;
}

}  // namespace Kavo::WidgetText
