// The model render set and its draw records: group runs counted from the two mesh-group
// lists, records in group and class order holding references on the render resource cache
// (all given back with the set), palettes shared between draws, table indices past their
// tables and unknown texture indices refused, the alpha reference rule, type-3 and type-4
// meshes, and the group buffer packed from the kept buffer copies.

#include "engine/render/render_resource_cache.h"
#include "engine/scene/resource/model_buffer_factory.h"
#include "engine/scene/setting/model_render_set.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace model_render_set_test {

std::uint32_t Word(const quon::RenderValue* v) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v)); }

class ModelRenderSetTest : public model_test::ModelTest {
protected:
    /// Loads the model (keeping buffer copies when `keep`) and builds its set on `cache`.
    quon::ModelRenderSet* Build(const tools::G1MModel& model, quon::CRenderResourceCache* cache, bool keep = false,
                                std::int32_t threshold = -1) {
        const std::vector<std::uint8_t> bytes = tools::WriteG1M(model);
        quon::CModelBufferFactory factory(&services.Allocator(), keep);
        jxgl::CModelData* data = Load(bytes, &factory);
        if (data == nullptr) return nullptr;
        if (keep) factory.FinishKeptBufferList(data);
        quon::SModelRenderSetBuild build;
        build.draw = {cache, nullptr, threshold};
        build.keptCopies = keep ? &factory : nullptr;
        return quon::BuildModelRenderSet(data, &services.Allocator(), build);
    }
};

TEST_F(ModelRenderSetTest, RecordsFollowGroupsAndClassesAndHoldCacheReferences) {
    const Mark mark = Now();
    quon::CRenderResourceCache cache(&services.Allocator());
    tools::G1MModel model = model_test::FullModel();
    model.geometry->submeshes[0].words[quon::SubmeshParamSet] = quon::kNoSubmeshEntry;
    model.geometry->meshGroups[1].meshes[1].submeshes = {0};  // one draw in the second list
    tools::G1MMeshGroup lod = model.geometry->meshGroups[0];
    lod.meshes = {{"lod", 0, 0, 0, 0, {2}}};
    lod.meshCountA = 1;
    // A second group of the first kind (kinds run in one block each).
    model.geometry->meshGroups.insert(model.geometry->meshGroups.begin() + 1, lod);
    quon::ModelRenderSet* set = Build(model, &cache);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->groupCount, 2u);
    const std::uint32_t runs[6] = {4, 1, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(set->groupRuns[i], runs[i]) << i;
    ASSERT_EQ(set->drawItemCount, 7u);
    // Group 0: body (0, 1), sixteen_chars_ab (1, 2), tail (2), lod_b (0); group 1: lod (2).
    const char* pieces[] = {"body", "body", "sixteen_chars_ab", "sixteen_chars_ab", "tail", "lod_b", "lod"};
    const std::uint32_t submeshes[] = {0, 1, 1, 2, 2, 0, 2};
    for (std::uint32_t i = 0; i < 7; ++i) {
        const quon::DrawItem& r = set->templates[i];
        EXPECT_EQ(Word(r.shader), jxgl::HashModelName(pieces[i], 33)) << i;
        EXPECT_EQ(Word(r.textures), submeshes[i]) << i;
        EXPECT_NE(r.indexBuffer, nullptr) << i;
        EXPECT_NE(r.vertexDeclaration, nullptr) << i;
        ASSERT_NE(r.vertexStreams, nullptr) << i;
        const auto* binding = static_cast<const quon::SVertexBufferBinding*>(r.vertexStreams->data);
        EXPECT_EQ(binding->stride, 12u);
        EXPECT_EQ(binding->vertexCount, 3u);
        EXPECT_NE(r.material, nullptr) << "the shader entry's sampler record " << i;
        EXPECT_NE(r.renderState, nullptr) << "the stage table " << i;
        EXPECT_EQ(r.unused10, nullptr) << "no texture constants for type 0 " << i;
        EXPECT_EQ(r.unused13, nullptr) << i;
        // Descriptors: one per pass of the submesh.
        const std::uint32_t passes = model.geometry->submeshes[submeshes[i]].records.size();
        if (passes == 0) {
            EXPECT_EQ(r.drawRange, nullptr) << i;
        } else {
            ASSERT_NE(r.drawRange, nullptr) << i;
            EXPECT_EQ(r.drawRange->Count(), passes) << i;
            const auto* d = static_cast<const quon::SDrawPassDescriptor*>(r.drawRange->data);
            EXPECT_EQ(d->words[3] & 0x80000000u, 0x80000000u);
            EXPECT_EQ(d->words[4], 1u << 12) << "one vertex buffer";
            EXPECT_EQ(d->words[10], 0x00BBBB55u);
        }
    }
    EXPECT_EQ(set->templates[0].parameters, nullptr) << "submesh 0 names no parameter set";
    EXPECT_EQ(reinterpret_cast<void*>(set->templates[1].parameters), set->model->materialParams->Sets()[0]);
    ASSERT_EQ(set->materialCount, 6u) << "distinct piece ids, lod_a's too (a piece without draws)";
    EXPECT_EQ(set->materialHashes[3], jxgl::HashModelName("lod_a", 33));
    EXPECT_EQ(set->materialHashes[5], jxgl::HashModelName("lod", 33));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(set->centre[k], 0.0f);
        EXPECT_EQ(set->halfExtent[k], static_cast<float>(k + 1));
    }
    EXPECT_GT(cache.EntryCount(), 0u);
    quon::DestroyModelRenderSet(set);
    EXPECT_EQ(cache.EntryCount(), 0u) << "every reference given back";
    ExpectBackTo(mark, "set released");
}

TEST_F(ModelRenderSetTest, DrawsOfOnePaletteShareItsRows) {
    quon::CRenderResourceCache cache(&services.Allocator());
    tools::G1MModel model = model_test::FullModel();
    quon::ModelRenderSet* set = Build(model, &cache);
    ASSERT_NE(set, nullptr);
    // body draws submeshes 0 and 1, both of palette 0 (joints 1, 2 and a flagged one).
    const quon::RenderValue* palette = set->templates[0].transformRows;
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(set->templates[1].transformRows, palette);
    EXPECT_EQ(palette->Count(), 9u);
    EXPECT_EQ(palette->refCount, 3u) << "one reference per record: submeshes 0, 1 and 1";
    // Joint 1 sits at (1, 2, 0): its parent's translation plus its own; joint 2 is not in
    // the skeleton and gives identity rows.
    const auto* rows = static_cast<const float*>(palette->data);
    EXPECT_EQ(rows[3], 1.0f);
    EXPECT_EQ(rows[7], 2.0f);
    EXPECT_EQ(rows[12], 1.0f);
    EXPECT_EQ(rows[12 + 3], 0.0f);
    EXPECT_NE(set->templates[4].transformRows, palette) << "the tail's submesh 2 uses palette 1";
    // The palette key: bone count x 4096 in bits 4.. of the high word.
    EXPECT_EQ(static_cast<const std::uint64_t*>(set->templates[0].extraBuffer->data)[0], std::uint64_t{3 * 4096u << 4} << 32);
    quon::DestroyModelRenderSet(set);
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(ModelRenderSetTest, IndicesPastTheirTablesAreRefused) {
    const Mark mark = Now();
    quon::CRenderResourceCache cache(&services.Allocator());
    const struct {
        std::uint32_t word;
        std::uint32_t value;
    } cases[] = {{quon::SubmeshLayout, 1},     {quon::SubmeshShaderEntry, 1}, {quon::SubmeshParamSet, 1},
                 {quon::SubmeshMaterial, 1},   {quon::SubmeshIndexBuffer, 1}, {quon::SubmeshIndexBuffer, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        tools::G1MModel model = model_test::FullModel();
        model.geometry->submeshes[1].words[c.word] = c.value;
        EXPECT_EQ(Build(model, &cache), nullptr) << c.word << " " << c.value;
    }
    tools::G1MModel model = model_test::FullModel();
    model.geometry->vertexLayouts[0].buffers = {0, 3};  // a stream past the vertex buffers
    EXPECT_EQ(Build(model, &cache), nullptr);
    EXPECT_EQ(cache.EntryCount(), 0u);
    ExpectBackTo(mark, "refused sets give everything back");
}

TEST_F(ModelRenderSetTest, TextureIndicesOfTypeOneMeshes) {
    const Mark mark = Now();
    quon::CRenderResourceCache cache(&services.Allocator());
    const struct {
        std::uint16_t index;
        std::uint32_t secondTable;
        std::uint32_t rows;  ///< 0: refused
    } cases[] = {{0x8005, 6, 0}, {0x2715, 6, 2}, {0x2715, 5, 0}, {1, 0, 4}, {2, 0, 0}, {20000, 6, 0}};
    for (const auto& c : cases) {
        tools::G1MModel model = model_test::FullModel();
        model.chunks[1].sections[1] = tools::G1MExtraTable2(c.secondTable);
        model.geometry->meshGroups[0].meshes[2].meshType = 1;
        model.geometry->meshGroups[0].meshes[2].w10 = c.index;
        quon::ModelRenderSet* set = Build(model, &cache);
        if (c.rows == 0) {
            EXPECT_EQ(set, nullptr) << c.index;
            continue;
        }
        ASSERT_NE(set, nullptr) << c.index;
        const quon::RenderValue* constants = set->templates[4].unused10;  // the tail's draw
        ASSERT_NE(constants, nullptr) << c.index;
        EXPECT_EQ(constants->Count(), c.rows);
        const auto* d = static_cast<const quon::SDrawPassDescriptor*>(set->templates[4].drawRange->data);
        EXPECT_EQ(d->words[1], c.rows << 20);
        quon::DestroyModelRenderSet(set);
    }
    EXPECT_EQ(cache.EntryCount(), 0u);
    ExpectBackTo(mark);
}

TEST_F(ModelRenderSetTest, AlphaReferenceTypeThreeAndTypeFourMeshes) {
    EXPECT_EQ(quon::AlphaReference(300, 9), 255);
    EXPECT_EQ(quon::AlphaReference(255, 9), 255);
    EXPECT_EQ(quon::AlphaReference(-5, 9), 9);
    EXPECT_EQ(quon::AlphaReference(0, 9), 0);
    EXPECT_EQ(quon::AlphaReference(254, 9), 254);
    quon::CRenderResourceCache cache(&services.Allocator());
    tools::G1MModel model = model_test::FullModel();
    model.geometry->sockets[0][15] = 0;
    std::uint8_t* socket = reinterpret_cast<std::uint8_t*>(model.geometry->sockets[0].data());
    socket[63] = 77;  // the entry's own alpha reference
    model.geometry->meshGroups[0].meshes[0].meshType = 3;
    model.geometry->meshGroups[0].meshes[0].w10 = 0x1234;
    model.geometry->meshGroups[0].meshes[2].meshType = 4;
    model.geometry->submeshes[2].words[quon::SubmeshShaderEntry] = quon::kNoSubmeshEntry;
    for (std::int32_t threshold : {-5, 300}) {
        quon::ModelRenderSet* set = Build(model, &cache, false, threshold);
        ASSERT_NE(set, nullptr);
        const auto* sampler = static_cast<const std::uint8_t*>(set->templates[0].material->data);
        EXPECT_EQ(sampler[64], threshold < 0 ? 77 : 255);
        // Type 3: one descriptor with its value in word 12.
        ASSERT_EQ(set->templates[0].drawRange->Count(), 1u);
        const auto* d = static_cast<const quon::SDrawPassDescriptor*>(set->templates[0].drawRange->data);
        EXPECT_EQ(d->words[12], 0x1234u);
        EXPECT_EQ(d->words[3] & 0x80000000u, 0u);
        // Type 4 (the tail): an empty block; no shader entry leaves the sampler out but keeps the descriptors.
        EXPECT_NE(set->templates[4].unused13, nullptr);
        EXPECT_EQ(set->templates[4].material, nullptr);
        ASSERT_NE(set->templates[4].drawRange, nullptr);
        EXPECT_EQ(set->templates[4].drawRange->Count(), 2u);
        quon::DestroyModelRenderSet(set);
    }
    EXPECT_EQ(cache.EntryCount(), 0u);
}

TEST_F(ModelRenderSetTest, TheGroupBufferPacksTheKeptCopies) {
    const Mark mark = Now();
    tools::G1MModel model = model_test::FullModel();
    // Buffer 0: position, two texture coordinates and four byte indices; all positions equal.
    std::vector<float> floats;
    for (int v = 0; v < 3; ++v) floats.insert(floats.end(), {2.0f, -4.0f, 0.0f, 0.5f, 0.25f, 0.0f});
    tools::G1MVertexBuffer buffer = tools::G1MVertexBuffer::Floats(24, floats);
    std::memset(buffer.data.data() + 20, 7, 4);  // the indices of vertex 0
    model.geometry->vertexBuffers[0] = buffer;
    model.geometry->vertexLayouts[0].elements = {{0, 0, 2, 0, 0, 0}, {0, 12, 1, 0, 5, 0}, {0, 20, 5, 0, 2, 0}};
    quon::ModelRenderSet* set = Build(model, nullptr, true);
    ASSERT_NE(set, nullptr);
    const quon::SModelGroupBuffer& g = set->groupBuffer;
    ASSERT_EQ(g.vertexCount, 1u);
    ASSERT_EQ(g.indexCount, 1u);
    EXPECT_EQ(g.indices[0].elementSize, 2u);
    EXPECT_EQ(g.indices[0].count, 3u);
    EXPECT_EQ(g.vertices[0].stride, 12u + 8u + 4u);
    EXPECT_EQ(g.layouts[0].texCoordOffset, 12u);
    EXPECT_EQ(g.layouts[0].indexOffset, 20u);
    EXPECT_EQ(g.layouts[0].weightOffset, 0xFFFFFFFFu);
    const auto* packed = static_cast<const std::uint8_t*>(g.vertices[0].data);
    float uv[2];
    std::memcpy(uv, packed + 12, 8);
    EXPECT_EQ(uv[1], 0.25f);
    EXPECT_EQ(packed[20], 7);
    // Every axis was flat: max = min + |min| x 0.0000119209.
    EXPECT_EQ(g.boxes[0].min[0], 2.0f);
    EXPECT_EQ(g.boxes[0].max[0], 2.0f + 2.0f * quon::kEmptyAxisGrowth);
    EXPECT_EQ(g.boxes[0].max[1], -4.0f + 4.0f * quon::kEmptyAxisGrowth);
    EXPECT_EQ(g.boxes[0].max[2], 0.0f);
    quon::DestroyModelRenderSet(set);
    // An element past its buffer's stride refuses the group buffer and the set.
    model.geometry->vertexLayouts[0].elements[1].offset = 20;
    EXPECT_EQ(Build(model, nullptr, true), nullptr);
    ExpectBackTo(mark);
}

TEST_F(ModelRenderSetTest, KeptListsGrowAndNamesCompare) {
    const Mark mark = Now();
    tools::G1MModel model = model_test::FullModel();
    model.geometry->vertexBuffers.assign(129, model.geometry->vertexBuffers[0]);
    const std::vector<std::uint8_t> bytes = tools::WriteG1M(model);
    {
        quon::CModelBufferFactory factory(&services.Allocator(), true);
        jxgl::CModelData* data = Load(bytes, &factory);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(factory.KeptVertexCount(), 129u);
        EXPECT_EQ(factory.KeptVertexCapacity(), 256u);
        EXPECT_TRUE(factory.FinishKeptBufferList(data));
        EXPECT_NE(factory.GetKeptBuffer(128), nullptr);
        EXPECT_EQ(factory.GetKeptBuffer(129), nullptr);
        data->Release();
    }
    ExpectBackTo(mark, "the factory frees its copies");
    quon::CModelBufferFactory factory(&services.Allocator());
    EXPECT_EQ(factory.HashName("@1A2B", 33), 0x1A2Bu);
    char plain[8] = "x";
    const std::uint32_t h = jxgl::HashModelName("x", 33);
    char at[16];
    std::snprintf(at, sizeof at, "@%X", h);
    EXPECT_EQ(factory.CompareNames(at, plain), 0) << "one \"@\" name: the hashes";
    EXPECT_NE(factory.CompareNames("@1", "@01x"), 0) << "both \"@\": the texts";
    EXPECT_EQ(factory.CompareNames("body", "body"), 0);
    EXPECT_NE(factory.CompareNames("body", "tail"), 0);
}

} // namespace model_render_set_test
