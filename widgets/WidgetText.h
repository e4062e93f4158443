#pragma once
// The text drawing the toolkit does through the drawing context, in one place.
#include <string>

#include "graphics/Color.h"

namespace Kavo {

class Graphics;

namespace WidgetText {
// Baseline at y, current font and colour.
void DrawString(Graphics* g, const std::string& text, int x, int y);
void DrawColourTagged(Graphics* g, const std::string& text, int x, int y, int width,
                      int justification);
// Returns the height drawn.
int DrawWordWrappedInRect(Graphics* g, const Rect& rect, const std::string& text,
                          int lineSpacing, int justification);
int MeasureWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing);
}  // namespace WidgetText

}  // namespace Kavo
