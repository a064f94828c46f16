// The swing data, static screen-layout texture info and blend-map placement kinds on
// builder-written files: the swing header's version and header-word rules, texture info
// records by index, placement grids of 64 and 4 cells with records sorted into their cells
// (or none), and the allocator back where it was after every load, failed load and release.

#include "engine/scene/resource/blend_map_placement.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/static_layout_tex_info.h"
#include "engine/scene/resource/swing_data.h"

#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/scene/landscape_data_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace resource_data_kinds_test {

using Bytes = std::vector<std::uint8_t>;

class ResourceDataKinds : public ::testing::Test {
protected:
    quon::CEngineResourceTypeInfo* Type(const char* name) {
        return quon::GetEngineResourceTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(name)));
    }
    template <class T>
    T* Load(const char* kind, const Bytes& bytes, std::size_t available = SIZE_MAX) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, std::min(available, bytes.size()));
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        request.unpackedSize = bytes.size();
        return static_cast<T*>(Type(kind)->Load(&request, &stream));
    }
    void Release(const char* kind, void* data) {
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        Type(kind)->Release(&request, data);
    }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }
    test::QuonSystemFixture fixture;
};

TEST_F(ResourceDataKinds, SwingHeadersFollowTheirVersionAndHeaderWord) {
    const std::uint64_t before = Used();
    struct Case {
        std::uint32_t version, headerWord;
        bool accepted;
        float parameter;
    };
    const Case cases[] = {{13, 16, true, 100.0f}, {13, 24, false, 0.0f}, {13, 20, true, 100.0f},
                          {14, 32, true, 2.5f},   {14, 31, false, 0.0f}, {14, 8, true, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << "/" << c.headerWord);
        jxgl::SwingFileReader reader;
        const Bytes file = tools::BuildSwingFile(c.version, c.headerWord);
        reader.data = file.data();
        reader.size = static_cast<std::uint32_t>(file.size());
        EXPECT_EQ(quon::CheckSwingHeader(&reader), c.accepted);
        EXPECT_EQ(reader.version, c.version);
        if (c.accepted) {
            float first = 0;
            std::memcpy(&first, reader.parameters, 4);
            EXPECT_EQ(first, c.parameter);
            EXPECT_EQ(reader.elementValue, 72u);
        }
        auto* swing = Load<quon::SSwingData>("SwingData", file);
        ASSERT_NE(swing, nullptr) << "a refused header still gives a resource";
        EXPECT_EQ(swing->body, &swing->storage);
        EXPECT_EQ(swing->body->chainCount, 0);
        EXPECT_EQ(swing->body->setUp, 1u);
        if (c.accepted) {
            EXPECT_EQ(swing->body->parameter, c.parameter);
            EXPECT_EQ(swing->body->version, c.version);
        }
        Release("SwingData", swing);
    }
    const Bytes whole = tools::BuildSwingFile(14, 32);
    for (std::size_t cut : {0u, 11u, 17u}) {
        auto* swing = Load<quon::SSwingData>("SwingData", Bytes(whole.begin(), whole.begin() + cut));
        ASSERT_NE(swing, nullptr) << cut;
        EXPECT_EQ(swing->body->version, 0u) << "a file of fewer than 18 bytes gives an empty set";
        Release("SwingData", swing);
        swing = Load<quon::SSwingData>("SwingData", whole, cut);
        ASSERT_NE(swing, nullptr) << "a short read: " << cut;
        Release("SwingData", swing);
    }
    EXPECT_EQ(Used(), before);
}

TEST_F(ResourceDataKinds, StaticLayoutTexInfoAnswersRecordsByIndex) {
    const std::uint64_t before = Used();
    auto* info = Load<quon::SStaticLayoutTexInfo>("StaticScreenLayoutTexInfoFile", tools::BuildStaticLayoutTexInfo(3));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->count, 3u);
    ASSERT_NE(quon::GetStaticLayoutTexInfo(info, 2), nullptr);
    EXPECT_EQ(quon::GetStaticLayoutTexInfo(info, 2)[103], 3u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info->records) % 16, 0u);
    EXPECT_EQ(quon::GetStaticLayoutTexInfo(info, 3), nullptr);
    Release("StaticScreenLayoutTexInfoFile", info);
    auto* empty = Load<quon::SStaticLayoutTexInfo>("StaticScreenLayoutTexInfoFile", tools::BuildStaticLayoutTexInfo(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(quon::GetStaticLayoutTexInfo(empty, 0), nullptr);
    Release("StaticScreenLayoutTexInfoFile", empty);
    Bytes lying = tools::BuildStaticLayoutTexInfo(2);
    lying[0] = 0xFF;
    lying[3] = 0x7F;
    EXPECT_EQ(Load<void>("StaticScreenLayoutTexInfoFile", lying), nullptr) << "a count past the stream";
    const Bytes whole = tools::BuildStaticLayoutTexInfo(2);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) EXPECT_EQ(Load<void>("StaticScreenLayoutTexInfoFile", whole, cut), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST_F(ResourceDataKinds, PlacementGridsSizeTheirCellsFromTheExtents) {
    struct Case {
        std::uint32_t extent;
        std::uint32_t cells;
    };
    for (const Case& c : {Case{64000, 64}, Case{6000, 4}, Case{32000, 32}, Case{4096000, 4096}, Case{0, 1}}) {
        EXPECT_EQ(quon::PlacementCellsForExtent(c.extent), c.cells) << c.extent;
    }
}

std::uint8_t Ordinal(const std::uint8_t* record) { return record[63]; }

TEST_F(ResourceDataKinds, PlacementRecordsLandInTheirCellsOrInNone) {
    const std::uint64_t before = Used();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Version 2 over 64000 x 32000 from (1000, 0): 64 x 32 cells of 1000.
    const Bytes file = tools::BuildBlendMapPlacement(
        2, 64000, 32000, 1000.0f, 0.0f,
        {{{1500, 2500}, {1999, 2999}, {64999, 31999}}, {{900, 500}, {nan, 10}, {1e30f, 10}, {1500, -0.5f}, {65000, 10}, {1500, 2600}}});
    auto* data = Load<quon::SBlendMapPlacementData>("BlendMapPlacementData", file);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->typeCount, 2u);
    EXPECT_EQ(data->typeWords[1], 101u);
    jxgl::CPlacementGrid* grid = data->grid;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CellsX(), 64u);
    EXPECT_EQ(grid->CellsZ(), 32u);
    EXPECT_EQ(grid->CellSize(), 1000.0f);
    jxgl::SPlacementCell* cell = grid->Cell(0, 2);
    ASSERT_EQ(jxgl::GetCellTypeCount(cell, 0), 2u);
    EXPECT_EQ(Ordinal(jxgl::GetCellRecord(cell, 0, 0)), 0u);
    EXPECT_EQ(Ordinal(jxgl::GetCellRecord(cell, 0, 1)), 1u);
    ASSERT_EQ(jxgl::GetCellTypeCount(cell, 1), 1u);
    EXPECT_EQ(Ordinal(jxgl::GetCellRecord(cell, 1, 0)), 8u);
    EXPECT_EQ(jxgl::GetCellTypeCount(grid->Cell(63, 31), 0), 1u);
    // x 900 lies before the start, NaN, 1e30, z -0.5 and x 65000 outside: no cell holds them.
    std::uint32_t stored = 0;
    for (std::uint32_t z = 0; z < grid->CellsZ(); ++z) {
        for (std::uint32_t x = 0; x < grid->CellsX(); ++x) stored += jxgl::GetCellTypeCount(grid->Cell(x, z), 1);
    }
    EXPECT_EQ(stored, 1u) << "a small negative offset is not truncated into cell 0";
    Release("BlendMapPlacementData", data);

    // Version 1: 64 x 64 cells of 100, every record in cell (0, 0).
    auto* old = Load<quon::SBlendMapPlacementData>("BlendMapPlacementData",
                                                   tools::BuildBlendMapPlacement(1, 0, 0, 0, 0, {{{5000, 5000}}, {{-7, 9e9f}}}));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->grid->CellsX(), 64u);
    EXPECT_EQ(old->grid->CellSize(), 100.0f);
    EXPECT_EQ(jxgl::GetCellTypeCount(old->grid->Cell(0, 0), 0), 1u);
    EXPECT_EQ(jxgl::GetCellTypeCount(old->grid->Cell(0, 0), 1), 1u);
    Release("BlendMapPlacementData", old);

    // Four cells of 1500 along each axis.
    auto* small = Load<quon::SBlendMapPlacementData>("BlendMapPlacementData",
                                                     tools::BuildBlendMapPlacement(2, 6000, 6000, 0, 0, {{{5999, 1500}}}));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->grid->CellsX(), 4u);
    EXPECT_EQ(jxgl::GetCellTypeCount(small->grid->Cell(3, 1), 0), 1u);
    Release("BlendMapPlacementData", small);

    const Bytes whole = tools::BuildBlendMapPlacement(2, 6000, 6000, 0, 0, {{{1, 1}, {2, 2}}, {{3, 3}}});
    for (std::size_t cut = 0; cut < whole.size(); cut += 3) {
        EXPECT_EQ(Load<void>("BlendMapPlacementData", whole, cut), nullptr) << cut;
    }
    EXPECT_EQ(Used(), before);
}

} // namespace resource_data_kinds_test
