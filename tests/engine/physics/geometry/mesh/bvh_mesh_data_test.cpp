// Tests of engine/physics/geometry/mesh/bvh_mesh_data.cpp: blobs written by the data builder
// load through both loaders with their tree intact, and every kind of bad blob (header,
// sizes, tree links, triangle ranges, vertex indices, alignment) is refused with nothing kept.

#include "engine/physics/geometry/mesh/bvh_mesh_data.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/geometry/mesh/mesh_tree_walk.h"
#include "tools/physics/bvh_mesh_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace bvh_mesh_data_test {

// A strip of `count` triangles along x.
tools::BvhMeshSpec Strip(uint16_t count) {
    tools::BvhMeshSpec spec;
    for (uint16_t i = 0; i <= count; ++i) {
        spec.vertices.push_back({float(i), 0.0f, 0.0f});
        spec.vertices.push_back({float(i), 0.0f, 1.0f});
    }
    for (uint16_t i = 0; i < count; ++i) spec.triangles.push_back({uint16_t(2 * i), uint16_t(2 * i + 1), uint16_t(2 * i + 2)});
    return spec;
}

void PutU32(std::vector<uint8_t>& blob, size_t offset, uint32_t value) { std::memcpy(blob.data() + offset, &value, 4); }
uint32_t GetU32(const std::vector<uint8_t>& blob, size_t offset) {
    uint32_t value;
    std::memcpy(&value, blob.data() + offset, 4);
    return value;
}

class BvhMeshDataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(heap.Initialize(block.data(), block.size() * 8, 4, 4, 16));
        empty = heap.GetUsedSize();
    }

    jxgl::BvhMeshData* Load(const std::vector<uint8_t>& image) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, image.data(), 0, image.size());
        return jxgl::LoadBvhMeshData(stream, &heap);
    }

    std::vector<uint64_t> block = std::vector<uint64_t>(1 << 15);
    jxgl::CMemoryAllocator heap;
    uint64_t empty = 0;
};

TEST_F(BvhMeshDataFixture, BothLoadersKeepEveryTriangleReachableOnceAndClearThePlaneTable) {
    tools::BvhMeshSpec spec = Strip(37);
    spec.leafTriangles = 3;
    spec.branching = 3;
    spec.planeTableOffset = 0x1234;
    const std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
    const auto stored = tools::BvhStoredTriangles(spec);
    for (jxgl::BvhMeshData* data : {jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap), Load(blob)}) {
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->BlobSize(), blob.size());
        EXPECT_EQ(data->BlobU32(40), 0u);
        EXPECT_EQ(data->PeekRefCount(), 1);
        ASSERT_EQ(data->TriangleCount(), 37u);
        std::multiset<uint32_t> seen;
        jxgl::MeshTreeVisit(
            *data, [](const jxgl::MeshTreeNode&) { return true; },
            [&](const jxgl::MeshTreeNode& leaf) {
                EXPECT_LE(leaf.triangleCount, 3u);
                for (uint32_t i = 0; i < leaf.triangleCount; ++i) seen.insert(leaf.firstTriangle + i);
                return false;
            });
        EXPECT_EQ(seen.size(), 37u);
        EXPECT_EQ(std::set<uint32_t>(seen.begin(), seen.end()).size(), 37u);
        for (uint32_t t = 0; t < 37; ++t)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(data->TriangleIndex(t, k), stored[t][k]);
        EXPECT_EQ(data->Vertex(5).x, 2.0f);
        EXPECT_EQ(data->Vertex(5).z, 1.0f);
        data->Release();
    }
    EXPECT_EQ(heap.GetUsedSize(), empty);
}

TEST_F(BvhMeshDataFixture, VersionFiftyIsTheOldestAccepted) {
    tools::BvhMeshSpec spec = Strip(2);
    for (uint32_t version : {49u, 50u, 51u}) {
        spec.version = version;
        const std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
        jxgl::BvhMeshData* data = jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
        EXPECT_EQ(data != nullptr, version >= 50) << version;
        if (data != nullptr) data->Release();
    }
    EXPECT_EQ(heap.GetUsedSize(), empty);
}

// Each bad variant is refused by both loaders and leaves the heap as it was.
TEST_F(BvhMeshDataFixture, BadBlobsAreRefusedWithNothingKept) {
    tools::BvhMeshSpec spec = Strip(8);
    spec.leafTriangles = 1;
    spec.branching = 2;
    tools::BvhBlobOffsets at;
    const std::vector<uint8_t> good = tools::BuildBvhMeshBlob(spec, &at);
    const uint32_t root = at.nodes;
    const uint32_t leafNode = at.nodes + 48 * (at.nodeCount - 1);  // breadth first: the last node is a leaf
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"magic", [](auto& b) { b[3] = 'X'; }},
        {"size below the header", [](auto& b) { PutU32(b, 12, 47); }},
        {"size past the bytes given", [](auto& b) { PutU32(b, 12, uint32_t(b.size() + 16)); }},
        {"root past the end", [](auto& b) { PutU32(b, 20, uint32_t(b.size())); }},
        {"root misaligned", [](auto& b) { PutU32(b, 20, 52); }},
        {"a node its own child", [&](auto& b) { PutU32(b, root + 36, 0); }},
        {"nine children", [&](auto& b) { PutU32(b, root + 32, 9); }},
        {"children past the end", [&](auto& b) { PutU32(b, root + 36, 1000); }},
        {"leaf triangles past the count", [&](auto& b) { PutU32(b, leafNode + 44, 8); }},
        {"leaf count wrapping", [&](auto& b) { PutU32(b, leafNode + 40, 0xFFFFFFFFu); }},
        {"triangle count past the table", [](auto& b) { PutU32(b, 24, 0x10000000u); }},
        {"vertex index past the table", [&](auto& b) { b[at.triangles + 4] = 200; }},
        {"vertex table misaligned", [](auto& b) { PutU32(b, 36, GetU32(b, 36) + 4); }},
        {"vertex table past the end", [](auto& b) { PutU32(b, 36, 0xFFFFFFF0u); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        EXPECT_EQ(jxgl::ParseBvhBlob(bad.data(), bad.size(), &heap), nullptr) << c.name;
        EXPECT_EQ(Load(bad), nullptr) << c.name;
        EXPECT_EQ(heap.GetUsedSize(), empty) << c.name;
    }
    std::vector<uint8_t> shortFile(good.begin(), good.end() - 1);
    EXPECT_EQ(Load(shortFile), nullptr);
    EXPECT_EQ(jxgl::ParseBvhBlob(good.data(), 47, &heap), nullptr);
    EXPECT_EQ(jxgl::ParseBvhBlob(good.data(), good.size(), nullptr), nullptr);
    EXPECT_EQ(heap.GetUsedSize(), empty);
}

// A chain of single-child nodes, the last a leaf holding the one triangle: as deep as the
// walks may recurse, and one deeper.
TEST_F(BvhMeshDataFixture, TreesDeeperThanTheWalkBoundAreRefused) {
    for (uint32_t depth : {jxgl::kMeshTreeMaxDepth, jxgl::kMeshTreeMaxDepth + 1}) {
        const uint32_t triangles = 48 + 48 * depth;
        const uint32_t vertices = (triangles + 6 + 15) & ~15u;
        std::vector<uint8_t> blob(vertices + 3 * 16, 0);
        std::memcpy(blob.data(), "HVB_", 4);
        PutU32(blob, 4, 50);
        PutU32(blob, 12, uint32_t(blob.size()));
        PutU32(blob, 20, 48);
        PutU32(blob, 24, 1);
        PutU32(blob, 28, triangles);
        PutU32(blob, 36, vertices);
        for (uint32_t i = 0; i + 1 < depth; ++i) {
            PutU32(blob, 48 + 48 * i + 32, 1);
            PutU32(blob, 48 + 48 * i + 36, 1);
        }
        PutU32(blob, 48 + 48 * (depth - 1) + 40, 1);
        blob[triangles + 2] = 1;
        blob[triangles + 4] = 2;
        jxgl::BvhMeshData* data = jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
        EXPECT_EQ(data != nullptr, depth <= jxgl::kMeshTreeMaxDepth) << depth;
        if (data != nullptr) data->Release();
    }
    EXPECT_EQ(heap.GetUsedSize(), empty);
}

// A root whose children are all well-formed leaves inside the blob: eight fit the walks'
// fixed child slots, nine are refused by the child cap alone.
TEST_F(BvhMeshDataFixture, ARootWithNineLeafChildrenInsideTheBlobIsRefused) {
    for (uint32_t children : {jxgl::kMeshTreeMaxChildren, jxgl::kMeshTreeMaxChildren + 1}) {
        const uint32_t triangles = 48 + 48 * (children + 1);
        const uint32_t vertices = (triangles + 6 + 15) & ~15u;
        std::vector<uint8_t> blob(vertices + 3 * 16, 0);
        std::memcpy(blob.data(), "HVB_", 4);
        PutU32(blob, 4, 50);
        PutU32(blob, 12, uint32_t(blob.size()));
        PutU32(blob, 20, 48);
        PutU32(blob, 24, 1);
        PutU32(blob, 28, triangles);
        PutU32(blob, 36, vertices);
        PutU32(blob, 48 + 32, children);
        PutU32(blob, 48 + 36, 1);
        for (uint32_t i = 1; i <= children; ++i) PutU32(blob, 48 + 48 * i + 40, 1);
        blob[triangles + 2] = 1;
        blob[triangles + 4] = 2;
        jxgl::BvhMeshData* data = jxgl::ParseBvhBlob(blob.data(), blob.size(), &heap);
        EXPECT_EQ(data != nullptr, children <= jxgl::kMeshTreeMaxChildren) << children;
        if (data != nullptr) data->Release();
    }
    EXPECT_EQ(heap.GetUsedSize(), empty);
}

} // namespace bvh_mesh_data_test
