/*
 * Implements the particle emitter and its helpers. EmitterGraph and ColorGraph parse "t,v" curve
 * text and interpolate it piecewise-linearly, EmitterDefinition::Load fills every setting and
 * graph from one ini section, and NoiseGenerator supplies gradient noise for jittered motion. Each
 * tick the owner calls Emit, which spawns or trims particles toward a population set by the NUMBER
 * and EMISSION_RANGE graphs at the emitter's progress and then ages and recolours them; Move then
 * advances positions by a frame fraction, and Draw renders the live set. All randomness comes from
 * the one ParticleRandom generator, which both the emitter constructor and the noise-table build
 * reseed, so the order in which emitters are built and tables first used decides the sequence.
 */
#include "effects/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Common.h"
#include "app/Matrix.h"
#include "effects/ParticleNumbers.h"
#include "effects/ParticleSystemListener.h"
#include "effects/SpriteDescription.h"
#include "game/BaseDialogWidget.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

constexpr float kPi = 3.14159265f;
// Shape-image placement gives up after this many misses.
constexpr int kShapeTries = 10000;

// A draw from the shared particle generator divided by CRT_RAND_MAX; Between maps it linearly onto
// a..b, and RandomIn draws an integer in a range from the same generator.
float Rnd() { return float(ParticleRandom().Next()) / float(plat::CRT_RAND_MAX); }
float Between(float a, float b) { return a + Rnd() * (b - a); }
int RandomIn(int a, int b) { return RandomInRange(ParticleRandom(), a, b); }

// Reads a decimal number the way "%f" does; false when there is none.
bool ReadFloat(const char*& s, float& out) {
    // s is advanced past the number only on success; strtod also skips leading white space and
    // reads exponents, and an infinite or NaN value comes out as 0 through FiniteOr0.
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s) return false;
    s = end;
    out = FiniteOr0(v);
    return true;
}

}  // namespace

// A function-local static, so the one generator is created on first use and then shared by every
// emitter and noise table.
plat::CrtLcg& ParticleRandom() {
    static plat::CrtLcg generator;
    return generator;
}

// ---- graphs ----

void EmitterGraph::Parse(const std::string& text) {
    // Each ';' part must be a number, a comma straight after it, then a second number.
    // "0,0;0.5,10;1,20" gives three points, then widths 0.5, 0.5 and steps 10, 10 between
    // neighbours, which Evaluate walks.
    points_.clear();
    std::vector<std::string> parts;
    SplitString(text.c_str(), ';', parts);
    for (const std::string& part : parts) {
        const char* s = part.c_str();
        Point p;
        if (!ReadFloat(s, p.t) || *s != ',') continue;
        ++s;
        if (!ReadFloat(s, p.v)) continue;
        points_.push_back(p);
    }
    widths_.clear();
    steps_.clear();
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        widths_.push_back(FiniteOr0(double(points_[i + 1].t) - points_[i].t));
        steps_.push_back(FiniteOr0(double(points_[i + 1].v) - points_[i].v));
    }
}

// Walks the segments, subtracting each width from x until x falls inside one. With the points
// above, x = 0.7 leaves 0.2 in the second segment and gives 10 + 0.2/0.5 × 10 = 14. At x = 1, x
// never falls strictly inside a segment, so the loop ends and the first value, 0, is returned.
float EmitterGraph::Evaluate(float x) const {
    if (x > 1) x = 1;
    if (points_.empty()) return 0;
    if (points_.size() == 1) return points_[0].v;
    for (size_t i = 0; i < widths_.size(); ++i) {
        if (x - widths_[i] < 0) {
            // A zero-width segment (two points at the same time) returns its start value instead
            // of dividing by zero.
            if (widths_[i] == 0) return points_[i].v;
            return points_[i].v + (x / widths_[i]) * steps_[i];
        }
        x -= widths_[i];
    }
    return points_[0].v;
}

void ColorGraph::Parse(const std::string& text) {
    entries_.clear();
    std::vector<std::string> parts;
    SplitString(text.c_str(), ';', parts);
    for (const std::string& part : parts) {
        std::vector<std::string> pieces;
        SplitString(part.c_str(), ',', pieces);
        if (pieces.size() < 2) continue;
        double t = 0;
        int v = 0;
        StringToDouble(pieces[0], t);
        StringToInt(pieces[1], v);
        Entry e;
        e.t = FiniteOr0(t);
        // The int packs alpha in bits 24–31, red in 16–23, green in 8–15 and blue in 0–7, so
        // 0xFF00FF00 reads as opaque green.
        e.color = Color((v >> 16) & 255, (v >> 8) & 255, v & 255, (v >> 24) & 255);
        entries_.push_back(e);
    }
    widths_.clear();
    for (size_t i = 0; i + 1 < entries_.size(); ++i)
        widths_.push_back(FiniteOr0(double(entries_[i + 1].t) - entries_[i].t));
}

// Interpolates red, green and blue the way EmitterGraph does, but keeps the earlier entry's alpha.
// From opaque red at 0 to blue at 1, x = 0.25 gives red 255 + (−63) = 192 and blue 63.
Color ColorGraph::Evaluate(float x) const {
    if (entries_.empty()) return Color(0, 0, 0, 255);
    if (entries_.size() == 1) return entries_[0].color;
    for (size_t i = 0; i < widths_.size(); ++i) {
        if (x - widths_[i] < 0) {
            const Color& a = entries_[i].color;
            if (widths_[i] == 0) return a;
            const Color& b = entries_[i + 1].color;
            const double k = double(x) / widths_[i];
            return Color(a.mRed + SaturateToInt(k * (b.mRed - a.mRed)),
                         a.mGreen + SaturateToInt(k * (b.mGreen - a.mGreen)),
                         a.mBlue + SaturateToInt(k * (b.mBlue - a.mBlue)), a.mAlpha);
        }
        x -= widths_[i];
    }
    return entries_.back().color;
}

// ---- definition ----

void EmitterDefinition::Load(const IniSection& section) {
    // A key that is present is true only when its value is exactly 1, so "Intense=2" reads as
    // false; an absent key takes the default.
    auto flag = [&](const char* key, bool def) { return section.HasKey(key) ? section.GetInt(key, 0) == 1 : def; };
    intense = flag("Intense", true);
    shape = section.GetInt("Shape", 0);
    angle = FiniteOr0(section.GetFloat("Angle", 0));
    angleType = section.GetInt("AngleType", 0);
    useDeltaAngle = flag("UseDeltaAngle", false);
    drawReverse = flag("DrawReverse", false);
    pivotX = section.GetInt("PivotX", 0);
    pivotY = section.GetInt("PivotY", 0);
    drawAdditive = flag("DrawAdditive", false);
    fixSize = flag("FixSize", true);
    neverEnding = flag("NeverEnding", false);
    section.GetString("Image", "", imageName);
    section.GetString("ShapeName", "", shapeName);
    std::string rect;
    section.GetString("TextRect", "", rect);
    std::vector<std::string> pieces;
    SplitString(rect.c_str(), ',', pieces);
    // TextRect pieces that are missing read as 0; the scene later replaces a width of 0 with the
    // image's own size.
    for (int i = 0; i < 4; ++i) textRect[i] = i < int(pieces.size()) ? ParseIntSaturated(pieces[size_t(i)]) : 0;
    flipX = flag("FlipX", false);
    flipY = flag("FlipY", false);
    startAll = flag("StartAll", false);
    randomFrame = flag("RandomFrame", false);
    startFrame = section.GetInt("StartFrame", 0);
    frameDelay = section.GetInt("FrameDelay", 0);
    framesCount = section.GetInt("FramesCount", 1);

    struct Named {
        const char* key;
        EmitterGraph* graph;
    } graphs[] = {
        {"LIFE", &life},
        {"NUMBER", &number},
        {"SIZE", &size},
        {"VELOCITY", &velocity},
        {"WEIGHT", &weight},
        {"SPIN", &spin},
        {"MOTION_RAND", &motionRand},
        {"TANGENT_ACCEL", &tangentAccel},
        {"LIFE_VAR", &lifeVar},
        {"NUMBER_VAR", &numberVar},
        {"SIZE_VAR", &sizeVar},
        {"VELOCITY_VAR", &velocityVar},
        {"WEIGHT_VAR", &weightVar},
        {"SPIN_VAR", &spinVar},
        {"MOTION_RAND_VAR", &motionRandVar},
        {"START_SPREAD", &startSpread},
        {"START_DIRECTION", &startDirection},
        {"WIDTH", &width},
        {"HEIGHT", &height},
        {"ALPHA", &alpha},
        {"TRAJECTORY_SPEED", &trajectorySpeed},
        {"EMISSION_RANGE", &emissionRange},
    };
    // A key missing from the section parses as an empty graph, whose Evaluate gives 0, so a scene
    // without NUMBER spawns nothing.
    std::string text;
    for (const Named& n : graphs) {
        section.GetString(n.key, "", text);
        n.graph->Parse(text);
    }
    section.GetString("COLOR", "", text);
    color.Parse(text);
}

// ---- noise ----

void NoiseGenerator::BuildTables() {
    // needTables_ is cleared first and the shared generator is reseeded with seed_, so the tables
    // depend only on the seed. Every later draw from ParticleRandom also restarts from that seed.
    needTables_ = false;
    plat::CrtLcg& gen = ParticleRandom();
    gen.Seed(uint32_t(seed_));
    // Each table holds kSize entries followed by a copy of its first kSize + 2. Noise can then
    // index perm_[i + by] with both parts up to kMask without wrapping: 1023 + 1023 = 2046 stays
    // below 2050.
    const size_t total = 2 * kSize + 2;
    perm_.assign(total, 0);
    g1_.assign(total, 0);
    g2_.assign(total * 2, 0);
    g3_.assign(total * 3, 0);
    auto component = [&] { return float(gen.Next() % 2048 - 1024) / 1024.0f; };
    auto normalise = [](float* v, int n) {
        float s = 0;
        for (int k = 0; k < n; ++k) s += v[k] * v[k];
        s = std::sqrt(s);
        // A zero vector is left as it is rather than divided by zero.
        if (s == 0) return;
        for (int k = 0; k < n; ++k) v[k] /= s;
    };
    for (int i = 0; i < kSize; ++i) {
        perm_[size_t(i)] = i;
        g1_[size_t(i)] = component();
        for (int k = 0; k < 2; ++k) g2_[size_t(i) * 2 + size_t(k)] = component();
        normalise(&g2_[size_t(i) * 2], 2);
        for (int k = 0; k < 3; ++k) g3_[size_t(i) * 3 + size_t(k)] = component();
        normalise(&g3_[size_t(i) * 3], 3);
    }
    // Shuffles the identity permutation from the top down, swapping each slot with one picked from
    // the whole table by gen.Next() % kSize.
    for (int i = kSize - 1; i > 0; --i) std::swap(perm_[size_t(i)], perm_[size_t(gen.Next() % kSize)]);
    for (size_t i = 0; i < size_t(kSize) + 2; ++i) {
        const size_t j = size_t(kSize) + i;
        perm_[j] = perm_[i];
        g1_[j] = g1_[i];
        for (size_t k = 0; k < 2; ++k) g2_[j * 2 + k] = g2_[i * 2 + k];
        for (size_t k = 0; k < 3; ++k) g3_[j * 3 + k] = g3_[i * 3 + k];
    }
}

// Two-dimensional gradient noise. Each coordinate splits into a lattice cell and a fraction. The
// four corner cells pick gradients through perm_, and their dot products with the offsets to the
// point are blended with the 3r² − 2r³ ease curve.
float NoiseGenerator::Noise(float x, float y) {
    if (needTables_) BuildTables();
    auto setup = [](float v, int& b0, int& b1, float& r0, float& r1) {
        // Adding 4096 keeps the integer part positive for inputs above −4096, so the & kMask wrap
        // works the same on both sides of zero. A non-finite input gives a fraction of 0.
        const double t = double(v) + 4096.0;
        const int it = SaturateToInt(t);
        b0 = it & kMask;
        b1 = (b0 + 1) & kMask;
        r0 = std::isfinite(t) ? float(t - it) : 0.0f;
        r1 = r0 - 1.0f;
    };
    int bx0, bx1, by0, by1;
    float rx0, rx1, ry0, ry1;
    setup(x, bx0, bx1, rx0, rx1);
    setup(y, by0, by1, ry0, ry1);
    const int i = perm_[size_t(bx0)];
    const int j = perm_[size_t(bx1)];
    const int b00 = perm_[size_t(i + by0)], b10 = perm_[size_t(j + by0)];
    const int b01 = perm_[size_t(i + by1)], b11 = perm_[size_t(j + by1)];
    auto ease = [](float r) { return r * r * (3.0f - 2.0f * r); };
    auto lerp = [](float t, float a, float b) { return a + t * (b - a); };
    auto dot = [&](int b, float rx, float ry) { return rx * g2_[size_t(b) * 2] + ry * g2_[size_t(b) * 2 + 1]; };
    const float sx = ease(rx0), sy = ease(ry0);
    const float a = lerp(sx, dot(b00, rx0, ry0), dot(b10, rx1, ry0));
    const float b = lerp(sx, dot(b01, rx0, ry1), dot(b11, rx1, ry1));
    return lerp(sy, a, b);
}

// Sums octaves_ noise layers, each at twice the frequency and half the amplitude of the one
// before. With the emitter's default of one octave, this is Noise(11.5x, 11.5y) × 45.
float NoiseGenerator::Fractal(float x, float y) {
    x *= frequency_;
    y *= frequency_;
    float amplitude = amplitude_;
    float sum = 0;
    for (int o = 0; o < octaves_; ++o) {
        sum += Noise(x, y) * amplitude;
        x *= 2;
        y *= 2;
        amplitude *= 0.5f;
    }
    return sum;
}

// ---- emitter ----

ParticleEmitter::ParticleEmitter(const EmitterDefinition& definition, float period, float step)
    : def(definition), emissionPeriod(period), timeStep(step) {
    // Reseeding the shared generator with a fixed value and discarding 1023 draws makes each
    // emitter begin from the same point in the sequence, so a scene replays identically; it also
    // restarts the sequence for emitters built earlier.
    plat::CrtLcg& gen = ParticleRandom();
    gen.Seed(548485);
    for (int i = 0; i < 1023; ++i) gen.Next();
}

// Clears particles and progress but keeps deltaAngle, which stays at the value computed on the
// first spawn.
void ParticleEmitter::Restart(float nx, float ny) {
    x = nx;
    y = ny;
    elapsed = 0;
    finished = false;
    sideIndex = 0;
    particles.clear();
}

void ParticleEmitter::MoveTo(float nx, float ny, bool moveParticles) {
    // With moveParticles, existing particles shift by the same delta and keep their offsets from
    // the emitter; otherwise they stay put and only new spawns use the new point.
    if (moveParticles) {
        const float dx = nx - x, dy = ny - y;
        for (EmitterParticle& p : particles) {
            p.x += dx;
            p.y += dy;
        }
    }
    x = nx;
    y = ny;
}

// Tries up to kShapeTries random pixels of the mask, which must be a MemoryImage of positive size.
// A pixel qualifies when its top byte is nonzero or its low byte is zero, and its position is
// scaled from the mask onto the w × h area centred on the emitter.
void ParticleEmitter::PlaceOnShapeImage(EmitterParticle& particle, int w, int h, int e, int f) {
    Image* mask = def.shapeImage;
    auto* memory = dynamic_cast<MemoryImage*>(mask);
    const int iw = mask->GetWidth(), ih = mask->GetHeight();
    const uint32_t* bits = memory != nullptr && iw > 0 && ih > 0 ? memory->GetBits() : nullptr;
    if (bits != nullptr) {
        for (int tries = 0; tries < kShapeTries; ++tries) {
            int cx = SaturateToInt(Rnd() * float(iw));
            // A draw of exactly 1 would index one past the last column, so it wraps to 0.
            if (cx >= iw) cx = 0;
            int cy = SaturateToInt(Rnd() * float(ih));
            if (cy >= ih) cy = 0;
            const uint32_t pixel = bits[size_t(cy) * size_t(iw) + size_t(cx)];
            if ((pixel >> 24) != 0 || (pixel & 0xFF) == 0) {
                particle.x = x + float(SaturateToInt(double(cx) / iw * w) - e);
                particle.y = y + float(SaturateToInt(double(cy) / ih * h) - f);
                return;
            }
        }
    }
    // No pixel of the mask qualifies: the particle starts at the emitter.
    particle.x = x;
    particle.y = y;
}

// Places a new particle by def.shape within a WIDTH × HEIGHT area read at progress p, then gives
// it a direction, a start angle and a lifetime; sideIndex carries the outline shapes' state
// between calls.
void ParticleEmitter::SpawnParticle(float p) {
    EmitterParticle particle;
    const int w = SaturateToInt(def.width.Evaluate(p)), h = SaturateToInt(def.height.Evaluate(p));
    const int e = w / 2, f = h / 2;
    switch (def.shape) {
        case 0:
            particle.x = x + float(RandomIn(-e, e));
            particle.y = y + float(RandomIn(-f, f));
            if (def.shapeImage != nullptr) PlaceOnShapeImage(particle, w, h, e, f);
            break;
        case 1:
            if (def.shapeImage != nullptr) PlaceOnShapeImage(particle, w, h, e, f);
            break;
        case 2: {
            // Outline spawns cycle top, right, bottom and left, one side per particle.
            const int side = sideIndex;
            sideIndex = (sideIndex + 1) % 4;
            int dx = 0, dy = 0;
            if (side == 0) {
                dx = RandomIn(-e, e);
                dy = -f;
            } else if (side == 1) {
                dx = e;
                dy = RandomIn(-f, f);
            } else if (side == 2) {
                dx = RandomIn(-e, e);
                dy = f;
            } else {
                dx = -e;
                dy = RandomIn(-f, f);
            }
            particle.x = x + float(dx);
            particle.y = y + float(dy);
            break;
        }
        case 3:
            // A flat oval has no extent to sample, so the particle starts at the emitter.
            if (e == 0 || f == 0) {
                particle.x = x;
                particle.y = y;
            } else {
                // Picks an x offset on the ellipse and solves for the y offset: with e = 10, f = 5
                // and g = 6, ratio is 0.64, 0.64 × 25 = 16 and hh = 4. sideIndex alternates +hh
                // and −hh between successive particles.
                const int g = RandomIn(-e, e);
                const double ratio = 1.0 - double(g) * g / (double(e) * e);
                int hh = SaturateToInt(std::sqrt(double(SaturateToInt(ratio * double(f) * f))));
                if (sideIndex == 1) hh = -hh;
                sideIndex = sideIndex == 0 ? 1 : 0;
                particle.x = x + float(g);
                particle.y = y + float(hh);
            }
            break;
        default: break;
    }
    const float spread = def.startSpread.Evaluate(p), direction = def.startDirection.Evaluate(p);
    float angle;
    // The step is computed once, as direction / NUMBER at the first spawn. Each particle's angle
    // is the live count at its spawn times that step, so a filling list fans out evenly.
    if (def.useDeltaAngle) {
        if (deltaAngle == 0) {
            const float n = def.number.Evaluate(p);
            if (n != 0) deltaAngle = FiniteOr0(direction / n);
        }
        angle = float(particles.size()) * deltaAngle;
    } else {
        // Otherwise the angle is uniform across spread, centred on direction − π/2; direction π/2
        // with spread 1 gives angles from −0.5 to 0.5 around the +x axis.
        angle = Rnd() * spread + (direction - kPi / 2) - spread / 2;
    }
    particle.dirX = std::cos(angle);
    particle.dirY = std::sin(angle);
    // A nonzero AngleType gives a random start angle from 0 to 6.28 radians.
    particle.angle = def.angleType != 0 ? float(ParticleRandom().Next()) * 6.28f / float(plat::CRT_RAND_MAX) : def.angle;
    // Lifetime varies uniformly by up to half of LIFE_VAR either way; LIFE 1 with LIFE_VAR 0.4
    // gives 0.8 to 1.2.
    particle.lifetime = def.life.Evaluate(p) + Between(-def.lifeVar.Evaluate(p) / 2, def.lifeVar.Evaluate(p) / 2);
    particles.push_back(particle);
}

// One step: decides whether the emission period is over, reports progress to the listener, adjusts
// the population while still emitting, then updates and ages the live particles and advances
// elapsed by timeStep.
void ParticleEmitter::Emit() {
    if (finished) return;
    bool over = elapsed > emissionPeriod;
    // A never-ending emitter wraps elapsed back to 0 and keeps emitting. Any other emitter stops
    // spawning past its period and finishes once its last particle has died, reporting progress 1.
    if (def.neverEnding) {
        if (over) {
            elapsed = 0;
            over = false;
        }
    } else if (over && particles.empty()) {
        elapsed = 0;
        finished = true;
        if (listener != nullptr) listener->OnEmitterProgress(index, 1.0f);
        return;
    }
    // A zero period gives progress 0 instead of dividing by zero.
    const float p = emissionPeriod != 0 ? elapsed / emissionPeriod : 0.0f;
    if (listener != nullptr) listener->OnEmitterProgress(index, p);
    if (!over) {
        const int n = SaturateToInt(def.number.Evaluate(p));
        const float nv = def.numberVar.Evaluate(p);
        // The target is EMISSION_RANGE × NUMBER plus a random offset within half of NUMBER_VAR
        // either way, clamped to 0..NUMBER and to the live limit. With NUMBER 100, EMISSION_RANGE
        // 0.5 and no variance, the target is 50, so 30 live particles get 20 more this step.
        long long target = (long long)SaturateToInt(def.emissionRange.Evaluate(p) * float(n)) +
                           SaturateToInt(Between(-nv / 2, nv / 2));
        target = std::clamp<long long>(target, 0, std::max(n, 0));
        target = std::min<long long>(target, std::clamp(liveLimit, 0, kMaxLiveParticles));
        const long long live = (long long)particles.size();
        // When NUMBER falls below the live count, the oldest particles at the front are removed
        // down to NUMBER; never-ending emitters let theirs die of age instead.
        if (n < live && !def.neverEnding) {
            particles.erase(particles.begin(), particles.begin() + (live - std::max(n, 0)));
        } else if (target > live) {
            for (long long k = live; k < target; ++k) SpawnParticle(p);
        }
    }
    // Dead particles are dropped by compacting in place, which keeps oldest-first order. Each
    // particle is updated at t = age / lifetime before its age advances, so one with a lifetime of
    // 0 or less is dropped on its first pass.
    size_t kept = 0;
    for (size_t i = 0; i < particles.size(); ++i) {
        EmitterParticle& q = particles[i];
        if (q.age >= q.lifetime) continue;
        const float t = q.age / q.lifetime;
        const float sv = def.sizeVar.Evaluate(t);
        // The size variance is redrawn every step and scaled by t; a negative size clamps to 0.
        q.size = std::max(0.0f, def.size.Evaluate(t) + t * Between(-sv, sv));
        q.angle += def.spin.Evaluate(t);
        q.angle += std::sin(def.spinVar.Evaluate(t));
        q.color = def.color.Evaluate(t);
        // The ALPHA graph replaces whatever alpha the colour graph gave.
        q.color.mAlpha = SaturateToInt(def.alpha.Evaluate(t));
        q.age += timeStep;
        if (kept != i) particles[kept] = q;
        ++kept;
    }
    particles.resize(kept);
    elapsed += timeStep;
}

// Advances each particle by fraction of its velocity. That velocity is VELOCITY along its start
// direction, plus WEIGHT with a random share of WEIGHT_VAR on y, plus TANGENT_ACCEL at right
// angles to the line from the emitter. A noise step follows when MOTION_RAND is nonzero.
void ParticleEmitter::Move(float fraction) {
    // Building the noise tables reseeds the shared generator, so it happens before the loop's
    // Between draws rather than in the middle of them.
    if (!particles.empty() && !noise.TablesBuilt()) noise.Noise(0, 0);
    for (EmitterParticle& q : particles) {
        // A particle with no lifetime reads the graphs at their end, t = 1.
        const float t = q.lifetime > 0 ? q.age / q.lifetime : 1.0f;
        const float wv = def.weightVar.Evaluate(t);
        const float weight = def.weight.Evaluate(t) + Between(-wv / 2, wv / 2);
        const float v = def.velocity.Evaluate(t);
        float vx = v * q.dirX, vy = v * q.dirY + weight;
        const float ta = def.tangentAccel.Evaluate(t);
        if (ta != 0) {
            const float nx = q.x - x, ny = q.y - y;
            const float len = std::sqrt(nx * nx + ny * ny);
            if (len > 0) {
                vx += ta * (-ny / len);
                vy += ta * (nx / len);
            }
        }
        q.x += vx * fraction;
        q.y += vy * fraction;
        const float jitter = def.motionRand.Evaluate(t);
        if (jitter != 0) {
            // The noise pair is normalised, so the particle moves one unit per call in the noise
            // direction; the MOTION_RAND value scales both parts alike, and only its sign
            // survives.
            const float a = noise.Fractal(q.x, q.x + 0.02f) * jitter;
            const float b = noise.Fractal(q.y, q.y + 0.02f) * jitter;
            const float len = std::sqrt(a * a + b * b);
            if (len > 0 && std::isfinite(len)) {
                q.x += a / len;
                q.y += b / len;
            }
        }
    }
}

// Draws the particle's image region scaled by its size, rotated by its angle, placed at its
// position and tinted with its colour. A pivot offset rotates with the particle and is scaled by
// size when fixSize is set. Intense emitters add a white additive copy at 40% size, without the
// pivot offset, using the particle's alpha.
void ParticleEmitter::DrawParticle(Graphics* g, const EmitterParticle& q, bool in3D) {
    Image* image = def.image;
    Rect src(def.textRect[0], def.textRect[1], def.textRect[2], def.textRect[3]);
    if (src.mWidth == 0) src = Rect(0, 0, image->GetWidth(), image->GetHeight());
    Transform2D tf;
    tf.Scale(q.size, q.size);
    tf.Rotate(q.angle);
    tf.Translate(q.x, q.y);
    if (def.pivotX != 0 || def.pivotY != 0) {
        const float c = std::cos(q.angle), s = std::sin(q.angle);
        float ox = float(def.pivotX) * c + float(def.pivotY) * s;
        float oy = float(def.pivotY) * c - float(def.pivotX) * s;
        if (def.fixSize) {
            ox *= q.size;
            oy *= q.size;
        }
        tf.Translate(ox, oy);
    }
    g->SetColorizeImages(true);
    g->SetColor(q.color);
    g->SetDrawMode(def.drawAdditive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
    if (in3D) {
        g->DrawImageTransformF(image, tf, src, 0, 0);
    } else {
        g->DrawImageTransform(image, tf, src, 0, 0);
    }
    if (def.intense) {
        Transform2D core;
        core.Scale(0.4f * q.size, 0.4f * q.size);
        core.Rotate(q.angle);
        core.Translate(q.x, q.y);
        g->SetColor(Color(255, 255, 255, q.color.mAlpha));
        g->SetDrawMode(DRAWMODE_ADDITIVE);
        if (in3D) {
            g->DrawImageTransformF(image, core, src, 0, 0);
        } else {
            g->DrawImageTransform(image, core, src, 0, 0);
        }
    }
}

// PushState and PopState bracket the draws, which change the colour, the colorize flag and the
// draw mode. With drawReverse the newest particles are drawn first, so the oldest end up on top.
void ParticleEmitter::Draw(Graphics* g) {
    if (def.image == nullptr) return;
    const bool in3D = EffectsIn3DMode();
    g->PushState();
    if (def.drawReverse) {
        for (auto it = particles.rbegin(); it != particles.rend(); ++it) DrawParticle(g, *it, in3D);
    } else {
        for (const EmitterParticle& q : particles) DrawParticle(g, q, in3D);
    }
    g->PopState();
}

}  // namespace Kavo
