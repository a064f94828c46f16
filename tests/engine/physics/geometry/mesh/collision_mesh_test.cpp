// Tests of engine/physics/geometry/mesh/collision_mesh.cpp: flipped triangles, point
// containment with its box tolerance and the placement, the support search against a
// brute-force scan of the placed vertices, ties, and the full triangle buffer.

#include "engine/physics/geometry/mesh/collision_mesh.h"

#include "engine/core/math/matrix_math.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "tests/engine/physics/geometry/geometry_test_support.h"
#include "tests/engine/physics/geometry/mesh/mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace collision_mesh_test {

using geometry_test::V;
using jxgl::S_FLOAT_VECTOR4;
using mesh_test::MeshFixture;
using mesh_test::Row;

// Rotation (unit quaternion) times scale, then translation, as a row-vector placement.
jxgl::S_FLOAT_MATRIX44 Placement(const S_FLOAT_VECTOR4& q, float scale, const S_FLOAT_VECTOR4& t) {
    jxgl::Obb frame{};
    jxgl::ObbSetFromRotation(frame, V(0, 0, 0), q, V(1, 1, 1));
    jxgl::S_FLOAT_MATRIX44 m{};
    for (int i = 0; i < 3; ++i) m.r[i] = V(frame.axis[i].x * scale, frame.axis[i].y * scale, frame.axis[i].z * scale);
    m.r[3] = V(t.x, t.y, t.z, 1.0f);
    return m;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

TEST_F(MeshFixture, AFlippedTriangleSwapsItsLastTwoVerticesAndNegatesItsPlane) {
    tools::BvhMeshSpec spec;
    spec.vertices = {{0.3f, 1.7f, -2.0f}, {4.1f, 0.2f, 0.9f}, {-1.3f, 2.2f, 3.7f}};
    spec.triangles = {{0, 1, 2}};
    jxgl::BvhMeshData* data = LoadMesh(spec);
    const jxgl::Triangle plain = jxgl::MeshBuildTriangle(*data, 0, false);
    const jxgl::Triangle flipped = jxgl::MeshBuildTriangle(*data, 0, true);
    EXPECT_EQ(flipped.a.x, plain.a.x);
    EXPECT_EQ(flipped.b.x, plain.c.x);
    EXPECT_EQ(flipped.c.x, plain.b.x);
    EXPECT_TRUE(SameBits(flipped.plane.nx, -plain.plane.nx));
    EXPECT_TRUE(SameBits(flipped.plane.ny, -plain.plane.ny));
    EXPECT_TRUE(SameBits(flipped.plane.nz, -plain.plane.nz));
    EXPECT_TRUE(SameBits(flipped.plane.d, -plain.plane.d));
    EXPECT_EQ(plain.a.w, 0.0f);
}

// A unit cube's twelve outward triangles in one leaf.
tools::BvhMeshSpec Cube() {
    tools::BvhMeshSpec spec;
    for (int i = 0; i < 8; ++i) spec.vertices.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    spec.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    spec.leafTriangles = 12;
    return spec;
}

TEST_F(MeshFixture, ContainmentOfAClosedLeafCountsPointsOnTheSurfaceAsInside) {
    const jxgl::CollisionMesh cube = Place(LoadMesh(Cube()));
    const struct {
        S_FLOAT_VECTOR4 p;
        bool inside;
    } cases[] = {
        {V(0.5f, 0.5f, 0.5f), true},   {V(1.0f, 0.5f, 0.5f), true},   {V(0.0f, 0.0f, 0.0f), true},
        {V(1.0005f, 0.5f, 0.5f), false}, {V(0.5f, -0.01f, 0.5f), false}, {V(0.5f, 0.5f, 3.0f), false},
    };
    for (const auto& c : cases) EXPECT_EQ(jxgl::CollisionMeshContainsPoint(cube, c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

// Two leaves under an inner root whose box is flat at y = 0: a point below the plane enters
// the root while it is strictly within the tolerance of the box, and is then behind the
// plane; the flip turns the plane over.
TEST_F(MeshFixture, ContainmentEntersBoxesGrownByTheToleranceOnly) {
    jxgl::BvhMeshData* data = LoadMesh(Row(2, 1, 2));
    ASSERT_FALSE(data->Root().IsLeaf());
    const float t = jxgl::GeometryTolerance;
    const struct {
        float y;
        bool flip;
        bool inside;
    } cases[] = {
        {-0.0005f, false, true}, {0.0f, false, true}, {0.0005f, false, false},
        {-t, false, false},      {-0.0005f, true, false}, {0.0005f, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jxgl::CollisionMeshContainsPoint(Place(data, c.flip), V(0.5f, c.y, 0.25f)), c.inside)
            << c.y << " flip " << c.flip;
    }
}

TEST_F(MeshFixture, ContainmentTakesTheWorldPointIntoTheMeshFrame) {
    jxgl::CollisionMesh cube = Place(LoadMesh(Cube()));
    cube.placement = Placement(geometry_test::AxisAngle(0, 1, 0, 0.7f), 2.0f, V(10, 0, 0));
    const S_FLOAT_VECTOR4 centre = jxgl::ShapePointToWorld(cube, V(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(jxgl::CollisionMeshContainsPoint(cube, centre));
    EXPECT_FALSE(jxgl::CollisionMeshContainsPoint(cube, V(0.5f, 0.5f, 0.5f)));
    cube.placement.r[0] = V(0, 0, 0);  // singular: holds nothing
    EXPECT_FALSE(jxgl::CollisionMeshContainsPoint(cube, centre));
    S_FLOAT_VECTOR4 out = V(7, 7, 7);
    EXPECT_FALSE(jxgl::CollisionMeshSupport(cube, V(1, 0, 0), out));
    EXPECT_EQ(out.x, 7.0f);
}

// Random triangles over random vertices, several tree shapes and a turned, scaled, moved
// placement: the search finds a vertex as far along every direction as the farthest vertex
// any triangle uses, placed in double precision.
TEST_F(MeshFixture, SupportSearchMatchesABruteForceScan) {
    geometry_test::Lcg rng{2024};
    tools::BvhMeshSpec spec;
    for (int i = 0; i < 120; ++i) spec.vertices.push_back({rng.Next(-5, 5), rng.Next(-5, 5), rng.Next(-5, 5)});
    for (int i = 0; i < 90; ++i)
        spec.triangles.push_back({uint16_t(rng.Next(0, 119.99f)), uint16_t(rng.Next(0, 119.99f)), uint16_t(rng.Next(0, 119.99f))});
    for (uint32_t branching : {2u, 3u, 8u}) {
        spec.branching = branching;
        spec.leafTriangles = branching == 8 ? 1 : 4;
        jxgl::CollisionMesh mesh = Place(LoadMesh(spec));
        mesh.placement = Placement(rng.Rotation(), 1.7f, V(3, -2, 8));
        for (int k = 0; k < 100; ++k) {
            const S_FLOAT_VECTOR4 d = rng.UnitVector();
            double best = -1e300;
            for (const auto& tri : spec.triangles) {
                for (uint16_t v : tri) {
                    const auto& p = spec.vertices[v];
                    double w[3];
                    for (int a = 0; a < 3; ++a) {
                        w[a] = p[0] * double((&mesh.placement.r[0].x)[a]) + p[1] * double((&mesh.placement.r[1].x)[a]) +
                               p[2] * double((&mesh.placement.r[2].x)[a]) + double((&mesh.placement.r[3].x)[a]);
                    }
                    best = std::fmax(best, w[0] * d.x + w[1] * d.y + w[2] * d.z);
                }
            }
            S_FLOAT_VECTOR4 s;
            ASSERT_TRUE(jxgl::CollisionMeshSupport(mesh, d, s));
            EXPECT_EQ(s.w, 0.0f);
            EXPECT_NEAR(double(s.x) * d.x + double(s.y) * d.y + double(s.z) * d.z, best, 2e-4) << branching << " " << k;
        }
    }
}

// Two leaves whose farthest vertices along +x project alike: the first leaf's wins, with its
// triangle (flipped as visited).
TEST_F(MeshFixture, SupportTiesKeepTheVertexFoundFirst) {
    tools::BvhMeshSpec spec;
    spec.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 5}, {0, 0, 6}, {1, 0, 5}};
    spec.triangles = {{0, 1, 2}, {3, 4, 5}};
    spec.leafTriangles = 1;
    for (bool flip : {false, true}) {
        const jxgl::CollisionMesh mesh = Place(LoadMesh(spec), flip);
        ASSERT_FALSE(mesh.mesh->Root().IsLeaf());
        S_FLOAT_VECTOR4 s;
        jxgl::Triangle tri{};
        ASSERT_TRUE(jxgl::CollisionMeshSupportTriangle(mesh, V(1, 0, 0), s, tri));
        geometry_test::ExpectNear3(s, V(1, 0, 0), 0.0f);
        geometry_test::ExpectNear3(tri.a, V(0, 0, 0), 0.0f);
        geometry_test::ExpectNear3(flip ? tri.b : tri.c, V(1, 0, 0), 0.0f);
    }
}

TEST(MeshTriangleBuffer, TheSixtyFifthTriangleReplacesTheLastSlot) {
    auto buffer = std::make_unique<jxgl::MeshTriangleBuffer>();
    for (int i = 0; i < 65; ++i) {
        jxgl::Triangle tri{};
        tri.a = V(float(i), 0, 0);
        jxgl::MeshTriangleBufferAppend(*buffer, tri, V(float(i), 1, 0, 1), V(0, float(i), 0, 1));
    }
    EXPECT_EQ(buffer->count, 64u);
    EXPECT_EQ(buffer->dropped, 1u);
    EXPECT_EQ(buffer->slots[62].triangle.a.x, 62.0f);
    EXPECT_EQ(buffer->slots[63].triangle.a.x, 64.0f);
    EXPECT_EQ(buffer->slots[63].p1.w, 0.0f);
    EXPECT_EQ(buffer->slots[63].p2.y, 64.0f);
}

} // namespace collision_mesh_test
