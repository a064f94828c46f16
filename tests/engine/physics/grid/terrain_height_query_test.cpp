// Tests of engine/physics/grid/terrain_height_query.cpp: which height field each kind of
// terrain source picks, and the zero answer that leaves the surface record untouched.

#include "engine/physics/grid/terrain_height_query.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/physics/grid/height_grid_data.h"
#include "tools/physics/height_grid_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace terrain_height_query_test {

class TerrainHeightQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16));
        low = Flat(1.0f);
        high = Flat(3.0f);
    }
    void TearDown() override {
        for (jxgl::HeightGridData* data : {low, high}) {
            if (data != nullptr) data->Release();
        }
    }
    // A 4 × 4 grid of unit cells at one height.
    jxgl::HeightGridData* Flat(float height) {
        tools::HeightGridSpec spec;
        spec.columns = 4;
        spec.rows = 4;
        spec.cellSize = 1.0f;
        spec.minHeight = -10.0f;
        spec.maxHeight = 10.0f;
        spec.heights.assign(25, height);
        spec.flags.assign(25, 0);
        const std::vector<uint8_t> image = tools::BuildHeightGridImage(spec);
        return jxgl::CreateHeightGridData(image.data(), image.size(), &heap);
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 16);
    jxgl::CMemoryAllocator heap;
    jxgl::HeightGridData* low = nullptr;
    jxgl::HeightGridData* high = nullptr;
};

TEST_F(TerrainHeightQueryTest, EachKindPicksItsHeightField) {
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    const jxgl::SStaticTerrainSource lowTerrain{low};
    const jxgl::SStaticTerrainSource highTerrain{high};
    const jxgl::SLandscapeSource ownField{high, &lowTerrain};
    const jxgl::SLandscapeSource throughData{nullptr, &lowTerrain};
    const jxgl::SLandscapeSource noField{nullptr, nullptr};
    struct Case {
        jxgl::STerrainSource source;
        bool answers;
        float height;
    };
    const Case cases[] = {
        {{1, &lowTerrain, &ownField}, true, 1.0f},    // kind 1: the static terrain
        {{2, &highTerrain, &ownField}, true, 3.0f},   // kind 2: the landscape's own field first
        {{2, &highTerrain, &throughData}, true, 1.0f},// then its terrain data's
        {{2, &lowTerrain, &noField}, false, 0.0f},
        {{2, &lowTerrain, nullptr}, false, 0.0f},
        {{1, nullptr, &ownField}, false, 0.0f},
        {{0, &lowTerrain, &ownField}, false, 0.0f},
        {{3, &lowTerrain, &ownField}, false, 0.0f},
    };
    for (const Case& c : cases) {
        jxgl::HeightGridPointQuery surface{};
        surface.height = -7.0f;
        const jxgl::S_FLOAT_VECTOR4 result = jxgl::QueryTerrainHeightField(c.source, &surface, 1.5f, 2.5f);
        EXPECT_FLOAT_EQ(result.x, c.height) << c.source.kind;
        EXPECT_EQ(result.y, 0.0f);
        EXPECT_FLOAT_EQ(surface.height, c.answers ? c.height : -7.0f) << "untouched without a field";
        if (c.answers) {
            EXPECT_FLOAT_EQ(surface.normal.y, 1.0f);
        }
    }
}

TEST_F(TerrainHeightQueryTest, APointOutsideTheFieldAnswersZero) {
    const jxgl::SStaticTerrainSource terrain{high};
    jxgl::HeightGridPointQuery surface{};
    EXPECT_EQ(jxgl::QueryTerrainHeightField({1, &terrain, nullptr}, &surface, 40.0f, 2.0f).x, 0.0f);
    EXPECT_EQ(jxgl::QueryTerrainHeightField({1, &terrain, nullptr}, nullptr, 1.0f, 1.0f).x, 0.0f);
}

} // namespace terrain_height_query_test
