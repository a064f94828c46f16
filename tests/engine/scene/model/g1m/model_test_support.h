#pragma once
// Test support of the model tests: a null graphics device with core services, model loading
// from builder-written bytes, leak checks (heap bytes and live GPU objects), and one model
// that has a bit of every chunk kind.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/model/g1m_writer.h"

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

/// Bytes of u32 words.
inline std::vector<std::uint8_t> WordBytes(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), std::data(words), out.size());
    return out;
}

/// A NUNO 5 entry of two sub-entries: the first with every flag (2 points, one 12-byte, one
/// wide and two 4-byte values, a 3-byte block, two records), the second empty. Up to 0032
/// (`old`) the 4-byte per-point array is absent and the wide record is 36 bytes of the words
/// 100..108.
inline tools::G1MNuno5Entry Nuno5Entry(bool old) {
    tools::G1MNuno5Entry entry;
    entry.header = {1, 2, 0, 4, 5, 6, 7, 8, 9};
    tools::G1MNuno5SubEntry sub;
    sub.header = {7, 2, 1, 0, 0, 0, 1, 0, 2, 0, 0xAA, 0xBB};
    sub.block = {1, 2, 3};
    std::vector<std::uint8_t> wide(72, 9);
    if (old) wide = WordBytes({100, 101, 102, 103, 104, 105, 106, 107, 108});
    sub.arrays = {std::vector<std::uint8_t>(88, 1), std::vector<std::uint8_t>(64, 2), std::vector<std::uint8_t>(48, 3),
                  old ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(8, 4), std::vector<std::uint8_t>(12, 5),
                  {}, {}, {}, wide, {}, std::vector<std::uint8_t>(8, 11)};
    sub.records = {{{1, 2, 3}, {7, 8, 9}}, {{4, 5, 6}, {}}};
    entry.subEntries = {sub, tools::G1MNuno5SubEntry{}};
    return entry;
}

/// A SOFT mesh of `version` with a bit of every part: two nodes (the first with float 16 at
/// 1.0), one link of two pairs, one record of three values, one pointer list {5, 6}, one u32,
/// one 12-byte and one 32-byte value where the header holds their counts, and a block.
inline tools::G1MSoftMesh SoftMesh(std::uint32_t version) {
    const std::uint32_t header = tools::G1MSoftMeshHeaderBytes(version);
    const bool lists = version >= G1MVersion("0015");
    const std::uint32_t nodeBytes = version == G1MVersion("0013")                                    ? 92u
                                    : version == G1MVersion("0014") || version == G1MVersion("0015") ? 96u
                                                                                                     : 68u;
    tools::G1MSoftMesh mesh;
    mesh.header = {1, lists ? 2u : 0u, lists ? 0u : 2u, 1, 1, 1, 1, 0, 0, header >= 40 ? 1u : 0u, header >= 44 ? 1u : 0u};
    if (lists) mesh.parts.push_back(WordBytes({1, 1}));
    std::vector<std::uint8_t> nodes(2 * nodeBytes, 0);
    const float one = 1.0f, two = 2.0f;
    std::memcpy(nodes.data() + 16 * 4, &one, 4);
    std::memcpy(nodes.data() + nodeBytes + 16 * 4, &two, 4);
    mesh.parts.push_back(nodes);
    std::vector<std::uint8_t> link(40, 0x33);
    const std::uint32_t pairs = 2;
    std::memcpy(link.data() + 36, &pairs, 4);
    link.insert(link.end(), 16, 0x44);
    link.insert(link.end(), version < G1MVersion("0014") ? 8 : 32, 0x55);
    mesh.parts.push_back(link);
    mesh.parts.push_back(WordBytes({0x66, 3, 10, 11, 12}));
    mesh.parts.push_back(WordBytes({2, 5, 6}));
    mesh.parts.push_back(WordBytes({0x77}));
    if (header >= 40) mesh.parts.push_back(std::vector<std::uint8_t>(12, 0x88));
    if (header >= 44) mesh.parts.push_back(std::vector<std::uint8_t>(32, 0x99));
    mesh.parts.push_back(WordBytes({8, 0xABCD}));
    return mesh;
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
    model.chunks.push_back({"NUNO", G1MVersion("0033"), {tools::G1MNuno5({Nuno5Entry(false)}, G1MVersion("0033"))}});
    const std::uint32_t softVersion = G1MVersion("0016");
    model.chunks.push_back({"SOFT", softVersion,
                            {tools::G1MSoftGroups({{{0, 0, 0, 0, 2}}}),
                             tools::G1MSoftMeshes({SoftMesh(softVersion)}, softVersion)}});
    return model;
}

} // namespace model_test
