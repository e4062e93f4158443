#pragma once
// Effects that wrap particle scenes so they can live in an effect list, and
// the screen shadow behind the board's panels.
#include <string>
#include <vector>

#include "effects/DrawObject.h"
#include "effects/ParticleSystem.h"

namespace Kavo {

// One scene file played at a point; finished when the scene is.
class EffectParticle : public DrawObject {
public:
    EffectParticle(int x, int y, const std::string& sceneFile);
    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;

    ParticleSystem mScene;
};

// The scene of a removed item, chosen by its type.
class EffectMultiply : public DrawObject {
public:
    EffectMultiply(int x, int y, int type);
    static const char* SceneFor(int type);
    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;

    float mX;
    float mY;
    ParticleSystem mScene;
};

struct CellRecord;

class BonusChangeListener {
public:
    virtual ~BonusChangeListener() = default;
    // The change-bonus effect is being deleted.
    virtual void OnBonusChangeDone() = 0;
};

// Four coloured flashes over each tile of a change bonus; tells its listener
// when it is deleted.
class EffectBonusChange : public DrawObject {
public:
    EffectBonusChange(const std::vector<const CellRecord*>& tiles, BonusChangeListener* listener);
    EffectBonusChange(const EffectBonusChange&) = delete;
    EffectBonusChange& operator=(const EffectBonusChange&) = delete;
    ~EffectBonusChange() override;
    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;

    BonusChangeListener* mListener;
    std::vector<EffectParticle*> mFlashes;  // owned; red, blue, green, yellow per tile
};

// The time bonus floating up in blue and fading from tick 50; leaves its
// font and colour set on the graphics it draws with.
class BonusText : public DrawObject {
public:
    BonusText(int value, int x, int y);
    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override { mY -= frac; }

    Color mColor{0, 0, 255, 255};
    float mY;
    float mX;
    float mAlpha = 255.0f;
    int mTicks = 0;
    std::string mText;
};

// Points at a tile, rising half a pixel per frame unit, fading from tick 40.
class ScoreEffect2 : public DrawObject {
public:
    struct Record {
        int value = 0;
        int x = 0;
        int y = 0;
    };
    explicit ScoreEffect2(const Record& record);
    void Draw(Graphics* g) override;
    bool Update() override;
    void UpdateF(float frac) override;

    std::string mText;
    float mX;
    float mY;
    int mScore;
    float mAlpha = 255.0f;
    float mFadeStep = 0;
    int mTicks = 0;
};

// Darkens the whole screen; rises to alpha 80 and falls back after FadeOut.
class Shadow {
public:
    virtual ~Shadow() = default;
    virtual void Draw(Graphics* g);
    virtual void Update();
    void FadeOut() { mFallingOut = true; }

    float mAlpha = 0;
    bool mFallingOut = false;
    bool mDone = false;  // the alpha is back at 0; the owner reads it
    float mMaxAlpha = 80.0f;
    float mStep = 4.0f;
};

}  // namespace Kavo
