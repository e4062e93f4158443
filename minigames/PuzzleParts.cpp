/*
 * Supplies the helpers the picture-puzzle boards share: a per-tick alpha fade, quarter-turn angles
 * and stepping, cutting a picture into pieces with black seams, grid checks, shadow clipping and
 * the drawing of turned pieces. QuarterTurns caches up to three turned copies of one source image
 * and drops them when a different source is asked for. DrawPiece uses that cache only once a
 * piece's angle has reached its target, and the general rotated draw otherwise. New images are
 * DDImages filled straight from pixel arrays.
 */
#include "minigames/PuzzleParts.h"

#include <cmath>
#include <vector>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "game/BaseDialogWidget.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

void BoardFade::SetFade(float from, float to, float ticks) {
    alpha = from;
    targetAlpha = to;
    // From 0 to 255 over 50 ticks the step is 5.1 a tick; from 255 to 0 over 100 ticks it is
    // -2.55.
    alphaStep = std::fabs(to - from) / ticks;
    if (to < from) alphaStep = -alphaStep;
}

void BoardFade::StepFade() {
    // The clamp is what stops fades aimed at 0 or 255: an overshoot is cut back to the bound,
    // which then equals the target.
    if (alpha == targetAlpha) return;
    alpha += alphaStep;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > 255.0f) alpha = 255.0f;
}

float QuarterTurnAngle(int quarters) {
    // Each quarter is minus pi/2 radians, worked out in double from the count, so 2 quarters give
    // about -3.1416 and no error builds up from repeated steps.
    return static_cast<float>(-1.5707963267948966 * static_cast<double>(quarters));
}

Point ScreenCentre() {
    // Without an application the centre falls back to 512, 384.
    if (gAppBase == nullptr) return Point(512, 384);
    return Point(gAppBase->mWidth / 2, gAppBase->mHeight / 2);
}

int DealQuarters() { return RandomInRange(0, 4); }

bool StepTurn(float& angle, float target) {
    // Turning only goes downward: an angle already at or below the target is left alone and
    // reports false. From 0 toward about -1.5708 at 0.05 a step takes 32 steps, the last one
    // clamped onto the target.
    if (angle <= target) return false;
    angle -= kTurnStep;
    if (angle <= target) {
        angle = target;
        return true;
    }
    return false;
}

std::unique_ptr<MemoryImage> CutFramedPiece(Image* picture, int x, int y, int width, int height) {
    // Only a MemoryImage exposes its pixels; any other image is copied through the application and
    // outlined by drawing.
    auto* source = dynamic_cast<MemoryImage*>(picture);
    if (source == nullptr) {
        std::unique_ptr<MemoryImage> piece(gAppBase->CopyImageRect(picture, Rect(x, y, width, height)));
        Graphics g(piece.get());
        g.SetColor(Color::Black);
        g.DrawRect(Rect(0, 0, width, height));
        return piece;
    }
    // The pixels are copied as they are (a draw into the new image could
    // blend them on the 3D display), the outline set the same way.
    const uint32_t* bits = source->GetBits();
    const int sw = source->GetWidth();
    std::vector<uint32_t> copy(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            // Row 0 and column 0 become opaque black: a 100x80 piece gets a 100-pixel top seam and
            // an 80-pixel left seam.
            const bool seam = row == 0 || col == 0;
            // The source index relies on the rectangle lying inside the picture; x, y, width and
            // height are not checked here.
            copy[size_t(row * width + col)] = seam ? 0xFF000000u : bits[size_t((y + row) * sw + x + col)];
        }
    auto piece = std::make_unique<DDImage>(gAppBase != nullptr ? gAppBase->mDDInterface : nullptr);
    piece->SetBits(copy.data(), width, height, true);
    return piece;
}

std::string GridProblem(Image* picture, int rows, int cols) {
    if (picture == nullptr) return "the picture is not loaded";
    if (rows < 1 || cols < 1) return StrFormat("a grid of %d x %d", rows, cols);
    // A 300x200 picture in 4 rows and 5 columns gives 60x50 pieces; a picture 3 pixels wide split
    // into 4 columns gives 0 and is refused.
    if (picture->GetWidth() / cols < 1 || picture->GetHeight() / rows < 1)
        return StrFormat("pieces of a %d x %d picture in %d x %d are empty", picture->GetWidth(),
                         picture->GetHeight(), rows, cols);
    return "";
}

void ShadowStrips(int originX, int originY, int cols, int rows, int cellWidth, int cellHeight, Rect out[2]) {
    const int right = originX + cols * cellWidth, bottom = originY + rows * cellHeight;
    // How far a shadow may reach past the grid: cells of 80x60 give 2 * 140 + 20 = 300 pixels.
    const int reach = 2 * (cellWidth + cellHeight) + 20;
    // The right strip runs the grid's height plus reach, so it also covers the corner below and to
    // the right; the bottom strip stops at the grid's right edge so the two never overlap.
    out[0] = Rect(right, originY, reach, bottom - originY + reach);
    out[1] = Rect(originX, bottom, right - originX, reach);
}

void DrawClippedTo(Graphics* g, const Rect* areas, int count, const std::function<void()>& draw) {
    for (int i = 0; i < count; ++i) {
        // Each area gets its own saved state, so one area's clip never narrows the next, and the
        // caller's clip is back afterwards.
        g->PushState();
        g->ClipRect(areas[i]);
        draw();
        g->PopState();
    }
}

void DrawPieceShadow(Graphics* g, Image* shadow, float x, float y, float imageOffset, const Rect& source,
                     const Color& boardColor) {
    if (shadow != nullptr) {
        DrawTurnedImage(g, shadow, x + imageOffset, y + imageOffset, 0.0f);
        return;
    }
    g->SetColor(Color(80, 80, 80, 200));
    g->FillRect(int(x) + 10, int(y) + 10, source.mWidth, source.mHeight);
    // The fill changed the context's colour, so the board's colour is set again for what it draws
    // next.
    g->SetColor(boardColor);
}

MemoryImage* QuarterTurns::Get(MemoryImage* source, int quarters) {
    // Normalises any count, negative ones too, to 0..3: -1 gives 3 and 5 gives 1.
    const int q = ((quarters % 4) + 4) % 4;
    if (source == nullptr || q == 0) return source;
    // The cache holds the turns of one source at a time; asking for another source drops all three
    // copies, so alternating between pieces rebuilds them.
    if (source != mSource) {
        for (auto& turned : mTurned) turned.reset();
        mSource = source;
    }
    std::unique_ptr<MemoryImage>& turned = mTurned[q - 1];
    if (turned) return turned.get();
    const int w = source->GetWidth(), h = source->GetHeight();
    const uint32_t* bits = source->GetBits();
    // Without pixels nothing is cached and null is returned, so a later call tries again.
    if (bits == nullptr) return nullptr;
    // Odd quarters swap width and height: a 40x30 piece turns into 30x40.
    const int tw = q == 2 ? w : h, th = q == 2 ? h : w;
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            // The source pixel that lands on (x, y) turned clockwise.
            const int sx = q == 1 ? y : q == 2 ? w - 1 - x : w - 1 - y;
            // With q == 1 on a 40x30 source, target (0, 0) reads source (0, 29): the bottom-left
            // pixel becomes the top-left.
            const int sy = q == 1 ? h - 1 - x : q == 2 ? h - 1 - y : x;
            out[size_t(y * tw + x)] = bits[size_t(sy * w + sx)];
        }
    auto image = std::make_unique<DDImage>(gAppBase != nullptr ? gAppBase->mDDInterface : nullptr);
    image->SetBits(out.data(), tw, th, true);
    turned = std::move(image);
    return turned.get();
}

void DrawPiece(Graphics* g, MemoryImage* image, QuarterTurns& cache, float x, float y, float angle, float target,
               int quarters) {
    if (image == nullptr) return;
    // While the angle is still moving, or the piece is upright, the general draw runs; the cache
    // serves only a piece at rest.
    if (angle != target || quarters % 4 == 0) {
        DrawTurnedImage(g, image, x, y, angle);
        return;
    }
    MemoryImage* turned = cache.Get(image, quarters);
    if (turned == nullptr) return;
    // The same centre as the upright piece.
    const int dx = (image->GetWidth() - turned->GetWidth()) / 2, dy = (image->GetHeight() - turned->GetHeight()) / 2;
    DrawTurnedImage(g, turned, x + float(dx), y + float(dy), 0.0f);
}

void DrawTurnedImage(Graphics* g, Image* image, float x, float y, float angle) {
    const int w = image->GetWidth(), h = image->GetHeight();
    // On a 3D display positions keep their fractions; otherwise they are truncated to whole pixels
    // and the centre is the integer half size.
    if (gAppBase != nullptr && gAppBase->Is3DAccelerated()) {
        if (angle != 0.0f) g->DrawImageRotatedF(image, x, y, angle, w * 0.5f, h * 0.5f);
        else g->DrawImageF(image, x, y);
    } else {
        if (angle != 0.0f) g->DrawImageRotated(image, int(x), int(y), angle, w / 2, h / 2);
        else g->DrawImage(image, int(x), int(y));
    }
}

}  // namespace Kavo
