// Tests of engine/physics/geometry/hull/hull_data.cpp: hulls written by the data builder load
// with and without octant directories, versions and sizes at their limits, and every kind of
// bad blob (header, tables, lists, indices) is refused with nothing kept.

#include "engine/physics/geometry/hull/hull_data.h"

#include "tests/engine/physics/geometry/hull/hull_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace hull_data_test {

using hull_test::HullFixture;

void PutU32(std::vector<uint8_t>& blob, size_t offset, uint32_t value) { std::memcpy(blob.data() + offset, &value, 4); }
void PutU16(std::vector<uint8_t>& blob, size_t offset, uint16_t value) { std::memcpy(blob.data() + offset, &value, 2); }
uint16_t LoadU16Of(const std::vector<uint8_t>& blob, size_t offset) { return uint16_t(blob[offset] | blob[offset + 1] << 8); }

TEST_F(HullFixture, BuilderHullsLoadWithTheirTablesAndDirectories) {
    for (bool directories : {false, true}) {
        jxgl::HullData* hull = LoadHull(hull_test::BoxCorners(1, 2, 3), directories);
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->VertexCount(), 8u);
        EXPECT_EQ(hull->FaceCount(), 12u);
        EXPECT_EQ(hull->HasVertexDirectory(), directories);
        EXPECT_EQ(hull->HasFaceDirectory(), directories);
        EXPECT_EQ(hull->Vertex(7).z, 3.0f);
        if (directories) {
            // Only the corner (+, +, +) can be the support point of the octant (+, +, +).
            const jxgl::HullIndexList list = hull->VertexCandidates(7);
            ASSERT_EQ(list.count, 1u);
            EXPECT_EQ(list[0], 7u);
        }
    }
}

TEST_F(HullFixture, VersionAndSizeLimits) {
    tools::HullSpec spec;
    spec.points = hull_test::BoxCorners(1, 1, 1);
    for (uint32_t version : {50u, 51u, 60u}) {
        spec.version = version;
        const std::vector<uint8_t> blob = tools::BuildHullBlob(spec);
        jxgl::HullData* hull = jxgl::ParseHullBlob(blob.data(), blob.size(), &heap);
        EXPECT_EQ(hull != nullptr, version >= 51) << version;
        if (hull != nullptr) {
            EXPECT_EQ(hull->BlobU32(4), 51u);
            EXPECT_EQ(hull->BlobU32(0), jxgl::kHullBlobMagic);
            hull->Release();
        }
    }
    spec.version = 51;
    for (uint32_t size : {65535u, 65536u}) {
        std::vector<uint8_t> blob = tools::BuildHullBlob(spec);
        blob.resize(size, 0);
        PutU32(blob, 12, size);
        jxgl::HullData* hull = jxgl::ParseHullBlob(blob.data(), blob.size(), &heap);
        EXPECT_EQ(hull != nullptr, size <= 65535) << size;
        if (hull != nullptr) hull->Release();
    }
    EXPECT_EQ(heap.GetUsedSize(), empty);
}

TEST_F(HullFixture, BadBlobsAreRefusedWithNothingKept) {
    tools::HullSpec spec;
    spec.points = hull_test::BoxCorners(1, 1, 1);
    spec.directories = true;
    tools::HullBlobOffsets at;
    const std::vector<uint8_t> good = tools::BuildHullBlob(spec, &at);
    const uint32_t faceDir = at.faceDirectory;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"magic", [](auto& b) { b[0] = 'X'; }},
        {"size past the bytes given", [](auto& b) { PutU32(b, 12, uint32_t(b.size() + 1)); }},
        {"size below the header", [](auto& b) { PutU32(b, 12, 63); }},
        {"no vertices", [](auto& b) { PutU32(b, 24, 0); }},
        {"vertex table past the end", [](auto& b) { PutU32(b, 24, 5000); }},
        {"vertex table misaligned", [&](auto& b) { PutU16(b, 28, uint16_t(at.vertices + 4)); }},
        {"face table past the end", [](auto& b) { PutU32(b, 16, 9000); }},
        {"face table offset wrapping", [](auto& b) { PutU32(b, 20, 0xFFFFFFFEu); }},
        {"face index past the vertices", [&](auto& b) { PutU16(b, at.faces + 4, 8); }},
        {"vertex list past the end", [](auto& b) { PutU16(b, 32 + 4 * 3, 0xFFF0); }},
        {"vertex list entry past the vertices", [](auto& b) { PutU16(b, LoadU16Of(b, 32), 8); }},
        {"face directory past the end", [](auto& b) { PutU16(b, 30, 0xFFF0); }},
        {"face list past the end", [&](auto& b) { PutU16(b, faceDir + 4 * 5, 0xFFF0); }},
        {"face list entry past the faces", [&](auto& b) { PutU16(b, faceDir + LoadU16Of(b, faceDir), 12); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad);
        EXPECT_EQ(jxgl::ParseHullBlob(bad.data(), bad.size(), &heap), nullptr) << c.name;
        EXPECT_EQ(heap.GetUsedSize(), empty) << c.name;
    }
    EXPECT_EQ(jxgl::ParseHullBlob(good.data(), good.size(), nullptr), nullptr);
    EXPECT_EQ(jxgl::ParseHullBlob(good.data(), 8, &heap), nullptr);
}

} // namespace hull_data_test
