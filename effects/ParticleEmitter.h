#pragma once
// One emitter of a particle scene. Graphs over a progress from 0 to 1 drive
// its population, the particles' life, size, speed, weight, spin and colour.
// The emitter keeps its live particles at a target population instead of
// emitting at a rate. Emitters and their noise tables draw from a random
// generator of their own (ParticleRandom), reseeded as they are built, so a
// scene plays the same every time without resetting the game's generator.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Color.h"

namespace plat {
class CrtLcg;
}

class IniSection;

namespace Kavo {

class Graphics;
class Image;
class ParticleSystemListener;
class ParticleTrajectory;

// The generator shared by every particle emitter and noise table.
plat::CrtLcg& ParticleRandom();

// A piecewise-linear curve. Points count from the first point's time, and a
// read at or past the end gives the first value.
class EmitterGraph {
public:
    struct Point {
        float t = 0;
        float v = 0;
    };
    // "t,v;t,v;...": parts without two numbers are skipped, non-finite numbers read as 0.
    void Parse(const std::string& text);
    float Evaluate(float x) const;
    const std::vector<Point>& Points() const { return points_; }

private:
    std::vector<Point> points_;
    std::vector<float> widths_;
    std::vector<float> steps_;
};

// "t,colour;..." with the colour an int 0xAARRGGBB, decimal or "0x" hex.
class ColorGraph {
public:
    struct Entry {
        float t = 0;
        Color color;
    };
    void Parse(const std::string& text);
    // No entries: opaque black. Past the last entry: the last colour.
    Color Evaluate(float x) const;
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::vector<float> widths_;
};

struct EmitterDefinition {
    bool intense = true;
    int shape = 0;  // 0 filled rectangle, 1 shape image, 2 rectangle outline, 3 oval outline
    float angle = 0;
    int angleType = 0;
    bool useDeltaAngle = false;
    bool drawReverse = false;
    int pivotX = 0, pivotY = 0;
    bool drawAdditive = false;
    bool fixSize = true;
    bool neverEnding = false;
    std::string imageName;
    std::string shapeName;
    int textRect[4] = {0, 0, 0, 0};  // x, y, w, h; w 0 = the whole image
    bool flipX = false, flipY = false, startAll = false, randomFrame = false;
    int startFrame = 0, frameDelay = 0, framesCount = 1;

    EmitterGraph life, number, size, velocity, weight, spin, motionRand, tangentAccel;
    EmitterGraph lifeVar, numberVar, sizeVar, velocityVar, weightVar, spinVar, motionRandVar;
    EmitterGraph startSpread, startDirection, width, height, alpha, trajectorySpeed, emissionRange;
    ColorGraph color;

    Image* image = nullptr;       // not owned: the scene's
    Image* shapeImage = nullptr;  // not owned: the scene's

    void Load(const IniSection& section);
};

struct EmitterParticle {
    float x = 0, y = 0;
    float dirX = 0, dirY = 0;
    float age = 0, lifetime = 0;
    float size = 1.0f;
    float angle = 0;
    Color color;
};

// Perlin's gradient noise with 1024-entry tables, built at the first use.
class NoiseGenerator {
public:
    NoiseGenerator(int octaves, float frequency, float amplitude, int seed)
        : octaves_(octaves), frequency_(frequency), amplitude_(amplitude), seed_(seed) {}
    float Fractal(float x, float y);
    float Noise(float x, float y);
    bool TablesBuilt() const { return !needTables_; }

private:
    static constexpr int kSize = 1024;
    static constexpr int kMask = kSize - 1;
    void BuildTables();

    int octaves_;
    float frequency_;
    float amplitude_;
    int seed_;
    bool needTables_ = true;
    std::vector<int> perm_;
    std::vector<float> g1_;
    std::vector<float> g2_;  // pairs
    std::vector<float> g3_;  // triples
};

class ParticleEmitter {
public:
    // A damaged NUMBER graph cannot make an emitter hold more than this.
    static constexpr int kMaxLiveParticles = 20000;

    ParticleEmitter(const EmitterDefinition& definition, float emissionPeriod, float timeStep = 0.01f);
    virtual ~ParticleEmitter() = default;

    virtual void Move(float fraction);
    virtual void Emit();
    virtual void Draw(Graphics* g);

    void Restart(float x, float y);
    void MoveTo(float x, float y, bool moveParticles);
    void SpawnParticle(float p);

    ParticleSystemListener* listener = nullptr;
    int index = 0;
    EmitterDefinition def;
    float elapsed = 0;
    float emissionPeriod = 0;
    float timeStep = 0.01f;
    float x = 0, y = 0;
    // Emission stops at this many live particles (its scene lowers it to
    // what the scene's budget leaves).
    int liveLimit = kMaxLiveParticles;
    std::vector<EmitterParticle> particles;  // oldest first
    bool finished = false;
    int sideIndex = 0;
    float deltaAngle = 0;
    NoiseGenerator noise{1, 11.5f, 45.0f, 1241};
    ParticleTrajectory* line = nullptr;  // not owned
    bool moveParticlesWithLine = false;

private:
    void PlaceOnShapeImage(EmitterParticle& particle, int w, int h, int e, int f);
    void DrawParticle(Graphics* g, const EmitterParticle& particle, bool in3D);
};

}  // namespace Kavo
