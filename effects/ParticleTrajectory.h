#pragma once
// Lines a particle emitter can travel along: a spline, an oval, a rectangle or
// a polyline, each read from the "Points" text of a scene's "Line" section.
// A line keeps a current point that MoveTo places by a parameter: with speed 1
// a parameter from 0 to 1 goes once around a closed line.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kavo {

struct ParticlePoint {
    int x = 0;
    int y = 0;
    bool operator==(const ParticlePoint&) const = default;
};

// A cubic spline through control points (natural when open, periodic when
// closed), sampled 24 times a segment to find points by distance along it.
class TrajectoryCurve {
public:
    void AddPoint(float x, float y);
    void Clear();
    void Rebuild();
    ParticlePoint PointAtLength(float s) const;
    float GetLength() const { return length_; }
    void SetClosed(bool closed) { closed_ = closed; }
    bool IsClosed() const { return closed_; }
    int SegmentCount() const { return int(cubicX_.size()); }

private:
    struct Cubic {
        double a = 0, b = 0, c = 0, d = 0;
        double At(double u) const { return a + u * (b + u * (c + u * d)); }
    };
    static std::vector<Cubic> Coefficients(const std::vector<float>& p, bool closed);

    std::vector<float> xs_;
    std::vector<float> ys_;
    std::vector<ParticlePoint> points_;
    std::vector<Cubic> cubicX_;
    std::vector<Cubic> cubicY_;
    std::vector<std::pair<double, double>> samples_;
    std::vector<float> segmentLength_;
    float length_ = 0;
    int samplesPerSegment_ = 24;
    bool closed_ = false;
};

class ParticleTrajectory {
public:
    enum Kind { SPLINE = 0, OVAL = 1, RECTANGLE = 2, POLYLINE = 3 };
    virtual ~ParticleTrajectory() = default;

    // The line of a scene's "Type" value; null for an unknown type.
    static std::unique_ptr<ParticleTrajectory> Create(int type);

    virtual int GetKind() const = 0;
    virtual void Parse(const std::string& points) = 0;
    // s = fmod(length x speed x parameter, length), wrapped to be positive,
    // then the point at s. A line of length 0 keeps its point.
    virtual void MoveTo(float parameter);

    int x = -1;
    int y = -1;
    float speed = 1.0f;
    float lastParameter = -1.0f;

protected:
    virtual float TotalLength() const = 0;
    virtual void MoveToLength(float s) = 0;
    // Walks lengths from the first; the current point moves along the leg
    // from corners[i] toward corners[(i+1) % n]. No leg found: no move.
    void WalkLegs(const std::vector<ParticlePoint>& corners, const std::vector<float>& legs, float s);
};

// The point form "speed;closed;x0,y0,x1,y1,...": missing values read as 0 and
// an odd trailing coordinate is dropped.
struct PointForm {
    float speed = 0;
    bool closed = false;
    std::vector<ParticlePoint> points;
};
PointForm ParsePointForm(const std::string& text);
// The box form "speed,cx,cy,w,h"; missing values read as 0.
struct BoxForm {
    float speed = 0;
    int cx = 0, cy = 0, w = 0, h = 0;
};
BoxForm ParseBoxForm(const std::string& text);

class SplineTrajectory : public ParticleTrajectory {
public:
    int GetKind() const override { return SPLINE; }
    void Parse(const std::string& points) override;
    const TrajectoryCurve& Curve() const { return curve_; }

protected:
    float TotalLength() const override { return curve_.GetLength(); }
    void MoveToLength(float s) override;

    TrajectoryCurve curve_;
};

class OvalTrajectory : public SplineTrajectory {
public:
    OvalTrajectory();
    int GetKind() const override { return OVAL; }
    void Parse(const std::string& points) override;

    int cx = 400, cy = 300, w = 200, h = 150;

private:
    void Build();
};

class RectangleTrajectory : public ParticleTrajectory {
public:
    RectangleTrajectory();
    int GetKind() const override { return RECTANGLE; }
    void Parse(const std::string& points) override;
    const std::vector<ParticlePoint>& Corners() const { return corners_; }

    int cx = 400, cy = 300, w = 200, h = 150;

protected:
    float TotalLength() const override { return perimeter_; }
    void MoveToLength(float s) override { WalkLegs(corners_, sides_, s); }

private:
    void Build();
    std::vector<ParticlePoint> corners_;
    std::vector<float> sides_;
    float perimeter_ = 0;
};

class PolylineTrajectory : public ParticleTrajectory {
public:
    int GetKind() const override { return POLYLINE; }
    void Parse(const std::string& points) override;
    float Length() const { return total_; }

protected:
    float TotalLength() const override { return total_; }
    void MoveToLength(float s) override { WalkLegs(points_, lengths_, s); }

private:
    std::vector<ParticlePoint> points_;
    std::vector<float> lengths_;
    float total_ = 0;
    bool closed_ = true;
};

}  // namespace Kavo
