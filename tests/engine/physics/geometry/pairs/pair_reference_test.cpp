// Seeded reference runs of the pair families of boxes, spheres, cylinders, capsules and
// triangles: 10,000 pairs per family, each asked in both argument orders, against the
// double-precision reference of pair_reference.h. Overlap must be right outside a band of
// kBand around touching; an apart answer's points must lie on their shapes, never nearer than
// the true distance and, where the routine promises the exact distance, no farther.

#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/box_triangle.h"
#include "engine/physics/geometry/pairs/box_box.h"
#include "engine/physics/geometry/pairs/cylinder_pairs.h"
#include "engine/physics/geometry/pairs/sphere_pairs.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/geometry/triangle_triangle.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"
#include "tests/engine/physics/geometry/pair_reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pair_reference_test {

using geometry_test::Lcg;
using jxgl::S_FLOAT_VECTOR4;
using pair_reference::Bracket;
using pair_reference::ConvexSet;
using pair_reference::P3;
using pair_reference::ToP;

constexpr int kPairs = 10000;
constexpr double kBand = 1e-3;        // overlap answers are checked outside this band
constexpr double kPointSlack = 2e-4;  // output points may leave their shape by this much

enum Kind { kBox, kSphere, kCylinder, kCapsule, kTriangle };

// One primitive of any of the five kinds.
struct Prim {
    Kind kind;
    jxgl::Obb box{};
    jxgl::Sphere sphere{};
    jxgl::Cylinder cylinder{};
    jxgl::Capsule capsule{};
    jxgl::Triangle triangle{};
};

Prim Random(Kind kind, Lcg& rng) {
    Prim p{kind};
    const S_FLOAT_VECTOR4 c = rng.Point(-1.6f, 1.6f);
    switch (kind) {
    case kBox:
        p.box = geometry_test::MakeBox(c, rng.Rotation(),
                                       geometry_test::V(rng.Next(0.1f, 1.2f), rng.Next(0.1f, 1.2f), rng.Next(0.1f, 1.2f)));
        break;
    case kSphere: p.sphere = {c, rng.Next(0.05f, 1.0f)}; break;
    case kCylinder:
        p.cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(c, rng.UnitVector(), rng.Next(0.05f, 1.2f),
                                                                  rng.Next(0.1f, 0.9f));
        break;
    case kCapsule:
        p.capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(c, rng.UnitVector(), rng.Next(0.0f, 1.2f),
                                                                rng.Next(0.05f, 0.7f));
        break;
    case kTriangle:
        for (;;) {
            const auto corner = [&] { return jxgl::GeoAdd(c, rng.Point(-1.3f, 1.3f)); };
            p.triangle = jxgl::TriangleFromPoints(corner(), corner(), corner());
            const P3 e1 = ToP(p.triangle.b) - ToP(p.triangle.a), e2 = ToP(p.triangle.c) - ToP(p.triangle.a);
            const P3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            if (pair_reference::Length(n) > 0.1) break;
        }
        break;
    }
    return p;
}

// The reference's view of a primitive: a convex core widened by a radius, and the core
// shrunk by kBand (with its radius) for the deep-overlap test; triangles cannot shrink.
struct Side {
    ConvexSet core;
    double radius = 0;
    ConvexSet shrunk;
    double shrunkRadius = 0;
    bool canShrink = true;
    P3 centre;
};

Side SideOf(const Prim& p) {
    Side s;
    switch (p.kind) {
    case kBox:
        s.core = pair_reference::BoxSet(p.box);
        s.shrunk = pair_reference::BoxSet(p.box, kBand);
        s.centre = ToP(p.box.centre);
        break;
    case kSphere:
        s.core = s.shrunk = pair_reference::SegmentSet(ToP(p.sphere.centre), ToP(p.sphere.centre));
        s.radius = p.sphere.radius;
        s.shrunkRadius = p.sphere.radius - kBand;
        s.centre = ToP(p.sphere.centre);
        break;
    case kCylinder:
        s.core = pair_reference::CylinderSet(p.cylinder);
        s.shrunk = pair_reference::CylinderSet(p.cylinder, kBand);
        s.centre = ToP(p.cylinder.centre);
        break;
    case kCapsule:
        s.core = s.shrunk = pair_reference::AxisSegmentSet(p.capsule);
        s.radius = p.capsule.radius;
        s.shrunkRadius = p.capsule.radius - kBand;
        s.centre = ToP(p.capsule.centre);
        break;
    case kTriangle:
        s.core = s.shrunk = pair_reference::TriangleSet(ToP(p.triangle.a), ToP(p.triangle.b), ToP(p.triangle.c));
        s.canShrink = false;
        s.centre = (ToP(p.triangle.a) + ToP(p.triangle.b) + ToP(p.triangle.c)) * (1.0 / 3.0);
        break;
    }
    return s;
}

// What the reference knows of a pair: its distance bracket, and whether the pair still
// overlaps with one of its shapes shrunk by kBand.
struct Truth {
    Bracket distance;
    bool deep;
};

Truth TruthOf(const Side& a, const Side& b) {
    Truth t;
    t.distance = pair_reference::Distance(a.core, b.core, b.centre);
    const double radii = a.radius + b.radius;
    t.distance.lower = std::max(0.0, t.distance.lower - radii);
    t.distance.upper = std::max(0.0, t.distance.upper - radii);
    const Side& shrink = b.canShrink ? b : a;
    const Side& keep = b.canShrink ? a : b;
    const double reach = keep.radius + shrink.shrunkRadius;
    const Bracket inner = pair_reference::Distance(keep.core, shrink.shrunk, shrink.centre, reach + 1e-7);
    t.deep = inner.upper <= reach + 1e-7;
    return t;
}

double OffShape(const Side& s, const S_FLOAT_VECTOR4& point) {
    const P3 q = ToP(point);
    return std::fabs(pair_reference::Length(s.core.project(q) - q) - s.radius);
}

using OverlapFn = std::function<bool(const Prim&, const Prim&)>;
using ClosestFn = std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const Prim&, const Prim&)>;

// A pair family: its kinds, whether its closest points are exact (else only never nearer
// than the truth), and its routines in the first order and (where the library has them)
// the second; in the second order the first output is on the second kind's primitive.
struct Family {
    const char* name;
    Kind first, second;
    bool exact;
    OverlapFn overlap;
    ClosestFn closest;
    OverlapFn overlapSwapped;
    ClosestFn closestSwapped;
};

// The counts of one family's run.
struct Tally {
    int apart = 0, overlapping = 0, band = 0, failures = 0;
};

std::string Describe(const S_FLOAT_VECTOR4& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The record of a primitive, for failure messages.
std::string Describe(const Prim& p) {
    switch (p.kind) {
    case kBox:
        return "box " + Describe(p.box.centre) + " axes " + Describe(p.box.axis[0]) + Describe(p.box.axis[1]) +
               Describe(p.box.axis[2]) + " half " + Describe(p.box.halfExtents);
    case kSphere: return "sphere " + Describe(p.sphere.centre) + " r " + std::to_string(p.sphere.radius);
    case kCylinder:
    case kCapsule: {
        const jxgl::AxisShape& s = p.kind == kCylinder ? static_cast<const jxgl::AxisShape&>(p.cylinder) : p.capsule;
        return std::string(p.kind == kCylinder ? "cylinder " : "capsule ") + Describe(s.centre) + " axis " +
               Describe(s.axis) + " half length " + std::to_string(s.halfLength) + " r " + std::to_string(s.radius);
    }
    case kTriangle:
        return "triangle " + Describe(p.triangle.a) + Describe(p.triangle.b) + Describe(p.triangle.c);
    }
    return {};
}

void CheckAnswer(const std::function<std::string()>& what, const Truth& truth, bool overlap, bool apart, const S_FLOAT_VECTOR4& onA,
                 const S_FLOAT_VECTOR4& onB, const Side& a, const Side& b, bool exact, Tally& tally) {
    const Bracket& d = truth.distance;
    const auto fail = [&](const std::string& why) {
        if (++tally.failures <= 4) ADD_FAILURE() << what() << ": " << why;
    };
    if (d.lower > kBand && (overlap || !apart)) fail("apart by " + std::to_string(d.lower) + " but answered overlap");
    if (truth.deep && (!overlap || apart)) fail("overlapping but answered apart");
    if (!apart) return;
    if (overlap) fail("closest points given for an overlapping answer");
    const double gap = pair_reference::Length(ToP(onA) - ToP(onB));
    if (gap < d.lower - 1e-4) fail("gap " + std::to_string(gap) + " below the true " + std::to_string(d.lower));
    if (exact && gap > d.upper + 1e-3) fail("gap " + std::to_string(gap) + " above the true " + std::to_string(d.upper));
    if (OffShape(a, onA) > kPointSlack) fail("first point off its shape by " + std::to_string(OffShape(a, onA)));
    if (OffShape(b, onB) > kPointSlack) fail("second point off its shape by " + std::to_string(OffShape(b, onB)));
}

class PairReference : public ::testing::TestWithParam<Family> {};

TEST_P(PairReference, AgreesWithTheDoublePrecisionReferenceInBothOrders) {
    const Family& f = GetParam();
    Lcg rng{uint32_t(1000 + f.first * 10 + f.second)};
    Tally tally;
    for (int i = 0; i < kPairs; ++i) {
        const Prim a = Random(f.first, rng), b = Random(f.second, rng);
        const Side sa = SideOf(a), sb = SideOf(b);
        const Truth truth = TruthOf(sa, sb);
        if (truth.distance.lower > kBand) {
            ++tally.apart;
        } else if (truth.deep) {
            ++tally.overlapping;
        } else {
            ++tally.band;
        }
        const auto what = [&] {
            return std::string(f.name) + " pair " + std::to_string(i) + " [" + Describe(a) + "; " + Describe(b) + "]";
        };
        const auto whatSwapped = [&] { return what() + " (second order)"; };
        S_FLOAT_VECTOR4 onA{}, onB{};
        const bool apart = f.closest(&onA, &onB, a, b);
        CheckAnswer(what, truth, f.overlap(a, b), apart, onA, onB, sa, sb, f.exact, tally);
        if (f.overlapSwapped) {
            const bool apartSwapped = f.closestSwapped(&onB, &onA, b, a);
            CheckAnswer(whatSwapped, truth, f.overlapSwapped(b, a), apartSwapped, onA, onB, sa, sb, f.exact,
                        tally);
        }
    }
    EXPECT_EQ(tally.failures, 0) << f.name;
    EXPECT_GT(tally.apart, kPairs / 10) << "the seeds give few apart pairs";
    EXPECT_GT(tally.overlapping, kPairs / 40) << "the seeds give few overlapping pairs";
}

// Same-kind families ask the second order by exchanging the arguments.
template <typename R, bool (*Overlap)(const R&, const R&),
          bool (*Closest)(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const R&, const R&), R Prim::*Field>
Family Symmetric(const char* name, Kind kind, bool exact) {
    const OverlapFn overlap = [](const Prim& a, const Prim& b) { return Overlap(a.*Field, b.*Field); };
    const ClosestFn closest = [](S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* q, const Prim& a, const Prim& b) {
        return Closest(p, q, a.*Field, b.*Field);
    };
    return {name, kind, kind, exact, overlap, closest, overlap, closest};
}

template <typename A, typename B, bool (*Overlap)(const A&, const B&),
          bool (*Closest)(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const A&, const B&), A Prim::*FieldA, B Prim::*FieldB>
Family Ordered(const char* name, Kind first, Kind second, bool exact) {
    return {name,
            first,
            second,
            exact,
            [](const Prim& a, const Prim& b) { return Overlap(a.*FieldA, b.*FieldB); },
            [](S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* q, const Prim& a, const Prim& b) {
                return Closest(p, q, a.*FieldA, b.*FieldB);
            },
            nullptr,
            nullptr};
}

template <typename A, typename B, bool (*OverlapBA)(const B&, const A&),
          bool (*ClosestBA)(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const B&, const A&), A Prim::*FieldA, B Prim::*FieldB>
Family WithSwapped(Family f) {
    f.overlapSwapped = [](const Prim& b, const Prim& a) { return OverlapBA(b.*FieldB, a.*FieldA); };
    f.closestSwapped = [](S_FLOAT_VECTOR4* p, S_FLOAT_VECTOR4* q, const Prim& b, const Prim& a) {
        return ClosestBA(p, q, b.*FieldB, a.*FieldA);
    };
    return f;
}

using jxgl::Capsule;
using jxgl::Cylinder;
using jxgl::Obb;
using jxgl::Sphere;
using jxgl::Triangle;

std::vector<Family> Families() {
    return {
        Symmetric<Obb, jxgl::ObbOverlapsObb, jxgl::ObbObbClosestPoints, &Prim::box>("BoxBox", kBox, false),
        Ordered<Obb, Sphere, jxgl::ObbOverlapsSphere, jxgl::ObbSphereClosestPoints, &Prim::box, &Prim::sphere>(
            "BoxSphere", kBox, kSphere, true),
        WithSwapped<Obb, Cylinder, jxgl::CylinderObbOverlap, jxgl::CylinderObbClosestPoints, &Prim::box,
                    &Prim::cylinder>(
            Ordered<Obb, Cylinder, jxgl::ObbCylinderOverlap, jxgl::ObbCylinderClosestPoints, &Prim::box,
                    &Prim::cylinder>("BoxCylinder", kBox, kCylinder, false)),
        WithSwapped<Obb, Capsule, jxgl::CapsuleObbOverlap, jxgl::CapsuleObbClosestPoints, &Prim::box, &Prim::capsule>(
            Ordered<Obb, Capsule, jxgl::ObbCapsuleOverlap, jxgl::ObbCapsuleClosestPoints, &Prim::box, &Prim::capsule>(
                "BoxCapsule", kBox, kCapsule, true)),
        Ordered<Obb, Triangle, jxgl::ObbOverlapsTriangle, jxgl::ObbTriangleClosestPoints, &Prim::box,
                &Prim::triangle>("BoxTriangle", kBox, kTriangle, false),
        Symmetric<Sphere, jxgl::SphereOverlapsSphere, jxgl::SphereSphereClosestPoints, &Prim::sphere>(
            "SphereSphere", kSphere, true),
        WithSwapped<Sphere, Cylinder, jxgl::CylinderOverlapsSphere, jxgl::CylinderSphereClosestPoints,
                    &Prim::sphere, &Prim::cylinder>(
            Ordered<Sphere, Cylinder, jxgl::SphereOverlapsCylinder, jxgl::SphereCylinderClosestPoints,
                    &Prim::sphere, &Prim::cylinder>("SphereCylinder", kSphere, kCylinder, true)),
        WithSwapped<Sphere, Capsule, jxgl::CapsuleOverlapsSphere, jxgl::CapsuleSphereClosestPoints, &Prim::sphere,
                    &Prim::capsule>(
            Ordered<Sphere, Capsule, jxgl::SphereOverlapsCapsule, jxgl::SphereCapsuleClosestPoints, &Prim::sphere,
                    &Prim::capsule>("SphereCapsule", kSphere, kCapsule, true)),
        WithSwapped<Sphere, Triangle, jxgl::TriangleOverlapsSphere, jxgl::TriangleSphereClosestPoints,
                    &Prim::sphere, &Prim::triangle>(
            Ordered<Sphere, Triangle, jxgl::SphereOverlapsTriangle, jxgl::SphereTriangleClosestPoints,
                    &Prim::sphere, &Prim::triangle>("SphereTriangle", kSphere, kTriangle, true)),
        Symmetric<Cylinder, jxgl::CylinderCylinderOverlap, jxgl::CylinderCylinderClosestPoints, &Prim::cylinder>(
            "CylinderCylinder", kCylinder, false),
        Ordered<Cylinder, Capsule, jxgl::CylinderCapsuleOverlap, jxgl::CylinderCapsuleClosestPoints,
                &Prim::cylinder, &Prim::capsule>("CylinderCapsule", kCylinder, kCapsule, true),
        Ordered<Triangle, Cylinder, jxgl::TriangleCylinderOverlap, jxgl::TriangleCylinderClosestPoints,
                &Prim::triangle, &Prim::cylinder>("TriangleCylinder", kTriangle, kCylinder, false),
        Symmetric<Capsule, jxgl::CapsuleCapsuleOverlap, jxgl::CapsuleCapsuleClosestPoints, &Prim::capsule>(
            "CapsuleCapsule", kCapsule, true),
        WithSwapped<Capsule, Triangle, jxgl::TriangleCapsuleOverlap, jxgl::TriangleCapsuleClosestPoints,
                    &Prim::capsule, &Prim::triangle>(
            Ordered<Capsule, Triangle, jxgl::CapsuleTriangleOverlap, jxgl::CapsuleTriangleClosestPoints,
                    &Prim::capsule, &Prim::triangle>("CapsuleTriangle", kCapsule, kTriangle, true)),
        Symmetric<Triangle, jxgl::TriangleOverlapsTriangle, jxgl::TriangleTriangleClosestPoints, &Prim::triangle>(
            "TriangleTriangle", kTriangle, false),
    };
}

INSTANTIATE_TEST_SUITE_P(Families, PairReference, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.name); });

} // namespace pair_reference_test
