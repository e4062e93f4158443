/*
 * Moves one flyer along an arc between two tiles, throwing bursts of sparkles from its position
 * while it travels. Update advances the flyer by whole ticks, tells the listener once on arrival
 * and stops the bursts. UpdateF adds the fractional motion and deletes faded sparkles. The effect
 * finishes only when the flyer has arrived and every sparkle has faded.
 */
#include "effects/EffectSinus.h"

#include <algorithm>
#include <cmath>

#include "app/MTRand.h"
#include "app/ModVal.h"
#include "effects/Particle.h"
#include "effects/ResourceImages.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "graphics/MemoryImage.h"
#include "platform/CrtRand.h"

namespace Kavo {

EffectSinus::EffectSinus(int x0, int y0, int x1, int y1, int unused, SwapListener* listener)
    : mListener(listener) {
    (void)unused;
    // Equal ends finish the effect before it starts: Update then returns true at once and the
    // listener is never told.
    mFinished = x0 == x1 && y0 == y1;
    const float dx = float(x1) - float(x0), dy = float(y1) - float(y0);
    // The arc bows by a third of the straight distance; tiles 90 apart give a bow of 30.
    mPath.reset(TrajectorySet::MakeArc(x0, y0, x1, y1, std::sqrt(dx * dx + dy * dy) * 0.33333334f));
    mFlyer = new TrajectoryAnimObject(x0, y0, mPath->totalLength, mPath.get(), false, Rect());
    mFlyer->mSpeed = 2.0f * mPath->totalLength;
    // A draw for a colour nobody reads: later draws of the game's sequence
    // depend on it being made.
    (void)plat::CrtRand();
}

EffectSinus::~EffectSinus() {
    delete mFlyer;
    for (Particle* spark : mSparks) delete spark;
}

int EffectSinus::SparkOffset(int range, int size) {
    const int room = range - size;
    // Range 40 and a 24-wide image leave room 16, so the offset is below 16; a missing image
    // counts as 0 wide, leaving the whole 40.
    return room > 0 ? Rand() % room : 0;
}

void EffectSinus::Burst(float px, float py) {
    MemoryImage* image = ResourceImageByName("IMAGE_SPARKLE");
    const int w = image != nullptr ? image->GetWidth() : 0;
    const int h = image != nullptr ? image->GetHeight() : 0;
    // The burst's size, speed factors and gravity divisor can be tuned while the game runs.
    const int count = M(4);
    for (int i = 0; i < count; ++i) {
        const float angle = float(Rand() % 360) * 0.017453292f;
        const float vx = float(std::cos(angle) * M(0.25f));
        const float vy = float(-std::sin(angle) * M(0.25f));
        const float gravity = SparkGravity(Rand() % 100, M(5000.0f));
        auto* spark = new Particle(vx, vy, gravity, image);
        spark->mTint = Color(255, 255, 255, 255);
        spark->mAlpha = 255.0f;
        spark->mX = float(SparkOffset(40, w)) + px;
        spark->mY = float(SparkOffset(50, h)) + py;
        spark->mDecay = 3.0f;
        // The cel moves on every fractional update, cycling through the sheet's first row.
        spark->mCelPeriod = 1;
        spark->mAdditive = true;
        mSparks.push_back(spark);
    }
}

bool EffectSinus::Update() {
    if (mFinished) return true;
    mFlyer->Update();
    const bool arrived = mFlyer->HasArrived();
    if (arrived && !mReported) {
        mReported = true;
        if (mListener != nullptr) mListener->OnSwapEffectDone();
    }
    ++mTicks;
    const int period = M(2);  // ticks between bursts, tunable while the game runs
    // The period test keeps a value tuned to 0 or below from dividing by zero; with period 2,
    // bursts come on ticks 2, 4, 6 and so on until arrival.
    if (!arrived && period > 0 && mTicks % period == 0) Burst(mFlyer->mX, mFlyer->mY);
    mFinished = arrived && mSparks.empty();
    return mFinished;
}

void EffectSinus::UpdateF(float frac) {
    if (mFinished) return;
    mFlyer->UpdateF(frac);
    for (Particle* spark : mSparks) spark->UpdateF(frac);
    std::erase_if(mSparks, [](Particle* spark) {
        if (!spark->IsFinished()) return false;
        delete spark;
        return true;
    });
}

void EffectSinus::Draw(Graphics* g) {
    // Once arrival is reported the flyer is hidden and only the sparkles remain.
    if (!mReported) mFlyer->Draw(g);
    for (Particle* spark : mSparks) spark->Draw(g);
}

}  // namespace Kavo
