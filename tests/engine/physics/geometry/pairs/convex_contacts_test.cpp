// Tests of engine/physics/geometry/pairs/convex_contacts.cpp: the hull feature codes from the
// portal's vertex indices (ordering, repeats, collinear faces, bad indices), contacts against
// a box and a triangle in both orders, and pairs that do not touch.

#include "engine/physics/geometry/pairs/convex_contacts.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/pairs/convex_pairs.h"
#include "tests/engine/physics/geometry/hull/hull_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace convex_contacts_test {

using geometry_test::V;
using hull_test::HullFixture;
using jxgl::S_FLOAT_VECTOR4;

uint64_t Face(uint64_t a, uint64_t b, uint64_t c) { return jxgl::kFeatureHullTriangle | a << 8 | b << 24 | c << 40; }

// A hull image with the given vertices and no faces (the codes read only vertex positions).
jxgl::HullData* PointHull(jxgl::IMemoryAllocator& heap, const std::vector<std::array<float, 3>>& points) {
    std::vector<uint8_t> blob(64 + 16 * points.size(), 0);
    const uint32_t words[] = {jxgl::kHullBlobMagic, 51, 0, uint32_t(blob.size()), 0, 64, uint32_t(points.size())};
    std::memcpy(blob.data(), words, sizeof(words));
    blob[28] = 64;
    for (size_t i = 0; i < points.size(); ++i) std::memcpy(blob.data() + 64 + 16 * i, points[i].data(), 12);
    return jxgl::ParseHullBlob(blob.data(), blob.size(), &heap);
}

TEST_F(HullFixture, PortalIndicesBecomeVertexEdgeOrOrderedFaceCodes) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < 10; ++i) points.push_back({float(i % 3), float(i * i % 7), float(i)});
    points[8] = {0, 0, 0}, points[1] = {1, 1, 1}, points[2] = {3, 3, 3};  // 8, 1, 2 collinear; 2–8 longest
    jxgl::HullData* hull = PointHull(heap, points);
    ASSERT_NE(hull, nullptr);
    const struct {
        int32_t i1, i2, i3;
        uint64_t code;
    } cases[] = {
        {7, 3, 5, Face(3, 5, 7)},
        {4, 9, 6, Face(4, 9, 6)},
        {6, 9, 4, Face(4, 6, 9)},
        {5, 5, 5, jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 5)},
        {5, -1, -1, jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 5)},
        {5, 7, -1, jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 5, 7)},
        {5, 5, 3, jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 5, 3)},
        {7, 5, 7, jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 7, 5)},
        {1, 8, 2, jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 8, 2)},
        {5, 7, 10, jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 5, 7)},  // 10 is past the vertices
    };
    for (const auto& c : cases)
        EXPECT_EQ(jxgl::HullFeatureFromPortal(*hull, c.i1, c.i2, c.i3), c.code) << c.i1 << " " << c.i2 << " " << c.i3;
    hull->Release();
}

class CubeContacts : public HullFixture {
protected:
    void SetUp() override {
        HullFixture::SetUp();
        cube = hull_test::Place(LoadHull(hull_test::BoxCorners(1, 1, 1), true));
        jxgl::ContactManifoldPrepare(manifold);
    }
    jxgl::ConvexPrimitive cube{};
    jxgl::ContactManifold manifold{};
};

TEST_F(CubeContacts, SeparatedShapesGiveNoContact) {
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(3, 0, 0), V(0.5f, 0.5f, 0.5f));
    manifold.contacts[0].pointA = V(7, 7, 7, 1);
    EXPECT_EQ(jxgl::ObbConvexContact(manifold, box, cube), 0);
    EXPECT_EQ(manifold.count, 0);
    EXPECT_EQ(manifold.contacts[0].pointA.x, 7.0f);
    const jxgl::Sphere sphere{V(0, 3, 0), 0.5f};
    EXPECT_EQ(jxgl::SphereConvexContact(manifold, sphere, cube), 0);
}

// A box tilted onto one corner dips into the cube's top face: A's key is that corner.
TEST_F(CubeContacts, ABoxCornerDippingIntoTheTopFace) {
    const S_FLOAT_VECTOR4 q = geometry_test::AxisAngle(0.7071f, 0, 0.7071f, 0.9553f);
    const jxgl::Obb box = geometry_test::MakeBox(V(0.2f, 1.0f + 0.866f - 0.05f, 0.1f), q, V(0.5f, 0.5f, 0.5f));
    ASSERT_EQ(jxgl::ObbConvexContact(manifold, box, cube), 1);
    EXPECT_EQ(manifold.count, 1);
    const jxgl::CollisionContact& c = manifold.contacts[0];
    EXPECT_EQ(jxgl::FeatureKeyType(c.featureA), uint64_t{jxgl::kFeatureVertex});
    EXPECT_LT(c.featureA, uint64_t{1} << 22);
    EXPECT_LT(c.normal.y, -0.99f) << "from the box down into the cube";
    EXPECT_EQ(c.pointA.w, 1.0f);
    EXPECT_NEAR(c.pointB.y, 1.0f, 2e-3f);
    EXPECT_NE(jxgl::FeatureKeyType(c.featureB), uint64_t{jxgl::kFeatureFace});
}

// An octahedron's top vertex lies on the line between the centres: the solver's touching
// case, whose portal holds only that vertex.
TEST_F(HullFixture, TouchingAlongTheCentreLineGivesAHullVertex) {
    jxgl::HullData* hull = LoadHull({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, false);
    const jxgl::ConvexPrimitive octahedron = hull_test::Place(hull);
    jxgl::ContactManifold manifold{};
    jxgl::ContactManifoldPrepare(manifold);
    const jxgl::Sphere sphere{V(0, 1.8f, 0), 1.0f};
    ASSERT_EQ(jxgl::SphereConvexContact(manifold, sphere, octahedron), 1);
    const uint64_t top = 2;  // the third point given
    EXPECT_EQ(manifold.contacts[0].featureB, jxgl::MakeFeatureKey(jxgl::kFeatureVertex, top));
    EXPECT_EQ(manifold.contacts[0].featureA, uint64_t{jxgl::kFeatureVertex});
    EXPECT_EQ(hull->Vertex(2).y, 1.0f);
}

TEST_F(CubeContacts, ATriangleGivenConvexFirstComesOutFlipped) {
    const jxgl::Triangle tri = jxgl::TriangleFromPoints(V(0.5f, 0.8f, -1), V(0.5f, 0.8f, 1), V(3, 1.3f, 0));
    jxgl::ContactManifold forward{}, flipped{};
    jxgl::ContactManifoldPrepare(forward);
    jxgl::ContactManifoldPrepare(flipped);
    ASSERT_EQ(jxgl::TriangleConvexContact(forward, tri, cube), 1);
    ASSERT_EQ(jxgl::ConvexTriangleContact(flipped, cube, tri), 1);
    const jxgl::CollisionContact &f = forward.contacts[0], &g = flipped.contacts[0];
    geometry_test::ExpectNear3(g.pointA, f.pointB, 0.0f);
    geometry_test::ExpectNear3(g.pointB, f.pointA, 0.0f);
    geometry_test::ExpectNear3(g.normal, jxgl::GeoNegate3(f.normal), 0.0f);
    EXPECT_EQ(g.featureA, f.featureB);
    EXPECT_EQ(g.featureB, f.featureA);
    EXPECT_EQ(f.featureA, uint64_t{jxgl::kFeatureFace});
}

TEST_F(CubeContacts, ConvexPairsNameBothHullSides) {
    const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(geometry_test::AxisAngle(0, 0, 1, 0.6f), 0.5f, V(0.3f, 1.3f, 0.2f));
    const jxgl::ConvexPrimitive small = hull_test::Place(cube.hull, &m);
    ASSERT_EQ(jxgl::ConvexConvexContact(manifold, small, cube), 1);
    for (uint64_t key : {manifold.contacts[0].featureA, manifold.contacts[0].featureB}) {
        const uint64_t type = jxgl::FeatureKeyType(key);
        EXPECT_TRUE(type == jxgl::kFeatureVertex || type == jxgl::kFeatureEdge || type == jxgl::kFeatureHullTriangle) << type;
    }
}

} // namespace convex_contacts_test
