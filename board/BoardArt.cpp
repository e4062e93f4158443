/*
 * Headless board art: its animations and blinks only count ticks and draw nothing, and faces are
 * drawn with tinted plain image draws. One static instance serves models that have no art of their
 * own. Highlights loop over 10 frames, the shuffle finishes after 20 ticks, and a blink ends after
 * count × 100 ticks.
 */
#include "board/BoardArt.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Kavo {

namespace {

class HeadlessAnim final : public BoardAnim {
public:
    HeadlessAnim(int frames, bool loop) : mFrames(frames), mLoop(loop) {}
    std::unique_ptr<BoardAnim> Clone() const override { return std::make_unique<HeadlessAnim>(*this); }
    void SetPos(float x, float y) override {
        mX = x;
        mY = y;
    }
    void Restart() override { mFrame = 0; }
    void Advance() override {
        if (IsFinished()) return;
        ++mFrame;
        // A looping animation wraps to 0 at its frame count, so with 10 frames, 9 goes to 0; a
        // one-shot stops advancing once it is finished.
        if (mLoop && mFrame >= mFrames) mFrame = 0;
    }
    // A one-shot finishes when its frame reaches the count, so the shuffle finishes after 20
    // Advance calls.
    bool IsFinished() const override { return !mLoop && mFrame >= mFrames; }
    int CurrentFrame() const override { return mFrame; }
    int FrameCount() const override { return mFrames; }
    void TakeStateFrom(const BoardAnim& other) override {
        // Wraps the other animation's frame into this one's count: 13 into 10 frames gives 3. A
        // count of 0 divides by 1 instead.
        mFrame = other.CurrentFrame() % (mFrames > 0 ? mFrames : 1);
    }
    void Draw(Graphics*, const Color&) override {}

private:
    int mFrames;
    bool mLoop;
    int mFrame = 0;
    float mX = 0, mY = 0;
};

class HeadlessBlink final : public BoardBlink {
public:
    // A count of 0 or less makes a blink that is already finished.
    explicit HeadlessBlink(int count) : mLeft(count > 0 ? count * kBlinkTicksPerBlink : 0) {}
    void Advance() override {
        if (mLeft > 0) --mLeft;
    }
    bool IsFinished() const override { return mLeft <= 0; }
    void Draw(Graphics*, int) override {}

private:
    int mLeft;
};

}  // namespace

std::unique_ptr<BoardAnim> BoardArt::MakeHighlight(bool) {
    return std::make_unique<HeadlessAnim>(kHeadlessHighlightFrames, true);
}

std::unique_ptr<BoardAnim> BoardArt::MakeShuffleAnim() {
    return std::make_unique<HeadlessAnim>(kHeadlessShuffleFrames, false);
}

std::unique_ptr<BoardBlink> BoardArt::MakeBlink(float, float, int count) {
    return std::make_unique<HeadlessBlink>(count);
}

void BoardArt::DrawPicture(Graphics* g, const TilePicture& picture, const Color& tint) {
    if (!g || !picture.image || !picture.shown) return;
    g->SetColor(tint);
    g->SetColorizeImages(true);
    // The half width and half height are halved as integers, so a 33-pixel-wide image at x = 100
    // starts at 84.
    g->DrawImageF(picture.image, picture.x - float(picture.image->GetWidth() / 2),
                  picture.y - float(picture.image->GetHeight() / 2));
    g->SetColorizeImages(false);
}

void BoardArt::DrawImageAt(Graphics* g, Image* image, float x, float y, const Color& tint) {
    if (!g || !image) return;
    g->SetColor(tint);
    g->SetColorizeImages(true);
    g->DrawImageF(image, x, y);
    g->SetColorizeImages(false);
}

// The headless art draws no shade.
void BoardArt::DrawShade(Graphics*, float, float, int) {}

BoardArt& DefaultBoardArt() {
    static BoardArt art;
    return art;
}

}  // namespace Kavo
