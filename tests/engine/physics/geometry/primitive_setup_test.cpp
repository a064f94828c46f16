// Tests of engine/physics/geometry/primitive_setup.cpp: orientations round-trip, transforms
// keep the records' invariants, triangle validity and rotation about the centroid.

#include "engine/physics/geometry/primitive_setup.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace primitive_setup_test {

using geometry_test::ExpectNear3;
using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;

// Equal rotations: q and -q are the same turn.
void ExpectSameRotation(const S_FLOAT_VECTOR4& a, const S_FLOAT_VECTOR4& b) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
}

TEST(PrimitiveSetup, OrientationsRoundTrip) {
    geometry_test::Lcg rng{3};
    for (int i = 0; i < 20; ++i) {
        const S_FLOAT_VECTOR4 q = rng.Rotation();
        const jxgl::Obb box = geometry_test::MakeBox(V(1, 2, 3), q, V(1, 1, 1));
        ExpectSameRotation(jxgl::ObbAxesToQuaternion(box), q);

        jxgl::Capsule cap{};
        jxgl::AxisShapeSetRotation(cap, q);
        const S_FLOAT_VECTOR4 turned = jxgl::AxisShapeToQuaternion(cap);
        jxgl::Capsule again{};
        jxgl::AxisShapeSetRotation(again, turned);
        ExpectNear3(again.axis, cap.axis, 1e-5f, "axis from its own orientation");

        jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(2, 0, 1), V(1, 0, -1));
        const S_FLOAT_VECTOR4 centroid = V(1, 0, 0);
        jxgl::TriangleSetRotation(tri, q);
        ExpectSameRotation(jxgl::TriangleGetRotation(tri), q);
        ExpectNear3(jxgl::GeoScale(jxgl::GeoAdd(jxgl::GeoAdd(tri.a, tri.b), tri.c), 1.0f / 3), centroid, 1e-5f,
                    "centroid kept");
    }
}

TEST(PrimitiveSetup, TransformsScaleUniformlyAndMirrorsFlipTriangleNormals) {
    jxgl::S_FLOAT_MATRIX44 m = jxgl::IdentityMatrix44();
    for (int k = 0; k < 3; ++k) (&m.r[k].x)[k] = 2.0f;
    m.r[3] = V(1, 0, 0, 1);
    jxgl::Obb box = geometry_test::MakeAxisBox(V(1, 1, 1), V(1, 2, 3));
    jxgl::ObbTransform(box, m);
    ExpectNear3(box.halfExtents, V(2, 4, 6), 0.0f, "extents doubled");
    ExpectNear3(box.centre, V(3, 2, 2), 0.0f, "centre moved");
    EXPECT_FLOAT_EQ(jxgl::GeoLength(box.axis[1]), 1.0f);

    jxgl::S_FLOAT_MATRIX44 mirror = jxgl::IdentityMatrix44();
    mirror.r[0].x = -1.0f;
    jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0));
    EXPECT_EQ(tri.plane.ny, 1.0f);
    jxgl::TriangleTransform(tri, mirror);
    EXPECT_EQ(tri.plane.ny, -1.0f);

    EXPECT_FLOAT_EQ(jxgl::TriangleTranslate(tri, V(0, 2, 0)), 2.0f);
    EXPECT_FLOAT_EQ(jxgl::PlaneDistance(tri.plane, tri.b), 0.0f);
}

TEST(PrimitiveSetup, TriangleValidityRejectsCollinearAndNaN) {
    EXPECT_TRUE(jxgl::TriangleIsValid(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)));
    EXPECT_FALSE(jxgl::TriangleIsValid(V(0, 0, 0), V(1, 1, 1), V(2, 2, 2)));
    EXPECT_FALSE(jxgl::TriangleIsValid(V(0, 0, 0), V(NAN, 0, 0), V(0, 1, 0)));
}

TEST(PrimitiveSetup, ObbFromAabbCentresTheBox) {
    const jxgl::Obb box = jxgl::ObbFromAabb({V(4, 2, 0), V(2, -2, -2)});
    ExpectNear3(box.centre, V(3, 0, -1), 0.0f, "centre");
    ExpectNear3(box.halfExtents, V(1, 2, 1), 0.0f, "extents");
    const jxgl::Aabb back = jxgl::ObbComputeAabb(box);
    ExpectNear3(back.max, V(4, 2, 0), 0.0f, "max");
    ExpectNear3(back.min, V(2, -2, -2), 0.0f, "min");
}

} // namespace primitive_setup_test
