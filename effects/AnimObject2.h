#pragma once
// The frame animation: cells of a sprite sheet shown one after another, with
// per-frame delays in update ticks, per-frame scale, angle and colour, an
// optional colour ping-pong, looping rules and a 2D transform for rotated and
// scaled drawing. Described by ".anim" files.
#include <string>
#include <vector>

#include "app/Matrix.h"
#include "effects/DrawObject.h"
#include "graphics/Color.h"

class IniSection;

namespace Kavo {

class SpriteDescription;

class AnimObject2 : public DrawObject {
public:
    // Not started and finished until Restart.
    AnimObject2();
    // Copies every field, arrays included; a private sprite copy is copied too.
    AnimObject2(const AnimObject2& other);
    AnimObject2& operator=(const AnimObject2&) = delete;
    ~AnimObject2() override;

    void Draw(Graphics* g) override;
    void DrawTransformed(Graphics* g) override;
    bool Update() override;

    // Reads an ".anim" file; a file that cannot be read leaves the animation
    // as it was.
    virtual void Load(const std::string& fileName);
    // The animation keys of main; spriteSection (or null) holds the sheet.
    virtual void ReadSection(IniSection* main, IniSection* spriteSection,
                             const std::string& fileName);
    virtual bool IsNotStarted() { return mNotStarted; }
    virtual bool IsRunning() { return !IsFinished() && !IsNotStarted(); }
    virtual void SetSpriteByName(const std::string& name);
    virtual void SetSprite(SpriteDescription* sprite);
    virtual void SetPositionInt(int x, int y) { SetPosition(float(x), float(y)); }
    virtual void SetPosition(float x, float y);
    virtual void UpdateTransform();
    virtual void Restart();
    virtual void Stop() { mFinished = true; }
    // Leaves totalTick, angle, scale, currentColor, UseDeltaAngle and
    // stayedOnLast as they were.
    virtual void CopyFrom(const AnimObject2& other);

    // A private copy of the sheet, deleted with the animation.
    void CopySprite(const SpriteDescription& sprite);
    // Every frame colour and the current colour.
    void SetColor(const Color& color);

    int mHidden = 0;  // read by the owners only
    bool mDrawAdditive = false;
    int mUseDeltaAngle = 0;
    Color mStartColor{0, 0, 0, 0};
    Color mEndColor{0, 0, 0, 0};
    // The cell is tinted with it unless all four components are 0.
    Color mCurrentColor{0, 0, 0, 0};
    int mColorDelay = 0;  // ticks of one colour ping-pong cycle
    int mStartFrame = 0;
    bool mStayOnLast = false;
    bool mStayedOnLast = false;
    bool mNotStarted = true;
    SpriteDescription* mSprite = nullptr;
    bool mOwnsSprite = false;
    Transform2D mTransform;
    float mX = 0, mY = 0;
    int mFrameTick = 0;
    int mTotalTick = 0;
    float mAngle = 0;  // radians
    float mScale = 1.0f;
    int mFrame = 0;
    std::vector<Color> mColors;
    std::vector<int> mFrames;  // cell indices
    std::vector<int> mDelays;  // ticks per frame
    std::vector<float> mScales;
    std::vector<float> mAngles;  // radians
    int mFrameCount = 0;
    bool mNeverEnding = true;

protected:
    // The steps of this class itself, for subclasses that replace the virtual ones.
    void AnimUpdate();
    void AnimUpdateTransform();
    void AnimRestart();
    // Scale and angle of the current frame into the transform, then (x, y).
    void BuildTransform(float x, float y);
    // Selects the frame's cell; false when the frame names no cell.
    bool SelectFrameCell();
    void DrawCell(Graphics* g, bool transformed);

private:
    int CurrentDelay() const;
    void UpdateColor();
};

}  // namespace Kavo
