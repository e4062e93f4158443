/*
 * Moves an animation along a path. SetTrajectory copies the path's points, shifting them when
 * relative, builds x and y splines over the point index and places the object on the start point.
 * Each UpdateTransform adds one step to the distance parameter, turns it into a distance along the
 * path, finds the segment holding it by subtracting the stored segment lengths, and evaluates the
 * splines and the scale there. Update only drives the frames, while UpdateF moves the place on the
 * path, and Restart returns both to the start. The path is read again on every step, so it must
 * outlive the object.
 */
#include "effects/TrajectoryAnimObject.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Kavo {

namespace {

// v - first + start, held inside the int range.
int Shifted(int v, int start, int first) {
    // Worked in 64 bits so that v = 2000000000 with first = -2000000000 clamps to the int maximum
    // instead of overflowing; v = 10, first = 5, start = 100 gives 105.
    const int64_t r = int64_t(v) - first + start;
    return int(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace

TrajectoryAnimObject::TrajectoryAnimObject(int x, int y, float speed, Trajectory* path,
                                           bool relative, Rect rect, bool reverse)
    : mSpeed(speed), mRect(rect), mReverse(reverse) {
    mPath = path;
    SetTrajectory(x, y, path, relative);
}

void TrajectoryAnimObject::SetTrajectory(int x, int y, Trajectory* path, bool relative) {
    mPath = path;
    mPointCount = path != nullptr ? int(path->points.size()) : 0;
    std::vector<int> xs(static_cast<size_t>(mPointCount)), ys(static_cast<size_t>(mPointCount));
    for (size_t i = 0; i < xs.size(); i++) {
        xs[i] = path->points[i].x;
        ys[i] = path->points[i].y;
        if (relative) {
            // Every point moves by the same offset, so the shape is kept and the first point lands
            // on (x, y).
            xs[i] = Shifted(xs[i], x, path->points[0].x);
            ys[i] = Shifted(ys[i], y, path->points[0].y);
        }
    }
    mXSpline = ComputeSplineCoefficients(mPointCount - 1, xs.data());
    mYSpline = ComputeSplineCoefficients(mPointCount - 1, ys.data());
    MoveToFirstPoint();
}

void TrajectoryAnimObject::MoveToFirstPoint() {
    // An empty path leaves the animation where it is.
    if (mPointCount == 0) return;
    const TrajectoryPoint& p = mPath->points[mReverse ? size_t(mPointCount - 1) : 0];
    mX = float(p.x);
    mY = float(p.y);
}

void TrajectoryAnimObject::UpdateTransform() {
    mDistanceParam += mStep;
    float d = mDistanceParam * mSpeed;
    const float aTotal = mPath != nullptr ? mPath->totalLength : 0.0f;
    // Past the end the distance stops at the total length and the object counts as arrived; with
    // reverse it is then measured from the far end.
    if (d > aTotal) {
        d = aTotal;
        mArrived = true;
    }
    if (mReverse) d = aTotal - d;
    if (mPointCount <= 1) return;
    bool aPlaced = false;
    for (int i = 0; i + 1 < mPointCount; i++) {
        const TrajectoryPoint& p0 = mPath->points[size_t(i)];
        // A segment of no length has no place on it.
        if (!(p0.length > 0)) continue;
        d -= p0.length;
        if (d > 0) continue;
        // d is now minus the part of this segment still ahead, so u is the covered fraction: with
        // lengths 10 and 20 and d = 15, segment 1 leaves d = -15 and u = 0.25.
        const float u = 1.0f - std::fabs(d) / p0.length;
        mX = EvaluateSpline(mXSpline, size_t(i), u);
        mY = EvaluateSpline(mYSpline, size_t(i), u);
        const TrajectoryPoint& p1 = mPath->points[size_t(i) + 1];
        // scaleBlend scales how far the scale moves toward the next point's scale; with 0 it stays
        // at p0.scale.
        mScale = p0.scale + (p1.scale - p0.scale) * p0.scaleBlend * u;
        aPlaced = true;
        break;
    }
    if (!aPlaced) return;
    if (!mFinished) BuildTransform(mX, mY);
}

void TrajectoryAnimObject::UpdateF(float frac) {
    mStep = frac * 0.01f;
    UpdateTransform();
}

bool TrajectoryAnimObject::Update() {
    // Frames only: the place on the path stays.
    if (mFinished || mNotStarted) AnimRestart();
    mStep = 0.01f;
    AnimUpdate();
    return mFinished;
}

void TrajectoryAnimObject::Restart() {
    // Both the distance and the arrival flag are reset, or the next step would resume at the end.
    mDistanceParam = 0;
    mArrived = false;
    MoveToFirstPoint();
    AnimRestart();
}

}  // namespace Kavo
