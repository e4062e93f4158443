/*
 * Builds, stores, loads and saves paths of points, each point holding the curve length to the next
 * one. Lengths come from a cubic spline through the x and through the y values separately,
 * measured with 500 chords per segment; MakeLine, MakeArc and MakeWave return new paths, not added
 * to the set, measured this way, while LoadFromMemory takes lengths from the data and only checks
 * them. The set owns its paths through unique pointers; Find hands out raw pointers that live
 * until Clear. The binary layout is a little-endian path count, then for each path a point count,
 * a fixed-width name and seven 32-bit words per point.
 */
#include "effects/Trajectory.h"

#include <cmath>
#include <cstring>

#include "app/Matrix.h"
#include "effects/SpriteDescription.h"
#include "resources/PakInterface.h"

namespace Kavo {

TrajectorySet* gTrajectories = nullptr;

namespace {

// Pb - Pa without overflow for coordinates anywhere in the int range.
float Diff(int b, int a) { return float(int64_t(b) - int64_t(a)); }

}  // namespace

// P holds n + 1 values; each segment gets a, b, c, d of a + bt + ct^2 + dt^3 for t from 0 to 1,
// with D the slope at each point and no curvature at either end. Two points 0 and 10 give D = 10,
// 10 and coefficients 0, 10, 0, 0: a straight line.
std::vector<float> ComputeSplineCoefficients(int n, const int* P) {
    std::vector<float> aCoefs;
    if (n <= 0) return aCoefs;
    std::vector<float> gamma(size_t(n) + 1), delta(size_t(n) + 1), D(size_t(n) + 1);
    gamma[0] = 0.5f;
    for (int i = 1; i < n; i++) gamma[size_t(i)] = 1.0f / (4.0f - gamma[size_t(i) - 1]);
    gamma[size_t(n)] = 1.0f / (2.0f - gamma[size_t(n) - 1]);
    delta[0] = 3.0f * Diff(P[1], P[0]) * gamma[0];
    for (int i = 1; i < n; i++)
        delta[size_t(i)] = (3.0f * Diff(P[i + 1], P[i - 1]) - delta[size_t(i) - 1]) * gamma[size_t(i)];
    delta[size_t(n)] = (3.0f * Diff(P[n], P[n - 1]) - delta[size_t(n) - 1]) * gamma[size_t(n)];
    D[size_t(n)] = delta[size_t(n)];
    for (int i = n - 1; i >= 0; i--) D[size_t(i)] = delta[size_t(i)] - gamma[size_t(i)] * D[size_t(i) + 1];
    aCoefs.resize(size_t(n) * 4);
    for (int i = 0; i < n; i++) {
        const size_t k = size_t(i);
        float* c = &aCoefs[k * 4];
        c[0] = float(P[i]);
        c[1] = D[k];
        c[2] = 3.0f * Diff(P[i + 1], P[i]) - 2.0f * D[k] - D[k + 1];
        c[3] = 2.0f * Diff(P[i], P[i + 1]) + D[k] + D[k + 1];
    }
    return aCoefs;
}

float EvaluateSpline(const std::vector<float>& spline, size_t segment, float t) {
    // segment must be below the segment count; t = 0 and t = 1 give its two end points.
    const float* c = &spline[segment * 4];
    return c[0] + c[1] * t + c[2] * t * t + c[3] * t * t * t;
}

void TrajectorySet::ComputeSegmentLengths(Trajectory& path) {
    path.totalLength = 0;
    const size_t aCount = path.points.size();
    // Fewer than two points have no segments and a total of 0; the last point's length is left as
    // it was.
    if (aCount < 2) return;
    std::vector<int> xs(aCount), ys(aCount);
    for (size_t i = 0; i < aCount; i++) {
        xs[i] = path.points[i].x;
        ys[i] = path.points[i].y;
    }
    const std::vector<float> sx = ComputeSplineCoefficients(int(aCount) - 1, xs.data());
    const std::vector<float> sy = ComputeSplineCoefficients(int(aCount) - 1, ys.data());
    for (size_t j = 0; j + 1 < aCount; j++) {
        float aLength = 0;
        float t = 0;
        // 500 chords of 0.002 each: from (0,0) to (30,40) every chord is 0.1 long and the total is
        // about 50.
        for (int k = 0; k < 500; k++) {
            const float dx = EvaluateSpline(sx, j, t + 0.002f) - EvaluateSpline(sx, j, t);
            const float dy = EvaluateSpline(sy, j, t + 0.002f) - EvaluateSpline(sy, j, t);
            aLength += std::sqrt(dx * dx + dy * dy);
            t += 0.002f;
        }
        path.points[j].length = aLength;
        path.totalLength += aLength;
    }
}

namespace {

Trajectory* BuildPath(std::initializer_list<std::pair<int, int>> points) {
    auto* aPath = new Trajectory();
    for (const auto& [x, y] : points) {
        TrajectoryPoint p;
        p.x = x;
        p.y = y;
        aPath->points.push_back(p);
    }
    aPath->pointCount = uint32_t(aPath->points.size());
    TrajectorySet::ComputeSegmentLengths(*aPath);
    return aPath;
}

// The unit normal of (x0, y0) -> (x1, y1) times size, and the midpoint.
void NormalAndMiddle(int x0, int y0, int x1, int y1, float size, Vector2& n, Vector2& m) {
    const Vector2 u = Vector2(Diff(x1, x0), Diff(y1, y0)).Normalize();
    // Quarter turn of the direction, scaled to size; MakeArc with (0,0), (100,0) and bend 20 gives
    // n = (0,20) and m = (50,0), so the middle point is (50,20).
    n = Vector2(-u.y * size, u.x * size);
    m = Vector2((float(x0) + float(x1)) / 2.0f, (float(y0) + float(y1)) / 2.0f);
}

uint32_t ReadU32(const uint8_t* p) {
    // Little-endian whatever the host's byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Trajectory* TrajectorySet::MakeLine(int x0, int y0, int x1, int y1) {
    return BuildPath({{x0, y0}, {x1, y1}});
}

Trajectory* TrajectorySet::MakeArc(int x0, int y0, int x1, int y1, float bend) {
    Vector2 n, m;
    NormalAndMiddle(x0, y0, x1, y1, bend, n, m);
    return BuildPath({{x0, y0}, {TruncToInt(m.x + n.x), TruncToInt(m.y + n.y)}, {x1, y1}});
}

Trajectory* TrajectorySet::MakeWave(int x0, int y0, int x1, int y1, float amplitude) {
    Vector2 n, m;
    NormalAndMiddle(x0, y0, x1, y1, amplitude, n, m);
    // Out on one side, to the end, back on the other side and home: the same ends with 20 give
    // (0,0), (50,20), (100,0), (50,-20), (0,0).
    return BuildPath({{x0, y0},
                      {TruncToInt(m.x + n.x), TruncToInt(m.y + n.y)},
                      {x1, y1},
                      {TruncToInt(m.x - n.x), TruncToInt(m.y - n.y)},
                      {x0, y0}});
}

bool TrajectorySet::Load(const std::string& fileName, bool clearFirst) {
    // Without clearFirst the paths are appended; with it the set is emptied even when the file
    // then fails to open.
    if (clearFirst) Clear();
    PakFileHandle* aFile = PakFOpen(fileName.c_str(), "rb");
    if (aFile == nullptr) return false;
    std::vector<uint8_t> aData;
    uint8_t aBuffer[4096];
    size_t aRead;
    while ((aRead = PakFRead(aBuffer, 1, sizeof(aBuffer), aFile)) > 0)
        aData.insert(aData.end(), aBuffer, aBuffer + aRead);
    PakFClose(aFile);
    return LoadFromMemory(aData.data(), aData.size());
}

bool TrajectorySet::LoadFromMemory(const uint8_t* data, size_t size) {
    // Read into a list of our own; the set changes only when all of it is good.
    std::vector<std::unique_ptr<Trajectory>> aPaths;
    size_t aPos = 0;
    auto left = [&] { return size - aPos; };
    if (left() < 4) return false;
    const uint32_t aPathCount = ReadU32(data + aPos);
    aPos += 4;
    // Every path takes at least its count and its name.
    if (aPathCount > left() / (4 + kTrajectoryNameBytes)) return false;
    for (uint32_t k = 0; k < aPathCount; k++) {
        if (left() < 4 + kTrajectoryNameBytes) return false;
        const uint32_t aPointCount = ReadU32(data + aPos);
        aPos += 4;
        auto aPath = std::make_unique<Trajectory>();
        const char* aName = reinterpret_cast<const char*>(data + aPos);
        // A name without a NUL keeps all of its bytes.
        aPath->name.assign(aName, strnlen(aName, kTrajectoryNameBytes));
        aPos += kTrajectoryNameBytes;
        // Each point takes sizeof(TrajectoryPoint) bytes, of which seven words are read.
        if (aPointCount > left() / sizeof(TrajectoryPoint)) return false;
        aPath->points.resize(aPointCount);
        aPath->pointCount = aPointCount;
        for (uint32_t i = 0; i < aPointCount; i++) {
            TrajectoryPoint& p = aPath->points[i];
            uint32_t aWords[7];
            for (int w = 0; w < 7; w++) aWords[w] = ReadU32(data + aPos + size_t(w) * 4);
            aPos += sizeof(TrajectoryPoint);
            p.x = int32_t(aWords[0]);
            p.y = int32_t(aWords[1]);
            std::memcpy(&p.scale, &aWords[2], 4);
            std::memcpy(&p.angle, &aWords[3], 4);
            std::memcpy(&p.angleBlend, &aWords[4], 4);
            std::memcpy(&p.scaleBlend, &aWords[5], 4);
            std::memcpy(&p.length, &aWords[6], 4);
            // The last point's length is neither checked nor added to the total.
            if (i + 1 < aPointCount) {
                if (!std::isfinite(p.length) || p.length < 0) return false;
                aPath->totalLength += p.length;
            }
        }
        if (!std::isfinite(aPath->totalLength)) return false;
        aPaths.push_back(std::move(aPath));
    }
    // Appended only when every path was read, so a failure leaves the set as it was.
    for (auto& aPath : aPaths) mPaths.push_back(std::move(aPath));
    return true;
}

std::vector<uint8_t> TrajectorySet::Serialize() const {
    std::vector<uint8_t> anOut;
    PutU32(anOut, uint32_t(mPaths.size()));
    for (const auto& aPath : mPaths) {
        PutU32(anOut, uint32_t(aPath->points.size()));
        char aName[kTrajectoryNameBytes] = {};
        // Longer names are cut to the field's width; shorter ones are padded with zeros.
        std::memcpy(aName, aPath->name.data(), std::min(aPath->name.size(), kTrajectoryNameBytes));
        anOut.insert(anOut.end(), aName, aName + kTrajectoryNameBytes);
        for (const TrajectoryPoint& p : aPath->points) {
            const float aFloats[5] = {p.scale, p.angle, p.angleBlend, p.scaleBlend, p.length};
            PutU32(anOut, uint32_t(p.x));
            PutU32(anOut, uint32_t(p.y));
            for (float f : aFloats) {
                uint32_t w;
                std::memcpy(&w, &f, 4);
                PutU32(anOut, w);
            }
        }
    }
    return anOut;
}

Trajectory* TrajectorySet::Find(const std::string& name) const {
    // Linear search; with duplicate names the first path wins.
    for (const auto& aPath : mPaths)
        if (aPath->name == name) return aPath.get();
    return nullptr;
}

void TrajectorySet::Clear() { mPaths.clear(); }

}  // namespace Kavo
