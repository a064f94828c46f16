// Tests of engine/physics/geometry/pairs/mesh_pairs.cpp: every shape kind against a closed
// cube mesh, placed in the world, compared with the same cube as a solid reference (apart:
// the distance and points; crossing a face: overlap, penetration and the contact); the
// resolution rules (one triangle, cancelling pushes); the feature keys of triangle points and
// their reconciliation; the best-first walk's sort; and refusals.

#include "engine/physics/geometry/pairs/mesh_pairs.h"

#include "engine/core/math/matrix_math.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/mesh/collision_mesh.h"
#include "tests/engine/physics/geometry/hull/hull_test_support.h"
#include "tests/engine/physics/geometry/support_reference.h"
#include "tools/physics/bvh_mesh_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace mesh_pairs_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;
using Support = std::function<double(const geometry_test::D3&)>;

// The closed cube [−1, 1]³ as twelve outward triangles (corner i: bit 0 +x, bit 1 +y, bit 2 +z).
tools::BvhMeshSpec Cube() {
    tools::BvhMeshSpec spec;
    for (int i = 0; i < 8; ++i) spec.vertices.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        spec.triangles.push_back({f[0], f[1], f[2]});
        spec.triangles.push_back({f[0], f[2], f[3]});
    }
    spec.leafTriangles = 2;
    spec.branching = 2;
    return spec;
}

class MeshPairs : public hull_test::HullFixture {
protected:
    jxgl::BvhMeshData* LoadMesh(const tools::BvhMeshSpec& spec) {
        const std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
        jxgl::BvhMeshData* data = jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
        EXPECT_NE(data, nullptr);
        if (data != nullptr) meshes.push_back(data);
        return data;
    }
    void TearDown() override {
        for (jxgl::BvhMeshData* data : meshes) data->Release();
        HullFixture::TearDown();
    }
    static jxgl::CollisionMesh Place(jxgl::BvhMeshData* data, const jxgl::S_FLOAT_MATRIX44& m, float scale) {
        jxgl::CollisionMesh mesh{};
        mesh.placement = m;
        mesh.scale = scale;
        mesh.mesh = data;
        mesh.localBounds = data->Root().box;
        return mesh;
    }
    std::vector<jxgl::BvhMeshData*> meshes;
};

// True when part of the shape lies outside the solid cube: it then crosses the mesh surface.
bool Sticks(const Support& shape, const Support& cube) {
    for (const geometry_test::D3& d : support_reference::Directions()) {
        if (shape(d) > cube(d) + 0.02) return true;
    }
    return false;
}

struct Member {
    std::string name;
    Support h;
    std::function<bool()> overlap;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*)> closest;
    std::function<bool(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*)> penetration;
    std::function<int32_t(jxgl::ContactManifold&)> contacts;
};

TEST_F(MeshPairs, EveryKindAgainstAPlacedCubeMesh) {
    jxgl::BvhMeshData* data = LoadMesh(Cube());
    jxgl::HullData* hull = LoadHull(hull_test::Blob(61, 20, 0.4f, 0.3f, 0.35f), true);
    ASSERT_TRUE(data && hull);
    // The cube scaled 1.5, turned and moved: the solid reference is the same box.
    const S_FLOAT_VECTOR4 q = geometry_test::AxisAngle(0.0f, 0.6f, 0.8f, 0.5f);
    const jxgl::S_FLOAT_MATRIX44 m = hull_test::Placement(q, 1.5f, V(1, 2, 3));
    const jxgl::CollisionMesh mesh = Place(data, m, 1.5f);
    const jxgl::Obb cube = geometry_test::MakeBox(V(1, 2, 3), q, V(1.5f, 1.5f, 1.5f));
    const Support hc = support_reference::BoxSupportFunction(cube);
    geometry_test::Lcg rng{137};
    int apart = 0, crossing = 0;
    for (int round = 0; round < 24; ++round) {
        // Alternately well outside the cube and straddling a face: centre at distance 1.5 ± 0.3
        // or 2.6 .. 3.2 from the cube's centre along a random direction.
        const S_FLOAT_VECTOR4 dir = rng.UnitVector();
        const float reach = round % 2 == 0 ? rng.Next(2.9f, 3.4f) : rng.Next(1.4f, 1.6f);
        const S_FLOAT_VECTOR4 at = jxgl::GeoMulAdd(V(1, 2, 3), dir, reach);
        const jxgl::Obb box = geometry_test::MakeBox(at, rng.Rotation(), rng.Point(0.2f, 0.4f));
        const jxgl::Sphere sphere{at, rng.Next(0.2f, 0.4f)};
        const auto cylinder = geometry_test::MakeAxisShape<jxgl::Cylinder>(at, rng.UnitVector(), 0.3f, 0.25f);
        const auto capsule = geometry_test::MakeAxisShape<jxgl::Capsule>(at, rng.UnitVector(), 0.3f, 0.2f);
        const jxgl::Triangle tri = jxgl::TriangleFromPoints(jxgl::GeoAdd(at, rng.Point(-0.4f, 0.4f)),
                                                            jxgl::GeoAdd(at, rng.Point(-0.4f, 0.4f)),
                                                            jxgl::GeoAdd(at, rng.Point(-0.4f, 0.4f)));
        const jxgl::S_FLOAT_MATRIX44 cm = hull_test::Placement(rng.Rotation(), 1.0f, at);
        const jxgl::ConvexPrimitive convex = hull_test::Place(hull, &cm);
#define MESH_MEMBER(label, shape, support)                                                                     \
    Member {                                                                                                 \
        label, support, [&] { return jxgl::MeshOverlap(shape, mesh); },                                      \
            [&](auto* a, auto* b) { return jxgl::MeshClosestPoints(a, b, shape, mesh); },                     \
            [&](auto* a, auto* b, auto* n) { return jxgl::MeshPenetration(a, b, shape, mesh, n); },           \
            [&](jxgl::ContactManifold& c) { return jxgl::MeshGenerateContacts(c, shape, mesh); }             \
    }
        const Member members[] = {
            MESH_MEMBER("box", box, support_reference::BoxSupportFunction(box)),
            MESH_MEMBER("sphere", sphere, support_reference::SphereSupportFunction(sphere)),
            MESH_MEMBER("cylinder", cylinder, support_reference::CylinderSupportFunction(cylinder)),
            MESH_MEMBER("capsule", capsule, support_reference::CapsuleSupportFunction(capsule)),
            MESH_MEMBER("triangle", tri, support_reference::TriangleSupportFunction(tri)),
            MESH_MEMBER("convex", convex, hull_test::ConvexSupport(convex)),
        };
#undef MESH_MEMBER
        for (const Member& member : members) {
            const double gap = support_reference::SignedGap(member.h, hc);
            const std::string what = member.name + " round " + std::to_string(round) + " gap " + std::to_string(gap);
            S_FLOAT_VECTOR4 a = V(9, 9, 9), b = a, n = a;
            if (gap > 0.01) {
                ++apart;
                EXPECT_FALSE(member.overlap()) << what;
                ASSERT_TRUE(member.closest(&a, &b)) << what;
                EXPECT_EQ(a.w, 1.0f);
                // The walk orders children by box distances that the box, cylinder and triangle
                // find by alternating projections (never below the true distance), so only the
                // sphere and the capsule reach the exact gap; the rest are bounded by it.
                const double distance = geometry_test::DistanceD(geometry_test::ToD(a), geometry_test::ToD(b));
                EXPECT_GE(distance, gap - 3e-3) << what;
                if (member.name == "sphere" || member.name == "capsule") {
                    EXPECT_NEAR(distance, gap, 3e-3) << what;
                }
                EXPECT_TRUE(support_reference::InSupport(member.h, geometry_test::ToD(a), 2e-3)) << what;
                EXPECT_TRUE(support_reference::InSupport(hc, geometry_test::ToD(b), 2e-3)) << what;
                EXPECT_FALSE(member.penetration(&a, &b, &n)) << what;
                jxgl::ContactManifold manifold{};
                EXPECT_EQ(member.contacts(manifold), 0) << what;
            } else if (gap < -0.02 && Sticks(member.h, hc)) {
                ++crossing;
                EXPECT_TRUE(member.overlap()) << what;
                EXPECT_FALSE(member.closest(&a, &b)) << what << ": a touched triangle ends the search";
                ASSERT_TRUE(member.penetration(&a, &b, &n)) << what;
                EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-4f) << what;
                EXPECT_GT(jxgl::GeoDot(n, jxgl::GeoSub(V(1, 2, 3), at)), 0.0f) << what << ": from the shape into the mesh";
                EXPECT_GE(jxgl::GeoDot(jxgl::GeoSub(a, b), n), -1e-3f) << what;
                jxgl::ContactManifold manifold{};
                jxgl::ContactManifoldPrepare(manifold);
                if (member.contacts(manifold) == 1) {
                    const jxgl::CollisionContact& c = manifold.contacts[0];
                    EXPECT_EQ(c.pointA.w, 1.0f);
                    EXPECT_NEAR(jxgl::GeoLength(c.normal), 1.0f, 1e-4f) << what;
                    EXPECT_TRUE(support_reference::InSupport(hc, geometry_test::ToD(c.pointB), 2e-3)) << what;
                    EXPECT_LE(jxgl::FeatureKeyType(c.featureB), 2u) << what << ": a point on the triangle's plane";
                }
            }
        }
    }
    EXPECT_GT(apart, 20);
    EXPECT_GT(crossing, 10);
}

TEST_F(MeshPairs, OneTouchedTriangleAndCancellingPushes) {
    // One large triangle in the plane y = 0 facing up; a box sunk 0.1 into it.
    tools::BvhMeshSpec floor;
    floor.vertices = {{-5, 0, -5}, {0, 0, 5}, {5, 0, -5}};
    floor.triangles = {{0, 1, 2}};
    jxgl::BvhMeshData* data = LoadMesh(floor);
    ASSERT_NE(data, nullptr);
    const jxgl::CollisionMesh mesh = Place(data, jxgl::IdentityMatrix44(), 1.0f);
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(0.2f, 0.4f, 0), V(0.5f, 0.5f, 0.5f));
    S_FLOAT_VECTOR4 onBox, onMesh, n;
    ASSERT_TRUE(jxgl::MeshPenetration(&onBox, &onMesh, box, mesh, &n));
    geometry_test::ExpectNear3(n, V(0, -1, 0), 1e-5f, "out of the mesh is up: the normal points down into it");
    EXPECT_NEAR(onMesh.y, 0.0f, 1e-5f);
    EXPECT_NEAR(onBox.y, -0.1f, 1e-5f);
    jxgl::ContactManifold manifold{};
    ASSERT_EQ(jxgl::MeshGenerateContacts(manifold, box, mesh), 1);
    geometry_test::ExpectNear3(manifold.contacts[0].normal, V(0, -1, 0), 1e-5f, "contact normal");
    EXPECT_EQ(manifold.contacts[0].featureB, jxgl::MakeFeatureKey(jxgl::kFeatureFace, 0)) << "inside triangle 0";

    // Two facing triangles 0.8 apart with a box of height 1 between them: the pushes cancel.
    tools::BvhMeshSpec pinch;
    pinch.vertices = {{-5, 0.4f, -5}, {0, 0.4f, 5}, {5, 0.4f, -5}, {-5, -0.4f, -5}, {5, -0.4f, -5}, {0, -0.4f, 5}};
    pinch.triangles = {{3, 5, 4}, {0, 2, 1}};  // the lower faces up, the upper faces down
    jxgl::BvhMeshData* pinched = LoadMesh(pinch);
    ASSERT_NE(pinched, nullptr);
    const jxgl::Obb middle = geometry_test::MakeAxisBox(V(0, 0, 0), V(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(jxgl::MeshOverlap(middle, Place(pinched, jxgl::IdentityMatrix44(), 1.0f)));
    EXPECT_FALSE(jxgl::MeshPenetration(&onBox, &onMesh, middle, Place(pinched, jxgl::IdentityMatrix44(), 1.0f), &n));

    // A singular placement and a record without data answer nothing.
    jxgl::CollisionMesh singular = Place(data, jxgl::S_FLOAT_MATRIX44{}, 1.0f);
    EXPECT_FALSE(jxgl::MeshOverlap(box, singular));
    EXPECT_FALSE(jxgl::MeshPenetration(&onBox, &onMesh, box, singular, &n));
    jxgl::CollisionMesh empty{};
    EXPECT_FALSE(jxgl::MeshClosestPoints(&onBox, &onMesh, box, empty));
    EXPECT_EQ(jxgl::MeshGenerateContacts(manifold, box, empty), 0);
}

// A long box sunk into a row of 100 separate triangles: more than the 64 slots of each buffer.
TEST_F(MeshPairs, MoreTouchedTrianglesThanBufferSlots) {
    tools::BvhMeshSpec row;
    for (uint16_t i = 0; i < 100; ++i) {
        const float x = 2.0f * float(i);
        row.vertices.push_back({x, 0.0f, 0.0f});
        row.vertices.push_back({x, 0.0f, 1.0f});
        row.vertices.push_back({x + 1.0f, 0.0f, 0.0f});
        row.triangles.push_back({uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)});
    }
    row.leafTriangles = 4;
    row.branching = 4;
    jxgl::BvhMeshData* data = LoadMesh(row);
    ASSERT_NE(data, nullptr);
    const jxgl::CollisionMesh mesh = Place(data, jxgl::IdentityMatrix44(), 1.0f);
    const jxgl::Obb box = geometry_test::MakeAxisBox(V(100, 0.15f, 0.3f), V(101, 0.2f, 0.2f));
    S_FLOAT_VECTOR4 onBox, onMesh, n;
    ASSERT_TRUE(jxgl::MeshPenetration(&onBox, &onMesh, box, mesh, &n));
    EXPECT_NEAR(n.y, -1.0f, 1e-4f);
    jxgl::ContactManifold manifold{};
    EXPECT_EQ(jxgl::MeshGenerateContacts(manifold, box, mesh), 1);
    EXPECT_NEAR(manifold.contacts[0].normal.y, -1.0f, 1e-4f);
}

TEST(MeshFeatureKeys, TrianglePointsAndTheirReconciliation) {
    jxgl::ContactCandidate c{};
    c.triangle = jxgl::TriangleFromPoints(V(0, 0, 0), V(0, 0, 2), V(2, 0, 0));
    c.vertexIndex[0] = 7;
    c.vertexIndex[1] = 3;
    c.vertexIndex[2] = 5;
    c.triangleIndex = 11;
    struct Row {
        S_FLOAT_VECTOR4 point;
        jxgl::ShapeFeatureKey key;
    };
    const Row rows[] = {
        {V(0, 0, 0), jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 7, 3)},
        {V(0, 0, 2), jxgl::MakeFeatureKey(jxgl::kFeatureVertex, 3, 5)},
        {V(0, 0, 1), jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 3, 7)},  // a–b, smaller index first
        {V(1, 0, 1), jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 3, 5)},  // b–c
        {V(0.5f, 0, 0.5f), jxgl::MakeFeatureKey(jxgl::kFeatureFace, 11)},
        {V(0.5f, 0.1f, 0.5f), jxgl::MakeFeatureKey(jxgl::kFeatureMeshOffPlanePoint, 11)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(jxgl::ClassifyTrianglePointFeature(c, row.point), row.key)
            << row.point.x << ", " << row.point.y << ", " << row.point.z;
    }
    EXPECT_EQ(jxgl::OrderEdgeFeatureKey(jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 9, 4)),
              jxgl::MakeFeatureKey(jxgl::kFeatureEdge, 4, 9));

    struct Reconcile {
        jxgl::ShapeFeatureKey shape, triangle, shapeOut, triangleOut;
    };
    using jxgl::MakeFeatureKey;
    const Reconcile table[] = {
        // A box corner on a mesh edge: the box key becomes an edge.
        {MakeFeatureKey(2, 9, 4), MakeFeatureKey(1, 3, 7), MakeFeatureKey(1, 4, 9), MakeFeatureKey(1, 3, 7)},
        // A box face on a mesh edge: the triangle key becomes a vertex (low 22 bits).
        {MakeFeatureKey(0, 8), MakeFeatureKey(1, 3, 7), MakeFeatureKey(0, 8), MakeFeatureKey(2, 3)},
        // A box edge on a mesh vertex: the triangle key becomes an edge, ordered.
        {MakeFeatureKey(1, 2, 6), MakeFeatureKey(2, 7, 3), MakeFeatureKey(1, 2, 6), MakeFeatureKey(1, 3, 7)},
        // Two vertices: the triangle key becomes its face.
        {MakeFeatureKey(2, 9), MakeFeatureKey(2, 7, 3), MakeFeatureKey(2, 9), MakeFeatureKey(0, 11)},
        // A box edge on a mesh face: the box key becomes a vertex.
        {MakeFeatureKey(1, 2, 6), MakeFeatureKey(0, 11), MakeFeatureKey(2, 2), MakeFeatureKey(0, 11)},
        // A box vertex on a mesh face: both kept.
        {MakeFeatureKey(2, 9), MakeFeatureKey(0, 11), MakeFeatureKey(2, 9), MakeFeatureKey(0, 11)},
    };
    for (const Reconcile& row : table) {
        jxgl::ShapeFeatureKey s = row.shape, t = row.triangle;
        jxgl::ReconcileFeatureKeys(s, t, c);
        EXPECT_EQ(s, row.shapeOut) << std::hex << row.shape << " " << row.triangle;
        EXPECT_EQ(t, row.triangleOut) << std::hex << row.shape << " " << row.triangle;
    }
}

TEST(MeshFeatureKeys, NodeCandidatesSortStably) {
    jxgl::NodeCandidate entries[5] = {{3, nullptr, V(1, 0, 0), {}}, {1, nullptr, V(2, 0, 0), {}},
                                      {3, nullptr, V(3, 0, 0), {}}, {0, nullptr, V(4, 0, 0), {}},
                                      {1, nullptr, V(5, 0, 0), {}}};
    jxgl::SortNodeCandidates(entries, 5);
    const float order[5] = {4, 2, 5, 1, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(entries[i].onShape.x, order[i]) << i;
}

} // namespace mesh_pairs_test
