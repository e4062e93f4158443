/*
 * Plays a sprite-sheet animation described in an INI section: a list of sheet cells, per-frame
 * delays, scales, angles and colours. ReadSection fills these lists; Restart moves the object from
 * finished to running at StartFrame. Each Update advances the tick counters, picks the colour and
 * rebuilds the transform, and Draw selects the frame's cell and draws it tinted. The sheet is
 * borrowed unless the object made its own copy, which mOwnsSprite records and the destructor
 * deletes.
 */
#include "effects/AnimObject2.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "app/KavoAppBase.h"
#include "effects/SpriteDescription.h"
#include "graphics/Graphics.h"
#include "platform/CrtRand.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRandToRadians = 0.00019165624591230046f;  // 6.28 / 32767

// A packed 0xAARRGGBB colour; an alpha byte of 0 reads as opaque.
Color PackedColor(unsigned value) { return Color(static_cast<int>(value)); }

// A "Colors" item: decimal, or hexadecimal after "0x", with an optional
// leading '-'; anything else reads as 0.
unsigned ParseColorItem(const std::string& item) {
    // Example: "-0x10" sets the sign, switches to base 16, reads 16 and returns 0u - 16; "0x"
    // alone leaves nothing to read and gives 0.
    const char* p = item.c_str();
    bool aNegative = false;
    if (*p == '-') {
        aNegative = true;
        p++;
    }
    int aBase = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        aBase = 16;
        p += 2;
    }
    if (*p == '\0') return 0;
    char* anEnd = nullptr;
    // errno is cleared first so that only an overflow in this call rejects the item.
    errno = 0;
    unsigned long long v = std::strtoull(p, &anEnd, aBase);
    // The digit test rejects base-10 items such as "+5" or " 5" that strtoull would otherwise
    // accept.
    if (*anEnd != '\0' || errno != 0 || (aBase == 10 && !std::isdigit(static_cast<unsigned char>(*p))))
        return 0;
    unsigned aValue = static_cast<unsigned>(v);
    // Unsigned negation wraps, so "-1" gives the all-ones value.
    return aNegative ? 0u - aValue : aValue;
}

// The list rule: with items in listKey the array gets `size` entries (given
// by the caller from the item count), all `def`, item i read into entry i;
// without items singleKey's value (or def) fills frameCount entries.
template <typename T>
void ReadList(IniSection* s, const char* listKey, const char* singleKey, T def, int frameCount,
              bool growWithItems, std::vector<T>& out) {
    std::string aValue;
    s->GetString(listKey, "", aValue);
    std::vector<std::string> anItems;
    SplitString(aValue.c_str(), ',', anItems);
    const char* aFormat = std::is_same_v<T, int> ? "%d" : "%f";
    // Example with frameCount 3: "5,7" gives [5, 7, def]; "1,2,3,4" gives four entries when
    // growWithItems is set and only the first three otherwise.
    if (!anItems.empty()) {
        const size_t aSize = growWithItems ? std::max(size_t(frameCount), anItems.size())
                                           : size_t(frameCount);
        out.assign(aSize, def);
        for (size_t i = 0; i < aSize && i < anItems.size(); i++)
            std::sscanf(anItems[i].c_str(), aFormat, &out[i]);
        return;
    }
    T aSingle = def;
    if (s->HasKey(singleKey)) {
        s->GetString(singleKey, "", aValue);
        std::sscanf(aValue.c_str(), aFormat, &aSingle);
    }
    // With frameCount 0 the list stays empty even when the single key is set.
    out.assign(size_t(frameCount), aSingle);
}

}  // namespace

// A new object counts as finished until Restart, so Update and Draw do nothing before then.
AnimObject2::AnimObject2() { mFinished = true; }

AnimObject2::AnimObject2(const AnimObject2& other) : DrawObject(other) {
    mHidden = other.mHidden;
    mDrawAdditive = other.mDrawAdditive;
    mUseDeltaAngle = other.mUseDeltaAngle;
    mStartColor = other.mStartColor;
    mEndColor = other.mEndColor;
    mCurrentColor = other.mCurrentColor;
    mColorDelay = other.mColorDelay;
    mStartFrame = other.mStartFrame;
    mStayOnLast = other.mStayOnLast;
    mStayedOnLast = other.mStayedOnLast;
    mNotStarted = other.mNotStarted;
    // A private sheet is copied, never shared: each animation deletes its own.
    mSprite = other.mOwnsSprite && other.mSprite != nullptr ? new SpriteDescription(*other.mSprite)
                                                             : other.mSprite;
    // Ownership goes only with a copy made here, so a borrowed sheet is never deleted by either
    // object.
    mOwnsSprite = other.mOwnsSprite && other.mSprite != nullptr;
    mTransform = other.mTransform;
    mX = other.mX;
    mY = other.mY;
    mFrameTick = other.mFrameTick;
    mTotalTick = other.mTotalTick;
    mAngle = other.mAngle;
    mScale = other.mScale;
    mFrame = other.mFrame;
    mColors = other.mColors;
    mFrames = other.mFrames;
    mDelays = other.mDelays;
    mScales = other.mScales;
    mAngles = other.mAngles;
    mFrameCount = other.mFrameCount;
    mNeverEnding = other.mNeverEnding;
}

// Only a sheet this object copied is deleted; sheets from the sprite lookups are left alone.
AnimObject2::~AnimObject2() {
    if (mOwnsSprite) delete mSprite;
}

void AnimObject2::Load(const std::string& fileName) {
    IniFile_t aFile;
    aFile.Load(fileName, true);
    // A file that yields no sections leaves the object as it was.
    if (aFile.sections.empty()) return;
    IniSection* aMain = aFile.GetSection("Main");
    std::string aSpriteName;
    aMain->GetString("Sprite", "", aSpriteName);
    // A sprite section that is not there reads as empty.
    ReadSection(aMain, aFile.GetSection(aSpriteName), fileName);
}

void AnimObject2::ReadSection(IniSection* main, IniSection* spriteSection,
                              const std::string& fileName) {
    // Frames and delays are cleared here; colours are replaced only when a colour key is present,
    // so an earlier read's colours otherwise stay.
    mFrames.clear();
    mDelays.clear();
    mX = main->GetFloat("X", 0);
    mY = main->GetFloat("Y", 0);
    // Only the value 1 counts, so NeverEnding=2 reads as not looping.
    mNeverEnding = main->GetInt("NeverEnding", 1) == 1;
    mStayOnLast = main->GetInt("StayOnLast", 0) == 1;

    // A sprite section of the same file wins; otherwise the Sprite value is looked up by name.
    if (spriteSection != nullptr) {
        mSprite = GetSpriteFromSection(fileName, spriteSection, true, true);
    } else {
        std::string aName;
        main->GetString("Sprite", "", aName);
        if (!aName.empty()) SetSpriteByName(aName);
    }

    std::string aValue;
    std::vector<std::string> anItems;
    main->GetString("Frames", "", aValue);
    SplitString(aValue.c_str(), ',', anItems);
    for (const std::string& anItem : anItems) {
        int aCell = 0;
        std::sscanf(anItem.c_str(), "%d", &aCell);
        mFrames.push_back(aCell);
    }
    // The Frames item count sets mFrameCount, which sizes every per-frame list below.
    mFrameCount = int(mFrames.size());

    ReadList<int>(main, "FrameDelays", "FrameDelay", 0, mFrameCount, false, mDelays);
    ReadList<float>(main, "Scales", "Scale", 1.0f, mFrameCount, true, mScales);

    // Only the key's presence matters. The random start survives where BuildTransform adds to
    // mAngle (UseDeltaAngle non-zero) or where there are fewer than two angles.
    if (main->HasKey("RandomAngle")) mAngle = float(plat::CrtRand()) * kRandToRadians;

    if (main->HasKey("UseDeltaAngle")) {
        mUseDeltaAngle = main->GetInt("UseDeltaAngle", 1);
        // A value of 0 has no direction: every frame keeps the start angle.
        const float aSign = mUseDeltaAngle > 0 ? 1.0f : mUseDeltaAngle < 0 ? -1.0f : 0.0f;
        // Example: 4 frames, Angle=90, UseDeltaAngle=1 gives 90, 180, 270, 360 (360 is not above
        // 360, so it stays); with -1 it gives 90, 0, -90, -180, since negatives are never wrapped.
        mAngles.assign(size_t(mFrameCount), 0.0f);
        if (mFrameCount > 0) {
            mAngles[0] = main->GetFloat("Angle", 0);
            for (size_t i = 1; i < mAngles.size(); i++) {
                mAngles[i] = mAngles[i - 1] + aSign * 360.0f / float(mFrameCount);
                if (mAngles[i] > 360.0f) mAngles[i] -= 360.0f;
            }
        }
    } else {
        ReadList<float>(main, "Angles", "Angle", 0.0f, mFrameCount, true, mAngles);
    }
    // Both branches store degrees; everything after this line works in radians.
    for (float& anAngle : mAngles) anAngle *= kDegToRad;

    mDrawAdditive = main->GetInt("DrawAdditive", 0) == 1;

    main->GetString("Colors", "", aValue);
    SplitString(aValue.c_str(), ',', anItems);
    // Precedence: StartColor (a three-entry ping-pong) over Colors (one entry per frame) over
    // Color (one colour for every frame); a Color of 0 counts as absent.
    if (main->HasKey("StartColor")) {
        mStartColor = PackedColor(main->GetHex("StartColor", 0));
        mEndColor = PackedColor(main->GetHex("EndColor", 0));
        mColors = {mStartColor, mEndColor, mStartColor};
        mColorDelay = main->GetInt("ColorDelay", 0);
    } else if (!anItems.empty()) {
        // Frames past the listed items stay Black; items past the frame count are ignored.
        mColors.assign(size_t(mFrameCount), Color::Black);
        for (size_t i = 0; i < anItems.size() && i < mColors.size(); i++)
            mColors[i] = PackedColor(ParseColorItem(anItems[i]));
    } else if (unsigned aColor = main->GetHex("Color", 0); aColor != 0) {
        mColors.assign(size_t(mFrameCount), PackedColor(aColor));
    }

    // Restart puts mFrame here; nothing checks it against the frame count.
    mStartFrame = main->GetInt("StartFrame", 0);
    // On a finished object, a freshly constructed one included, this builds nothing; the transform
    // first appears after Restart.
    UpdateTransform();
}

void AnimObject2::SetSpriteByName(const std::string& name) { mSprite = GetSprite(name, true, true); }

void AnimObject2::SetSprite(SpriteDescription* sprite) { mSprite = sprite; }

void AnimObject2::SetPosition(float x, float y) {
    mX = x;
    mY = y;
    UpdateTransform();
}

int AnimObject2::CurrentDelay() const {
    // Frames past the delay list get 0, which advances them every tick.
    if (mFrame < 0 || size_t(mFrame) >= mDelays.size()) return 0;
    return mDelays[size_t(mFrame)];
}

bool AnimObject2::Update() {
    // The returned flag lets the caller drop the animation once it is done.
    AnimUpdate();
    return mFinished;
}

void AnimObject2::AnimUpdate() {
    if (mNotStarted || mFinished) return;
    if (mFrames.empty()) {
        // No frames to count: one that does not loop, or that has no sheet
        // to show (its file missing or unreadable), is over at once. A
        // looping one with a sheet stays as a still picture.
        if (!mNeverEnding || mSprite == nullptr) mFinished = true;
        return;
    }
    // mTotalTick counts from Restart and drives the colour ping-pong; mFrameTick counts within the
    // current frame.
    mTotalTick++;
    mFrameTick++;
    // Example with delays [2, 3]: frame 0 shows for 2 ticks and frame 1 for 3. A delay of 0 or 1
    // advances every tick, because mFrameTick is already 1 here.
    if (mFrameTick >= CurrentDelay()) {
        mFrameTick = 0;
        mFrame++;
        if (mFrame >= mFrameCount) {
            // Staying on the last frame keeps drawing but freezes the ping-pong; finishing stops
            // both drawing and updates.
            if (mStayOnLast) {
                mFrame = mFrameCount - 1;
                mStayedOnLast = true;
            } else if (mNeverEnding) {
                mFrame = 0;
            } else {
                mFrame = mFrameCount - 1;
                mFinished = true;
            }
        }
    }
    if (!mFinished) UpdateColor();
    AnimUpdateTransform();
}

void AnimObject2::UpdateColor() {
    // The ping-pong runs over [start, end, start]; a cycle shorter than two
    // ticks has no halves to run.
    const bool aPingPong = mColorDelay >= 2 && mStartColor != Color(0, 0, 0, 255) &&
                           mColors.size() >= 3;
    if (aPingPong) {
        if (mStayedOnLast) return;
        // Example with ColorDelay 10: aHalf is 5; at tick 3, k is 0 and the phase 0.6 (start
        // toward end); at tick 7, k is 1 and the phase 0.4 (end back toward start).
        const int aHalf = mColorDelay / 2;
        const float aPhase = float(mTotalTick % aHalf) / (float(mColorDelay) * 0.5f);
        // An odd cycle has one tick more than two halves: it stays on the way back.
        const int k = std::min((mTotalTick % mColorDelay) / aHalf, 1);
        const Color& c0 = mColors[size_t(k)];
        const Color& c1 = mColors[size_t(k) + 1];
        // Equal RGB skips the HSL round trip; otherwise each of the three packed bytes is blended
        // linearly on its own and converted back.
        if (c0.mRed == c1.mRed && c0.mGreen == c1.mGreen && c0.mBlue == c1.mBlue) {
            mCurrentColor.mRed = c0.mRed;
            mCurrentColor.mGreen = c0.mGreen;
            mCurrentColor.mBlue = c0.mBlue;
        } else {
            const uint32_t h0 = KavoAppBase::RGBToHSL(c0.mRed, c0.mGreen, c0.mBlue);
            const uint32_t h1 = KavoAppBase::RGBToHSL(c1.mRed, c1.mGreen, c1.mBlue);
            int aHsl[3];
            for (int i = 0; i < 3; i++) {
                const int a = int((h0 >> (8 * i)) & 255), b = int((h1 >> (8 * i)) & 255);
                aHsl[i] = int(float(a) + float(b - a) * aPhase);
            }
            const uint32_t aRgb = KavoAppBase::HSLToRGB(aHsl[0], aHsl[1], aHsl[2]);
            mCurrentColor.mRed = int((aRgb >> 16) & 255);
            mCurrentColor.mGreen = int((aRgb >> 8) & 255);
            mCurrentColor.mBlue = int(aRgb & 255);
        }
        // Alpha is blended directly, outside the HSL conversion.
        mCurrentColor.mAlpha = c0.mAlpha + int(float(c1.mAlpha - c0.mAlpha) * aPhase);
    } else if (!mColors.empty()) {
        // A frame past the colour list takes its last colour.
        const int anIndex = std::clamp(mFrame, 0, int(mColors.size()) - 1);
        mCurrentColor = mColors[size_t(anIndex)];
    }
}

void AnimObject2::UpdateTransform() { AnimUpdateTransform(); }

void AnimObject2::AnimUpdateTransform() {
    if (mFinished) return;
    BuildTransform(mX, mY);
}

void AnimObject2::BuildTransform(float x, float y) {
    // The order is scale, then rotate, then translate, so both act about the sprite's origin
    // before it moves to x, y.
    mTransform.Reset();
    // A delay of 0 takes a frame per tick: it divides like 1.
    const float aDelay = float(std::max(CurrentDelay(), 1));
    const bool aFrameValid = mFrame >= 0;
    // Example: scales [1, 2], delay 4, frame 0 at tick 2 gives 1 + 1/4 × 2 = 1.5. The last frame
    // blends toward the first, and a list of fewer than two leaves mScale as it was.
    if (mScales.size() >= 2 && aFrameValid && size_t(mFrame) < mScales.size()) {
        const float s0 = mScales[size_t(mFrame)];
        const float s1 = mScales[(size_t(mFrame) + 1) % mScales.size()];
        mScale = s0 + (s1 - s0) / aDelay * float(mFrameTick);
    }
    if (mScale != 1.0f) mTransform.Scale(mScale, mScale);
    if (mAngles.size() >= 2 && mFrameCount > 0) {
        if (mUseDeltaAngle != 0) {
            // Degrees per frame added as radians, as the content is authored for.
            const float aStep = 360.0f / float(mFrameCount) / aDelay / std::fabs(float(mUseDeltaAngle));
            mAngle += mUseDeltaAngle > 0 ? aStep : -aStep;
        } else if (aFrameValid && size_t(mFrame) < mAngles.size()) {
            const float a0 = mAngles[size_t(mFrame)];
            // The next index wraps by the frame count and then by the list length, so a list
            // shorter than the frames stays in range.
            const float a1 = mAngles[size_t((mFrame + 1) % mFrameCount) % mAngles.size()];
            mAngle = a0 + (a1 - a0) / aDelay * float(mFrameTick);
        }
    }
    if (mAngle != 0) mTransform.Rotate(mAngle);
    mTransform.Translate(x, y);
}

void AnimObject2::Restart() { AnimRestart(); }

void AnimObject2::AnimRestart() {
    mFrame = mStartFrame;
    mTotalTick = 0;
    mStayedOnLast = false;
    mNotStarted = false;
    mFinished = false;
    mFrameTick = 0;
    AnimUpdateTransform();
}

bool AnimObject2::SelectFrameCell() {
    // A frameless animation draws the sheet's active rectangle, if it has any width.
    if (mFrames.empty()) return mSprite->mActiveRect.mWidth > 0;
    if (mFrame < 0 || size_t(mFrame) >= mFrames.size()) return false;
    return mSprite->SelectCell(mFrames[size_t(mFrame)]);
}

void AnimObject2::DrawCell(Graphics* g, bool transformed) {
    if (mSprite == nullptr || mFinished) return;
    // A frame that names no cell of the sheet draws nothing.
    if (!SelectFrameCell()) return;
    g->PushState();
    g->SetDrawMode(mDrawAdditive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
    // The tint applies only when the colour is not all zero; PushState and PopState keep the draw
    // mode from reaching later drawing.
    if (mCurrentColor != Color(0, 0, 0, 0)) {
        g->SetColorizeImages(true);
        g->SetColor(mCurrentColor);
    }
    if (transformed)
        mSprite->DrawTransformed(g, mTransform);
    else
        mSprite->Draw(g, mX, mY, true);
    g->SetColorizeImages(false);
    g->PopState();
}

void AnimObject2::Draw(Graphics* g) { DrawCell(g, false); }

void AnimObject2::DrawTransformed(Graphics* g) { DrawCell(g, true); }

// Borrows other's sheet instead of copying it, and takes neither its tick total nor mAngle,
// mScale, mUseDeltaAngle or mCurrentColor.
void AnimObject2::CopyFrom(const AnimObject2& other) {
    mFinished = other.mFinished;
    mNotStarted = other.mNotStarted;
    // The same pointer is never deleted; this object stops owning its sheet either way.
    if (mOwnsSprite && mSprite != other.mSprite) delete mSprite;
    mOwnsSprite = false;
    mSprite = other.mSprite;
    mX = other.mX;
    mY = other.mY;
    UpdateTransform();
    mFrameTick = other.mFrameTick;
    mFrame = other.mFrame;
    mColors = other.mColors;
    mFrames = other.mFrames;
    mDelays = other.mDelays;
    mAngles = other.mAngles;
    mScales = other.mScales;
    mDrawAdditive = other.mDrawAdditive;
    mFrameCount = other.mFrameCount;
    mHidden = other.mHidden;
    mStartColor = other.mStartColor;
    mEndColor = other.mEndColor;
    mColorDelay = other.mColorDelay;
    mStartFrame = other.mStartFrame;
    mStayOnLast = other.mStayOnLast;
    mNeverEnding = other.mNeverEnding;
}

void AnimObject2::CopySprite(const SpriteDescription& sprite) {
    // Copying before deleting lets the sheet this object already owns serve as the source.
    auto* aCopy = new SpriteDescription(sprite);
    if (mOwnsSprite) delete mSprite;
    mSprite = aCopy;
    mOwnsSprite = true;
}

void AnimObject2::SetColor(const Color& color) {
    // An empty list is sized to the frame count, at least 1. Filling every entry also makes a
    // ping-pong list uniform, which takes the equal-RGB path.
    if (mColors.empty()) mColors.resize(mFrames.empty() ? 1 : mFrames.size());
    for (Color& c : mColors) c = color;
    mCurrentColor = color;
}

}  // namespace Kavo
