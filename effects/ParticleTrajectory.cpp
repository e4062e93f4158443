/*
 * Turns the text of a scene's line into geometry and maps a parameter to a point on it.
 * TrajectoryCurve builds one cubic per segment for each axis: a natural spline when open, a
 * periodic one when closed. It then samples the cubics to estimate arc length and finds a point by
 * distance. ParticleTrajectory::MoveTo turns a parameter into a distance modulo the line's length
 * and hands it to the subclass. Spline and oval lines read it off their curve, while rectangle and
 * polyline lines walk straight legs through WalkLegs. Parse, or the constructor's Build, must set
 * the geometry before MoveTo gives a meaningful point.
 */
#include "effects/ParticleTrajectory.h"

#include <cmath>

#include "effects/ParticleNumbers.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

double Distance(double ax, double ay, double bx, double by) { return std::hypot(bx - ax, by - ay); }

// Solves the tridiagonal system sub/diag/super = 1/bb/1 with diagonal bb.
std::vector<double> SolveTridiagonal(const std::vector<double>& bb, const std::vector<double>& r) {
    // Thomas elimination specialised to off-diagonals of 1; bb must not be empty, and r must be at
    // least as long as bb.
    const size_t m = bb.size();
    std::vector<double> c(m), x(m);
    double beta = bb[0];
    x[0] = r[0] / beta;
    for (size_t i = 1; i < m; ++i) {
        // c[i] is the eliminated super-diagonal of row i-1, kept for the back substitution below.
        c[i] = 1.0 / beta;
        beta = bb[i] - c[i];
        x[i] = (r[i] - x[i - 1]) / beta;
    }
    // Runs i from m-2 down to 0; the unsigned post-decrement stops after 0 without wrapping.
    for (size_t i = m - 1; i-- > 0;) x[i] -= c[i + 1] * x[i + 1];
    return x;
}

// Speed, centre and size of a box-form line.
template <typename Line>
void ReadBox(Line& line, const std::string& points) {
    // Fields the text leaves out read as 0, so a short text can leave a box of size 0.
    const BoxForm box = ParseBoxForm(points);
    line.speed = box.speed;
    line.cx = box.cx;
    line.cy = box.cy;
    line.w = box.w;
    line.h = box.h;
}

}  // namespace

// ---- TrajectoryCurve ----

void TrajectoryCurve::AddPoint(float x, float y) {
    xs_.push_back(x);
    ys_.push_back(y);
    // The rounded control points are what PointAtLength returns at the ends and when there is no
    // curve.
    points_.push_back({SaturateToInt(x), SaturateToInt(y)});
    // Every point rebuilds the whole curve, so adding n points costs n full rebuilds.
    Rebuild();
}

void TrajectoryCurve::Clear() {
    xs_.clear();
    ys_.clear();
    points_.clear();
    Rebuild();
}

std::vector<TrajectoryCurve::Cubic> TrajectoryCurve::Coefficients(const std::vector<float>& p, bool closed) {
    std::vector<Cubic> out;
    const size_t count = p.size();
    // Two points or fewer give no cubics: length stays 0 and PointAtLength falls back to the last
    // control point.
    if (count < 3) return out;
    std::vector<double> d(count);
    if (!closed) {
        // Natural spline: second derivative 0 at both ends.
        const size_t n = count - 1;
        std::vector<double> g(count), e(count);
        g[0] = 0.5;
        for (size_t i = 1; i < n; ++i) g[i] = 1.0 / (4.0 - g[i - 1]);
        g[n] = 1.0 / (2.0 - g[n - 1]);
        // Example: p = 0,1,2 gives e = 1.5, 9/7, 1 and then d = 1,1,1, so each segment is p[i] + u
        // with c = d = 0, a straight line.
        e[0] = 3.0 * (double(p[1]) - p[0]) * g[0];
        for (size_t i = 1; i < n; ++i) e[i] = (3.0 * (double(p[i + 1]) - p[i - 1]) - e[i - 1]) * g[i];
        e[n] = (3.0 * (double(p[n]) - p[n - 1]) - e[n - 1]) * g[n];
        d[n] = e[n];
        for (size_t i = n; i-- > 0;) d[i] = e[i] - g[i] * d[i + 1];
    } else {
        // Periodic: D(i-1) + 4 D(i) + D(i+1) = 3 (p(i+1) - p(i-1)), indices
        // modulo count; the corners are folded out (Sherman-Morrison).
        const size_t m = count;
        std::vector<double> r(m), bb(m, 4.0), u(m, 0.0);
        for (size_t i = 0; i < m; ++i) r[i] = 3.0 * (double(p[(i + 1) % m]) - p[(i + m - 1) % m]);
        const double gamma = -4.0;
        // The cyclic matrix's corner 1s become the product of u = (gamma,0,…,1) and v =
        // (1,0,…,1/gamma); bb[0] and bb[m-1] subtract that product's diagonal terms.
        bb[0] = 4.0 - gamma;
        bb[m - 1] = 4.0 - 1.0 / gamma;
        u[0] = gamma;
        u[m - 1] = 1.0;
        const std::vector<double> x = SolveTridiagonal(bb, r);
        const std::vector<double> z = SolveTridiagonal(bb, u);
        // The Sherman–Morrison factor (v·x)/(1+v·z), which removes the rank-one part from the
        // tridiagonal solution.
        const double fact = (x[0] + x[m - 1] / gamma) / (1.0 + z[0] + z[m - 1] / gamma);
        for (size_t i = 0; i < m; ++i) d[i] = x[i] - fact * z[i];
    }
    // A closed curve has one more segment, from the last point back to the first through j = (i+1)
    // % count.
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        const size_t j = (i + 1) % count;
        Cubic c;
        c.a = p[i];
        c.b = d[i];
        // Hermite form: each cubic starts at p[i] with slope d[i] and ends at p[j] with slope d[j]
        // when u = 1.
        c.c = 3.0 * (double(p[j]) - p[i]) - 2.0 * d[i] - d[j];
        c.d = 2.0 * (double(p[i]) - p[j]) + d[i] + d[j];
        out.push_back(c);
    }
    return out;
}

void TrajectoryCurve::Rebuild() {
    cubicX_ = Coefficients(xs_, closed_);
    cubicY_ = Coefficients(ys_, closed_);
    samples_.clear();
    segmentLength_.clear();
    length_ = 0;
    if (cubicX_.empty()) return;
    samples_.emplace_back(cubicX_[0].At(0), cubicY_[0].At(0));
    double total = 0;
    for (size_t i = 0; i < cubicX_.size(); ++i) {
        double segment = 0;
        // Chords between 24 samples give a length a little below the true arc; segmentLength_ and
        // length_ hold these sums.
        for (int k = 1; k <= samplesPerSegment_; ++k) {
            const double u = double(k) / samplesPerSegment_;
            const std::pair<double, double> s{cubicX_[i].At(u), cubicY_[i].At(u)};
            const auto& prev = samples_.back();
            segment += Distance(prev.first, prev.second, s.first, s.second);
            samples_.push_back(s);
        }
        segmentLength_.push_back(float(segment));
        total += segment;
    }
    length_ = float(total);
}

ParticlePoint TrajectoryCurve::PointAtLength(float s) const {
    if (points_.empty()) return {0, 0};
    // No cubics (fewer than three points) means the last point for every s.
    if (samples_.empty()) return points_.back();
    if (s < 0) return points_.front();
    if (s > length_) return points_.back();
    size_t i = 0;
    for (; i < segmentLength_.size(); ++i) {
        // Stops in the first segment still longer than what is left of s; zero-length segments are
        // stepped over.
        if (s - segmentLength_[i] < 0) break;
        s -= segmentLength_[i];
    }
    double u = 1.0;
    if (i == segmentLength_.size()) {
        i = segmentLength_.size() - 1;  // rounding left s at the very end
    } else {
        // u grows linearly with distance inside a segment, but the cubic's speed is not constant,
        // so equal steps of s are only roughly equal on screen.
        u = s / segmentLength_[i];
    }
    return {SaturateToInt(cubicX_[i].At(u)), SaturateToInt(cubicY_[i].At(u))};
}

// ---- Points texts ----

PointForm ParsePointForm(const std::string& text) {
    PointForm out;
    std::vector<std::string> parts;
    SplitString(text.c_str(), ';', parts);
    // Example: "2;1;10,20,30,40" gives speed 2, closed and the points (10,20) and (30,40); only
    // the value 1 reads as closed.
    if (parts.size() > 0) out.speed = float(ParseDecimal(parts[0]));
    if (parts.size() > 1) out.closed = ParseIntSaturated(parts[1]) == 1;
    if (parts.size() > 2) {
        std::vector<std::string> numbers;
        SplitString(parts[2].c_str(), ',', numbers);
        for (size_t i = 0; i + 1 < numbers.size(); i += 2)
            out.points.push_back({ParseIntSaturated(numbers[i]), ParseIntSaturated(numbers[i + 1])});
    }
    return out;
}

BoxForm ParseBoxForm(const std::string& text) {
    BoxForm out;
    std::vector<std::string> v;
    SplitString(text.c_str(), ',', v);
    if (v.size() > 0) out.speed = float(ParseDecimal(v[0]));
    if (v.size() > 1) out.cx = ParseIntSaturated(v[1]);
    if (v.size() > 2) out.cy = ParseIntSaturated(v[2]);
    if (v.size() > 3) out.w = ParseIntSaturated(v[3]);
    if (v.size() > 4) out.h = ParseIntSaturated(v[4]);
    return out;
}

// ---- ParticleTrajectory ----

std::unique_ptr<ParticleTrajectory> ParticleTrajectory::Create(int type) {
    // The numbers match the Kind enum, so a "Type" of 2 makes a rectangle.
    switch (type) {
        case SPLINE: return std::make_unique<SplineTrajectory>();
        case OVAL: return std::make_unique<OvalTrajectory>();
        case RECTANGLE: return std::make_unique<RectangleTrajectory>();
        case POLYLINE: return std::make_unique<PolylineTrajectory>();
        default: return nullptr;
    }
}

void ParticleTrajectory::MoveTo(float parameter) {
    // Recorded even when a zero-length rectangle or polyline returns early below.
    lastParameter = parameter;
    const double length = TotalLength();
    double s = 0;
    if (length > 0) {
        // Example: length 100, speed 2, parameter 0.3 gives 60. Parameter -0.1 gives fmod(-20,100)
        // = -20, which wraps to 80.
        s = std::fmod(length * double(speed) * double(parameter), length);
        if (s < 0) s += length;
        // An infinite product makes fmod NaN; the point then goes to the start instead.
        if (!std::isfinite(s)) s = 0;
    } else if (GetKind() == RECTANGLE || GetKind() == POLYLINE) {
        // Splines and ovals go on with s = 0, so an empty or two-point curve still sets its
        // fallback point.
        return;  // nothing to walk along: the point stays put
    }
    MoveToLength(float(s));
}

void ParticleTrajectory::WalkLegs(const std::vector<ParticlePoint>& corners, const std::vector<float>& legs, float s) {
    if (corners.empty()) return;
    for (size_t i = 0; i < legs.size(); ++i) {
        if (s - legs[i] < 0) {
            // The modulo lets a closed shape's last leg end back at corners[0].
            const ParticlePoint a = corners[i % corners.size()];
            const ParticlePoint b = corners[(i + 1) % corners.size()];
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double len = std::hypot(dx, dy);
            const double ux = len > 0 ? dx / len : 0.0, uy = len > 0 ? dy / len : 0.0;
            // s is now the distance from this leg's start, taken along the leg's unit direction.
            x = SaturateToInt(a.x + s * ux);
            y = SaturateToInt(a.y + s * uy);
            return;
        }
        s -= legs[i];
    }
}

void SplineTrajectory::Parse(const std::string& points) {
    const PointForm form = ParsePointForm(points);
    speed = form.speed;
    curve_.Clear();
    // Set before adding points, so every rebuild uses the final mode.
    curve_.SetClosed(form.closed);
    for (const ParticlePoint& p : form.points) curve_.AddPoint(float(p.x), float(p.y));
}

void SplineTrajectory::MoveToLength(float s) {
    const ParticlePoint p = curve_.PointAtLength(s);
    x = p.x;
    y = p.y;
}

OvalTrajectory::OvalTrajectory() { Build(); }

void OvalTrajectory::Parse(const std::string& points) {
    ReadBox(*this, points);
    Build();
}

void OvalTrajectory::Build() {
    curve_.Clear();
    curve_.SetClosed(true);
    // The integer halves of w and h: the default 400,300,200,150 gives (300,300), (400,225),
    // (500,300) and (400,375), smoothed by the closed spline into an oval.
    const double hw = double(w / 2), hh = double(h / 2);
    curve_.AddPoint(float(cx - hw), float(cy));
    curve_.AddPoint(float(cx), float(cy - hh));
    curve_.AddPoint(float(cx + hw), float(cy));
    curve_.AddPoint(float(cx), float(cy + hh));
}

RectangleTrajectory::RectangleTrajectory() { Build(); }

void RectangleTrajectory::Parse(const std::string& points) {
    ReadBox(*this, points);
    Build();
}

void RectangleTrajectory::Build() {
    const int left = SaturateToInt(double(cx) - w / 2), right = SaturateToInt(double(cx) + w / 2);
    const int top = SaturateToInt(double(cy) - h / 2), bottom = SaturateToInt(double(cy) + h / 2);
    // Corners go top-left, top-right, bottom-right, bottom-left, paired with sides_ in the same
    // order.
    corners_ = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    sides_ = {float(w), float(h), float(w), float(h)};
    perimeter_ = float(2.0 * (double(w) + double(h)));
}

void PolylineTrajectory::Parse(const std::string& points) {
    const PointForm form = ParsePointForm(points);
    speed = form.speed;
    closed_ = form.closed;
    points_ = form.points;
    lengths_.clear();
    double total = 0;
    const size_t n = points_.size();
    // An open line of n points has n-1 legs and a closed one has n. A single closed point gives
    // one leg of length 0, which leaves MoveTo with nothing to walk.
    const size_t legs = n == 0 ? 0 : (closed_ ? n : n - 1);
    for (size_t i = 0; i < legs; ++i) {
        const ParticlePoint a = points_[i], b = points_[(i + 1) % n];
        const double len = Distance(a.x, a.y, b.x, b.y);
        lengths_.push_back(float(len));
        total += len;
    }
    total_ = float(total);
}

}  // namespace Kavo
