/*
 * Supplies the board's animations and tile drawing through the BoardArt interface. Two private
 * adapters do the work: FrameAnim wraps an AnimObject2 loaded from an .anim file behind BoardAnim,
 * and BlinkEffect wraps an EffectBlinkCell behind BoardBlink. The Make methods return new owned
 * objects, which the caller then moves with SetPos, Advance and Draw. DrawPicture and DrawShade
 * draw centred, tinted images at whole pixels, and leave 3D mode to the base BoardArt.
 */
#include "board/GameBoardArt.h"

#include "effects/AnimObject2.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "effects/BoardEffects.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"

namespace Kavo {

namespace {

class FrameAnim final : public BoardAnim {
public:
    FrameAnim() = default;
    explicit FrameAnim(const AnimObject2& other) : mAnim(other) {}
    // The clone copy-constructs the wrapped AnimObject2, so its current frame and position travel
    // with it.
    std::unique_ptr<BoardAnim> Clone() const override { return std::make_unique<FrameAnim>(mAnim); }
    void SetPos(float x, float y) override { mAnim.SetPosition(x, y); }
    void Restart() override { mAnim.Restart(); }
    void Advance() override { mAnim.Update(); }
    // AnimObject2::IsFinished is reached through a non-const reference, so constness is cast away
    // here.
    bool IsFinished() const override { return const_cast<AnimObject2&>(mAnim).IsFinished(); }
    int CurrentFrame() const override { return mAnim.mFrame; }
    int FrameCount() const override { return mAnim.mFrameCount; }
    // Only the frame, frame tick and colour are taken, not position or sprite. A source that is
    // not a FrameAnim leaves this animation unchanged.
    void TakeStateFrom(const BoardAnim& other) override {
        const auto* from = dynamic_cast<const FrameAnim*>(&other);
        if (!from) return;
        mAnim.mFrame = from->mAnim.mFrame;
        mAnim.mFrameTick = from->mAnim.mFrameTick;
        mAnim.mCurrentColor = from->mAnim.mCurrentColor;
    }
    void Draw(Graphics* g, const Color& tint) override {
        // The tint replaces the animation's colour on every draw, so the board's fade alpha
        // reaches the animation.
        mAnim.mCurrentColor = tint;
        mAnim.DrawTransformed(g);
    }
    // The sheet's image replaced by a resource image (a private sheet copy).
    void UseImage(const char* resource) {
        // An animation without a loaded sprite keeps its look. The sheet is copied before its
        // image is swapped, so the other users of the original sheet are not affected.
        if (!mAnim.mSprite) return;
        mAnim.CopySprite(*mAnim.mSprite);
        mAnim.mSprite->mImage = ResourceImageByName(resource);
    }
    AnimObject2 mAnim;
};

class BlinkEffect final : public BoardBlink {
public:
    BlinkEffect(float x, float y, int count)
        : mEffect(int(x), int(y), ResourceImageByName("IMAGE_BLINK_COLL"), 0, 50, true, count) {}
    void Advance() override { mEffect.Update(); }
    bool IsFinished() const override { return const_cast<EffectBlinkCell&>(mEffect).IsFinished(); }
    void Draw(Graphics* g, int alpha) override {
        // The board's integer alpha is handed to the effect as a float before each draw.
        mEffect.mDrawAlpha = float(alpha);
        mEffect.Draw(g);
    }
    EffectBlinkCell mEffect;
};

}  // namespace

std::unique_ptr<BoardAnim> GameBoardArt::MakeHighlight(bool hover) {
    auto anim = std::make_unique<FrameAnim>();
    anim->mAnim.Load("data/over.anim");
    // The hover highlight takes IMAGE_OVER. The selection highlight keeps the image named in the
    // .anim file.
    if (hover) anim->UseImage("IMAGE_OVER");
    return anim;
}

std::unique_ptr<BoardAnim> GameBoardArt::MakeShuffleAnim() {
    auto anim = std::make_unique<FrameAnim>();
    anim->mAnim.Load("data/Shuffle.anim");
    anim->UseImage("IMAGE_SNOW");
    return anim;
}

std::unique_ptr<BoardBlink> GameBoardArt::MakeBlink(float x, float y, int count) {
    return std::make_unique<BlinkEffect>(x, y, count);
}

void GameBoardArt::DrawPicture(Graphics* g, const TilePicture& picture, const Color& tint) {
    if (EffectsIn3DMode()) {
        BoardArt::DrawPicture(g, picture, tint);
        return;
    }
    if (!g || !picture.image || !picture.shown) return;
    g->SetColor(tint);
    // Colourising is switched on only for this blit and switched off again after it.
    g->SetColorizeImages(true);
    // The half size is taken in integer pixels, then the result is truncated to int. For example,
    // a 51-pixel-wide image at x 100.4 is drawn at 100.4 - 25 = 75.4, which becomes 75.
    g->DrawImage(picture.image, int(picture.x - float(picture.image->GetWidth() / 2)),
                 int(picture.y - float(picture.image->GetHeight() / 2)));
    g->SetColorizeImages(false);
}

void GameBoardArt::DrawShade(Graphics* g, float x, float y, int alpha) {
    // No shade image means nothing is drawn. Going through DrawPicture keeps the 2D/3D choice in
    // one place, and alpha travels as the tint's alpha on white.
    if (mShadeImage == nullptr) return;
    TilePicture shade;
    shade.x = x;
    shade.y = y;
    shade.image = mShadeImage;
    DrawPicture(g, shade, Color(255, 255, 255, alpha));
}

}  // namespace Kavo
