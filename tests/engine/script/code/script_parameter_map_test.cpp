// The "2D" parameter object: creation from values and its refusals, the set-up that fills
// the cells from the map resource, cell sampling and the cyclic breakpoint search.

#include "engine/script/code/script_parameter_map.h"

#include "engine/core/database/data_file_types.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/script/script_code_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

namespace script_parameter_map_test {

namespace {

using quon::CObjectRecord;
using quon::Map2D;
using test::MakeValue;

class Map2DTest : public ::testing::Test {
protected:
    template <typename T>
    const T* Keep(std::vector<T> v) {
        auto& bytes = storage.emplace_back(v.size() * sizeof(T));
        std::memcpy(bytes.data(), v.data(), bytes.size());
        return reinterpret_cast<const T*>(bytes.data());
    }
    std::vector<quon::PropertyValue> Grid(uint32_t nx, uint32_t nz, uint32_t ux, uint32_t uz, float left, float top) {
        return {MakeValue(quon::E_PropertyUInt32, 2, "CellNum", Keep<uint32_t>({nx, nz})),
                MakeValue(quon::E_PropertyUInt32, 2, "CellUnitSize", Keep<uint32_t>({ux, uz})),
                MakeValue(quon::E_PropertyFloat, 2, "LeftTop", Keep<float>({left, top}))};
    }
    quon::PropertyValue Points(const char* name, std::vector<float> points) {
        const uint32_t n = static_cast<uint32_t>(points.size());
        return MakeValue(quon::E_PropertyFloat, n, name, Keep<float>(std::move(points)));
    }
    CObjectRecord* Create(const std::vector<quon::PropertyValue>& values) {
        return fx.Create(quon::GetMap2DObjectTypeInfo(), values);
    }
    static Map2D* MapOf(CObjectRecord* record) { return static_cast<Map2D*>(record->instance); }

    test::CodeFixture fx;
    std::deque<std::vector<uint8_t>> storage;
};

TEST_F(Map2DTest, WithoutValuesIsTheDefaultGridAndReadyAtOnce) {
    CObjectRecord* record = Create({});
    ASSERT_NE(record, nullptr);
    const Map2D* map = MapOf(record);
    EXPECT_EQ(map->CellNumX, 128u);
    EXPECT_EQ(map->CellNumZ, 128u);
    EXPECT_EQ(map->CellUnitSizeX, 500u);
    EXPECT_EQ(map->CellUnitSizeZ, 500u);
    EXPECT_EQ(map->LeftTopX, 0.0f);
    EXPECT_EQ(map->LeftTopZ, 0.0f);
    EXPECT_EQ(map->XPointCount + map->ZPointCount, 0u);
    EXPECT_EQ(map->points, nullptr);
    EXPECT_FALSE(record->IsReady()) << "the resource step is still open";
    EXPECT_TRUE(record->ProceedSetup(nullptr, fx.System()));
    EXPECT_TRUE(record->IsReady());
    ASSERT_NE(record->instance, nullptr);
    for (uint32_t i = 0; i < 128 * 128; ++i) ASSERT_EQ(map->cells[i], 0u);
    float t = 0;
    EXPECT_EQ(quon::Find2DMapPointSegment(map, 1, 0, 10, 0, 1, &t), -1) << "no breakpoints";
}

TEST_F(Map2DTest, SamplingClampsToTheGrid) {
    // 4 x 3 cells of 10 x 20 units from (-20, 5); cell (cx, cz) holds cx + 4 cz + 1.
    CObjectRecord* record = Create(Grid(4, 3, 10, 20, -20, 5));
    ASSERT_NE(record, nullptr);
    Map2D* map = MapOf(record);
    for (uint8_t i = 0; i < 12; ++i) map->cells[i] = static_cast<uint8_t>(i + 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, z;
        uint8_t cell;
    };
    const Case cases[] = {
        {-20, 5, 1},      {-10.5f, 5, 1},  {-10, 5, 2},  {-0.5f, 24.9f, 2}, {0, 25, 7},     {19.9f, 64.9f, 12},
        {-1000, 5, 1},    {-20, -1000, 1}, {1e9f, 1e9f, 12},  {-25, 5, 1},    // offset -5: truncated division gives 0
        {nan, nan, 1},    {inf, -inf, 4},  {-inf, inf, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_EQ(quon::Sample2DMapCell(map, c.x, c.z), c.cell);
    }
}

TEST_F(Map2DTest, BreakpointSegmentsWrapAroundThePeriod) {
    std::vector<quon::PropertyValue> values = Grid(2, 2, 1, 1, 0, 0);
    values.push_back(Points("XPoints", {10, 20}));
    values.push_back(Points("ZPoints", {3, 3, 7}));
    CObjectRecord* record = Create(values);
    ASSERT_NE(record, nullptr);
    const Map2D* map = MapOf(record);
    ASSERT_EQ(map->XPointCount, 2u);
    ASSERT_EQ(map->ZPointCount, 3u);
    struct Case {
        float value;
        uint32_t first, count;
        int32_t segment;
        float fraction;
    };
    const Case cases[] = {
        {5, 0, 2, 0, (5.0f + 20) / 30},   // before the first breakpoint: from 20 - 40
        {35, 0, 2, 0, 0.5f},              // after the last: towards 10 + 40
        {15, 0, 2, 1, 0.5f},
        {10, 0, 2, 1, 0.0f},
        {5, 2, 3, 2, 0.5f},               // the Z list 3, 3, 7
        {2, 2, 3, 0, (2.0f + 33) / 36},   // wrap from 7 - 40
        {5, 3, 3, -1, 0},                 // the window leaves the breakpoints
        {5, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in [" << c.first << ", +" << c.count << ")");
        float t = -1;
        EXPECT_EQ(quon::Find2DMapPointSegment(map, c.value, 0, 40, c.first, c.count, &t), c.segment);
        if (c.segment >= 0) {
            EXPECT_NEAR(t, c.fraction, 1e-6f);
        }
    }
    // Over a period of 10 the wrapped breakpoint before 10 is 20 - 10 = 10 itself: equal
    // ends give the fraction 1 instead of a division by zero.
    float t = -1;
    EXPECT_EQ(quon::Find2DMapPointSegment(map, 5, 0, 10, 0, 2, &t), 0);
    EXPECT_EQ(t, 1.0f);
}

TEST_F(Map2DTest, RefusesGridsAndBreakpointsItCannotServe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<quon::PropertyValue> values;
    };
    std::vector<Case> cases = {
        {"decreasing X breakpoints", {Points("XPoints", {1, 3, 2})}},
        {"a NaN among the Z breakpoints", {Points("ZPoints", {1, nan})}},
        {"a cell size of 0", Grid(4, 4, 0, 10, 0, 0)},
        {"a cell count of 0", Grid(4, 0, 10, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = fx.Used();
        EXPECT_EQ(Create(c.values), nullptr);
        EXPECT_EQ(fx.Used(), before);
    }
    EXPECT_NE(Create({Points("XPoints", {-5, -5, 0})}), nullptr) << "equal neighbours are fine";
}

TEST_F(Map2DTest, CellsComeFromTheMapResourceOnceItIsLoaded) {
    // Three BinaryFile resources: 2 x 3 bytes that fit, 5 bytes that do not, one never loaded.
    const std::vector<uint8_t> fits = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> wrong = {9, 9, 9, 9, 9};
    const quon::SResourceTableRecord table[] = {{0xA1, quon::CBinaryFileTypeInfo::kHash, 0},
                                                {0xA2, quon::CBinaryFileTypeInfo::kHash, 0},
                                                {0xA3, quon::CBinaryFileTypeInfo::kHash, 0}};
    quon::CResourceManager& manager = fx.System()->GetResourceManager();
    ASSERT_TRUE(manager.BuildTable(fx.System(), table, 3));
    const auto load = [&](uint32_t hash, const std::vector<uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size()));
        quon::CResourceHeader* entry = fx.System()->FindResourceByHash(hash);
        ASSERT_NE(entry, nullptr);
        manager.BeginLoad(entry);
        manager.FinishLoad(entry, fx.binaryFile.Load(nullptr, &stream), 1);
    };
    const auto withResource = [&](uint32_t hash) {
        std::vector<quon::PropertyValue> values = Grid(2, 3, 1, 1, 0, 0);
        values.push_back(MakeValue(quon::E_PropertyUInt32, 1, "JXGL2DMapResourceHash", Keep<uint32_t>({hash})));
        return Create(values);
    };

    CObjectRecord* good = withResource(0xA1);
    CObjectRecord* bad = withResource(0xA2);
    CObjectRecord* pending = withResource(0xA3);
    ASSERT_NE(good, nullptr);
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(pending, nullptr);
    quon::CResourceHeader* entry = fx.System()->FindResourceByHash(0xA1);
    EXPECT_EQ(entry->GetRefCount(), 1u) << "the map holds its resource";
    EXPECT_FALSE(good->ProceedSetup(nullptr, fx.System())) << "not loaded yet";
    EXPECT_EQ(quon::Sample2DMapCell(MapOf(good), 1, 2), 0u) << "cells are zero until the set-up is done";

    load(0xA1, fits);
    load(0xA2, wrong);
    EXPECT_TRUE(good->ProceedSetup(nullptr, fx.System()));
    EXPECT_TRUE(good->IsReady());
    EXPECT_EQ(quon::Sample2DMapCell(MapOf(good), 1, 2), 6u);
    EXPECT_EQ(quon::Sample2DMapCell(MapOf(good), 0, 1), 3u);

    // A resource that does not fit the grid ends the set-up as failed instead of leaving
    // every poller waiting: the object is ready without an instance.
    EXPECT_TRUE(bad->ProceedSetup(nullptr, fx.System()));
    EXPECT_TRUE(bad->IsReady());
    EXPECT_EQ(bad->instance, nullptr);
    EXPECT_EQ(fx.System()->FindResourceByHash(0xA2)->GetRefCount(), 0u) << "its reference went with it";

    EXPECT_FALSE(pending->ProceedSetup(nullptr, fx.System()));
    fx.records.erase(fx.records.begin(), fx.records.end());
    for (CObjectRecord* r : {good, bad, pending}) r->Release(nullptr, fx.System());
    EXPECT_EQ(entry->GetRefCount(), 0u);
    for (uint32_t hash : {0xA1u, 0xA2u}) {
        quon::CResourceHeader* e = fx.System()->FindResourceByHash(hash);
        fx.binaryFile.Release(nullptr, e->data.load());
        manager.FinishUnload(e);
    }
}

}  // namespace

}  // namespace script_parameter_map_test
