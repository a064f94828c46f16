// Tests of engine/physics/geometry/portal_solver.cpp and the support shapes it reads
// (support_shape.cpp). The reference is independent of both: the signed gap between two
// convex shapes, max over directions d of (−h_A(d) − h_B(−d)) with each shape's support
// function h written out in double precision and d sampled densely. The solver is approximate
// by design, so its answers are tested against bounds: overlap agrees away from touching,
// closest points lie in their shapes and are not nearer than the true gap, and penetration
// depth is not below the true one.

#include "engine/physics/geometry/portal_solver.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/support_shape.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace portal_solver_test {

using geometry_test::D3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One primitive of a test pair: its support shape and its support function in double.
struct Shape {
    std::function<std::unique_ptr<jxgl::CSupportShape>()> make;
    std::function<double(const D3&)> h;
    const char* name;
};

Shape BoxShape(const jxgl::Obb& box) {
    return {[r = std::make_shared<jxgl::Obb>(box)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CObbSupport>(r.get()); },
            [box](const D3& d) {
                double s = Dot(geometry_test::ToD(box.centre), d);
                for (int k = 0; k < 3; ++k) s += (&box.halfExtents.x)[k] * std::fabs(Dot(geometry_test::ToD(box.axis[k]), d));
                return s;
            },
            "box"};
}

Shape SphereShape(const jxgl::Sphere& s) {
    return {[r = std::make_shared<jxgl::Sphere>(s)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CSphereSupport>(r.get()); },
            [s](const D3& d) { return Dot(geometry_test::ToD(s.centre), d) + s.radius; }, "sphere"};
}

Shape CapsuleShape(const jxgl::Capsule& c) {
    return {[r = std::make_shared<jxgl::Capsule>(c)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CCapsuleSupport>(r.get()); },
            [c](const D3& d) {
                return Dot(geometry_test::ToD(c.centre), d) + c.halfLength * std::fabs(Dot(geometry_test::ToD(c.axis), d)) + c.radius;
            },
            "capsule"};
}

Shape CylinderShape(const jxgl::Cylinder& c) {
    return {[r = std::make_shared<jxgl::Cylinder>(c)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CCylinderSupport>(r.get()); },
            [c](const D3& d) {
                const D3 a = geometry_test::ToD(c.axis);
                const double ad = Dot(a, d);
                const D3 perp{d.x - ad * a.x, d.y - ad * a.y, d.z - ad * a.z};
                return Dot(geometry_test::ToD(c.centre), d) + c.halfLength * std::fabs(ad) + c.radius * std::sqrt(Dot(perp, perp));
            },
            "cylinder"};
}

Shape TriangleShape(const jxgl::Triangle& t) {
    return {[r = std::make_shared<jxgl::Triangle>(t)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CTriangleSupport>(r.get()); },
            [t](const D3& d) {
                return std::fmax(Dot(geometry_test::ToD(t.a), d), std::fmax(Dot(geometry_test::ToD(t.b), d), Dot(geometry_test::ToD(t.c), d)));
            },
            "triangle"};
}

const std::vector<D3>& Directions() {
    static const std::vector<D3> dirs = [] {
        std::vector<D3> out;
        const int n = 6000;
        const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
        for (int i = 0; i < n; ++i) {
            const double y = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - y * y);
            out.push_back({r * std::cos(golden * i), y, r * std::sin(golden * i)});
        }
        return out;
    }();
    return dirs;
}

// Signed gap: the distance when apart, minus the penetration depth when overlapping. The
// best sampled direction is then refined by a local search with shrinking steps, since the
// gap has a kink at a polytope's face normal that sampling alone would miss.
double ReferenceGap(const Shape& a, const Shape& b) {
    const auto gapAlong = [&](D3 d) {
        const double l = std::sqrt(Dot(d, d));
        d = {d.x / l, d.y / l, d.z / l};
        return -a.h(d) - b.h({-d.x, -d.y, -d.z});
    };
    // Several local optima may lie close together: refine each of the best sampled starts.
    std::vector<std::pair<double, D3>> starts;
    for (const D3& d : Directions()) starts.push_back({gapAlong(d), d});
    std::partial_sort(starts.begin(), starts.begin() + 24, starts.end(),
                      [](const auto& x, const auto& y) { return x.first > y.first; });
    double overall = -1e300;
    for (int s = 0; s < 24; ++s) {
        double best = starts[s].first;
        D3 bestDir = starts[s].second;
        for (double step = 0.02; step > 1e-7; step *= 0.5) {
            for (bool improved = true; improved;) {
                improved = false;
                for (int n = 0; n < 27; ++n) {
                    const D3 d{bestDir.x + step * (n % 3 - 1), bestDir.y + step * (n / 3 % 3 - 1),
                               bestDir.z + step * (n / 9 - 1)};
                    const double g = gapAlong(d);
                    if (g > best) {
                        const double l = std::sqrt(Dot(d, d));
                        best = g, bestDir = {d.x / l, d.y / l, d.z / l}, improved = true;
                    }
                }
            }
        }
        overall = std::fmax(overall, best);
    }
    return overall;
}

// True when p lies in the shape (within tolerance) along every sampled direction.
bool InShape(const Shape& s, const S_FLOAT_VECTOR4& p, double tolerance) {
    const D3 q = geometry_test::ToD(p);
    for (size_t i = 0; i < Directions().size(); i += 37) {
        if (Dot(Directions()[i], q) > s.h(Directions()[i]) + tolerance) return false;
    }
    return true;
}

// A pool of random shapes of every family, near the origin.
std::vector<Shape> RandomShapes(geometry_test::Lcg& rng) {
    std::vector<Shape> shapes;
    shapes.push_back(BoxShape(geometry_test::MakeBox(rng.Point(-1, 1), rng.Rotation(), rng.Point(0.2f, 1.0f))));
    shapes.push_back(SphereShape({rng.Point(-1, 1), rng.Next(0.2f, 1.0f)}));
    shapes.push_back(CapsuleShape(geometry_test::MakeAxisShape<jxgl::Capsule>(rng.Point(-1, 1), rng.UnitVector(),
                                                                             rng.Next(0.1f, 1.0f), rng.Next(0.2f, 0.8f))));
    shapes.push_back(CylinderShape(geometry_test::MakeAxisShape<jxgl::Cylinder>(rng.Point(-1, 1), rng.UnitVector(),
                                                                               rng.Next(0.2f, 1.0f), rng.Next(0.2f, 0.8f))));
    shapes.push_back(TriangleShape(jxgl::TriangleFromPoints(rng.Point(-1.5f, 1.5f), rng.Point(-1.5f, 1.5f), rng.Point(-1.5f, 1.5f))));
    return shapes;
}

TEST(PortalSolver, EveryPairFamilyAgreesWithTheSupportFunctionReference) {
    geometry_test::Lcg rng{23};
    int apart = 0, overlapping = 0;
    for (int round = 0; round < 10; ++round) {
        const std::vector<Shape> first = RandomShapes(rng), second = RandomShapes(rng);
        for (const Shape& a : first) {
            for (const Shape& b : second) {
                const double gap = ReferenceGap(a, b);
                if (std::fabs(gap) < 0.02) continue;
                const auto sa = a.make(), sb = b.make();
                const std::string what = std::string(a.name) + "-" + b.name + " round " + std::to_string(round);

                jxgl::CPortalSolver overlap;
                overlap.Begin(sa.get(), sb.get());
                ASSERT_EQ(overlap.Overlaps(), gap < 0) << what << " gap " << gap;

                jxgl::CPortalSolver closest;
                closest.Begin(sa.get(), sb.get());
                S_FLOAT_VECTOR4 normal{};
                jxgl::CPortalSolver penetration;
                penetration.Begin(sa.get(), sb.get());
                if (gap > 0) {
                    ++apart;
                    ASSERT_TRUE(closest.FindClosestPoints()) << what;
                    EXPECT_TRUE(InShape(a, closest.pointA, 1e-3)) << what;
                    EXPECT_TRUE(InShape(b, closest.pointB, 1e-3)) << what;
                    const double d = geometry_test::DistanceD(geometry_test::ToD(closest.pointA), geometry_test::ToD(closest.pointB));
                    EXPECT_GE(d, gap - 1e-3) << what;
                    EXPECT_FALSE(penetration.Penetrate(&normal)) << what;
                } else {
                    ++overlapping;
                    EXPECT_FALSE(closest.FindClosestPoints()) << what;
                    ASSERT_TRUE(penetration.Penetrate(&normal)) << what;
                    EXPECT_NEAR(jxgl::GeoLength(normal), 1.0f, 1e-4f) << what;
                    EXPECT_EQ(normal.w, 0.0f);
                    // pointA − pointB = depth × normal, the depth not below the true one.
                    const S_FLOAT_VECTOR4 delta = jxgl::GeoSub(penetration.pointA, penetration.pointB);
                    const float depth = jxgl::GeoDot(delta, normal);
                    geometry_test::ExpectNear3(delta, jxgl::GeoScale(normal, depth), 2e-3f, what);
                    EXPECT_GE(depth, -gap - 1e-4) << what;
                    EXPECT_TRUE(InShape(b, penetration.pointB, 2e-3)) << what;

                }
            }
        }
    }
    EXPECT_GT(apart, 40);
    EXPECT_GT(overlapping, 40);
}

TEST(PortalSolver, TouchingCaseUsesTheFirstSupportPoints) {
    const jxgl::Sphere a{V(0, 0, 0), 1.0f}, b{V(1.5f, 0, 0), 1.0f};
    jxgl::CSphereSupport sa(&a), sb(&b);
    jxgl::CPortalSolver solver;
    solver.Begin(&sa, &sb);
    S_FLOAT_VECTOR4 normal{};
    ASSERT_TRUE(solver.Penetrate(&normal));
    EXPECT_TRUE(solver.hit);
    geometry_test::ExpectNear3(solver.pointA, V(1, 0, 0), 0.0f, "A's support");
    geometry_test::ExpectNear3(solver.pointB, V(0.5f, 0, 0), 0.0f, "B's support");
    geometry_test::ExpectNear3(normal, V(1, 0, 0), 0.0f, "from A's point away from B's");
    for (int k : {2, 3}) EXPECT_EQ(solver.vertexA[k], -1);

    // Points that agree within the tolerance give the up vector.
    const jxgl::Sphere c{V(1.999f, 0, 0), 1.0f};
    jxgl::CSphereSupport sc(&c);
    jxgl::CPortalSolver near;
    near.Begin(&sa, &sc);
    ASSERT_TRUE(near.Penetrate(&normal));
    geometry_test::ExpectNear3(normal, V(0, 1, 0), 0.0f, "coincident points");

    jxgl::CPortalSolver overlap;
    overlap.Begin(&sa, &sb);
    EXPECT_TRUE(overlap.Overlaps());
}

TEST(PortalSolver, CoincidentCentresStillResolve) {
    const jxgl::Sphere a{V(1, 2, 3), 1.0f}, b{V(1, 2, 3), 0.5f};
    jxgl::CSphereSupport sa(&a), sb(&b);
    jxgl::CPortalSolver solver;
    solver.Begin(&sa, &sb);
    geometry_test::ExpectNear3(solver.m[0], V(0.00001f, 0, 0), 0.0f, "interior point");
    EXPECT_TRUE(solver.Overlaps());
    jxgl::CPortalSolver pen;
    pen.Begin(&sa, &sb);
    S_FLOAT_VECTOR4 normal{};
    ASSERT_TRUE(pen.Penetrate(&normal));
    const float depth = jxgl::GeoDot(jxgl::GeoSub(pen.pointA, pen.pointB), normal);
    EXPECT_GE(depth, 1.5f - 1e-3f);
}

TEST(PortalSolver, SupportShapesAnswerThroughTheBaseInterface) {
    const jxgl::Segment seg{V(0, 0, 0), V(2, 0, 0)};
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(3, 0, 0), V(0, 3, 0));
    jxgl::SegmentSupportMapping segment(&seg);
    jxgl::TriangleSupportMapping triangle(&tri);
    const jxgl::SupportMapping* shapes[] = {&segment, &triangle};
    const S_FLOAT_VECTOR4 centres[] = {V(1, 0, 0), V(1, 1, 0)};
    for (int i = 0; i < 2; ++i) {
        S_FLOAT_VECTOR4 out{};
        int32_t vertex = 77;
        shapes[i]->GetCenter(out);
        geometry_test::ExpectNear3(out, centres[i], 1e-6f, "centre");
        shapes[i]->GetSupport(out, V(1, 0, 0), &vertex);
        EXPECT_EQ(vertex, 77) << "only hull-backed shapes report vertices";
    }
    // A segment crossing a triangle overlaps it.
    const jxgl::Segment crossing{V(0.5f, 0.5f, -1), V(0.5f, 0.5f, 1)};
    jxgl::CSegmentSupport cross(&crossing);
    jxgl::SupportMappingSolver solver;
    solver.Init(&cross, &triangle);
    EXPECT_TRUE(solver.RunOverlap());
}

} // namespace portal_solver_test
