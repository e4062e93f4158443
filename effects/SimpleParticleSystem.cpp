/*
 * Reads emitter settings from one INI section, then steps a fixed pool of particles and draws each
 * one scaled, turned and tinted. UpdateF turns fractional updates into time (frac x 0.01) and
 * calls Step either once per call or once per period. Step ages and moves the live particles,
 * drops dead ones by moving the last live one into their slot, and births new ones at nEmission
 * per unit of time while the emitter is not stopped. Nothing is emitted until Start sets the
 * position and age, because the age begins at kStopped. Draw uses the image from Load or SetImage
 * and puts back the context's colorize flag and draw mode afterwards.
 */
#include "effects/SimpleParticleSystem.h"

#include <climits>
#include <cmath>
#include <type_traits>
#include <cstdlib>

#include "app/KavoAppBase.h"
#include "app/Matrix.h"
#include "effects/ParticleNumbers.h"
#include "effects/SpriteDescription.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "platform/CrtRand.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

constexpr float kPi = 3.1415927f;

// The generator's value divided by its maximum: 0 to 1, both ends included, when it returns
// 0..CRT_RAND_MAX.
float Rnd() { return float(plat::CrtRand()) / float(plat::CRT_RAND_MAX); }
// Linear between a and b, and a > b works too: Between(-2, 2) with Rnd() = 0.25 gives -1.
float Between(float a, float b) { return a + Rnd() * (b - a); }

// Up to n numbers separated by ',' the way "%f,%f,..." reads them; the rest stay 0.
template <typename T>
void ReadList(const std::string& text, T* out, int n) {
    const char* s = text.c_str();
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        if constexpr (std::is_same_v<T, int>) {
            // Read as 64 bits and clamped, so "9999999999" stores INT_MAX.
            const long long v = std::strtoll(s, &end, 10);
            // No number at this point ends the list and leaves the remaining outputs as the caller
            // set them.
            if (end == s) return;
            out[i] = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
        } else {
            const double v = std::strtod(s, &end);
            if (end == s) return;
            out[i] = FiniteOr0(v);
        }
        s = end;
        // Only a comma straight after the number goes on: "1, 2" reads 1 and 2 (strtod and strtoll
        // skip the space), but "1 ,2" stops after 1.
        if (*s != ',') return;
        ++s;
    }
}

// A rectangle needs exactly three commas inside the text, each right after a digit: "0,0,32,32"
// passes, while "a,0,0,0" and "1,2,3" fail.
bool AcceptedRect(const std::string& v) {
    if (v.size() <= 2) return false;
    int commas = 0;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] != ',') continue;
        if (v[i - 1] < '0' || v[i - 1] > '9') return false;
        ++commas;
    }
    return commas == 3;
}

}  // namespace

int& SimpleParticleSystem::RectCounter() {
    static int counter = 0;
    return counter;
}

SimpleParticleSystem::SimpleParticleSystem(const std::string& fileName, float rate) {
    // A rate that is not a positive number steps as a rate of 0 does: once
    // per call (a negative period would never be used up).
    mPeriod = rate > 0 ? FiniteOr0(1.0 / rate) : 0.0f;
    // The name is searched anywhere, so "fx.ini.bak" is read too; the section is always "Default".
    if (fileName.find(".ini") != std::string::npos || fileName.find(".INI") != std::string::npos)
        Load(fileName, "Default");
}

// Frees the image only when Load fetched it.
SimpleParticleSystem::~SimpleParticleSystem() { SetImage(nullptr); }

void SimpleParticleSystem::SetImage(Image* image) {
    // An image the owner passed in is never deleted: ownership is dropped on every call.
    if (mOwnsImage && image != mImage) delete mImage;
    mImage = image;
    mOwnsImage = false;
}

bool SimpleParticleSystem::Load(const std::string& fileName, const std::string& section) {
    IniFile_t file;
    file.Load(fileName, true);
    return Load(file, section);
}

// A file with sections but without this one still returns true: each setting keeps its value
// through the empty section, but the image is fetched again and the texture rectangles are
// cleared.
bool SimpleParticleSystem::Load(const IniFile_t& file, const std::string& sectionName) {
    if (file.sections.empty()) return false;
    const auto found = file.sections.find(sectionName);
    static const IniSection kEmpty;
    const IniSection& s = found != file.sections.end() ? found->second : kEmpty;
    // The current value is the default, so a missing key changes nothing; a non-finite reading
    // becomes 0.
    auto f = [&](const char* key, float& v) { v = FiniteOr0(s.GetFloat(key, v)); };
    nEmission = s.GetInt("nEmission", nEmission);
    f("fLifetime", fLifetime);
    f("fParticleLifeMin", fParticleLifeMin);
    f("fParticleLifeMax", fParticleLifeMax);
    f("fDirection", fDirection);
    f("fSpread", fSpread);
    // Only exactly 1 turns it on; 2 turns it off.
    if (s.HasKey("bRelative")) bRelative = s.GetInt("bRelative", 0) == 1;
    f("fSpeedMin", fSpeedMin);
    f("fSpeedMax", fSpeedMax);
    f("fGravityMin", fGravityMin);
    f("fGravityMax", fGravityMax);
    f("fRadialAccelMin", fRadialAccelMin);
    f("fRadialAccelMax", fRadialAccelMax);
    f("fTangentialAccelMin", fTangentialAccelMin);
    f("fTangentialAccelMax", fTangentialAccelMax);
    f("fSizeStart", fSizeStart);
    f("fSizeEnd", fSizeEnd);
    f("fSizeVar", fSizeVar);
    f("fSpinStart", fSpinStart);
    f("fSpinEnd", fSpinEnd);
    f("fSpinVar", fSpinVar);
    // Colours are appended, never cleared, so loading twice gives two sets to choose from.
    // Component keys give one pair whose missing parts default to 1.
    if (s.HasKey("colColorStartR")) {
        RGBA a{1, 1, 1, 1}, b{1, 1, 1, 1};
        f("colColorStartR", a.r);
        f("colColorStartG", a.g);
        f("colColorStartB", a.b);
        f("colColorStartA", a.a);
        f("colColorEndR", b.r);
        f("colColorEndG", b.g);
        f("colColorEndB", b.b);
        f("colColorEndA", b.a);
        startColors.push_back(a);
        endColors.push_back(b);
    } else {
        // Each ';' part is one colour "r,g,b,a": "1,0,0,1;0,1,0,1" gives two, and missing
        // components are 0.
        for (auto [key, table] : {std::pair{"colColorStart", &startColors}, std::pair{"colColorEnd", &endColors}}) {
            std::string text;
            s.GetString(key, "", text);
            std::vector<std::string> parts;
            SplitString(text.c_str(), ';', parts);
            for (const std::string& part : parts) {
                float c[4] = {0, 0, 0, 0};
                ReadList(part, c, 4);
                table->push_back({c[0], c[1], c[2], c[3]});
            }
        }
    }
    f("fColorVar", fColorVar);
    f("fAlphaVar", fAlphaVar);
    // Any nonzero draw mode means additive.
    if (s.HasKey("iDrawMode")) additive = s.GetInt("iDrawMode", 0) != 0;
    s.GetString("ImageFile", imageFile, imageFile);
    // The previous image is released before the new one is fetched; without gAppBase none is
    // fetched and Draw draws nothing.
    SetImage(nullptr);
    if (gAppBase != nullptr) {
        mImage = gAppBase->GetImage("images/" + imageFile, true);
        mOwnsImage = mImage != nullptr;
    }
    if (s.HasKey("bUseRandomRect")) bUseRandomRect = s.GetInt("bUseRandomRect", 0) == 1;
    textureRects.clear();
    // Keys are tried as TextureRect0, TextureRect1 and so on up to the first empty or missing one;
    // a rejected value is skipped but the scan goes on, so valid 0 and 2 around a bad 1 give two
    // rectangles.
    for (int i = 0;; ++i) {
        std::string value;
        s.GetString("TextureRect" + std::to_string(i), "", value);
        if (value.empty()) break;
        if (!AcceptedRect(value)) continue;
        int r[4] = {0, 0, 0, 0};
        ReadList(value, r, 4);
        textureRects.push_back({r[0], r[1], r[2], r[3]});
    }
    f("SizeX", sizeX);
    f("SizeY", sizeY);
    appearMode = s.GetInt("AppearMode", appearMode);
    return true;
}

void SimpleParticleSystem::Start(float x, float y) {
    mPrevX = mX = x;
    mPrevY = mY = y;
    mAccumulated = 0;
    // A lifetime of exactly -1 gives an age of -1, which Step never advances, so emission goes on
    // until Start is called again.
    mAge = fLifetime == -1.0f ? -1.0f : 0.0f;
}

// For example rate 50 gives a period of 0.02: two calls with frac 1 add 0.01 each and make one
// step of 0.02. Only one step is taken per call; with 0.07 gathered, one step runs and the surplus
// periods leave 0.01.
void SimpleParticleSystem::UpdateF(float frac) {
    const float dt = frac * 0.01f;
    if (mPeriod == 0) {
        Step(dt);
        return;
    }
    mAccumulated += dt;
    if (mAccumulated >= mPeriod) {
        Step(mPeriod);
        // The surplus periods are subtracted one by one; past a thousand (a
        // period so small that subtracting it may change nothing) the rest
        // goes at once.
        for (int drops = 0; mAccumulated >= mPeriod && drops < 1000; ++drops) mAccumulated -= mPeriod;
        if (mAccumulated >= mPeriod) mAccumulated = std::fmod(mAccumulated, mPeriod);
    }
    if (!std::isfinite(mAccumulated)) mAccumulated = 0;
}

void SimpleParticleSystem::Step(float t) {
    // Negative ages (endless or stopped) are not advanced; reaching fLifetime stops emission,
    // while the live particles keep moving until they die.
    if (mAge >= 0) {
        mAge += t;
        if (mAge >= fLifetime) mAge = kStopped;
    }
    for (int i = 0; i < mCount;) {
        SimpleParticle& p = mParticles[i];
        p.age += t;
        // The last particle fills the slot and i stays, so the moved particle is still stepped
        // this time; order is not kept.
        if (p.age >= p.lifetime) {
            p = mParticles[--mCount];
            continue;
        }
        // Unit vector from the emitter to the particle: radial acceleration pushes along it,
        // tangential at right angles; a particle exactly on the emitter gets neither.
        float nx = p.x - mX, ny = p.y - mY;
        const float len = std::sqrt(nx * nx + ny * ny);
        if (len > 0) {
            nx /= len;
            ny /= len;
        } else {
            nx = ny = 0;
        }
        const float ax = nx * p.radialAccel - ny * p.tangentialAccel;
        const float ay = ny * p.radialAccel + nx * p.tangentialAccel;
        p.vx += ax * t;
        p.vy += ay * t;
        p.vy += p.gravity * t;
        p.x += p.vx;
        p.y += p.vy;
        p.spin += p.spinDelta * t;
        p.size += p.sizeDelta * t;
        p.r += p.dr * t;
        p.g += p.dg * t;
        p.b += p.db * t;
        p.a += p.da * t;
        // Alpha is held at 0 from below only.
        if (p.a < 0) p.a = 0;
        ++i;
    }
    if (mAge != kStopped) {
        // Fractions of a birth carry over: nEmission 50 and t 0.01 give 0.5, so no birth on the
        // first step and one on the second. Births refused by a full pool are lost, the remainder
        // having already been taken.
        const float f = float(nEmission) * t + mRemainder;
        const int k = SaturateToInt(f);
        mRemainder = FiniteOr0(f - float(k));
        for (int n = 0; n < k && mCount < kMaxParticles; ++n) Birth();
    }
    mPrevX = mX;
    mPrevY = mY;
}

void SimpleParticleSystem::Birth() {
    // The caller keeps mCount below kMaxParticles.
    SimpleParticle& p = mParticles[mCount++];
    p.age = 0;
    p.lifetime = Between(fParticleLifeMin, fParticleLifeMax);
    const float u = Rnd();
    // A random point between the emitter's position before and after the step.
    const float px = mPrevX + u * (mX - mPrevX), py = mPrevY + u * (mY - mPrevY);
    const float hx = sizeX / 2, hy = sizeY / 2;
    // Mode 0 jitters within plus or minus 2, mode 1 fills a sizeX by sizeY rectangle centred on
    // the point, and mode 2 samples until a point falls inside the ellipse with those axes.
    switch (appearMode) {
        case 0:
            p.x = px + Between(-2, 2);
            p.y = py + Between(-2, 2);
            break;
        case 1:
            p.x = px + Between(-hx, hx);
            p.y = py + Between(-hy, hy);
            break;
        case 2:
            if (hx != 0 && hy != 0) {
                float e, d;
                do {
                    e = Between(-hx, hx);
                    d = Between(-hy, hy);
                } while (e * e / (hx * hx) + d * d / (hy * hy) > 1);
                p.x = px + e;
                p.y = py + d;
                break;
            }
            [[fallthrough]];
        default:  // no area to draw from: the point on the emitter's path
            p.x = px;
            p.y = py;
            break;
    }
    // Centred on fDirection minus a quarter turn, spread fSpread wide: the defaults (pi, pi) give
    // angles from 0 to pi.
    float angle = Rnd() * fSpread + (fDirection - kPi / 2) - fSpread / 2;
    // Adds the angle of the way back from the current to the previous position plus a quarter
    // turn; with no movement atan2(0, 0) is 0, so a quarter turn is added.
    if (bRelative) angle += std::atan2(mPrevY - mY, mPrevX - mX) + kPi / 2;
    const float speed = Between(fSpeedMin, fSpeedMax);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.gravity = Between(fGravityMin, fGravityMax);
    p.radialAccel = Between(fRadialAccelMin, fRadialAccelMax);
    p.tangentialAccel = Between(fTangentialAccelMin, fTangentialAccelMax);
    // Start 1, end 3 and var 0.5 give a size from 1 to 2; sizeDelta then brings it to the end
    // value just as the lifetime runs out.
    p.size = Between(fSizeStart, fSizeStart + (fSizeEnd - fSizeStart) * fSizeVar);
    // A lifetime of 0 dies at the first step: it needs no change rates.
    const float perSecond = p.lifetime > 0 ? 1.0f / p.lifetime : 0.0f;
    p.sizeDelta = (fSizeEnd - p.size) * perSecond;
    p.spin = Between(fSpinStart, fSpinStart + (fSpinEnd - fSpinStart) * fSpinVar);
    p.spinDelta = (fSpinEnd - p.spin) * perSecond;

    static const RGBA kWhite{1, 1, 1, 1};
    RGBA* a = nullptr;
    RGBA* b = nullptr;
    RGBA fallbackA = kWhite, fallbackB = kWhite;
    if (!startColors.empty()) {
        // Rnd() can be exactly 1, which gives an index one past the end; that case takes 0.
        int i = SaturateToInt(Rnd() * float(startColors.size()));
        if (i >= int(startColors.size())) i = 0;
        a = &startColors[size_t(i)];
        if (!endColors.empty()) {
            int j = i;
            // Lists of equal length pair start and end by index; otherwise the end is chosen
            // apart. With no end colours b is a, and the colour stays fixed.
            if (startColors.size() != endColors.size()) {
                j = SaturateToInt(Rnd() * float(endColors.size()));
                if (j >= int(endColors.size())) j = 0;
            }
            b = &endColors[size_t(j)];
        }
    }
    // Without colours in the file a particle is opaque white throughout.
    if (a == nullptr) a = &fallbackA;
    if (b == nullptr) b = a == &fallbackA ? &fallbackB : a;
    p.r = Between(a->r, a->r + (b->r - a->r) * fColorVar);
    p.g = Between(a->g, a->g + (b->g - a->g) * fColorVar);
    p.b = Between(a->b, a->b + (b->b - a->b) * fColorVar);
    // The floor of 0.005 is written into the colour tables themselves, so it holds for every later
    // birth.
    if (a->a < 0.005f) a->a = 0.005f;
    if (b->a < 0.005f) b->a = 0.005f;
    p.a = Between(a->a, a->a + (b->a - a->a) * fAlphaVar);
    p.dr = (b->r - p.r) * perSecond;
    p.dg = (b->g - p.g) * perSecond;
    p.db = (b->b - p.b) * perSecond;
    p.da = (b->a - p.a) * perSecond;

    if (!textureRects.empty()) {
        const int count = int(textureRects.size());
        int index;
        if (bUseRandomRect) {
            // Sequential choice goes through the counter shared by every system and advances
            // before use: with three rectangles a fresh counter gives 1, 2, 0, 1.
            index = plat::CrtRand() % count;
        } else {
            int& counter = RectCounter();
            counter = counter >= count - 1 ? 0 : counter + 1;
            index = counter;
        }
        const IntRect& r = textureRects[size_t(index)];
        p.rectX = r.x;
        p.rectY = r.y;
        p.rectW = r.w;
        p.rectH = r.h;
    } else if (mImage != nullptr) {
        p.rectX = p.rectY = 0;
        p.rectW = mImage->GetWidth();
        p.rectH = mImage->GetHeight();
    }
}

void SimpleParticleSystem::Draw(Graphics* g) {
    // Without an image nothing is drawn and the context is not touched.
    if (mImage == nullptr) return;
    const bool oldColorize = g->GetColorizeImages();
    const int oldMode = g->GetDrawMode();
    g->SetColorizeImages(true);
    g->SetDrawMode(additive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
    const bool in3D = EffectsIn3DMode();
    for (int i = 0; i < mCount; ++i) {
        const SimpleParticle& p = mParticles[i];
        // Scaled, then turned by spin x age, then moved to the particle, all about the image's own
        // origin.
        Transform2D tf;
        tf.Scale(p.size, p.size);
        // Always turned, by 0 when there is no spin: the same transform, and it
        // keeps the draw on the path that honours the tint (the scale-only path
        // of the 2D and 3D blits draws the image untinted).
        tf.Rotate(p.spin * p.age);
        tf.Translate(p.x, p.y);
        // Packed as the original did: components past 0..1 spill into their neighbours.
        const uint32_t packed = (uint32_t(SaturateToInt(p.a * 255)) << 24) | (uint32_t(SaturateToInt(p.r * 255)) << 16) |
                                (uint32_t(SaturateToInt(p.g * 255)) << 8) | uint32_t(SaturateToInt(p.b * 255));
        g->SetColor(Color(int((packed >> 16) & 255), int((packed >> 8) & 255), int(packed & 255), int(packed >> 24)));
        // Sums are taken in double so that large offsets cannot overflow int; a rectangle past the
        // image edge is skipped.
        if (double(p.rectX) + p.rectW > mImage->GetWidth() || double(p.rectY) + p.rectH > mImage->GetHeight()) continue;
        const Rect src(p.rectX, p.rectY, p.rectW, p.rectH);
        // In 3D mode the float blit is used.
        if (in3D) {
            g->DrawImageTransformF(mImage, tf, src, 0, 0);
        } else {
            g->DrawImageTransform(mImage, tf, src, 0, 0);
        }
    }
    // The saved state is put back in reverse of the setup.
    g->SetColorizeImages(oldColorize);
    g->SetDrawMode(oldMode);
}

}  // namespace Kavo
