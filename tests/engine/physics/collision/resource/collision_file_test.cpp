// Tests of the G1CO collision file reader, with files from the data builder.

#include "tests/engine/physics/collision/collision_test_support.h"

#include "engine/file/stream/input_stream_memory.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "tools/physics/collision_file_writer.h"

#include <functional>

namespace collision_file_test {

using collision_test_support::CollisionFixture;

class CollisionFile : public CollisionFixture {
protected:
    jxgl::CollisionSet* Load(const std::vector<uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        return system->LoadCollisionSet(stream);
    }
    static tools::CollisionFileSpec ThreeShapes() {
        tools::CollisionFileSpec spec;
        spec.primitives = {tools::CollisionSphere({1, 2, 3}, 0.75f), tools::CollisionBox({4, 5, 6}, {1, 2, 3}),
                           tools::CollisionAxisShape(3, {7, 8, 9}, 1.5f, 0.25f)};
        return spec;
    }
};

TEST_F(CollisionFile, APrimitiveListReadsItsRecordsInOrder) {
    const uint64_t before = heap.GetUsedSize();
    tools::CollisionFileSpec spec = ThreeShapes();
    spec.skip = 3;
    jxgl::CollisionSet* set = Load(tools::BuildCollisionFile(spec));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->ShapeCount(), 3u);
    EXPECT_EQ(set->Shape(0)->kind, jxgl::kShapeSphere);
    EXPECT_EQ(set->Shape(0)->Data<jxgl::Sphere>().radius, 0.75f);
    EXPECT_EQ(set->Shape(0)->GetCenter().z, 3.0f);
    EXPECT_EQ(set->Shape(1)->kind, jxgl::kShapeBox);
    EXPECT_EQ(set->Shape(1)->Data<jxgl::Obb>().halfExtents.y, 2.0f);
    EXPECT_EQ(set->Shape(1)->GetCenter().x, 4.0f);
    EXPECT_EQ(set->Shape(2)->kind, jxgl::kShapeCapsule);
    EXPECT_EQ(set->Shape(2)->Data<jxgl::Capsule>().halfLength, 1.5f);
    EXPECT_EQ(set->Shape(2)->Data<jxgl::Capsule>().radius, 0.25f);
    EXPECT_EQ(set->Shape(3), nullptr);
    set->Release();
    EXPECT_EQ(heap.GetUsedSize(), before) << "the set's shapes went back to the pool, the file buffer was freed";
}

TEST_F(CollisionFile, BadFilesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(tools::CollisionFileSpec&)> spoil;
        bool accepted;
    };
    const Case cases[] = {
        {"version 50", [](tools::CollisionFileSpec& s) { s.version = 50; }, true},
        {"version 51", [](tools::CollisionFileSpec& s) { s.version = 51; }, true},
        {"version 49", [](tools::CollisionFileSpec& s) { s.version = 49; }, false},
        {"magic", [](tools::CollisionFileSpec& s) { s.magic = "OC1H"; }, false},
        {"count 0", [](tools::CollisionFileSpec& s) { s.count = 0; }, false},
        {"count with the top bit", [](tools::CollisionFileSpec& s) { s.count = 0x83; }, false},
        {"count beyond the records", [](tools::CollisionFileSpec& s) { s.count = 4; }, false},
        {"size smaller than the records", [](tools::CollisionFileSpec& s) { s.sizeOverride = 60; }, false},
        {"size below the header", [](tools::CollisionFileSpec& s) { s.sizeOverride = 8; }, false},
        {"size beyond the file", [](tools::CollisionFileSpec& s) { s.sizeOverride = 4000; }, false},
        {"negative size", [](tools::CollisionFileSpec& s) { s.sizeOverride = 0x80000000; }, false},
        {"unknown kind", [](tools::CollisionFileSpec& s) { s.primitives[1].kind = 9; }, false},
        {"bad mesh blob", [](tools::CollisionFileSpec& s) { s.contentType = 1, s.blob.assign(64, 0); }, false},
        {"bad hull blob", [](tools::CollisionFileSpec& s) { s.contentType = 2, s.blob.assign(64, 0); }, false},
    };
    for (const Case& c : cases) {
        tools::CollisionFileSpec spec = ThreeShapes();
        c.spoil(spec);
        const uint64_t before = heap.GetUsedSize();
        jxgl::CollisionSet* set = Load(tools::BuildCollisionFile(spec));
        EXPECT_EQ(set != nullptr, c.accepted) << c.what;
        if (set != nullptr) set->Release();
        EXPECT_EQ(heap.GetUsedSize(), before) << c.what << ": nothing kept";
    }
    // A file cut short of its size word.
    std::vector<uint8_t> bytes = tools::BuildCollisionFile(ThreeShapes());
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(Load(bytes), nullptr);
    bytes.resize(10);
    EXPECT_EQ(Load(bytes), nullptr);
}

// A mesh file and a hull file: one shape over the blob's data, which the set and the shape
// both hold; releasing the set gives everything back.
TEST_F(CollisionFile, MeshAndHullFilesGiveOneShapeOverTheirBlob) {
    Ball({0, 0, 0, 0}, 1.0f)->Release();  // the pool's first block stays with the system
    const uint64_t before = heap.GetUsedSize();
    struct Case {
        uint8_t contentType;
        std::vector<uint8_t> blob;
        uint8_t kind;
    };
    tools::HullSpec hull;
    hull.points = CubePoints(1.0f);
    const Case cases[] = {{1, tools::BuildBvhMeshBlob(CubeMesh(1.0f)), jxgl::kShapeMesh},
                          {2, tools::BuildHullBlob(hull), jxgl::kShapeConvex}};
    for (const Case& c : cases) {
        tools::CollisionFileSpec spec;
        spec.contentType = c.contentType;
        spec.blob = c.blob;
        spec.count = 1;
        spec.skip = 2;
        jxgl::CollisionSet* set = Load(tools::BuildCollisionFile(spec));
        ASSERT_NE(set, nullptr) << int(c.contentType);
        ASSERT_NE(set->Shape(0), nullptr);
        EXPECT_EQ(set->Shape(0)->kind, c.kind);
        EXPECT_TRUE(set->Shape(0)->ContainsPoint({0.5f, -0.5f, 0.25f, 1}));
        EXPECT_FALSE(set->Shape(0)->ContainsPoint({1.5f, 0, 0, 1}));
        set->Release();
        EXPECT_EQ(heap.GetUsedSize(), before) << int(c.contentType) << ": the blob's data was freed";
        // The same blob cut by one byte is refused.
        spec.blob.pop_back();
        EXPECT_EQ(Load(tools::BuildCollisionFile(spec)), nullptr) << int(c.contentType);
        EXPECT_EQ(heap.GetUsedSize(), before);
    }
}

} // namespace collision_file_test
