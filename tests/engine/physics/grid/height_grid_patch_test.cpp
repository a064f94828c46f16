// Tests of engine/physics/grid/height_grid_patch.cpp: heights agree with the data's own
// sampling, normals at corners, edges and diagonals (flat, creased and ridged), the
// triangles around interior, corner and outside points, the outside tests and the capsule
// sweep.

#include "engine/physics/grid/height_grid_patch.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/grid/height_grid_data.h"
#include "tools/physics/height_grid_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace height_grid_patch_test {

using jxgl::S_FLOAT_VECTOR4;

class HeightGridPatchFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16)); }
    void TearDown() override {
        if (data != nullptr) data->Release();
    }

    // A grid of columns × rows unit cells with heights h(c, r) and flags f(c, r).
    template <typename HeightFn, typename FlagFn>
    void Make(int columns, int rows, HeightFn h, FlagFn f) {
        tools::HeightGridSpec spec;
        spec.columns = uint16_t(columns);
        spec.rows = uint16_t(rows);
        spec.cellSize = 1.0f;
        spec.minHeight = -10.0f;
        spec.maxHeight = 10.0f;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                spec.heights.push_back(h(c, r));
                spec.flags.push_back(uint8_t(f(c, r)));
            }
        const std::vector<uint8_t> image = tools::BuildHeightGridImage(spec);
        data = jxgl::CreateHeightGridData(image.data(), image.size(), &heap);
        ASSERT_NE(data, nullptr);
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 16);
    jxgl::CMemoryAllocator heap;
    jxgl::HeightGridData* data = nullptr;
};

TEST_F(HeightGridPatchFixture, PatchHeightsMatchTheGridSampling) {
    Make(5, 4, [](int c, int r) { return std::sin(float(c)) + 0.3f * float(r); }, [](int c, int r) { return (c + r) % 2; });
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    jxgl::HeightGridSetCentre(grid, {1, 2, 3, 0});
    for (int i = 0; i < 25; ++i) {
        for (int j = 0; j < 20; ++j) {
            const float x = 0.2f * float(i) - grid.offsetX + 0.01f, z = 0.2f * float(j) - grid.offsetZ + 0.013f;
            S_FLOAT_VECTOR4 n;
            const float y = jxgl::HeightGridSurfaceNormalAndHeight(*data, &n, x, z);
            EXPECT_NEAR(y, jxgl::HeightGridSampleHeight(*data, x, z), 1e-4f) << i << "," << j;
            EXPECT_NEAR(jxgl::GeoLength(n), 1.0f, 1e-5f);
            EXPECT_GT(n.y, 0.0f);
        }
    }
}

TEST_F(HeightGridPatchFixture, FlatGridNormalsPointUpEverywhere) {
    Make(3, 3, [](int, int) { return 2.0f; }, [](int c, int) { return c % 2; });
    const float points[][2] = {{1.01f, 1.01f}, {1.5f, 1.01f}, {1.01f, 1.5f}, {1.5f, 1.5f}, {1.99f, 1.99f}, {0.0f, 0.0f}, {2.99f, 1.5f}};
    for (const auto& p : points) {
        S_FLOAT_VECTOR4 n;
        jxgl::HeightGridSurfaceNormal(*data, &n, p[0], p[1]);
        EXPECT_NEAR(n.x, 0.0f, 1e-6f) << p[0] << "," << p[1];
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);
        EXPECT_NEAR(n.z, 0.0f, 1e-6f);
    }
}

TEST_F(HeightGridPatchFixture, ColumnEdgeNormalsCreaseOrBlend) {
    // A valley along the line x = 1: heights |c − 1|, so the cells left and right slope apart.
    Make(3, 3, [](int c, int) { return std::fabs(float(c) - 1.0f); }, [](int, int) { return 0; });
    S_FLOAT_VECTOR4 n;
    jxgl::HeightGridSurfaceNormal(*data, &n, 1.01f, 1.5f);
    EXPECT_NEAR(n.x, 0.0f, 1e-6f) << "crease: across × edge";
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);
    // A steady slope: the blend of two equal face normals is that normal.
    data->Release();
    data = nullptr;
    Make(3, 3, [](int c, int) { return 0.5f * float(c); }, [](int, int) { return 0; });
    jxgl::HeightGridSurfaceNormal(*data, &n, 1.01f, 1.5f);
    const float k = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(n.x, -0.5f * k, 1e-5f);
    EXPECT_NEAR(n.y, k, 1e-5f);
}

TEST_F(HeightGridPatchFixture, RidgeVertexNormalHasNoAcrossComponent) {
    Make(4, 4, [](int c, int) { return c == 2 ? 1.0f : 0.0f; }, [](int, int) { return 0; });
    S_FLOAT_VECTOR4 n;
    jxgl::HeightGridSurfaceNormal(*data, &n, 2.0f, 2.0f);
    EXPECT_NEAR(n.x, 0.0f, 1e-6f);
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}

TEST_F(HeightGridPatchFixture, TrianglesAroundInteriorCornerAndOutsidePoints) {
    Make(4, 4, [](int c, int r) { return 0.1f * float(c * r); }, [](int c, int) { return c % 2; });
    jxgl::Triangle out[18];
    EXPECT_EQ(jxgl::HeightGridTrianglesAround(*data, out, 2.5f, 2.5f), 18);
    EXPECT_EQ(jxgl::HeightGridTrianglesAround(*data, out, 0.5f, 0.5f), 8);
    ASSERT_EQ(jxgl::HeightGridTrianglesAround(*data, out, -0.5f, -0.5f), 2);
    // The two lie on the corner cell, where it really is.
    for (int k = 0; k < 2; ++k) {
        for (const S_FLOAT_VECTOR4* v : {&out[k].a, &out[k].b, &out[k].c}) {
            EXPECT_GE(v->x, 0.0f);
            EXPECT_LE(v->x, 1.0f);
            EXPECT_NEAR(v->y, jxgl::HeightGridSampleHeightAt(*data, int(v->x), int(v->z)), 1e-5f);
        }
    }
    float height = 0;
    jxgl::Triangle under;
    EXPECT_FALSE(jxgl::HeightGridTriangleAndHeight(*data, &height, &under, -0.5f, 1.5f));
    jxgl::HeightGridPointQuery query{};
    query.x = 1.5f;
    query.z = 4.5f;
    EXPECT_FALSE(jxgl::HeightGridQueryPoint(*data, query));
    query.z = 3.5f;
    ASSERT_TRUE(jxgl::HeightGridQueryPoint(*data, query));
    EXPECT_EQ(query.cellIndex, 1u + 3u * 4u);
    jxgl::HeightGridTriangleUnder(*data, &under, -0.5f, 1.5f);
    EXPECT_GT(under.plane.ny, 0.0f) << "the clamped border cell still answers";
}

TEST_F(HeightGridPatchFixture, CapsuleSweepFindsTheFloor) {
    Make(6, 6, [](int, int) { return 1.0f; }, [](int, int) { return 0; });
    jxgl::Capsule cap{};
    cap.centre = {3.2f, 1.0f + 4.0f + 0.5f + 0.3f, 3.4f, 0};
    cap.axis = {0, 1, 0, 0};
    cap.halfLength = 0.5f;
    cap.radius = 0.3f;
    float fraction = -1;
    S_FLOAT_VECTOR4 normal{};
    ASSERT_TRUE(jxgl::HeightGridSweepCapsule(*data, &fraction, &normal, cap, {0, -10, 0, 0}));
    EXPECT_NEAR(fraction, 0.4f, 1e-3f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-5f);
    EXPECT_FALSE(jxgl::HeightGridSweepCapsule(*data, &fraction, &normal, cap, {5, 0, 0, 0})) << "parallel";
    EXPECT_EQ(fraction, 1.0f);
    EXPECT_FALSE(jxgl::HeightGridSweepCapsule(*data, &fraction, &normal, cap, {0, 0, 0, 0})) << "no motion";
}

} // namespace height_grid_patch_test
