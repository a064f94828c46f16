// Clothoid path curves: tangents at the path points, single and three-piece fits whose
// integrals are one Simpson panel each, the repair against the mesh, and stepping.
//
// The three-piece fit is solved on the chord scaled to run from (-1, 0) to (1, 0). Given the
// middle piece's centre heading E and half length D, the four junction conditions (heading and
// curvature, first to middle and middle to last) are linear in the remaining terms and solved
// in closed form; Newton's method then moves (E, D) until the chain ends at (1, 0). The Newton
// Jacobian is exact: the residual is evaluated once more on numbers that carry their
// derivatives by E and D through the same arithmetic.

#include "engine/ai/nav/world/nav_clothoid.h"

#include "engine/ai/nav/mesh/nav_mesh.h"
#include "engine/ai/nav/mesh/nav_mesh_image.h"
#include "engine/ai/nav/world/nav_path.h"
#include "engine/ai/nav/world/nav_world.h"
#include "engine/core/memory/memory_allocator.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace jxgl {
namespace nav_clothoid {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFitTolerance = 1.0e-7;
constexpr int kSingleIterations = 10;
constexpr int kTripleIterations = 30;
constexpr int32_t kRepairSamples = 100;
constexpr int32_t kMaxRefits = 3;
constexpr SAllocTag kTag{kNavAllocRequester, 0, nullptr};

/// A value with its derivatives by E and D.
struct Dual {
    Dual(double value = 0.0, double byE = 0.0, double byD = 0.0) : v(value), dE(byE), dD(byD) {}
    double v, dE, dD;
};
Dual operator+(const Dual& a, const Dual& b) { return {a.v + b.v, a.dE + b.dE, a.dD + b.dD}; }
Dual operator-(const Dual& a, const Dual& b) { return {a.v - b.v, a.dE - b.dE, a.dD - b.dD}; }
Dual operator-(const Dual& a) { return {-a.v, -a.dE, -a.dD}; }
Dual operator*(const Dual& a, const Dual& b) { return {a.v * b.v, a.dE * b.v + a.v * b.dE, a.dD * b.v + a.v * b.dD}; }
Dual operator/(const Dual& a, const Dual& b) {
    const double q = a.v / b.v;
    return {q, (a.dE - q * b.dE) / b.v, (a.dD - q * b.dD) / b.v};
}
Dual Cos(const Dual& a) { return {std::cos(a.v), -std::sin(a.v) * a.dE, -std::sin(a.v) * a.dD}; }
Dual Sin(const Dual& a) { return {std::sin(a.v), std::cos(a.v) * a.dE, std::cos(a.v) * a.dD}; }
double Cos(double a) { return std::cos(a); }
double Sin(double a) { return std::sin(a); }

/// Integrals of (cos, sin) of a + b u + c u^2 for u from 0 to s, on one Simpson panel.
template <class T>
void Integrals(const T& a, const T& b, const T& c, double s, T& ic, T& is) {
    const T mid = a + b * (0.5 * s) + c * (0.25 * s * s);
    const T end = a + b * s + c * (s * s);
    ic = (Cos(a) + 4.0 * Cos(mid) + Cos(end)) * (s / 6.0);
    is = (Sin(a) + 4.0 * Sin(mid) + Sin(end)) * (s / 6.0);
}

/// The angle in [-pi, pi].
double Wrap(double angle) { return std::remainder(angle, 2.0 * kPi); }

/// A single fit in double precision: heading angle + b s + c s^2 over `length`.
struct SingleFit {
    double length = 0.0, angle = 0.0, b = 0.0, c = 0.0;
    bool ok = false;
};

SingleFit FitSingleRaw(double x0, double z0, double t0, double x1, double z1, double t1) {
    SingleFit fit;
    const double dx = x1 - x0, dz = z1 - z0;
    const double chord = std::hypot(dx, dz);
    const double phi = chord > 0.0 ? std::atan2(dz, dx) : 0.0;
    fit.angle = phi;
    // Coincident points: a zero-length straight piece (there is no chord to divide by).
    if (!(chord > 0.0)) {
        fit.ok = chord == 0.0;
        return fit;
    }
    const double t = Wrap(t0 - phi), u = Wrap(t1 - phi), h = u - t;
    double b = -4.0 * t - 2.0 * u, c = h - b;
    for (int i = 0; i < kSingleIterations; ++i) {
        double ic, is;
        Integrals(t, b, c, 1.0, ic, is);
        if (std::fabs(is) < kFitTolerance) break;
        // d(is)/db with c = h - b: the moments of s cos and s^2 cos on the same three samples.
        const double cMid = std::cos(t + 0.5 * b + 0.25 * c), cEnd = std::cos(t + b + c);
        const double slope = (2.0 * cMid + cEnd) / 6.0 - (cMid + cEnd) / 6.0;
        if (slope == 0.0 || !std::isfinite(slope)) break;
        b -= is / slope;
        c = h - b;
    }
    double ic, is;
    Integrals(t, b, c, 1.0, ic, is);
    fit.length = chord / ic;
    fit.angle = t + phi;
    fit.b = b;
    fit.c = c;
    // A fit that would run backwards (or is not a number) is no forward curve.
    fit.ok = std::isfinite(fit.length) && fit.length > 0.0 && std::isfinite(b) && std::isfinite(c);
    return fit;
}

/// The fixed terms of the normalised three-piece problem.
struct Problem {
    double t0, t1;     ///< end headings
    double b0, g;      ///< first piece's b and last piece's G (boundary curvature x length)
    double l0, l2;     ///< first and last piece lengths
};

/// c0, H, K, J from the junction conditions, given E and D.
template <class T>
struct Terms {
    T c0, h, k, j;
};

template <class T>
Terms<T> SolveTerms(const Problem& p, const T& e, const T& d) {
    // Heading first to middle:    t0 + b0 + c0 = E - H + K
    // Curvature first to middle:  D (b0 + 2 c0) = L0 (H - 2K)
    // Heading middle to last:     E + H + K = t1 - G + J
    // Curvature middle to last:   L2 (H + 2K) = D (G - 2J)
    // c0 and J are eliminated with the heading conditions, leaving two equations in H and K.
    const T a = e - p.t0 - p.b0;
    const T bb = T(p.t1 - p.g) - e;
    const T a11 = -(2.0 * d + p.l0), a12 = 2.0 * (d + p.l0), r1 = -d * (p.b0 + 2.0 * a);
    const T a21 = 2.0 * d + p.l2, a22 = 2.0 * (d + p.l2), r2 = d * (p.g + 2.0 * bb);
    const T det = a11 * a22 - a12 * a21;
    Terms<T> out;
    out.h = (r1 * a22 - a12 * r2) / det;
    out.k = (a11 * r2 - r1 * a21) / det;
    out.c0 = a - out.h + out.k;
    out.j = out.h + out.k - bb;
    return out;
}

/// Where the chain from (-1, 0) ends, minus (1, 0).
template <class T>
void Residual(const Problem& p, const T& e, const T& d, T& rx, T& rz) {
    const Terms<T> t = SolveTerms(p, e, d);
    T c1, s1, c2, s2, c3, s3, c4, s4;
    Integrals(T(p.t0), T(p.b0), t.c0, 1.0, c1, s1);
    Integrals(e, -t.h, t.k, 1.0, c2, s2);
    Integrals(e, t.h, t.k, 1.0, c3, s3);
    Integrals(T(p.t1), T(-p.g), t.j, 1.0, c4, s4);
    rx = T(-2.0) + p.l0 * c1 + d * (c2 + c3) + p.l2 * c4;
    rz = p.l0 * s1 + d * (s2 + s3) + p.l2 * s4;
}

/// The normalised three-piece solution.
struct TripleFit {
    Problem p{};
    double d = 0.0, e = 0.0;
    Terms<double> terms{};
    bool ok = false;
};

TripleFit SolveNormalised(double t0, double k0, double t1, double k1) {
    TripleFit out;
    const SingleFit single = FitSingleRaw(-1.0, 0.0, t0, 1.0, 0.0, t1);
    if (!single.ok) return out;
    const double s = single.length, b = single.b, c = single.c;
    // End piece lengths: a third of the single fit, shortened so that neither the curvature
    // change to the boundary nor the turn over the piece grows too large.
    const double q = s / 3.0;
    auto pieceLength = [&](double k, double slope) {
        double len = q;
        const double turn = std::fabs(q * k - slope) / (kPi / 2.0);
        if (turn != 0.0) len = std::min(q, 1.0 / turn);
        const double wind = (std::fabs(slope + q * k) + 2.0 * len * std::fabs(c)) / (2.0 * kPi);
        if (wind != 0.0) len = std::min(len, 1.0 / wind);
        return len;
    };
    const double s0 = pieceLength(k0, b + 2.0 * c / 3.0);
    const double s1 = pieceLength(k1, b + 4.0 * c / 3.0);
    const double dt = std::fabs(t1 - t0);
    const double shrink = std::pow(std::cos(dt * dt * dt * dt / 992.2009), 3.0);
    Problem& p = out.p;
    p.t0 = t0;
    p.t1 = t1;
    p.l0 = s0 * shrink;
    p.l2 = s1 * shrink;
    p.b0 = k0 * p.l0;
    p.g = k1 * p.l2;
    double d = (s - p.l0 - p.l2) / 2.0;
    const double x = (d + p.l0) / s;
    double e = single.angle + b * x + c * x * x;
    for (int it = 0;; ++it) {
        Dual rx, rz;
        Residual(p, Dual(e, 1.0, 0.0), Dual(d, 0.0, 1.0), rx, rz);
        if (std::fabs(rx.v) < kFitTolerance && std::fabs(rz.v) < kFitTolerance) break;
        if (it == kTripleIterations) break;
        const double det = rx.dE * rz.dD - rx.dD * rz.dE;
        if (det == 0.0 || !std::isfinite(det)) break;
        e -= (rx.v * rz.dD - rx.dD * rz.v) / det;
        d -= (rx.dE * rz.v - rx.v * rz.dE) / det;
    }
    out.d = d;
    out.e = e;
    out.terms = SolveTerms(p, e, d);
    const Terms<double>& t = out.terms;
    // A middle piece of no or negative length, or terms that are not numbers, make no curve.
    out.ok = std::isfinite(d) && std::isfinite(e) && d > 0.0 && p.l0 >= 0.0 && p.l2 >= 0.0 &&
             std::isfinite(t.c0) && std::isfinite(t.h) && std::isfinite(t.k) && std::isfinite(t.j);
    return out;
}

NavClothoidSegment Piece(double x, double z, double length, double angle, double b, double c) {
    return NavClothoidSegment{float(x), float(z), float(length), float(angle), float(b), float(c)};
}

/// A piece's point at s, forward from its start (sign 1) or backward from it (sign -1 with
/// the angle polynomial given as stored for the backward run).
NavPoint2 PiecePoint(const NavClothoidSegment& piece, double angle, double b, double c, double s, double sign) {
    double ic, is;
    Integrals(angle, b, c, s, ic, is);
    return NavPoint2{float(piece.x0 + sign * piece.length * ic), float(piece.z0 + sign * piece.length * is)};
}

double ClampParameter(double t) { return t > 0.0 ? std::min(t, 1.0) : 0.0; }   // NaN gives 0

NavPoint2 Unit(double x, double z) {
    const double len = std::hypot(x, z);
    if (!(len > 0.0) || !std::isfinite(len)) return NavPoint2{0.0f, 0.0f};
    return NavPoint2{float(x / len), float(z / len)};
}

NavPoint2 Chord(const NavPathPoint* a, const NavPathPoint* b) { return Unit(b->x - a->x, b->z - a->z); }

bool IsZero(const NavPoint2& v) { return v.x == 0.0f && v.z == 0.0f; }

/// Signed angle from u to v (unit vectors): acos of the clamped dot product with the sign of
/// the cross product (+ for 0). 0 when either is the zero vector (a coincident chord).
double SignedAngle(const NavPoint2& u, const NavPoint2& v) {
    if (IsZero(u) || IsZero(v)) return 0.0;
    const double dot = std::clamp(double(u.x) * v.x + double(u.z) * v.z, -1.0, 1.0);
    const double cross = double(u.x) * v.z - double(u.z) * v.x;
    return std::acos(dot) * (cross >= 0.0 ? 1.0 : -1.0);
}

NavPoint2 Rotate(const NavPoint2& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return NavPoint2{float(v.x * c - v.z * s), float(v.x * s + v.z * c)};
}

/// v mirrored about the chord d: d rotated by minus the signed angle from d to v.
NavPoint2 Mirror(const NavPoint2& d, const NavPoint2& v) { return Rotate(d, -SignedAngle(d, v)); }

/// A point with a successor and no polygon: the path jumps through a port from it.
bool IsJump(const NavPathPoint* p) { return p != nullptr && p->next != nullptr && p->polygon == -1; }

double Curvature(double b, double length) { return length > 0.0 ? b / length : 0.0; }

double Heading(const NavPoint2& d) { return IsZero(d) ? 0.0 : std::atan2(double(d.z), double(d.x)); }

/// Whether 100 straight steps along the triple, the first from `from`, stay walkable on the
/// floor; `lastGood` (if given) receives the last sample reached.
bool TripleWalkable(const NavMesh& mesh, const NavClothoidTriple& triple, NavPoint2 from, int32_t floor,
                    NavPoint2* lastGood) {
    for (int32_t j = 0; j <= kRepairSamples; ++j) {
        const NavPoint2 sample = NavClothoidCurve::EvaluateTriple(triple, float(j) / float(kRepairSamples));
        if (!mesh.CanWalkStraightBetween(from, sample, floor)) return false;
        from = sample;
        if (lastGood != nullptr) *lastGood = sample;
    }
    return true;
}

} // namespace nav_clothoid

// ----- fits and evaluation -----

NavClothoidSegment NavClothoidCurve::FitSingle(const NavPoint2& p0, float t0, const NavPoint2& p1, float t1) {
    using namespace nav_clothoid;
    const SingleFit fit = FitSingleRaw(p0.x, p0.z, t0, p1.x, p1.z, t1);
    if (!fit.ok) {
        // No forward fit: the straight piece along the chord.
        const double dx = double(p1.x) - p0.x, dz = double(p1.z) - p0.z;
        const double len = std::hypot(dx, dz);
        if (!std::isfinite(len) || !(len > 0.0)) return Piece(p0.x, p0.z, 0.0, 0.0, 0.0, 0.0);
        return Piece(p0.x, p0.z, len, std::atan2(dz, dx), 0.0, 0.0);
    }
    return Piece(p0.x, p0.z, fit.length, fit.angle, fit.b, fit.c);
}

NavClothoidTriple NavClothoidCurve::StraightTriple(const NavPoint2& a, const NavPoint2& b) {
    using namespace nav_clothoid;
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
    const double g = std::hypot(dx, dz);
    const double angle = g > 0.0 ? std::atan2(dz, dx) : 0.0;
    NavClothoidTriple out;
    out.first = Piece(a.x, a.z, g / 3.0, angle, 0.0, 0.0);
    out.middle = Piece(a.x + dx / 2.0, a.z + dz / 2.0, g / 6.0, angle, 0.0, 0.0);
    out.last = Piece(b.x, b.z, g / 3.0, angle, 0.0, 0.0);
    return out;
}

NavClothoidTriple NavClothoidCurve::FitTriple(const NavPoint2& start, float startAngle, float k0, const NavPoint2& end,
                                              float endAngle, float k1) {
    using namespace nav_clothoid;
    const double dx = double(end.x) - start.x, dz = double(end.z) - start.z;
    const double l = std::hypot(dx, dz) / 2.0;
    if (!(l > 0.0) || !std::isfinite(l)) return StraightTriple(start, end);
    const double psi = std::atan2(dz, dx);
    const TripleFit fit =
        SolveNormalised(Wrap(startAngle - psi), double(k0) * l, Wrap(endAngle - psi), double(k1) * l);
    if (!fit.ok) return StraightTriple(start, end);
    const Problem& p = fit.p;
    const Terms<double>& t = fit.terms;
    NavClothoidTriple out;
    out.first = Piece(start.x, start.z, p.l0 * l, p.t0 + psi, p.b0, t.c0);
    // The middle's centre: the first piece's end plus the backward half run in reverse.
    double ic, is;
    Integrals(p.t0 + psi, p.b0, t.c0, 1.0, ic, is);
    const double fx = start.x + p.l0 * l * ic, fz = start.z + p.l0 * l * is;
    Integrals(fit.e + psi, -t.h, t.k, 1.0, ic, is);
    out.middle = Piece(fx + fit.d * l * ic, fz + fit.d * l * is, fit.d * l, fit.e + psi, t.h, t.k);
    out.last = Piece(end.x, end.z, p.l2 * l, p.t1 + psi, p.g, t.j);
    return out;
}

NavPoint2 NavClothoidCurve::EvaluateSegment(const NavClothoidSegment& segment, float s) {
    using namespace nav_clothoid;
    return PiecePoint(segment, segment.angle, segment.b, segment.c, ClampParameter(s), 1.0);
}

NavPoint2 NavClothoidCurve::EvaluateTriple(const NavClothoidTriple& triple, float tIn) {
    using namespace nav_clothoid;
    const double t = ClampParameter(tIn);
    const double l0 = triple.first.length, d = triple.middle.length, l2 = triple.last.length;
    const double total = l0 + 2.0 * d + l2;
    // A zero-length triple (coincident ends) is its start point.
    if (!(total > 0.0)) return NavPoint2{triple.first.x0, triple.first.z0};
    const NavClothoidSegment& f = triple.first;
    if (t <= l0 / total) {
        const double s = l0 > 0.0 ? std::min(t * total / l0, 1.0) : 1.0;
        return PiecePoint(f, f.angle, f.b, f.c, s, 1.0);
    }
    const NavClothoidSegment& e = triple.last;
    if (t >= (l0 + 2.0 * d) / total) {
        const double s = 1.0 - (l2 > 0.0 ? std::min((t - (l0 + 2.0 * d) / total) * total / l2, 1.0) : 1.0);
        return PiecePoint(e, e.angle, -double(e.b), e.c, s, -1.0);
    }
    const NavClothoidSegment& m = triple.middle;
    const double u = d > 0.0 ? std::min((t - l0 / total) * total / (2.0 * d), 1.0) : 1.0;
    if (u < 0.5) return PiecePoint(m, m.angle, -double(m.b), m.c, 1.0 - 2.0 * u, -1.0);
    return PiecePoint(m, m.angle, m.b, m.c, 2.0 * u - 1.0, 1.0);
}

// ----- building -----

bool NavClothoidCurve::Build(const NavMesh& mesh) {
    using namespace nav_clothoid;
    if (path == nullptr || allocator == nullptr || path->count < 2) return false;
    // The list must hold the points the count claims.
    int32_t listed = 0;
    for (const NavPathPoint* p = path->first; p != nullptr && listed <= path->count; p = p->next) ++listed;
    if (listed != path->count) return false;
    segmentIndex = step = 0;
    const uint64_t n = uint64_t(path->count) - 1;
    tangents = static_cast<NavClothoidTangents*>(allocator->Allocate(n * sizeof(NavClothoidTangents), kTag));
    segments = static_cast<NavClothoidSegment*>(allocator->Allocate(n * sizeof(NavClothoidSegment), kTag));
    if (tangents == nullptr || segments == nullptr) return false;
    FitTangents();
    FitSingles();
    triples = static_cast<NavClothoidTriple*>(allocator->Allocate(n * sizeof(NavClothoidTriple), kTag));
    if (triples == nullptr) return false;
    FitTriples();
    Repair(mesh, false, kMaxRefits);
    return true;
}

void NavClothoidCurve::FitTangents() {
    using namespace nav_clothoid;
    const int32_t n = path->count - 1;
    const NavPathPoint* pt = path->first;
    for (int32_t i = 0; i < n; ++i, pt = pt->next) {
        const NavPathPoint* next = pt->next;
        const NavPoint2 d = Chord(pt, next);
        NavClothoidTangents& tg = tangents[i];
        tg = NavClothoidTangents{d, d};
        if (n == 1 || IsJump(pt)) continue;
        const bool endsAtJump = IsJump(next);
        if (i == 0) {
            if (endsAtJump) continue;
            const NavPoint2 after = Chord(next, next->next);
            tg.end = Unit(double(d.x) + after.x, double(d.z) + after.z);
            tg.start = Mirror(d, tg.end);
        } else if (i == n - 1) {
            if (IsJump(pt->prev)) continue;
            tg.start = tangents[i - 1].end;
            tg.end = Mirror(d, tg.start);
        } else {
            tg.start = tangents[i - 1].end;
            if (endsAtJump) continue;
            const NavPoint2 after = Chord(next, next->next);
            tg.end = Unit(double(d.x) + after.x, double(d.z) + after.z);
        }
    }
}

void NavClothoidCurve::FitSingles() {
    using namespace nav_clothoid;
    const int32_t n = path->count - 1;
    const NavPathPoint* pt = path->first;
    for (int32_t i = 0; i < n; ++i, pt = pt->next) {
        const NavPoint2 d = Chord(pt, pt->next);
        const double phi = Heading(d);
        const float t0 = float(phi - SignedAngle(tangents[i].start, d));
        const float t1 = float(phi - SignedAngle(tangents[i].end, d));
        segments[i] = FitSingle(NavPoint2{pt->x, pt->z}, t0, NavPoint2{pt->next->x, pt->next->z}, t1);
    }
}

void NavClothoidCurve::FitTriples() {
    using namespace nav_clothoid;
    const int32_t n = path->count - 1;
    const double limit = minimumRadius != 0.0f ? std::fabs(1.0 / double(minimumRadius)) : 0.0;
    auto limited = [&](double k) {
        if (limit != 0.0 && std::fabs(k) > limit) return std::copysign(limit, k);
        return k;
    };
    for (int32_t i = 0; i < n; ++i) {
        const NavClothoidSegment& s = segments[i];
        const NavPoint2 start{s.x0, s.z0};
        if (!(s.length > 0.0f)) {
            triples[i] = StraightTriple(start, SegmentEnd(i));
            continue;
        }
        const double k0 = i == 0 ? Curvature(s.b, s.length) : Curvature(triples[i - 1].last.b, triples[i - 1].last.length);
        double k1 = Curvature(double(s.b) + 2.0 * s.c, s.length);
        if (i + 1 < n) {
            const double next = Curvature(segments[i + 1].b, segments[i + 1].length);
            if (std::fabs(next) <= std::fabs(k1)) k1 = next;
        }
        triples[i] = FitTriple(start, s.angle, float(limited(k0)), EvaluateSegment(s, 1.0f),
                               s.angle + s.b + s.c, float(limited(k1)));
    }
}

void NavClothoidCurve::Repair(const NavMesh& mesh, bool straightOnly, int32_t attempts) {
    using namespace nav_clothoid;
    if (path == nullptr || segments == nullptr || tangents == nullptr || triples == nullptr) return;
    const int32_t n = path->count - 1;
    const NavPathPoint* pt = path->first;
    for (int32_t i = 0; i < n && pt != nullptr && pt->next != nullptr; ++i, pt = pt->next) {
        if (IsJump(pt) || !(segments[i].length > 0.0f)) continue;
        const int32_t floor = pt->floor;
        NavClothoidTriple& triple = triples[i];
        NavPoint2 lastGood{pt->x, pt->z};
        if (TripleWalkable(mesh, triple, lastGood, floor, &lastGood)) continue;
        const NavPoint2 a = EvaluateTriple(triple, 0.0f), b = EvaluateTriple(triple, 1.0f);
        bool kept = false;
        if (!straightOnly) {
            // Refit with the tangents pulled towards the chord: keep 0.5, 0.25, then 0.0625 of
            // their angle to it, and the triple's current boundary curvatures.
            const NavPoint2 d = Chord(pt, pt->next);
            const double phi = Heading(d);
            const double a0 = SignedAngle(tangents[i].start, d), a1 = SignedAngle(tangents[i].end, d);
            const float k0 = float(Curvature(triple.first.b, triple.first.length));
            const float k1 = float(Curvature(triple.last.b, triple.last.length));
            for (int32_t k = 0; k < std::min(attempts, kMaxRefits) && !kept; ++k) {
                const double keep = std::ldexp(1.0, -(1 << k));
                const NavClothoidTriple refit = FitTriple(a, float(phi - keep * a0), k0, b, float(phi - keep * a1), k1);
                if (TripleWalkable(mesh, refit, lastGood, floor, nullptr)) {
                    triple = refit;
                    kept = true;
                }
            }
        }
        if (!kept) triple = StraightTriple(a, b);
    }
}

void NavClothoidCurve::ReleaseArrays() {
    path = nullptr;
    if (allocator != nullptr) {
        if (tangents != nullptr) allocator->Free(tangents);
        if (segments != nullptr) allocator->Free(segments);
        if (triples != nullptr) allocator->Free(triples);
    }
    tangents = nullptr;
    segments = nullptr;
    triples = nullptr;
}

// ----- stepping -----

int32_t NavClothoidCurve::PointCount() const { return path == nullptr ? -1 : path->count; }

NavPoint2 NavClothoidCurve::SegmentEnd(int32_t segment) const {
    if (segment + 1 < path->count - 1) return NavPoint2{segments[segment + 1].x0, segments[segment + 1].z0};
    const NavPathPoint* last = path->Last();
    return last == nullptr ? NavPoint2{} : NavPoint2{last->x, last->z};
}

NavPoint2 NavClothoidCurve::PositionAt(int32_t segment, int32_t at) const {
    if (path == nullptr || segments == nullptr) return NavPoint2{};
    segment = std::max(segment, 0);
    if (segment > path->count - 2) return SegmentEnd(path->count - 2);
    const float length = segments[segment].length;
    // A zero-length piece (coincident points) is at its end at once.
    const float p = length > 0.0f ? std::min(kStepLength * float(at) / length, 1.0f) : 1.0f;
    if (p >= 1.0f) return SegmentEnd(segment);
    if (triples == nullptr) return EvaluateSegment(segments[segment], p);
    const float total = triples[segment].Length();
    return EvaluateTriple(triples[segment], total > 0.0f ? std::min(kStepLength * float(at) / total, 1.0f) : 1.0f);
}

NavPoint2 NavClothoidCurve::PositionAtParameter(int32_t segment, float t) const {
    if (path == nullptr || segments == nullptr) return NavPoint2{};
    segment = std::max(segment, 0);
    if (segment > path->count - 2) return SegmentEnd(path->count - 2);
    return triples != nullptr ? EvaluateTriple(triples[segment], t) : EvaluateSegment(segments[segment], t);
}

void NavClothoidCurve::NextSegment() {
    if (path != nullptr && segmentIndex < path->count - 2) {
        ++segmentIndex;
        step = 0;
    }
}

// ----- the world's curve objects -----

NavClothoidCurve* NavWorld::CreateClothoid(const NavPath* path, float minimumRadius) {
    using namespace nav_clothoid;
    void* block = m_allocator->Allocate(sizeof(NavClothoidCurve), kTag);
    if (block == nullptr) return nullptr;
    auto* curve = new (block) NavClothoidCurve();
    curve->allocator = m_allocator;
    curve->path = path;
    curve->minimumRadius = minimumRadius;
    if (!curve->Build(m_mesh)) {
        curve->ReleaseArrays();
        m_allocator->Free(curve);
        return nullptr;
    }
    return curve;
}

void NavWorld::DestroyClothoid(NavClothoidCurve* curve) {
    if (curve == nullptr) return;
    IMemoryAllocator* allocator = curve->allocator;
    curve->ReleaseArrays();
    if (allocator != nullptr) allocator->Free(curve);
}

} // namespace jxgl
