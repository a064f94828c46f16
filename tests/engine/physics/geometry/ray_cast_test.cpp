// Tests of engine/physics/geometry/ray_cast.cpp: every primitive against a double-precision
// ray march (skipping grazing rays, where the march cannot decide), plus the fixed edge cases
// of the slab tests, spheres, capsule poles, cylinder caps and triangles.

#include "engine/physics/geometry/ray_cast.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace ray_cast_test {

using geometry_test::D3;
using geometry_test::ExpectNear3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// Inside test in double precision with the primitive grown (margin > 0) or shrunk.
using InsideFn = std::function<bool(const D3&, double margin)>;

double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 Sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 At(const jxgl::Ray& ray, double t) {
    return {ray.start.x + t * ray.direction.x, ray.start.y + t * ray.direction.y, ray.start.z + t * ray.direction.z};
}

// The ray parameter where the march first changes from the start's inside state, if any.
std::optional<double> March(const InsideFn& inside, const jxgl::Ray& ray, double margin, double step) {
    const bool startInside = inside(At(ray, 0), margin);
    for (double t = step; t < 30.0; t += step) {
        if (inside(At(ray, t), margin) != startInside) return startInside ? t - step : t;
    }
    return std::nullopt;
}

InsideFn BoxInside(const jxgl::Obb& box) {
    return [box](const D3& p, double m) {
        const D3 rel = Sub(p, geometry_test::ToD(box.centre));
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(Dot(rel, geometry_test::ToD(box.axis[k]))) > (&box.halfExtents.x)[k] + m) return false;
        }
        return true;
    };
}

InsideFn SphereInside(const jxgl::Sphere& s) {
    return [s](const D3& p, double m) {
        return geometry_test::DistanceD(p, geometry_test::ToD(s.centre)) <= s.radius + m;
    };
}

InsideFn AxisShapeInside(const jxgl::AxisShape& shape, bool capsule) {
    return [shape, capsule](const D3& p, double m) {
        const D3 rel = Sub(p, geometry_test::ToD(shape.centre));
        const D3 axis = geometry_test::ToD(shape.axis);
        const double a = Dot(rel, axis);
        const double clamped = std::fmax(-shape.halfLength, std::fmin(shape.halfLength, a));
        const D3 radial{rel.x - clamped * axis.x, rel.y - clamped * axis.y, rel.z - clamped * axis.z};
        if (capsule) return std::sqrt(Dot(radial, radial)) <= shape.radius + m;
        const D3 side{rel.x - a * axis.x, rel.y - a * axis.y, rel.z - a * axis.z};
        return std::fabs(a) <= shape.halfLength + m && std::sqrt(Dot(side, side)) <= shape.radius + m;
    };
}

using CastFn = std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const jxgl::Ray&)>;

// Random rays from around the primitive; each decided case must agree with the march.
void CompareWithMarch(const char* name, const CastFn& cast, const InsideFn& inside, uint32_t seed) {
    geometry_test::Lcg rng{seed};
    const double step = 0.002, margin = 0.01;
    int decided = 0;
    for (int i = 0; i < 300; ++i) {
        jxgl::Ray ray{rng.Point(-4, 4), rng.UnitVector()};
        if (i % 3 == 0) {  // aim roughly at the origin so that many rays hit
            const S_FLOAT_VECTOR4 to = jxgl::GeoSub(rng.Point(-0.5f, 0.5f), ray.start);
            ray.direction = jxgl::GeoScale(to, 1.0f / jxgl::GeoLength(to));
        }
        const bool startInGrown = inside(At(ray, 0), margin), startInShrunk = inside(At(ray, 0), -margin);
        if (startInGrown != startInShrunk) continue;
        const auto grown = March(inside, ray, margin, step), shrunk = March(inside, ray, -margin, step);
        if (grown.has_value() != shrunk.has_value()) continue;  // grazing
        ++decided;
        S_FLOAT_VECTOR4 point{}, normal{};
        const bool hit = cast(&point, &normal, ray);
        ASSERT_EQ(hit, grown.has_value()) << name << " case " << i;
        if (!hit) continue;
        const double t = geometry_test::DistanceD(geometry_test::ToD(point), geometry_test::ToD(ray.start));
        const double lo = startInGrown ? *shrunk : *grown, hi = startInGrown ? *grown : *shrunk;
        EXPECT_GE(t, lo - 2 * step) << name << " case " << i;
        EXPECT_LE(t, hi + 2 * step) << name << " case " << i;
        EXPECT_EQ(point.w, 1.0f);
        // Entry normals face the ray, exit normals face along it.
        const float facing = jxgl::GeoDot(normal, ray.direction);
        if (startInGrown) {
            EXPECT_GE(facing, -1e-4f) << name << " case " << i;
        } else {
            EXPECT_LE(facing, 1e-4f) << name << " case " << i;
        }
        EXPECT_NEAR(jxgl::GeoLength(normal), 1.0f, 1e-3f) << name << " case " << i;
    }
    EXPECT_GT(decided, 200) << name;
}

TEST(RayCast, EveryPrimitiveAgreesWithADoublePrecisionMarch) {
    const jxgl::Obb box = geometry_test::MakeBox(V(0.2f, 0, -0.1f), geometry_test::AxisAngle(0.6f, 0.8f, 0, 0.7f),
                                                 V(1, 0.5f, 1.5f));
    CompareWithMarch("obb", [&](auto* p, auto* n, const jxgl::Ray& r) { return jxgl::RayIntersectObb(p, n, box, r); },
                     BoxInside(box), 1);
    const jxgl::Aabb aabb{V(1, 0.5f, 1.5f), V(-1, -0.5f, -0.5f)};
    const jxgl::Obb aabbAsObb = jxgl::ObbFromAabb(aabb);
    CompareWithMarch("aabb",
                     [&](auto* p, auto* n, const jxgl::Ray& r) { return jxgl::RayIntersectAabb(p, n, aabb, r); },
                     BoxInside(aabbAsObb), 2);
    const jxgl::Sphere sphere{V(0.3f, -0.2f, 0), 1.2f};
    CompareWithMarch("sphere",
                     [&](auto* p, auto* n, const jxgl::Ray& r) { return jxgl::RayIntersectSphere(p, n, sphere, r); },
                     SphereInside(sphere), 3);
    S_FLOAT_VECTOR4 axis = V(0.3f, 0.9f, 0.2f);
    axis = jxgl::GeoScale(axis, 1.0f / jxgl::GeoLength(axis));
    const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0.1f, 0), axis, 1.0f, 0.6f);
    CompareWithMarch("capsule",
                     [&](auto* p, auto* n, const jxgl::Ray& r) { return jxgl::RayIntersectCapsule(p, n, capsule, r); },
                     AxisShapeInside(capsule, true), 4);
    const auto cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0.1f, 0), axis, 1.0f, 0.8f);
    CompareWithMarch(
        "cylinder", [&](auto* p, auto* n, const jxgl::Ray& r) { return jxgl::RayIntersectCylinder(p, n, cylinder, r); },
        AxisShapeInside(cylinder, false), 5);
}

TEST(RayCast, ObbInsideStartsReportTheExitFace) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectObb(&p, &n, box, {V(0, 0, 0), V(0, 1, 0)}));
    ExpectNear3(p, V(0, 1, 0), 0.0f, "exit");
    ExpectNear3(n, V(0, 1, 0), 0.0f, "exit normal");
    // On a face pointing inwards: tmin = 0 is not positive, so the exit point is reported.
    ASSERT_TRUE(jxgl::RayIntersectObb(&p, &n, box, {V(-1, 0, 0), V(1, 0, 0)}));
    ExpectNear3(p, V(1, 0, 0), 0.0f, "through");
    // Outside a slab and nearly parallel to it: a miss even with |D| below the tolerance.
    const float tiny = 0.001f;
    EXPECT_FALSE(jxgl::RayHitsObb(box, {V(0, 2, -5), V(0, -tiny, std::sqrt(1 - tiny * tiny))}));
    EXPECT_TRUE(jxgl::RayHitsObb(box, {V(0, 0.5f, -5), V(0, -tiny, std::sqrt(1 - tiny * tiny))}));
}

TEST(RayCast, AabbTieBreaksAndGrazingEdges) {
    const jxgl::Aabb cube{V(1, 1, 1), V(-1, -1, -1)};
    const float h = std::sqrt(0.5f);
    jxgl::RaySlabHit hit;
    ASSERT_TRUE(jxgl::RayCastAabbSlabs(&hit, cube, {V(0, 0, 0), V(h, h, 0)}));
    ExpectNear3(hit.normal, V(1, 0, 0), 0.0f, "x wins over y");
    ASSERT_TRUE(jxgl::RayCastAabbSlabs(&hit, cube, {V(0, 0, 0), V(0, h, h)}));
    ExpectNear3(hit.normal, V(0, 1, 0), 0.0f, "z loses ties");
    // Entry exactly on an edge still hits.
    S_FLOAT_VECTOR4 p, n;
    EXPECT_TRUE(jxgl::RayIntersectAabb(&p, &n, cube, {V(-3, 1, 0), V(1, 0, 0)}));
    ExpectNear3(n, V(-1, 0, 0), 0.0f, "entry normal");
}

TEST(RayCast, SphereBehindAndInside) {
    const jxgl::Sphere s{V(0, 0, 0), 1.0f};
    S_FLOAT_VECTOR4 p, n;
    EXPECT_FALSE(jxgl::RayIntersectSphere(&p, &n, s, {V(0, 0, 3), V(0, 0, 1)}));
    ASSERT_TRUE(jxgl::RayIntersectSphere(&p, &n, s, {V(0, 0, 0.5f), V(0, 0, 1)}));
    ExpectNear3(p, V(0, 0, 1), 1e-6f, "exit from inside");
    ASSERT_TRUE(jxgl::RayIntersectSphere(&p, &n, s, {V(0, 0, -3), V(0, 0, 1)}));
    ExpectNear3(p, V(0, 0, -1), 1e-6f, "near point");
    ExpectNear3(n, V(0, 0, -1), 1e-6f, "normal back at the start");
}

TEST(RayCast, CapsulePolesAndCylinderCaps) {
    const auto cap = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f);
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectCapsule(&p, &n, cap, {V(0, -5, 0), V(0, 1, 0)}));
    ExpectNear3(p, V(0, -1.5f, 0), 1e-6f, "minus pole");
    ASSERT_TRUE(jxgl::RayIntersectCapsule(&p, &n, cap, {V(0, 0.2f, 0), V(0, 1, 0)}));
    ExpectNear3(p, V(0, 1.5f, 0), 1e-6f, "plus pole from inside");
    ASSERT_TRUE(jxgl::RayIntersectCapsule(&p, &n, cap, {V(0, 0.2f, 0), V(0, -1, 0)}));
    ExpectNear3(p, V(0, -1.5f, 0), 1e-6f, "minus pole from inside");

    const auto cyl = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1.0f, 1.0f);
    const float s = std::sqrt(0.5f);
    ASSERT_TRUE(jxgl::RayIntersectCylinder(&p, &n, cyl, {V(-1.5f, 2.0f, 0), V(s, -s, 0)}));
    ExpectNear3(p, V(-0.5f, 1, 0), 1e-5f, "cap disc");
    ExpectNear3(n, V(0, 1, 0), 0.0f, "cap normal");
    ASSERT_TRUE(jxgl::RayIntersectCylinder(&p, &n, cyl, {V(-2.5f, 2.0f, 0), V(s, -s, 0)}));
    ExpectNear3(p, V(-1, 0.5f, 0), 1e-5f, "side wall after missing the disc");
    // Parallel to the caps inside the cap plane: never a cap hit.
    EXPECT_FALSE(jxgl::RayIntersectCylinder(&p, &n, cyl, {V(-3, 1.5f, 0), V(1, 0, 0)}));
}

TEST(RayCast, TrianglesFromBothSidesEdgesAndInPlane) {
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0));
    S_FLOAT_VECTOR4 p, n;
    ASSERT_TRUE(jxgl::RayIntersectTriangleShape(&p, &n, tri, {V(0.5f, -3, 0.5f), V(0, 1, 0)}));
    ExpectNear3(p, V(0.5f, 0, 0.5f), 1e-6f, "back face");
    ExpectNear3(n, V(0, 1, 0), 0.0f, "plane normal, facing away");
    struct Row {
        S_FLOAT_VECTOR4 start;
        bool hit;
    } rows[] = {{V(1, 3, 0), true},  {V(0, 3, 0), true}, {V(1, 3, 1), true},
                {V(1.01f, 3, 1.01f), false}, {V(-0.01f, 3, 1), false}};
    for (const Row& row : rows) {
        EXPECT_EQ(jxgl::RayIntersectTriangle(&p, tri, {row.start, V(0, -1, 0)}), row.hit)
            << row.start.x << "," << row.start.z;
    }
    EXPECT_FALSE(jxgl::RayIntersectTriangle(&p, tri, {V(-1, 0, 0.5f), V(1, 0, 0)})) << "in the plane";
}

TEST(RayCast, ZeroDirectionNeverHits) {
    const jxgl::Ray ray{V(0, 0, 0), V(0, 0, 0)};
    S_FLOAT_VECTOR4 p, n;
    EXPECT_FALSE(jxgl::RayIntersectObb(&p, &n, geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1)), ray));
    EXPECT_FALSE(jxgl::RayIntersectAabb(&p, &n, {V(1, 1, 1), V(-1, -1, -1)}, ray));
    EXPECT_FALSE(jxgl::RayIntersectSphere(&p, &n, {V(0, 0, 0), 1.0f}, ray));
    EXPECT_FALSE(jxgl::RayIntersectCapsule(
        &p, &n, geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 1, 1), ray));
    EXPECT_FALSE(jxgl::RayIntersectCylinder(
        &p, &n, geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 0, 0), V(0, 1, 0), 1, 1), ray));
    const jxgl::Ray nanRay{V(0, 0, 0), V(NAN, 0, 0)};
    EXPECT_FALSE(jxgl::RayIntersectObb(&p, &n, geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1)), nanRay));
}

} // namespace ray_cast_test
