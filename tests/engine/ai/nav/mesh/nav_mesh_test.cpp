// The mesh image: binding, the data model reads, and the checks that refuse inconsistent
// images before anything reads them.

#include "engine/ai/nav/mesh/nav_mesh.h"

#include "tests/engine/ai/nav/nav_test_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

namespace nav_mesh_test {

namespace {

using nav_test::BoundMesh;
using nav_test::Heap;

TEST(NavMesh, TrianglesAndQuadCountFanIndicesAndAverageSharedVertexHeights) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::TrianglesAndQuad()), heap);
    ASSERT_TRUE(m.bound);
    EXPECT_EQ(m.mesh.TriangleIndexCount(0), 12u);
    EXPECT_EQ(m.mesh.TriangleIndexCount(-1), 12u);
    float positions[6 * 4];
    m.mesh.ComputeVertexPositions(positions, 0);
    EXPECT_FLOAT_EQ(positions[1 * 4 + 1], 3.0f);  // vertex 1: polygons at 2 and 4
    EXPECT_FLOAT_EQ(positions[4 * 4 + 1], 4.0f);
    EXPECT_FLOAT_EQ(positions[4 * 4 + 0], 200.0f);
    EXPECT_FLOAT_EQ(positions[4 * 4 + 3], 1.0f);
    EXPECT_EQ(m.mesh.PolygonHeightAt(-1, 1, 1), FLT_MAX);
    EXPECT_FLOAT_EQ(m.mesh.PolygonHeightAt(2, 150, 50), 4.0f);
    float b[4];
    m.mesh.PolygonBounds(2, b);
    EXPECT_EQ(b[0], 100.0f);
    EXPECT_EQ(b[1], 200.0f);
    EXPECT_EQ(b[2], 0.0f);
    EXPECT_EQ(b[3], 100.0f);
}

TEST(NavMesh, FloorBasesCountTheFloorsBelowAndGridBitsStartAtZero) {
    Heap heap;
    BoundMesh m(tools::BuildNavMeshImage(nav_test::ThreeFloors()), heap);
    ASSERT_TRUE(m.bound);
    EXPECT_EQ(m.mesh.FloorCount(), 3);
    EXPECT_EQ(m.mesh.FloorPolygonBase(2), 4);
    EXPECT_EQ(m.mesh.FloorVertexBase(2), 12);
    EXPECT_EQ(m.mesh.PolygonFloor(5), 2);
    EXPECT_EQ(m.mesh.PolygonFloor(6), -1);
    EXPECT_EQ(m.mesh.Grid(2).columnSets[0].GetBitCount(), 2u);
    EXPECT_EQ(m.mesh.LocatePolygon({150, 50}, 2), 5);
}

TEST(NavMesh, AttributesExistOnlyWithARecordSizeAndCount) {
    Heap heap;
    tools::NavMeshSpec spec = nav_test::TrianglesAndQuad();
    spec.floors[0].polygons[2].attribute = 1;
    {
        BoundMesh m(tools::BuildNavMeshImage(spec), heap);
        ASSERT_TRUE(m.bound);
        EXPECT_EQ(m.mesh.AttributeTable(), nullptr);
        EXPECT_EQ(m.mesh.AttributeRecord(1), nullptr);
    }
    spec.attributeWords = 2;
    spec.attributes = {{10, 11}, {20, 21}};
    BoundMesh m(tools::BuildNavMeshImage(spec), heap);
    ASSERT_TRUE(m.bound);
    const auto* record = static_cast<const uint32_t*>(m.mesh.AttributeRecord(m.mesh.PolygonAttribute(2)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0], 20u);
    EXPECT_EQ(m.mesh.AttributeIndexAtPoint({150, 50}, 0), 1);
    EXPECT_EQ(m.mesh.AttributeIndexAtPoint({50, 10}, 0), 0xFFFF);
    EXPECT_EQ(m.mesh.AttributeRecord(2), nullptr);  // past the table
}

TEST(NavMesh, ReleaseGivesTheImageAndDescriptorsBack) {
    Heap heap;
    const uint64_t before = heap->GetUsedSize();
    {
        BoundMesh m(tools::BuildNavMeshImage(nav_test::Grid(90, 70)), heap);
        ASSERT_TRUE(m.bound);
        EXPECT_GT(heap->GetUsedSize(), before);
    }
    EXPECT_EQ(heap->GetUsedSize(), before);
}

// Each case damages one count, offset or index of a valid image; binding must refuse it.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

TEST(NavMesh, BindRefusesImagesWhoseCountsOffsetsOrIndicesLeaveTheirTables) {
    using nav_test::PutU16;
    using nav_test::PutU32;
    const tools::NavMeshSpec spec = nav_test::ThreeFloors();
    const std::vector<uint8_t> good = tools::BuildNavMeshImage(spec);
    const auto at = [&](int table) { return tools::NavImageTableOffset(good, table); };
    const Damage cases[] = {
        {"vertex count past the image", [](auto& i) { PutU32(i, 28, 0x0FFFFFFF); }},
        {"negative polygon count", [](auto& i) { PutU32(i, 40, 0xFFFFFFFF); }},
        {"edge count above 32765", [](auto& i) { PutU32(i, 52, 32766); }},
        {"negative floor count", [](auto& i) { PutU32(i, 24, 0xFF); }},
        {"floor polygons beyond the table", [&](auto& i) { PutU32(i, at(1) + 12, 50); }},
        {"grid block past the image", [&](auto& i) { PutU32(i, at(1) + 32, 0x00FFFFFF); }},
        {"vertex index out of range", [&](auto& i) { PutU32(i, at(3), 99); }},
        {"neighbour out of range", [&](auto& i) { PutU32(i, at(4), 77); }},
        {"polygon corners past the indices", [&](auto& i) { PutU32(i, at(5), 1000); }},
        {"polygon with two corners", [&](auto& i) { i[at(5) + 4] = 2; }},
        {"polygon region out of range", [&](auto& i) { PutU16(i, at(5) + 12, 40); }},
        {"polygon outside its region", [&](auto& i) { PutU16(i, at(5) + 12, 3); }},
        {"region polygons out of range", [&](auto& i) { PutU16(i, at(6), 300); }},
        {"region points out of range", [&](auto& i) { PutU32(i, at(6) + 8, 1000); }},
        {"region edge references out of range", [&](auto& i) { PutU32(i, at(6) + 16, 1000); }},
        {"edge polygon out of range", [&](auto& i) { PutU16(i, at(8), 100); }},
        {"linked edge out of range", [&](auto& i) { PutU16(i, at(8) + 8, 100); }},
        {"edge first link past the links", [&](auto& i) { PutU32(i, at(8) + 12, 500); }},
        {"edge vertex out of range", [&](auto& i) { PutU32(i, at(8) + 16, 500); }},
        {"region edge reference out of range", [&](auto& i) { PutU16(i, at(9), 60); }},
        {"edge link target out of range", [&](auto& i) { PutU32(i, at(10) + 8, 60); }},
        {"grid columns past the block", [&](auto& i) { PutU32(i, at(11), 5000); }},
        {"grid with zero cell width", [&](auto& i) { PutU32(i, at(11) + 8, 0); }},
        {"attribute table past the image", [](auto& i) {
             PutU32(i, 68, 4);
             PutU32(i, 72, 1000);
         }},
    };
    Heap heap;
    {
        BoundMesh ok(good, heap);
        ASSERT_TRUE(ok.bound);
    }
    for (const Damage& d : cases) {
        std::vector<uint8_t> image = good;
        d.apply(image);
        BoundMesh m(image, heap);
        EXPECT_FALSE(m.bound) << d.name;
    }
}

TEST(NavMesh, LoaderRefusesAShortStreamAndATotalBelowTheHeader) {
    Heap heap;
    std::vector<uint8_t> image = tools::BuildNavMeshImage(nav_test::TrianglesAndQuad());
    const uint64_t before = heap->GetUsedSize();
    std::vector<uint8_t> shortened(image.begin(), image.end() - 4);
    EXPECT_EQ(nav_test::LoadImage(shortened, heap.Get()), nullptr);
    nav_test::PutU32(image, 12, 40);
    EXPECT_EQ(nav_test::LoadImage(image, heap.Get()), nullptr);
    EXPECT_EQ(heap->GetUsedSize(), before);
}

TEST(NavMesh, StoredBlocksAreRelocatedOntoTheImage) {
    Heap heap;
    tools::NavMeshSpec spec = nav_test::Grid(3, 2);
    spec.stored = true;
    BoundMesh m(tools::BuildNavMeshImage(spec), heap);
    ASSERT_TRUE(m.bound);
    const auto* block = reinterpret_cast<const uint8_t*>(m.mesh.Grid(0).columnSets[0].GetWords()) -
                        jxgl::kNavStoredGridHeadBytes;
    const uint8_t* self;
    std::memcpy(&self, block + jxgl::kNavStoredSelfPointer, 8);
    EXPECT_EQ(self, block);
    const uint8_t* columns;
    std::memcpy(&columns, block + jxgl::kNavStoredColumnsPointer, 8);
    const uint32_t* words;
    std::memcpy(&words, columns, 8);
    EXPECT_EQ(words, m.mesh.Grid(0).columnSets[0].GetWords());
}

TEST(NavMesh, BuildGridBlockLaysOutAnEmptyStoredBlock) {
    const uint64_t size = jxgl::NavStoredGridBlockSize(3, 2, 40);
    EXPECT_EQ(size, uint64_t((5 * 4 + 7 * 2 + 20) * 4));
    EXPECT_EQ(jxgl::NavGridBlockSize(3, 2, 40), uint64_t(5 * 2 * 4 + 16));
    std::vector<uint64_t> storage(size / 8 + 1, 0xFFFFFFFFFFFFFFFFull);
    auto* block = reinterpret_cast<uint8_t*>(storage.data());
    jxgl::NavBuildGridBlock(block, 3, 2, 10.0f, 20.0f, 40);
    int32_t wps;
    uint32_t bytes;
    std::memcpy(&wps, block + jxgl::kNavStoredWordsPerSet, 4);
    std::memcpy(&bytes, block + jxgl::kNavStoredBlockBytes, 4);
    EXPECT_EQ(wps, 2);
    EXPECT_EQ(bytes, size);
    const uint8_t* rows;
    std::memcpy(&rows, block + jxgl::kNavStoredRowsPointer, 8);
    const uint32_t* rowWords;
    std::memcpy(&rowWords, rows, 8);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(rowWords), block + jxgl::kNavStoredGridHeadBytes + 3 * 2 * 4);
    EXPECT_EQ(rowWords[0], 0u);
}

} // namespace

}  // namespace nav_mesh_test
