/*
 * Flies one animated object per target along an arc from the start tile and sheds a coloured spark
 * at each flyer's position every tick. Update emits the sparks, reports each arrival to the
 * listener once, and reports the end once all flyers have arrived and the last spark has faded.
 * UpdateF moves the flyers and sparks and deletes faded sparks, so the end also depends on UpdateF
 * being called. The effect owns the flyers, their paths and the sparks.
 */
#include "effects/EffectRemover.h"

#include <algorithm>
#include <cmath>

#include "app/MTRand.h"
#include "app/ModVal.h"
#include "effects/Particle.h"
#include "effects/ResourceImages.h"
#include "effects/SpriteDescription.h"
#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"
#include "platform/CrtRand.h"

namespace Kavo {

EffectRemover::EffectRemover(int x, int y, const std::vector<Point>& targets, EffectRemoverListener* listener)
    : mListener(listener), mReached(targets.size(), false) {
    for (size_t i = 0; i < targets.size(); ++i) {
        const Point& t = targets[i];
        const float dx = float(t.mX) - float(x), dy = float(t.mY) - float(y);
        // Odd and even flyers bend to opposite sides.
        const float side = (i % 2 == 1) ? 1.0f : -1.0f;
        // The bow of the arc is a sixth of the straight distance, signed by side; flyer 0 with its
        // target 60 away gets -10.
        const float bend = std::sqrt(dx * dx + dy * dy) * side / 6.0f;
        mPaths.emplace_back(TrajectorySet::MakeArc(x, y, t.mX, t.mY, bend));
        Trajectory* path = mPaths.back().get();
        auto* flyer = new TrajectoryAnimObject(0, 0, path->totalLength, path, false, Rect());
        flyer->mSpeed = path->totalLength * 1.2f;
        flyer->Load("data/remover.anim");
        flyer->Restart();
        mFlyers.push_back(flyer);
    }
}

// This runs before the members are destroyed, so each flyer is deleted while the path in mPaths
// that it points to still exists.
EffectRemover::~EffectRemover() {
    for (TrajectoryAnimObject* flyer : mFlyers) delete flyer;
    for (Particle* spark : mSparks) delete spark;
}

Color EffectRemover::FlyerColor(int i) {
    static const Color kColors[] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                                    Color(255, 0, 255, 255), Color(0, 255, 255, 255)};
    // The double modulo keeps negative indices in range: -1 gives 4, the last colour.
    return kColors[((i % 5) + 5) % 5];
}

void EffectRemover::Spark(float px, float py, int flyer) {
    const float angle = float(Rand() % 360) * 0.017453292f;
    // Speed factors and the gravity divisor can be tuned while the game runs.
    const float vx = float(std::cos(angle) * M(0.25f));
    const float vy = float(-std::sin(angle) * M(0.25f));
    const float gravity = SparkGravity(Rand() % 100, M(5000.0f));
    auto* spark = new Particle(vx, vy, gravity, ResourceImageByName("IMAGE_LIGHTNING"));
    spark->mTint = plat::CrtRand() % 2 == 0 ? Color(255, 255, 255, 255) : FlyerColor(flyer);
    spark->mAlpha = float(spark->mTint.mAlpha);
    spark->mX = px;
    spark->mY = py;
    // From alpha 255, a decay of 3 fades the spark out after 85 fractional updates.
    spark->mDecay = 3.0f;
    spark->mAdditive = true;
    mSparks.push_back(spark);
}

bool EffectRemover::Update() {
    if (mFinished) return true;
    if (mAllArrived) {
        mFinished = mSparks.empty();
    } else {
        ++mTicks;
        // A spark is shed before the arrival checks, so the tick on which the last flyer arrives
        // still leaves one.
        for (size_t i = 0; i < mFlyers.size(); ++i) Spark(mFlyers[i]->mX, mFlyers[i]->mY, int(i));
        bool all = true;
        for (size_t i = 0; i < mFlyers.size(); ++i) {
            if (!mFlyers[i]->HasArrived()) {
                all = false;
                continue;
            }
            if (mReached[i]) continue;
            mReached[i] = true;
            if (mListener != nullptr) mListener->OnRemoverTargetReached(this, int(i));
        }
        // With no targets this holds on the first tick, and as no spark was made the effect
        // finishes at once.
        if (all) {
            mAllArrived = true;
            mFinished = mSparks.empty();
        }
    }
    if (mFinished && mListener != nullptr) mListener->OnRemoverFinished();
    return mFinished;
}

void EffectRemover::UpdateF(float frac) {
    for (TrajectoryAnimObject* flyer : mFlyers) flyer->UpdateF(frac);
    for (Particle* spark : mSparks) spark->UpdateF(frac);
    std::erase_if(mSparks, [](Particle* spark) {
        if (!spark->IsFinished()) return false;
        delete spark;
        return true;
    });
}

void EffectRemover::Draw(Graphics* g) {
    // In 2D mode every second spark is left out to halve the fill.
    const size_t step = EffectsIn3DMode() ? 1 : 2;
    for (size_t i = 0; i < mSparks.size(); i += step) mSparks[i]->Draw(g);
}

}  // namespace Kavo
