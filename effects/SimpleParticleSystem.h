#pragma once
// A small self-contained emitter read from section "Default" of a particle
// file: a fixed pool of 500 particles emitted from a moving point, rectangle
// or ellipse, with size, spin and colour running from birth to death values.
// Draws from the process-wide C runtime generator. Main thread only.
#include <string>
#include <vector>

#include "effects/DrawObject.h"

class IniFile_t;

namespace Kavo {

class Image;

struct SimpleParticle {
    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float gravity = 0, radialAccel = 0, tangentialAccel = 0;
    float spin = 0, spinDelta = 0;
    float size = 0, sizeDelta = 0;
    float r = 0, g = 0, b = 0, a = 0;
    float dr = 0, dg = 0, db = 0, da = 0;
    float age = 0, lifetime = 0;
    int rectX = 0, rectY = 0, rectW = 0, rectH = 0;
};

class SimpleParticleSystem : public DrawObject {
public:
    static constexpr int kMaxParticles = 500;
    static constexpr float kStopped = -2.0f;
    struct RGBA {
        float r = 0, g = 0, b = 0, a = 0;
    };
    struct IntRect {
        int x = 0, y = 0, w = 0, h = 0;
    };

    // rate: steps per second (0: one step per fractional update). A name
    // holding ".ini" or ".INI" is read at once.
    SimpleParticleSystem(const std::string& fileName, float rate);
    SimpleParticleSystem(const SimpleParticleSystem&) = delete;
    SimpleParticleSystem& operator=(const SimpleParticleSystem&) = delete;
    ~SimpleParticleSystem() override;

    void Draw(Graphics* g) override;
    void UpdateF(float frac) override;
    virtual bool IsStopped() const { return mAge == kStopped; }

    // False, with every setting kept, when the file has no section at all.
    bool Load(const std::string& fileName, const std::string& section);
    // Reads the settings from a document already read.
    bool Load(const IniFile_t& file, const std::string& section);
    void Start(float x, float y);
    // The owner's image in place of the one from "ImageFile" (which is freed).
    void SetImage(Image* image);
    Image* GetImage() const { return mImage; }
    int LiveCount() const { return mCount; }
    const SimpleParticle& Particle(int i) const { return mParticles[i]; }

    // The process-wide counter of the sequential texture-rectangle choice.
    static int& RectCounter();

    int nEmission = 50;
    float fLifetime = -1.0f;
    float fParticleLifeMin = 1.0f, fParticleLifeMax = 3.0f;
    float fDirection = 3.1415927f, fSpread = 3.1415927f;
    bool bRelative = false;
    float fSpeedMin = 1.0f, fSpeedMax = 1.0f;
    float fGravityMin = 0, fGravityMax = 0;
    float fRadialAccelMin = 0, fRadialAccelMax = 0;
    float fTangentialAccelMin = 0, fTangentialAccelMax = 0;
    float fSizeStart = 1.0f, fSizeEnd = 1.0f, fSizeVar = 0.5f;
    float fSpinStart = 0, fSpinEnd = 0, fSpinVar = 0;
    std::vector<RGBA> startColors, endColors;
    float fColorVar = 0.5f, fAlphaVar = 0.5f;
    bool additive = false;
    std::string imageFile = "particles.png";
    bool bUseRandomRect = true;
    std::vector<IntRect> textureRects;
    float sizeX = 0, sizeY = 0;
    int appearMode = 0;

private:
    void Step(float t);
    void Birth();

    Image* mImage = nullptr;
    bool mOwnsImage = false;
    float mPeriod = 0;
    float mAccumulated = 0;
    float mAge = kStopped;
    float mRemainder = 0;
    float mPrevX = 0, mPrevY = 0, mX = 0, mY = 0;
    int mCount = 0;
    SimpleParticle mParticles[kMaxParticles];
};

}  // namespace Kavo
