// Tests of engine/physics/geometry/pairs/capsule_mesh.cpp: a capsule standing in and swept
// against a flat floor mesh (placed, scaled and singular), the 15-normal cap, the time-of-impact
// search's acceptance rules and its advance limit.

#include "engine/physics/geometry/pairs/capsule_mesh.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "tests/engine/physics/geometry/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace capsule_mesh_test {

using jxgl::S_FLOAT_VECTOR4;

// An n × n floor of unit quads in y = 0 over x, z in [0, n], every triangle facing +y.
tools::BvhMeshSpec Floor(uint16_t n) {
    tools::BvhMeshSpec spec;
    for (uint16_t z = 0; z <= n; ++z)
        for (uint16_t x = 0; x <= n; ++x) spec.vertices.push_back({float(x), 0.0f, float(z)});
    const auto at = [n](uint16_t x, uint16_t z) { return uint16_t(z * (n + 1) + x); };
    for (uint16_t z = 0; z < n; ++z)
        for (uint16_t x = 0; x < n; ++x) {
            spec.triangles.push_back({at(x, z), at(x, z + 1), at(x + 1, z)});
            spec.triangles.push_back({at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
        }
    spec.leafTriangles = 4;
    spec.branching = 4;
    return spec;
}

jxgl::Capsule Upright(float x, float bottom, float z, float halfLength, float radius) {
    jxgl::Capsule c{};
    c.centre = {x, bottom + halfLength + radius, z, 0.0f};
    c.axis = {0, 1, 0, 0};
    c.halfLength = halfLength;
    c.radius = radius;
    return c;
}

class CapsuleMesh : public mesh_test::MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        data = LoadMesh(Floor(8));
        ASSERT_NE(data, nullptr);
        floor = Place(data);
    }
    jxgl::BvhMeshData* data = nullptr;
    jxgl::CollisionMesh floor{};
};

TEST_F(CapsuleMesh, StandingCapsuleGetsUpNormalsWithItsDepth) {
    S_FLOAT_VECTOR4 normals[jxgl::kCapsuleMeshMaxNormals];
    const int n = jxgl::CapsuleMeshContactNormals(floor, normals, Upright(4.3f, -0.1f, 4.6f, 0.5f, 0.25f));
    ASSERT_GE(n, 1);
    // The triangle under the capsule's lowest point gives the face normal with the depth;
    // triangles it only reaches across an edge give slanted normals no deeper than that.
    int faces = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_GT(normals[i].y, 0.0f);
        EXPECT_GE(normals[i].w, -0.1f - 1e-4f);
        if (std::fabs(normals[i].y - 1.0f) < 1e-4f && std::fabs(normals[i].w + 0.1f) < 1e-4f) ++faces;
    }
    EXPECT_GE(faces, 1) << "the penetration, negated, along the face normal";
    EXPECT_EQ(jxgl::CapsuleMeshContactNormals(floor, normals, Upright(4.3f, 0.05f, 4.6f, 0.5f, 0.25f)), 0);
    EXPECT_EQ(jxgl::CapsuleMeshContactNormals(floor, normals, Upright(40.0f, -0.1f, 4.0f, 0.5f, 0.25f)), 0)
        << "far from every box";
}

TEST_F(CapsuleMesh, PlacementScalesNormalsAndDepthsIntoTheWorld) {
    // The floor scaled by 2 and lifted to y = 3: a capsule sunk 0.2 in the world.
    jxgl::CollisionMesh placed = floor;
    for (int i = 0; i < 3; ++i) placed.placement.r[i] = {i == 0 ? 2.0f : 0.0f, i == 1 ? 2.0f : 0.0f, i == 2 ? 2.0f : 0.0f, 0.0f};
    placed.placement.r[3] = {0.0f, 3.0f, 0.0f, 1.0f};
    placed.scale = 2.0f;
    S_FLOAT_VECTOR4 normals[jxgl::kCapsuleMeshMaxNormals];
    const int n = jxgl::CapsuleMeshContactNormals(placed, normals, Upright(8.6f, 2.8f, 9.2f, 0.5f, 0.5f));
    ASSERT_GE(n, 1);
    EXPECT_NEAR(normals[0].y, 1.0f, 1e-4f);
    EXPECT_NEAR(normals[0].w, -0.2f, 1e-4f);
    float time = 0.0f;
    S_FLOAT_VECTOR4 normal{};
    EXPECT_TRUE(jxgl::CapsuleMeshSweep(placed, &time, &normal, Upright(8.6f, 4.0f, 9.2f, 0.5f, 0.5f), {0, -4, 0, 0}));
    EXPECT_NEAR(time, 0.25f, 1e-3f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    // A singular placement gathers nothing; the sweep still writes its time.
    placed.placement.r[1] = {0, 0, 0, 0};
    EXPECT_EQ(jxgl::CapsuleMeshContactNormals(placed, normals, Upright(8.6f, 2.8f, 9.2f, 0.5f, 0.5f)), 0);
    time = 0.5f;
    EXPECT_FALSE(jxgl::CapsuleMeshSweep(placed, &time, &normal, Upright(8.6f, 4.0f, 9.2f, 0.5f, 0.5f), {0, -4, 0, 0}));
    EXPECT_EQ(time, 1.0f);
}

TEST_F(CapsuleMesh, OnlyTheFirstFifteenGatheredTrianglesGiveNormals) {
    jxgl::Capsule lying{};
    lying.centre = {4.0f, 0.3f, 4.0f, 0.0f};
    lying.axis = {1, 0, 0, 0};
    lying.halfLength = 3.0f;
    lying.radius = 0.5f;
    jxgl::MeshCapsuleQuery query;
    ASSERT_TRUE(jxgl::MeshCapsuleQueryInit(query, floor, lying));
    jxgl::MeshGatherTrianglesInBox(query);
    EXPECT_GT(query.buffer.count, 15u);
    S_FLOAT_VECTOR4 normals[jxgl::kCapsuleMeshMaxNormals + 1];
    normals[jxgl::kCapsuleMeshMaxNormals] = {7, 7, 7, 7};
    EXPECT_EQ(jxgl::MeshCapsuleContactsToNormals(query, normals), jxgl::kCapsuleMeshMaxNormals);
    EXPECT_EQ(normals[jxgl::kCapsuleMeshMaxNormals].x, 7.0f) << "nothing past the fifteenth";
    EXPECT_NEAR(normals[0].w, -0.2f, 1e-4f);
}

TEST_F(CapsuleMesh, SweepsReportTheEarliestOpposingImpact) {
    float time = 0.0f;
    S_FLOAT_VECTOR4 normal{};
    // Falling 1.0 onto the floor along a displacement of 2: time 0.5, normal up.
    EXPECT_TRUE(jxgl::CapsuleMeshSweep(floor, &time, &normal, Upright(4.3f, 1.0f, 4.6f, 0.5f, 0.25f), {0, -2, 0, 0}));
    EXPECT_NEAR(time, 0.5f, 1e-3f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    // Not reaching the floor: no hit, time 1.
    EXPECT_FALSE(jxgl::CapsuleMeshSweep(floor, &time, &normal, Upright(4.3f, 1.0f, 4.6f, 0.5f, 0.25f), {0, -0.5f, 0, 0}));
    EXPECT_EQ(time, 1.0f);
    // Moving along the floor just above it: no hit.
    EXPECT_FALSE(jxgl::CapsuleMeshSweep(floor, &time, &normal, Upright(2.3f, 0.01f, 4.6f, 0.5f, 0.25f), {3, 0, 0, 0}));
    EXPECT_EQ(time, 1.0f);
    // Touching at the start: time 0 whatever the direction.
    EXPECT_TRUE(jxgl::CapsuleMeshSweep(floor, &time, &normal, Upright(4.3f, -0.05f, 4.6f, 0.5f, 0.25f), {0, 1, 0, 0}));
    EXPECT_EQ(time, 0.0f);
    // Far from the floor: nothing gathered, the caller's normal comes back transformed.
    normal = {0, 0, 2, 0};
    EXPECT_FALSE(jxgl::CapsuleMeshSweep(floor, &time, &normal, Upright(40.0f, 1.0f, 4.0f, 0.5f, 0.25f), {0, -2, 0, 0}));
    EXPECT_EQ(time, 1.0f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
}

TEST(CapsuleTriangleTimeOfImpact, StopsAfterTheLastAdvance) {
    // A capsule passing a triangle's corner at a slant needs several advances to close in.
    const jxgl::Triangle corner = jxgl::TriangleFromPoints({0, 0, 0, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0});
    jxgl::Capsule c = Upright(0.6f, -0.5f, 1.5f, 0.5f, 0.2f);
    const S_FLOAT_VECTOR4 d{-1.0f, 0.0f, -3.0f, 0.0f};
    float times[3] = {};
    const uint64_t iterations[3] = {1, 5, 60};
    for (int i = 0; i < 3; ++i) {
        S_FLOAT_VECTOR4 n{};
        ASSERT_TRUE(jxgl::CapsuleTriangleTimeOfImpact(c, d, corner, iterations[i], &times[i], &n)) << iterations[i];
        EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-4f);
    }
    EXPECT_GT(times[0], 0.0f);
    EXPECT_LT(times[0], times[1]) << "one advance stops short of five";
    EXPECT_LE(times[1], times[2] + 1e-6f) << "conservative advances never pass the contact";
    // Moving away from or along the triangle: time 1 with a normal, which the sweep accepts only
    // when it opposes the motion (here it does not).
    const S_FLOAT_VECTOR4 away[] = {{1, 0, 1, 0}, {0, 0, 3, 0}};
    for (const S_FLOAT_VECTOR4& motion : away) {
        float t = 0.0f;
        S_FLOAT_VECTOR4 n{};
        EXPECT_TRUE(jxgl::CapsuleTriangleTimeOfImpact(c, motion, corner, 5, &t, &n));
        EXPECT_EQ(t, 1.0f);
        EXPECT_GE(jxgl::GeoDot(n, motion), 0.0f);
    }
}

} // namespace capsule_mesh_test
