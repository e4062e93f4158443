#pragma once
// Named paths: point lists read from trajectory files or built on the spot as
// a line, an arc or a closed loop. A path is turned into two natural cubic
// splines (x and y over the point index) and walked by arc length.
//
// Trajectory file, little-endian: u32 path count; per path a u32 point count,
// a 20-byte NUL-padded name and point count 28-byte records (below). The
// stored segment lengths are used as they are.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kavo {

struct TrajectoryPoint {
    int32_t x = 0, y = 0;
    float scale = 1.0f;
    float angle = 0.0f;  // radians; read, never applied
    float angleBlend = 1.0f;
    float scaleBlend = 1.0f;
    float length = 0.0f;  // of the segment to the next point; unused on the last point
};
static_assert(sizeof(TrajectoryPoint) == 28, "file record size");

constexpr size_t kTrajectoryNameBytes = 20;

struct Trajectory {
    std::vector<TrajectoryPoint> points;
    uint32_t pointCount = 0;
    std::string name;
    float totalLength = 0;  // sum of the stored segment lengths
};

// The spline of one coordinate through P[0..n] with unit knot spacing, as n
// segments of {a, b, c, d}: a + b t + c t^2 + d t^3 for t in [0, 1]. n = 0
// (one point) gives no segments.
std::vector<float> ComputeSplineCoefficients(int n, const int* P);
// Segment i of a spline at t.
float EvaluateSpline(const std::vector<float>& spline, size_t segment, float t);

class TrajectorySet {
public:
    TrajectorySet() = default;
    explicit TrajectorySet(const std::string& fileName) { Load(fileName, false); }
    TrajectorySet(const TrajectorySet&) = delete;
    TrajectorySet& operator=(const TrajectorySet&) = delete;

    // Adds the paths of the file (after a Clear with clearFirst). False when
    // the file cannot be opened or is damaged (a count beyond the bytes left,
    // a length that is negative or not finite); the set is then as it was.
    bool Load(const std::string& fileName, bool clearFirst);
    // The same on bytes in memory.
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // The first path of exactly that name (letter case counts).
    Trajectory* Find(const std::string& name) const;
    void Clear();
    int PathCount() const { return int(mPaths.size()); }
    Trajectory* PathAt(int i) const { return mPaths[size_t(i)].get(); }
    // Takes a path into the set.
    void AddPath(std::unique_ptr<Trajectory> path) { mPaths.push_back(std::move(path)); }

    // Built paths have no name, belong to the caller and are not in the set.
    static Trajectory* MakeLine(int x0, int y0, int x1, int y1);
    static Trajectory* MakeArc(int x0, int y0, int x1, int y1, float bend);
    static Trajectory* MakeWave(int x0, int y0, int x1, int y1, float amplitude);
    // Fills the length of every point but the last, and totalLength.
    static void ComputeSegmentLengths(Trajectory& path);

    // The file bytes of the paths, as Load reads them.
    std::vector<uint8_t> Serialize() const;

private:
    std::vector<std::unique_ptr<Trajectory>> mPaths;
};

// The process-wide set the game fills from "data/trajectories.dat"; null
// until the game application makes it.
extern TrajectorySet* gTrajectories;

}  // namespace Kavo
