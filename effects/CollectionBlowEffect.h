#pragma once
// A collected group of items bursting one by one on a schedule: each burst
// hides its item, plays "CollBlow" and throws 15 star sparkles of random
// colours around it. Held and deleted by the board screen, not by an effect
// list.
#include <vector>

#include "effects/AnimObject2.h"
#include "graphics/Color.h"

namespace Kavo {

class Graphics;
class Particle;

class CollectionBlowEffect {
public:
    CollectionBlowEffect() = default;
    CollectionBlowEffect(const CollectionBlowEffect&) = delete;
    CollectionBlowEffect& operator=(const CollectionBlowEffect&) = delete;
    ~CollectionBlowEffect();

    void Update();
    void UpdateF(float frac);
    // The items not yet burst, last to first, then the sparkles.
    void Draw(Graphics* g);

    // The tint of colour index i (0..4).
    static Color SparkColor(int i);

    // Filled by the board.
    int mLayer = 0;
    std::vector<int> mSchedule;  // the tick of each burst
    std::vector<int> mOrder;     // the item of each burst
    std::vector<Point> mPositions;  // one per item
    std::vector<AnimObject2> mItems;
    float mGrowth = 0;  // added to the scale of growing sparkles per fractional update

    int mNext = 0;
    int mTicks = 0;
    bool mFinished = false;
    std::vector<Particle*> mSparks;  // owned

private:
    void Spark(int x, int y);
};

}  // namespace Kavo
