// Tests of engine/physics/grid/height_grid_data.cpp: images written by the data builder
// round-trip through both loaders, bad images are refused without keeping memory, and the
// quantisation, cell lookup, surface height, placement and range rules hold at their edges.

#include "engine/physics/grid/height_grid_data.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "tools/physics/height_grid_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace height_grid_data_test {

using jxgl::S_FLOAT_VECTOR4;

class HeightGridFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16)); }

    jxgl::HeightGridData* Load(const std::vector<uint8_t>& image) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, image.data(), 0, image.size());
        return jxgl::LoadHeightGridData(stream, &heap);
    }

    // A 3 × 2 grid with heights 0.5 × (c + 2r) in 0..10 and cell (1, 0) split the other way.
    static tools::HeightGridSpec Spec() {
        tools::HeightGridSpec spec;
        spec.columns = 3;
        spec.rows = 2;
        spec.cellSize = 2.0f;
        spec.minHeight = 0.0f;
        spec.maxHeight = 10.0f;
        for (int r = 0; r <= 2; ++r)
            for (int c = 0; c <= 3; ++c) spec.heights.push_back(0.5f * float(c + 2 * r));
        spec.flags.assign(12, 0);
        spec.flags[1] = 1;
        return spec;
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 16);  // 512 KiB
    jxgl::CMemoryAllocator heap;
};

TEST_F(HeightGridFixture, ImagesRoundTripThroughBothLoaders) {
    const std::vector<uint8_t> image = tools::BuildHeightGridImage(Spec());
    ASSERT_EQ(image.size(), 32u + 4u * 12u);
    jxgl::HeightGridData* loaded = Load(image);
    jxgl::HeightGridData* created = jxgl::CreateHeightGridData(image.data(), image.size(), &heap);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(created, nullptr);
    for (jxgl::HeightGridData* data : {loaded, created}) {
        EXPECT_EQ(data->PeekRefCount(), 1);
        EXPECT_FLOAT_EQ(data->extentX, 6.0f);
        EXPECT_FLOAT_EQ(data->extentZ, 4.0f);
        for (int r = 0; r <= 2; ++r)
            for (int c = 0; c <= 3; ++c)
                EXPECT_NEAR(jxgl::HeightGridSampleHeightAt(*data, c, r), 0.5f * float(c + 2 * r), 1e-5f) << c << "," << r;
        EXPECT_EQ(data->SampleWord(1, 0) & 0xFF, 1u);
    }
    const uint64_t used = heap.GetUsedSize();
    loaded->Release();
    created->Release();
    EXPECT_LT(heap.GetUsedSize(), used);
    EXPECT_EQ(heap.GetUsedBlockCount(), 0u);
}

TEST_F(HeightGridFixture, BadImagesAreRefusedAndKeepNothing) {
    struct Row {
        const char* what;
        std::function<void(tools::HeightGridSpec&, std::vector<uint8_t>&)> spoil;
        bool truncate;
    };
    const Row rows[] = {
        {"magic", [](auto&, auto& b) { b[0] = 'X'; }, false},
        {"version", [](auto&, auto& b) { b[7] = '1'; }, false},
        {"size one short", [](auto& s, auto& b) { s.sizeOverride = 32 + 4 * 12 - 1; b = tools::BuildHeightGridImage(s); }, false},
        {"size one long", [](auto& s, auto& b) { s.sizeOverride = 32 + 4 * 12 + 1; b = tools::BuildHeightGridImage(s); }, false},
        {"no columns", [](auto& s, auto& b) { s.columns = 0; s.rows = 11; b = tools::BuildHeightGridImage(s); }, false},
        {"no rows", [](auto& s, auto& b) { s.rows = 0; s.columns = 11; b = tools::BuildHeightGridImage(s); }, false},
        {"zero cell", [](auto& s, auto& b) { s.cellSize = 0.0f; b = tools::BuildHeightGridImage(s); }, false},
        {"negative cell", [](auto& s, auto& b) { s.cellSize = -2.0f; b = tools::BuildHeightGridImage(s); }, false},
        {"NaN cell", [](auto& s, auto& b) { s.cellSize = std::numeric_limits<float>::quiet_NaN(); b = tools::BuildHeightGridImage(s); }, false},
        // 32 + 4 × 65536 × 65536 wraps to 32 in 32 bits.
        {"wrapping size", [](auto&, auto& b) { b[12] = 32; b[13] = b[14] = b[15] = 0; b[16] = b[17] = b[18] = b[19] = 0xFF; }, false},
        {"short samples", [](auto&, auto&) {}, true},
    };
    for (const Row& row : rows) {
        tools::HeightGridSpec spec = Spec();
        std::vector<uint8_t> bytes = tools::BuildHeightGridImage(spec);
        row.spoil(spec, bytes);
        if (row.truncate) bytes.resize(bytes.size() - 1);
        EXPECT_EQ(Load(bytes), nullptr) << row.what;
        EXPECT_EQ(jxgl::CreateHeightGridData(bytes.data(), bytes.size(), &heap), nullptr) << row.what;
        EXPECT_EQ(heap.GetUsedBlockCount(), 0u) << row.what;
    }
    const std::vector<uint8_t> good = tools::BuildHeightGridImage(Spec());
    EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + 31)), nullptr) << "short header";
    EXPECT_EQ(jxgl::CreateHeightGridData(good.data(), good.size(), nullptr), nullptr) << "no allocator";
}

TEST_F(HeightGridFixture, QuantisationAtTheTopOfTheRange) {
    tools::HeightGridSpec spec;
    spec.maxHeight = 100.0f;
    jxgl::HeightGridData* data = Load(tools::BuildHeightGridImage(spec));
    ASSERT_NE(data, nullptr);
    EXPECT_FLOAT_EQ(data->heightScale, 5.9604654e-6f);
    data->Samples()[0] = 0xFFFFFF00u;
    EXPECT_FLOAT_EQ(jxgl::HeightGridSampleHeightAt(*data, 0, 0), 100.00001f);
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    EXPECT_FALSE(jxgl::HeightGridSetSampleHeight(grid, 0, 0, 100.5f));
    EXPECT_FALSE(jxgl::HeightGridSetSampleHeight(grid, 0, 0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(jxgl::HeightGridSetSampleHeight(grid, 2, 0, 5.0f)) << "past the last sample column";
    data->Samples()[3] = 0x00000001u;  // sample (1, 1) with its flag set
    ASSERT_TRUE(jxgl::HeightGridSetSampleHeight(grid, 1, 1, 50.0f));
    EXPECT_EQ(data->Samples()[3], (8388606u << 8) | 1u) << "truncated, flag kept";
    data->Release();
}

TEST_F(HeightGridFixture, CellLookupClampsBordersNaNAndHugeValues) {
    jxgl::HeightGridData* data = Load(tools::BuildHeightGridImage(Spec()));
    ASSERT_NE(data, nullptr);
    struct Row {
        float gx;
        int column;
    } rows[] = {{-0.5f, 0}, {6.0f, 2}, {3.9f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30f, 0},
                {std::numeric_limits<float>::infinity(), 0}};
    for (const Row& row : rows) {
        int c = -1, r = -1;
        jxgl::HeightGridCellOfPoint(*data, row.gx, 1.0f, &c, &r);
        EXPECT_EQ(c, row.column) << row.gx;
        EXPECT_EQ(r, 0);
    }
    data->Release();
}

TEST_F(HeightGridFixture, SurfaceHeightFollowsTheCellTriangles) {
    tools::HeightGridSpec spec;
    spec.columns = 2;
    spec.rows = 1;
    spec.maxHeight = 10.0f;
    // Cell 0 flag clear with h10 = 1; cell 1 flag set with h00 = 1 (shared), h11 = 3.
    spec.heights = {0, 1, 0, 0, 0, 3};
    spec.flags = {0, 1, 0, 0, 0, 0};
    jxgl::HeightGridData* data = Load(tools::BuildHeightGridImage(spec));
    ASSERT_NE(data, nullptr);
    EXPECT_NEAR(jxgl::HeightGridSampleHeight(*data, 0.5f, 0.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(jxgl::HeightGridSampleHeight(*data, 1.5f, 0.5f), (1.0f + 3.0f) / 2, 1e-5f) << "on the diagonal";
    // Every point lies on the plane of one of its cell's two triangles (the far borders are
    // left out: there the position inside the cell wraps to the cell's start).
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 20; ++j) {
            const float x = 2.0f * i / 40, z = 1.0f * j / 20;
            const float y = jxgl::HeightGridSampleHeight(*data, x, z);
            int c = 0, r = 0;
            jxgl::HeightGridCellOfPoint(*data, x, z, &c, &r);
            jxgl::Triangle tris[2];
            jxgl::HeightGridCellTriangles(*data, c, r, tris);
            const S_FLOAT_VECTOR4 p{x, y, z, 0};
            // Containment is tested a hair towards each triangle's centroid, so that points on
            // the shared diagonal and the cell's edges count for their triangle.
            bool onOne = false;
            for (const jxgl::Triangle& t : tris) {
                const S_FLOAT_VECTOR4 m = jxgl::TriangleCentroid(t);
                const S_FLOAT_VECTOR4 nudged{x + (m.x - x) * 1e-3f, y + (m.y - y) * 1e-3f, z + (m.z - z) * 1e-3f, 0};
                onOne = onOne || (jxgl::TriangleEdgesContainPoint(t, nudged) && std::fabs(jxgl::PlaneDistance(t.plane, p)) < 1e-4f);
            }
            EXPECT_TRUE(onOne) << x << "," << z;
            EXPECT_GT(tris[0].plane.ny, 0.0f);
            EXPECT_GT(tris[1].plane.ny, 0.0f);
        }
    }
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    jxgl::HeightGridSetCentre(grid, {10, 20, 30, 0});
    const S_FLOAT_VECTOR4 centre = jxgl::HeightGridGetCentre(grid);
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(centre.y, 20.0f);
    EXPECT_FLOAT_EQ(centre.z, 30.0f);
    const jxgl::Aabb bounds = jxgl::HeightGridGetLocalBounds(grid);
    EXPECT_FLOAT_EQ(bounds.max.x - bounds.min.x, 2.0f);
    EXPECT_FLOAT_EQ(bounds.max.y - bounds.min.y, 10.0f);
    // The surface moved with the data.
    EXPECT_NEAR(jxgl::HeightGridSampleHeight(*data, 0.5f - grid.offsetX, -grid.offsetZ), 0.5f - grid.offsetY, 1e-4f);
    EXPECT_TRUE(jxgl::HeightGridPointBelowSurface(grid, {0.5f - grid.offsetX, 0.4f - grid.offsetY, -grid.offsetZ, 0}));
    data->Release();
}

TEST_F(HeightGridFixture, HeightRangeUsesTheDataMinimumAndRefusesAnEmptyRange) {
    jxgl::HeightGridData* data = Load(tools::BuildHeightGridImage(Spec()));
    ASSERT_NE(data, nullptr);
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    grid.minHeight = 7.0f;  // a stale copy must not shift the heights
    EXPECT_FALSE(jxgl::HeightGridSetHeightRange(grid, 5.0f, 5.0f));
    EXPECT_FALSE(jxgl::HeightGridSetHeightRange(grid, 1.0f, 5.0f));
    EXPECT_FALSE(jxgl::HeightGridSetHeightRange(grid, std::numeric_limits<float>::quiet_NaN(), 0.0f));
    ASSERT_TRUE(jxgl::HeightGridSetHeightRange(grid, 4.0f, -1.0f));
    EXPECT_EQ(grid.minHeight, -1.0f);
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 3; ++c)
            EXPECT_NEAR(jxgl::HeightGridSampleHeightAt(*data, c, r), std::fmin(0.5f * float(c + 2 * r), 4.0f), 2e-5f)
                << c << "," << r << " (heights above the new top clamp to it)";
    EXPECT_EQ(data->SampleWord(1, 0) & 0xFF, 1u) << "flags kept";
    data->Release();
}

TEST_F(HeightGridFixture, CellFeaturesAddressCellsByIndex) {
    jxgl::HeightGridData* data = Load(tools::BuildHeightGridImage(Spec()));
    ASSERT_NE(data, nullptr);
    jxgl::HeightGridCellFeatureQuery feature{};
    feature.cellIndex = 3 + 1;  // columns + 1: cell (1, 1)
    feature.selector = 2;
    ASSERT_TRUE(jxgl::HeightGridCellFeature(*data, feature));
    EXPECT_FLOAT_EQ(feature.corners[0].x, 2.0f);
    EXPECT_FLOAT_EQ(feature.corners[0].z, 2.0f);
    EXPECT_FLOAT_EQ(feature.corners[2].x, 4.0f);
    EXPECT_NEAR(feature.corners[2].y, 0.5f * (2 + 4), 1e-5f);
    EXPECT_GT(feature.plane.ny, 0.0f);
    feature.cellIndex = 6;  // one past the last cell
    EXPECT_FALSE(jxgl::HeightGridCellFeature(*data, feature));
    feature.cellIndex = 0;
    feature.selector = 4;
    EXPECT_FALSE(jxgl::HeightGridCellFeature(*data, feature));

    // Cell keys expand to the same corners and plane; other types and bad cells to nothing.
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    const struct {
        uint64_t key;
        uint64_t count;
    } keys[] = {
        {jxgl::kFeatureGridCell | uint64_t{4} << 8 | uint64_t{2} << 33, 4},
        {jxgl::kFeatureGridCell | uint64_t{6} << 8, 0},
        {jxgl::kFeatureGridCell | uint64_t{4} << 33, 0},
        {jxgl::kFeatureFace | uint64_t{4} << 8, 0},
    };
    for (const auto& k : keys) {
        jxgl::ShapeFeatureQuery query{};
        query.feature = k.key;
        EXPECT_EQ(jxgl::HeightGridFeatureVertices(query, grid), k.count) << std::hex << k.key;
        EXPECT_EQ(query.count, k.count);
    }
    jxgl::ShapeFeatureQuery query{};
    query.feature = keys[0].key;
    jxgl::HeightGridFeatureVertices(query, grid);
    feature.cellIndex = 4;
    feature.selector = 2;
    ASSERT_TRUE(jxgl::HeightGridCellFeature(*data, feature));
    EXPECT_EQ(query.points[2].y, feature.corners[2].y);
    EXPECT_EQ(query.faceNormal.w, feature.plane.d);
    data->Release();
}

TEST_F(HeightGridFixture, ScalingStretchesCellsHeightsAndOffsets) {
    jxgl::HeightGridData* data = Load(tools::BuildHeightGridImage(Spec()));
    ASSERT_NE(data, nullptr);
    jxgl::HeightGrid grid{};
    jxgl::HeightGridAttach(grid, data);
    jxgl::HeightGridSetCentre(grid, {1, 1, 1, 0});
    const float offsetX = data->offsetX, offsetY = data->offsetY;
    jxgl::HeightGridScale(grid, {2, 3, 0.5f, 0});
    EXPECT_FLOAT_EQ(grid.extentX, 12.0f);
    EXPECT_FLOAT_EQ(grid.maxHeight, 30.0f);
    EXPECT_FLOAT_EQ(grid.offsetX, offsetX * 2);
    EXPECT_FLOAT_EQ(grid.offsetY, offsetY);
    EXPECT_NEAR(jxgl::HeightGridSampleHeightAt(*data, 3, 2), 3.5f * 3, 1e-4f);
    data->Release();
}

} // namespace height_grid_data_test
