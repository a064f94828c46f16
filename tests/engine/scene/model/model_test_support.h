#pragma once
// Test support of the model tests: a null graphics device with core services, model loading
// from builder-written bytes, leak checks (heap bytes and live GPU objects), and one model
// that has a bit of every chunk kind.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model/g1m_reader.h"
#include "engine/scene/model/model_data.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/g1m_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace model_test {

using tools::G1MVersion;

/// Services, a null device and the loader.
class ModelTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
    }
    jxgl::CModelData* Load(const std::vector<std::uint8_t>& bytes, jxgl::IModelLoadCallbacks* callbacks = nullptr) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        return jxgl::LoadModelData(&stream, device, &services.Allocator(), callbacks);
    }
    /// What a load must give back when it fails or its model is released.
    struct Mark {
        std::uint64_t heap;
        std::int32_t gpuObjects;
    };
    Mark Now() const { return {services.Allocator().GetUsedSize(), test::LastNullGpu()->LiveObjects()}; }
    void ExpectBackTo(const Mark& mark, const char* what = "") const {
        EXPECT_EQ(services.Allocator().GetUsedSize(), mark.heap) << what;
        EXPECT_EQ(test::LastNullGpu()->LiveObjects(), mark.gpuObjects) << what;
    }
};

inline std::vector<std::uint8_t> FloatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

/// A 116-byte NUNV entry header whose words 1..3 count its arrays.
inline tools::G1MListEntry NunvEntry(std::uint32_t points, std::uint32_t links, std::uint32_t extras) {
    tools::G1MListEntry entry;
    entry.header.assign(116, 0);
    const std::uint32_t words[3] = {points, links, extras};
    std::memcpy(entry.header.data() + 4, words, 12);
    entry.arrays = {std::vector<std::uint8_t>(points * 16, 1), std::vector<std::uint8_t>(points * 24, 2),
                    std::vector<std::uint8_t>(links * 48, 3), std::vector<std::uint8_t>(extras * 4, 4)};
    return entry;
}

/// A model with a bit of everything: one scaled skeleton with both index tables, two
/// matrices, every geometry section (two mesh groups, kind 0 and kind 1), collision,
/// extra, hair and cloth chunks.
inline tools::G1MModel FullModel() {
    tools::G1MModel model;
    tools::G1MSkeleton skeleton;
    skeleton.flags = 1;
    skeleton.indexA = {0, 1};
    skeleton.indexB = {5, -1, -3};
    skeleton.joints.resize(2);
    skeleton.joints[0].translation = {1.0f, 0.0f, 0.0f, 1.0f};
    skeleton.joints[1].parent = 0;
    skeleton.joints[1].translation = {0.0f, 2.0f, 0.0f, 1.0f};
    model.skeletons.push_back(skeleton);
    model.matrices = std::vector<std::array<float, 16>>(2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    tools::G1MGeometry g;
    g.boundsMin = {-1.0f, -2.0f, -3.0f};
    g.boundsMax = {1.0f, 2.0f, 3.0f};
    g.sockets.push_back({});
    g.materials.push_back({7, 9, {{}, {}}});
    g.paramSets.push_back({{"fBW", 0x00050007u, 1, 1, FloatBytes({0.5f})},
                           {"fBWx", 0x00050007u, 1, 1, FloatBytes({0.25f})},
                           {"", 0, 4, 4, FloatBytes({1, 2, 3, 4})}});
    g.vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(12, {0, 0, 0, 1, 0, 0, 0, 1, 0}));
    g.vertexLayouts.push_back({{0}, {{0, 0, 2, 0, 0, 0}}});
    g.palettes = {{{0, 1, 0}, {0, 2, 0}, {0, 0x80000004u, 0}}, {{0, 3, 0}, {0, 0x80000001u, 0}}};
    g.indexBuffers.push_back({16, 0, {0, 1, 2}});
    g.submeshes = {{0, {}, {{}}}, {0, {}, {}}, {1, {}, {{}, {}}}};
    tools::G1MMeshGroup first;
    first.meshes = {{"body", 0, 0, 0, 0, {0, 1}}, {"sixteen_chars_ab", 0, 0, 1, 0, {1, 2}}, {"tail", 0, 0, 2, 0, {2}}};
    first.meshCountA = 2;
    tools::G1MMeshGroup second;
    second.kind = 1;
    second.flag = true;
    second.meshes = {{"lod_a", 0, 0, 2, 0, {}}, {"lod_b", 0, 0, 0, 0, {}}};
    second.meshCountA = 2;
    g.meshGroups = {first, second};
    model.geometry = g;

    const std::uint32_t collVersion = G1MVersion("0013");
    tools::G1MCollisionShape box;
    box.halfExtents = {1.0f, 2.0f, 3.0f};
    tools::G1MCollisionShape capsule;
    capsule.type = 2;
    capsule.axes[0] = {2.0f, 0.0f, 0.0f, 0.0f};
    model.chunks.push_back({"COLL", collVersion,
                            {tools::G1MCollisionGroups({{11, {box, capsule}}}, collVersion),
                             tools::G1MCollisionBlobs({{5, {1, 2, 3, 4}}})}});
    model.chunks.push_back({"EXTR", G1MVersion("0010"), {tools::G1MExtraNodes({{1, 2}, {3, 4}}), tools::G1MExtraTable2(2)}});
    tools::G1MHairGroup hair;
    hair.headerFloats = {9.8f, 0.5f, 0.25f};
    hair.strands.push_back({});
    hair.strands[0][24] = 0;
    hair.values = {7};
    hair.points = {{0, 0, 0}, {1, 0, 0}};
    model.chunks.push_back({"HAIR", G1MVersion("0012"), {tools::G1MHairGroups({hair}, G1MVersion("0012"))}});
    model.chunks.push_back({"NUNV", G1MVersion("0011"), {tools::G1MList(1, {NunvEntry(2, 1, 3)})}});
    return model;
}

} // namespace model_test
