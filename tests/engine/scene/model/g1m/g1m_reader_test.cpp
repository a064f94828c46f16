// The G1M reader over builder-written files: the empty model, a model with every chunk kind,
// file and G1MF versions, unknown chunks, chunk order, and what a failed load gives back
// (hostile files, truncation at every offset, GPU objects of a failing last chunk).

#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scene/model/data/mesh_name_registry.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "engine/scene/model/g1m/g1m_format.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace g1m_reader_test {

using model_test::FullModel;
using model_test::ModelTest;
using tools::G1MVersion;

using ReaderTest = ModelTest;

TEST_F(ReaderTest, AG1MFOnlyFileIsAnEmptyModel) {
    const auto mark = Now();
    jxgl::CModelData* model = Load(tools::WriteG1M(tools::G1MModel{}));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->PeekRefCount(), 1);
    EXPECT_EQ(model->auxIndex, -1);
    EXPECT_EQ(model->auxCount, 1);
    EXPECT_EQ(model->boundsMin[3], 0.0f);
    EXPECT_EQ(model->boundsMax[0], 0.0f);
    EXPECT_EQ(model->meshGroups, nullptr);
    EXPECT_EQ(model->vertexBuffers, nullptr);
    EXPECT_EQ(model->hairGroups, nullptr);
    EXPECT_EQ(model->Release(), 0);
    ExpectBackTo(mark);
}

TEST_F(ReaderTest, AFullModelLoadsEveryTable) {
    ASSERT_TRUE(jxgl::CreateMeshNameRegistry(16));
    const auto mark = Now();
    jxgl::CModelData* model = Load(tools::WriteG1M(FullModel()));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->boundsMin[2], -3.0f);
    EXPECT_EQ(model->boundsMax[3], 1.0f);
    ASSERT_NE(model->matrices, nullptr);
    EXPECT_EQ(model->matrices->count, 2u);
    EXPECT_EQ(model->matrices->Matrix(1)[15], 1.0f);
    ASSERT_NE(model->sockets, nullptr);
    EXPECT_EQ(model->sockets->count, 1u);
    ASSERT_NE(model->materials, nullptr);
    EXPECT_EQ(model->materials->Records()[0].textureCount, 2);
    EXPECT_EQ(model->materials->Records()[0].a, 7);

    // Parameters: "fBW" gets tag 2 in its low half, a longer name does not; values of type 4
    // sit at the top of the region, the others at its bottom.
    const jxgl::MaterialParamSet& set = *model->materialParams->Sets()[0];
    ASSERT_EQ(set.paramCount, 3u);
    EXPECT_EQ(set.Params()[0].tag, 0x00050002u);
    EXPECT_EQ(set.Params()[1].tag, 0x00050007u);
    EXPECT_STREQ(set.Params()[1].name, "fBWx");
    EXPECT_EQ(set.Params()[2].name, nullptr);
    EXPECT_EQ(set.Params()[2].valueBytes, 16u);
    const auto* bottom = static_cast<const std::uint8_t*>(set.Params()[0].value);
    const auto* top = static_cast<const std::uint8_t*>(set.Params()[2].value);
    EXPECT_EQ(static_cast<const std::uint8_t*>(set.Params()[1].value), bottom + 4);
    EXPECT_EQ(top - bottom, 16);  // 24 value bytes rounded up to 32: the top value starts 16 above the bottom
    float value = 0.0f;
    std::memcpy(&value, top + 12, 4);
    EXPECT_EQ(value, 4.0f);

    // Buffers and the layout's shared declaration came from the device.
    ASSERT_EQ(model->vertexBuffers->count, 1u);
    const jxgl::VertexBufferSlot& slot = model->vertexBuffers->Slots()[0];
    EXPECT_EQ(slot.stride, 12u);
    std::vector<std::uint8_t>* bytes = platform::gpu::NullGpuDevice::Bytes(slot.buffer->buffer, 0);
    ASSERT_NE(bytes, nullptr);
    float x = 0.0f;
    std::memcpy(&x, bytes->data() + 12, 4);
    EXPECT_EQ(x, 1.0f);
    ASSERT_EQ(model->indexBuffers->count, 1u);
    EXPECT_EQ(model->indexBuffers->Slots()[0].indexCount, 3u);
    ASSERT_EQ(model->vertexLayouts->count, 1u);
    EXPECT_NE(model->vertexLayouts->Layouts()[0]->declaration, nullptr);

    // Mesh groups: the skeleton attached, the kind runs, names hashed and registered.
    const jxgl::MeshGroupTable& groups = *model->meshGroups;
    ASSERT_EQ(groups.groupCount, 2u);
    EXPECT_EQ(groups.countOfKind[0], 1u);
    EXPECT_EQ(groups.countOfKind[1], 1u);
    EXPECT_EQ(groups.firstOfKind[1], &groups.Groups()[1]);
    const jxgl::MeshGroup& first = *groups.Groups()[0];
    ASSERT_NE(first.skeleton, nullptr);
    EXPECT_EQ(first.skeleton->jointCount, 2u);
    EXPECT_EQ(first.skeleton->totalJointCount, 4u);  // entries 1 and 2 of the second table add 0 and 2
    EXPECT_EQ(first.skeleton->Indices()[4], -3);
    EXPECT_EQ(first.joints[1].parent, 0);
    EXPECT_EQ(first.meshCountA, 2u);
    EXPECT_EQ(first.meshCountB, 1u);
    EXPECT_EQ(groups.Groups()[1]->kindFlag, 1u);
    const std::uint32_t hash = first.Meshes()[1]->nameHash;
    EXPECT_EQ(hash, jxgl::HashModelName("sixteen_chars_ab", 33));
    EXPECT_STREQ(jxgl::FindMeshName(hash), "sixteen_chars_ab");
    EXPECT_EQ(first.Meshes()[0]->unused, 0xFFFF);

    // Simulation chunks.
    const jxgl::CollisionShape* shapes = model->collisionGroups->Groups()[0].shapes;
    EXPECT_EQ(model->collisionGroups->Groups()[0].value, 11u);
    for (int k = 0; k < 3; ++k) {
        const float* a = shapes[0].axes[k];
        EXPECT_NEAR(std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]), 1.0f + k, 1e-6f) << k;
    }
    EXPECT_EQ(shapes[1].axes[0][0], 2.0f);  // type 2 keeps its axes
    EXPECT_EQ(model->collisionBlobs->Blobs()[0]->value, 5u);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(model->collisionBlobs->Blobs()[0] + 1)[3], 4);
    EXPECT_EQ(model->extraNodes->count, 2u);
    EXPECT_EQ(model->extraNodes->hasNegative, 0u);
    EXPECT_EQ(model->extraTable2->Record(1)[31], 1);
    ASSERT_NE(model->hairGroups, nullptr);
    EXPECT_EQ(model->hairGroups->Groups()[0].values[0], 7u);
    EXPECT_EQ(model->hairGroups->Groups()[0].positions[3], 1.0f);
    ASSERT_NE(model->clothNunv1, nullptr);
    const std::uint8_t* entry = model->clothNunv1->Entry(0);
    std::uint8_t* links = nullptr;
    std::memcpy(&links, entry + 120 + 16, sizeof links);
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links[47], 3);

    EXPECT_EQ(model->Release(), 0);
    jxgl::DestroyMeshNameRegistry();
    ExpectBackTo(mark);
}

// A model of one hair chunk: everything it places is counted by G1MF words 29 and 44..47.
tools::G1MModel HairOnly() {
    tools::G1MModel model = FullModel();
    model.skeletons.clear();
    model.matrices.reset();
    model.geometry.reset();
    model.chunks = {model.chunks[2]};
    return model;
}

TEST_F(ReaderTest, FileAndG1MFVersions) {
    struct Case {
        const char* what;
        std::function<void(tools::G1MModel*)> edit;
        bool loads;
    };
    const Case cases[] = {
        {"file 0002", [](tools::G1MModel* m) { m->fileVersion = G1MVersion("0002"); }, false},
        {"file 0003", [](tools::G1MModel* m) { m->fileVersion = G1MVersion("0003"); }, true},
        {"file 0008", [](tools::G1MModel* m) { m->fileVersion = G1MVersion("0008"); }, false},
        {"header gap", [](tools::G1MModel* m) { m->headerExtra = 40; }, true},
        {"G1MF 0020 drops the hair words",
         [](tools::G1MModel* m) {
             *m = HairOnly();
             m->g1mfVersion = G1MVersion("0020");
         },
         false},
        {"G1MF 0023 keeps them",
         [](tools::G1MModel* m) {
             *m = HairOnly();
             m->g1mfVersion = G1MVersion("0023");
         },
         true},
        {"G1MF 0099 reads 396 bytes", [](tools::G1MModel* m) { m->g1mfVersion = G1MVersion("0099"); }, true},
        {"under-counted G1MF", [](tools::G1MModel* m) { m->underCount = true; }, false},
    };
    for (const Case& c : cases) {
        tools::G1MModel model = FullModel();
        c.edit(&model);
        const auto mark = Now();
        jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
        EXPECT_EQ(loaded != nullptr, c.loads) << c.what;
        if (loaded != nullptr) loaded->Release();
        ExpectBackTo(mark, c.what);
    }
    EXPECT_EQ(jxgl::g1m::G1MFPayloadBytes(G1MVersion("0020")), 128u);
    EXPECT_EQ(jxgl::g1m::G1MFPayloadBytes(G1MVersion("0034")), 384u);
    EXPECT_EQ(jxgl::g1m::G1MFPayloadBytes(G1MVersion("0035")), 396u);
}

TEST_F(ReaderTest, UnknownChunksAndSectionsAreSkippedBySize) {
    tools::G1MModel model = FullModel();
    tools::G1MSubSection odd{0x77, {1, 2, 3, 4, 5}, {}};
    model.chunks.insert(model.chunks.begin(), tools::G1MSimChunk{"ABCD", 1, {odd}, 3});
    model.chunks.push_back({"COLL", G1MVersion("0013"), {odd}, 6});  // an unhandled type and trailing bytes
    model.geometry->sectionOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->hairGroups, nullptr);  // chunks behind them were read
    loaded->Release();
}

TEST_F(ReaderTest, GeometryBeforeSkeletonsLeavesTheGroupsUnskinned) {
    tools::G1MModel model = FullModel();
    model.geometryFirst = true;
    jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
    ASSERT_NE(loaded, nullptr);
    for (std::uint32_t g = 0; g < loaded->meshGroups->groupCount; ++g) {
        EXPECT_EQ(loaded->meshGroups->Groups()[g]->skeleton, nullptr);
        EXPECT_EQ(loaded->meshGroups->Groups()[g]->joints, nullptr);
    }
    loaded->Release();
}

TEST_F(ReaderTest, AFailingLastChunkLeavesNoGpuObjectAlive) {
    tools::G1MModel model = FullModel();
    model.chunks.push_back({"HAIR", G1MVersion("0013"), {tools::G1MHairGroups({}, G1MVersion("0012"))}});
    const auto mark = Now();
    EXPECT_EQ(Load(tools::WriteG1M(model)), nullptr);
    ExpectBackTo(mark);
}

TEST_F(ReaderTest, AFailedThirdVertexBufferReleasesExactlyTheTwoMade) {
    tools::G1MModel model;
    model.geometry.emplace();
    for (int i = 0; i < 3; ++i) {
        model.geometry->vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(12, {0, 0, 0}));
    }
    const auto mark = Now();
    test::LastNullGpu()->FailCreationAt(3);
    EXPECT_EQ(Load(tools::WriteG1M(model)), nullptr);
    ExpectBackTo(mark);
    test::LastNullGpu()->FailCreationAt(0);
}

// Each case edits the full model so that one bound or count check must refuse it.
TEST_F(ReaderTest, HostileFilesAreRefusedWithNothingLeft) {
    using Edit = std::function<void(tools::G1MModel*)>;
    auto g = [](tools::G1MModel* m) -> tools::G1MGeometry& { return *m->geometry; };
    struct Case {
        const char* what;
        Edit edit;
    };
    const Case cases[] = {
        {"a ninth skeleton", [](tools::G1MModel* m) { m->skeletons.resize(9, m->skeletons[0]); }},
        {"17 textures", [&](tools::G1MModel* m) { g(m).materials[0].textures.resize(17); }},
        {"33 vertex elements", [&](tools::G1MModel* m) { g(m).vertexLayouts[0].elements.resize(33); }},
        {"a layout naming buffer 1 of 1", [&](tools::G1MModel* m) { g(m).vertexLayouts[0].buffers = {1}; }},
        {"mesh group kind 2", [&](tools::G1MModel* m) { g(m).meshGroups[1].kind = 2; }},
        {"skeleton index 8", [&](tools::G1MModel* m) { g(m).meshGroups[0].skeletonIndex = 8; }},
        {"kind 0 in a second run", [&](tools::G1MModel* m) { g(m).meshGroups.push_back(g(m).meshGroups[0]); }},
        {"a submesh index past the table", [&](tools::G1MModel* m) { g(m).meshGroups[0].meshes[0].submeshes = {3}; }},
        {"a palette index past the table", [&](tools::G1MModel* m) { g(m).submeshes[2].paletteIndex = 2; }},
        {"a kind-1 position past the kind-0 meshes", [&](tools::G1MModel* m) { g(m).meshGroups[1].meshes[0].position = 3; }},
        {"stride x count past 4 GiB", [&](tools::G1MModel* m) { g(m).vertexBuffers[0].vertexCount = 0x40000000u; }},
        {"8-bit indices", [&](tools::G1MModel* m) { g(m).indexBuffers[0].bitsPerIndex = 8; }},
        {"a zero-length collision axis",
         [](tools::G1MModel* m) {
             tools::G1MCollisionShape flat;
             flat.axes[1] = {0, 0, 0, 0};
             m->chunks.push_back({"COLL", G1MVersion("0013"), {tools::G1MCollisionGroups({{0, {flat}}}, G1MVersion("0013"))}});
         }},
        {"a second collision group table",
         [](tools::G1MModel* m) { m->chunks.push_back(m->chunks[0]); }},
        {"old hair strand past its points",
         [](tools::G1MModel* m) {
             tools::G1MHairGroup hair;
             hair.strands.push_back({});
             hair.strands[0][24] = 1;  // segment 1..2 of two points
             hair.points = {{0, 0, 0}, {0, 1, 0}};
             m->chunks.push_back({"HAIR", G1MVersion("0011"), {tools::G1MHairGroups({hair}, G1MVersion("0011"))}});
         }},
        {"a sub-section larger than its chunk", [](tools::G1MModel* m) { m->chunks.back().trailingBytes = 0; m->chunks.back().sections[0].body.resize(3); }},
    };
    for (const Case& c : cases) {
        tools::G1MModel model = FullModel();
        c.edit(&model);
        const auto mark = Now();
        jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
        EXPECT_EQ(loaded, nullptr) << c.what;
        if (loaded != nullptr) loaded->Release();
        ExpectBackTo(mark, c.what);
    }
}

// Byte-level damage the writer cannot express: sizes and offsets patched in place.
TEST_F(ReaderTest, DamagedSizesAndOffsetsAreRefused) {
    tools::G1MModel one;
    one.skeletons.push_back(FullModel().skeletons[0]);
    const std::vector<std::uint8_t> base = tools::WriteG1M(one);
    const std::size_t g1ms = 24 + 12 + 384;  // the skeleton chunk behind the header and G1MF
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"headerSize below 24", 12, 20},
        {"a chunk size below 12", g1ms + 8, 11},
        {"jointDataOffset inside the index tables", g1ms + 12, 28 + 8},
        {"a negative index count", g1ms + 20, 0xFFFF0000u | 2u},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = base;
        std::memcpy(bytes.data() + c.at, &c.value, 4);
        const auto mark = Now();
        EXPECT_EQ(Load(bytes), nullptr) << c.what;
        ExpectBackTo(mark, c.what);
    }
    // The unpatched file loads, so each refusal above is the patch's.
    jxgl::CModelData* loaded = Load(base);
    ASSERT_NE(loaded, nullptr);
    loaded->Release();

    // A sub-section whose size word is below its own head.
    tools::G1MModel extra;
    extra.chunks.push_back({"EXTR", 1, {tools::G1MExtraTable2(1)}});
    std::vector<std::uint8_t> bytes = tools::WriteG1M(extra);
    const std::uint32_t seven = 7;
    std::memcpy(bytes.data() + 24 + 12 + 384 + 12 + 4 + 4, &seven, 4);
    EXPECT_EQ(Load(bytes), nullptr);
}

TEST_F(ReaderTest, TruncationAtEveryOffsetFailsCleanly) {
    const std::vector<std::uint8_t> bytes = tools::WriteG1M(FullModel());
    const auto mark = Now();
    for (std::size_t size = 1; size < bytes.size(); ++size) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        jxgl::CModelData* loaded = Load(cut);
        EXPECT_EQ(loaded, nullptr) << size;
        if (loaded != nullptr) loaded->Release();
    }
    ExpectBackTo(mark);
}

TEST_F(ReaderTest, EmptyModelsShareTheEmptyPaletteTable) {
    const auto mark = Now();
    jxgl::CModelData* model = jxgl::CreateEmptyModelData(&services.Allocator());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->jointPalettes, jxgl::EmptyJointPaletteTable());
    EXPECT_EQ(model->jointPalettes->count, 0u);
    EXPECT_EQ(model->Release(), 0);
    ExpectBackTo(mark);
}

} // namespace g1m_reader_test
