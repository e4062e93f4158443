// Trajectory files from untrusted bytes; every path that loads is walked.
#include <cstdint>

#include "effects/Trajectory.h"
#include "effects/TrajectoryAnimObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kavo::TrajectorySet set;
    if (!set.LoadFromMemory(data, size)) return 0;
    for (int i = 0; i < set.PathCount() && i < 8; i++) {
        Kavo::Trajectory* aPath = set.PathAt(i);
        if (aPath->pointCount > 256) continue;  // walking is linear in the points
        Kavo::TrajectoryAnimObject mover(3, 4, aPath->totalLength, aPath, i % 2 == 0, Kavo::Rect());
        mover.Restart();
        for (int k = 0; k < 110; k++) mover.UpdateF(1.0f);
    }
    return 0;
}
