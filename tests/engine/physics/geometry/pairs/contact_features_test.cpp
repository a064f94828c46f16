// Tests of engine/physics/geometry/pairs/contact_features.cpp: box keys for faces, edges and
// corners from a direction and a point, the axis-shape, sphere and triangle keys, and the
// expanders, including keys that name faces, triangles or vertices that do not exist.

#include "engine/physics/geometry/pairs/contact_features.h"

#include "engine/physics/geometry/geometry_vector.h"

#include "tests/engine/physics/geometry/hull/hull_test_support.h"
#include "tests/engine/physics/geometry/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

namespace contact_features_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;
using hull_test::HullFixture;
using mesh_test::MeshFixture;

const jxgl::Obb kUnitBox = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 1, 1));

jxgl::ShapeFeatureKey BoxKey(const S_FLOAT_VECTOR4& point, const S_FLOAT_VECTOR4& normal, jxgl::ShapeFeatureKey key = 0) {
    jxgl::ObbContactFeature(key, kUnitBox, point, normal);
    return key;
}

TEST(ContactFeatures, BoxKeysFollowTheNormalAndThePoint) {
    const uint64_t high = uint64_t{5} << 40;
    const struct {
        S_FLOAT_VECTOR4 point, normal;
        uint64_t expected;
        const char* what;
    } cases[] = {
        {V(1, 0.2f, -0.3f), V(1, 0, 0), high | 8u << 8, "face x max, upper bits kept"},
        {V(1, 1, 1), V(1, 0, 0), uint64_t{56} << 22 | 56u << 8 | 2, "face normal at a corner point"},
        {V(1, 0.9995f, -0.9995f), V(1, 0, 0), (uint64_t{56} << 22 | 28u << 8 | 2), "corner within the tolerance"},
        {V(1, 1, 0.3f), V(1, 0, 0), high | uint64_t{56} << 22 | 28u << 8 | 1, "face point on an edge"},
        {V(1, -1, 0), V(0.7071f, -0.7071f, 0), high | uint64_t{42} << 22 | 14u << 8 | 1, "edge, smaller code first"},
        {V(-1, -1, -1), V(-0.577f, -0.577f, -0.577f), uint64_t{14} << 22 | 7u << 8 | 2, "corner 7's neighbour is 14"},
        {V(0, 0, 0), V(0.01f, 0.01f, -0.01f), high, "pointing at nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(BoxKey(c.point, c.normal, high), c.expected) << c.what;
}

TEST(ContactFeatures, AxisShapeSphereAndTriangleKeys) {
    const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f);
    const uint64_t high = uint64_t{3} << 50;
    jxgl::ShapeFeatureKey key = high | 0x12345;
    jxgl::CapsuleContactFeature(key, capsule, V(0.5f, 0.2f, 0), V(1, 0, 0));
    EXPECT_EQ(key, high | uint64_t{1} << 22 | 1) << "side: edge (0, 1), upper bits kept";
    jxgl::CapsuleContactFeature(key, capsule, V(0, 1.5f, 0), V(0, 1, 0));
    EXPECT_EQ(key, 0x102u);
    jxgl::CapsuleContactFeature(key, capsule, V(0, -1.5f, 0), V(0, -1, 0));
    EXPECT_EQ(key, 0x2u);
    jxgl::CylinderContactFeature(key, capsule, V(0, 1, 0), V(0, 1, 0));
    EXPECT_EQ(key, 0x104u);
    jxgl::CylinderContactFeature(key, capsule, V(0, -1, 0), V(0.3f, -1, 0));
    EXPECT_EQ(key, 0x4u);
    key = high | 0x3FFFFF;
    jxgl::SphereContactFeature(key, jxgl::Sphere{V(0, 0, 0), 1.0f}, V(1, 0, 0), V(1, 0, 0));
    EXPECT_EQ(key, high | 2);
    key = high | 0x3FFFFF;
    jxgl::TriangleContactFeature(key, jxgl::Triangle{}, V(0, 0, 0), V(0, 1, 0));
    EXPECT_EQ(key, high);
}

TEST(ContactFeatures, BoxFeaturesInADirection) {
    S_FLOAT_VECTOR4 points[4];
    jxgl::BoxCornerCode codes[4] = {0, 0, 0, 0};
    EXPECT_EQ(jxgl::BoxFeaturePointsInDirection(kUnitBox, V(0.01f, -0.01f, 0.0f), points, codes), 0u);
    ASSERT_EQ(jxgl::BoxFeaturePointsInDirection(kUnitBox, V(0, 0, -1), points, codes), 4u);
    EXPECT_EQ(codes[0], 14u);
    EXPECT_EQ(codes[3], 28u);
    geometry_test::ExpectNear3(points[0], V(1, -1, -1), 0.0f);
    codes[0] = codes[1] = 0;
    ASSERT_EQ(jxgl::BoxFeaturePointsInDirection(kUnitBox, V(0, 0.7f, 0.7f), points, codes), 2u);
    EXPECT_EQ(codes[0], 49u);
    EXPECT_EQ(codes[1], 56u);
    // A flat box corner keeps a tolerance-thin minimum.
    const jxgl::Obb flat = geometry_test::MakeAxisBox(V(0, 0, 0), V(1, 0, 1));
    EXPECT_EQ(jxgl::BoxCornerPoint(flat, 7).y, -jxgl::GeometryTolerance);
}

TEST(ContactFeatures, BoxExpanderGivesCornersAndTheOutwardNormal) {
    jxgl::ShapeFeatureQuery q{};
    q.feature = 8u << 8;
    ASSERT_EQ(jxgl::ObbFeatureVertices(q, kUnitBox), 4u);
    EXPECT_EQ(q.vertexIds[0], 42u);
    EXPECT_EQ(q.vertexIds[3], 56u);
    geometry_test::ExpectNear3(q.points[1], V(1, -1, -1), 0.0f);
    EXPECT_EQ(q.points[1].w, 1.0f);
    geometry_test::ExpectNear3(q.faceNormal, V(1, 0, 0), 0.0f);
    q = {};
    q.feature = 2u << 8;  // y minimum
    ASSERT_EQ(jxgl::ObbFeatureVertices(q, kUnitBox), 4u);
    geometry_test::ExpectNear3(q.faceNormal, V(0, -1, 0), 0.0f);
    q = {};
    q.feature = jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 14, 42);
    EXPECT_EQ(jxgl::ObbFeatureVertices(q, kUnitBox), 2u);
    geometry_test::ExpectNear3(q.points[1], V(1, -1, 1), 0.0f);
    q = {};
    q.feature = 0;  // a face with no side bit names nothing
    EXPECT_EQ(jxgl::ObbFeatureVertices(q, kUnitBox), 0u);
}

TEST(ContactFeatures, AxisShapeSphereAndTriangleExpanders) {
    const auto cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(V(0, 1, 0), V(0, 1, 0), 2.0f, 0.5f);
    jxgl::ShapeFeatureQuery q{};
    q.feature = jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 0, 1);
    ASSERT_EQ(jxgl::CylinderFeatureVertices(q, cylinder), 2u);
    EXPECT_EQ(q.points[0].y, -1.0f);
    EXPECT_EQ(q.points[1].y, 3.0f);
    EXPECT_EQ(q.featureRadius, 0.5f);
    q = {};
    q.feature = 0x104;
    ASSERT_EQ(jxgl::CapsuleFeatureVertices(q, cylinder), 1u);
    EXPECT_EQ(q.points[0].y, 3.0f);
    EXPECT_EQ(q.vertexIds[0], 1u);
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0, 0, 0), V(3, 0, 0), V(0, 3, 0));
    for (uint64_t key : {uint64_t{0}, uint64_t{0x1234501}, ~uint64_t{0}}) {
        q = {};
        q.feature = key;
        ASSERT_EQ(jxgl::TriangleFeatureVertices(q, tri), 1u);
        geometry_test::ExpectNear3(q.points[0], V(1, 1, 0), 1e-6f);
    }
    q = {};
    ASSERT_EQ(jxgl::SphereFeatureVertices(q, jxgl::Sphere{V(4, 5, 6), 2.0f}), 1u);
    EXPECT_EQ(q.featureRadius, 2.0f);
}

TEST_F(HullFixture, ConvexExpanderChecksEveryIndex) {
    const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(V(0, 0, 0, 1), 2.0f, V(10, 0, 0));
    const jxgl::ConvexPrimitive convex = hull_test::Place(LoadHull(hull_test::BoxCorners(1, 1, 1), false), &m);
    jxgl::ShapeFeatureQuery q{};
    q.feature = uint64_t{3} << 8;  // face 3
    ASSERT_EQ(jxgl::ConvexFeatureVertices(q, convex), 3u);
    const jxgl::HullData& hull = *convex.hull;
    EXPECT_EQ(q.vertexIds[0], hull.FaceIndex(3, 0));
    const S_FLOAT_VECTOR4 v = hull.Vertex(hull.FaceIndex(3, 0));
    geometry_test::ExpectNear3(q.points[0], V(v.x * 2 + 10, v.y * 2, v.z * 2), 0.0f);
    EXPECT_NEAR(jxgl::GeoLength(q.faceNormal), 1.0f, 1e-6f);
    q = {};
    q.feature = jxgl::kFeatureHullTriangle | uint64_t{1} << 8 | uint64_t{2} << 24 | uint64_t{3} << 40;
    EXPECT_EQ(jxgl::ConvexFeatureVertices(q, convex), 3u);
    const struct {
        uint64_t key;
        uint64_t count;
    } cases[] = {
        {uint64_t{12} << 8, 0},  // face 12 of 12
        {jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 1, 8), 0},
        {jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 8), 0},
        {jxgl::kFeatureHullTriangle | uint64_t{1} << 8 | uint64_t{2} << 24 | uint64_t{9} << 40, 0},
        {jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 1, 7), 2},
        {jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 7), 1},
    };
    for (const auto& c : cases) {
        q = {};
        q.feature = c.key;
        EXPECT_EQ(jxgl::ConvexFeatureVertices(q, convex), c.count) << std::hex << c.key;
    }
}

TEST_F(MeshFixture, MeshExpanderChecksEveryIndex) {
    jxgl::CollisionMesh mesh = Place(LoadMesh(mesh_test::Row(3, 1, 2)));
    mesh.placement.r[3] = V(0, 5, 0, 1);
    jxgl::ShapeFeatureQuery q{};
    q.feature = uint64_t{2} << 8;
    ASSERT_EQ(jxgl::MeshFeatureVertices(q, mesh), 3u);
    geometry_test::ExpectNear3(q.faceNormal, V(0, 1, 0), 1e-6f);
    EXPECT_EQ(q.points[0].y, 5.0f);
    const struct {
        uint64_t key;
        uint64_t count;
    } cases[] = {
        {uint64_t{3} << 8, 0},
        {jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 0, 9), 0},
        {jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 9), 0},
        {jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 0, 8), 2},
    };
    for (const auto& c : cases) {
        q = {};
        q.feature = c.key;
        EXPECT_EQ(jxgl::MeshFeatureVertices(q, mesh), c.count) << std::hex << c.key;
    }
}

} // namespace contact_features_test
