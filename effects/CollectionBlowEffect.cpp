/*
 * Bursts a group of items, filled in by the board, one at a time. Update fires at most one burst
 * per tick, when the tick count equals the next scheduled tick; the burst hides its item and
 * spawns sparkles around it. UpdateF moves the sparkles and deletes each one that finishes or
 * leaves the screen. The effect is finished once every burst has fired and no sparkle remains.
 */
#include "effects/CollectionBlowEffect.h"

#include <algorithm>

#include "app/KavoAppBase.h"
#include "app/MTRand.h"
#include "effects/EffectSound.h"
#include "effects/Particle.h"
#include "effects/ParticleNumbers.h"
#include "effects/ResourceImages.h"
#include "game/BaseDialogWidget.h"
#include "graphics/MemoryImage.h"

namespace Kavo {

namespace {
constexpr int kPasses = 30;  // sparkles on the even passes only
}  // namespace

CollectionBlowEffect::~CollectionBlowEffect() {
    for (Particle* spark : mSparks) delete spark;
}

Color CollectionBlowEffect::SparkColor(int i) {
    static const Color kColors[] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                                    Color(255, 0, 255, 255), Color(0, 255, 255, 255)};
    // Clamping sends any index outside 0..4 to the nearest end.
    return kColors[std::clamp(i, 0, 4)];
}

void CollectionBlowEffect::Spark(int x, int y) {
    (void)Rand();  // drawn and not used; the sequence depends on it
    const int colour = RandomInRange(0, 5);
    MemoryImage* image = ResourceImageByName("IMAGE_MAIN_STAR_SPARKLE");
    auto* spark = new Particle(0, 0, 0, image);
    spark->mTint = SparkColor(colour);
    spark->mAlpha = 255.0f;
    spark->mDecay = 3.0f;
    const int w = image != nullptr ? image->GetWidth() : 0;
    const int h = image != nullptr ? image->GetHeight() : 0;
    // Half the image size is subtracted to centre the sparkle on (x, y); with no image it sits at
    // (x, y).
    spark->mX = float(x - w / 2);
    spark->mY = float(y - h / 2);
    mSparks.push_back(spark);
}

void CollectionBlowEffect::Update() {
    // The tick is counted before the finished check, so ticks keep counting after the end.
    ++mTicks;
    if (mFinished) return;
    const int bursts = int(mSchedule.size());
    if (mNext < bursts && mTicks == mSchedule[size_t(mNext)]) {
        PlayEffectSound("CollBlow");
        // The board fills the tables; an item index it did not fill bursts nothing.
        const int item = size_t(mNext) < mOrder.size() ? mOrder[size_t(mNext)] : -1;
        const bool hasItem = item >= 0 && size_t(item) < mItems.size();
        const bool hasPlace = item >= 0 && size_t(item) < mPositions.size();
        if (hasItem) mItems[size_t(item)].mHidden = 1;
        // All four offsets are drawn on every one of the 30 passes, sparkle or not, so each burst
        // uses up the same random numbers.
        for (int pass = 0; pass < kPasses; ++pass) {
            const int x1 = RandomInRange(-20, 20);
            const int y1 = RandomInRange(-25, 25);
            const int x2 = RandomInRange(-20, 20);
            const int y2 = RandomInRange(-25, 25);
            if (pass % 2 != 0 || !hasPlace) continue;
            const Point& at = mPositions[size_t(item)];
            Spark(at.mX + x1 + x2, at.mY + y1 + y2);
        }
        ++mNext;
    }
    mFinished = mNext >= bursts && mSparks.empty();
}

void CollectionBlowEffect::UpdateF(float frac) {
    if (mFinished) return;
    // Without an app base the bounds are 0, so every sparkle counts as outside and is deleted on
    // this pass.
    const int w = gAppBase != nullptr ? gAppBase->mWidth : 0;
    const int h = gAppBase != nullptr ? gAppBase->mHeight : 0;
    std::erase_if(mSparks, [&](Particle* spark) {
        if (spark->mGrows) spark->mScale += mGrowth;
        spark->UpdateF(frac);
        const int x = SaturateToInt(spark->mX), y = SaturateToInt(spark->mY);
        const bool outside = x < 0 || y < 0 || x >= w || y >= h;
        if (!spark->IsFinished() && !outside) return false;
        delete spark;
        return true;
    });
}

void CollectionBlowEffect::Draw(Graphics* g) {
    // The reverse order draws item 0 last, on top.
    for (auto it = mItems.rbegin(); it != mItems.rend(); ++it) {
        if (it->mHidden == 0) it->Draw(g);
    }
    for (Particle* spark : mSparks) spark->Draw(g);
}

}  // namespace Kavo
