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
#include "tests/engine/physics/geometry/support_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace portal_solver_test {

using geometry_test::D3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

using support_reference::Dot;

// One primitive of a test pair: its support shape and its support function in double.
struct Shape {
    std::function<std::unique_ptr<jxgl::CSupportShape>()> make;
    std::function<double(const D3&)> h;
    const char* name;
};

Shape BoxShape(const jxgl::Obb& box) {
    return {[r = std::make_shared<jxgl::Obb>(box)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CObbSupport>(r.get()); },
            support_reference::BoxSupportFunction(box),
            "box"};
}

Shape SphereShape(const jxgl::Sphere& s) {
    return {[r = std::make_shared<jxgl::Sphere>(s)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CSphereSupport>(r.get()); },
            support_reference::SphereSupportFunction(s), "sphere"};
}

Shape CapsuleShape(const jxgl::Capsule& c) {
    return {[r = std::make_shared<jxgl::Capsule>(c)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CCapsuleSupport>(r.get()); },
            support_reference::CapsuleSupportFunction(c),
            "capsule"};
}

Shape CylinderShape(const jxgl::Cylinder& c) {
    return {[r = std::make_shared<jxgl::Cylinder>(c)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CCylinderSupport>(r.get()); },
            support_reference::CylinderSupportFunction(c),
            "cylinder"};
}

Shape TriangleShape(const jxgl::Triangle& t) {
    return {[r = std::make_shared<jxgl::Triangle>(t)]() -> std::unique_ptr<jxgl::CSupportShape> { return std::make_unique<jxgl::CTriangleSupport>(r.get()); },
            support_reference::TriangleSupportFunction(t),
            "triangle"};
}

using support_reference::Directions;

double ReferenceGap(const Shape& a, const Shape& b) { return support_reference::SignedGap(a.h, b.h); }

bool InShape(const Shape& s, const S_FLOAT_VECTOR4& p, double tolerance) {
    return support_reference::InSupport(s.h, geometry_test::ToD(p), tolerance);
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

TEST(PortalSolver, BoxesTouchingFaceToFaceOverlapAndAGapSeparates) {
    const jxgl::Obb a = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    for (const auto& [x, touching] : {std::pair{2.0f, true}, std::pair{2.01f, false}}) {
        const jxgl::Obb b = geometry_test::MakeAxisBox(V(x, 0.5f, 0.3f), V(1, 1, 1));
        jxgl::CObbSupport sa(&a), sb(&b);
        jxgl::CPortalSolver solver;
        solver.Begin(&sa, &sb);
        EXPECT_EQ(solver.Overlaps(), touching) << x;
    }
}

} // namespace portal_solver_test
