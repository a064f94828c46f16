// The geometry chunk across its versions: buffer header sizes, index padding, mesh group
// header sizes, stored or computed mesh positions, and the palette bases and joint ranges
// of the finishing pass.

#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"

#include <gtest/gtest.h>

namespace g1m_geometry_test {

using model_test::FullModel;
using model_test::ModelTest;
using tools::G1MVersion;
using GeometryTest = ModelTest;

// Version conversions: each version of the full model loads with the same palette bases; the
// four group values are computed up to 0041 and read from 0042 on; kind-1 positions are the
// mesh index before 0044.
TEST_F(GeometryTest, VersionsReadTheirOwnHeaders) {
    struct Case {
        const char* version;
        std::uint32_t values[4];
        std::uint8_t secondPositions[2];
    };
    const Case cases[] = {
        {"0040", {1, 3, 1, 4}, {0, 1}},   // plain joints 1..3, flagged 1..4
        {"0041", {1, 3, 1, 4}, {0, 1}},
        {"0042", {10, 11, 12, 13}, {0, 1}},
        {"0044", {10, 11, 12, 13}, {2, 0}},
    };
    for (const Case& c : cases) {
        tools::G1MModel model = FullModel();
        model.geometry->version = G1MVersion(c.version);
        model.geometry->meshGroups[0].values = {10, 11, 12, 13};
        jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
        ASSERT_NE(loaded, nullptr) << c.version;
        const jxgl::MeshGroup& first = *loaded->meshGroups->Groups()[0];
        const jxgl::MeshGroup& second = *loaded->meshGroups->Groups()[1];
        // Meshes of submeshes {0, 1}, {1, 2}, {2} over palettes of 3 and 2 entries.
        EXPECT_EQ(first.paletteTotal, 5u) << c.version;
        EXPECT_EQ(first.Meshes()[0]->paletteBase, 0u) << c.version;
        EXPECT_EQ(first.Meshes()[1]->paletteBase, 0u) << c.version;  // starts on the palette in use
        EXPECT_EQ(first.Meshes()[2]->paletteBase, 3u) << c.version;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(first.values[i], c.values[i]) << c.version << " value " << i;
        EXPECT_EQ(second.paletteTotal, 5u) << c.version;
        for (int m = 0; m < 2; ++m) {
            EXPECT_EQ(second.Meshes()[m]->position, c.secondPositions[m]) << c.version;
            const std::uint32_t base = first.Meshes()[c.secondPositions[m]]->paletteBase;
            EXPECT_EQ(second.Meshes()[m]->paletteBase, base) << c.version;
        }
        EXPECT_EQ(loaded->vertexBuffers->Slots()[0].buffer->byteSize, 36u) << c.version;
        EXPECT_EQ(loaded->indexBuffers->Slots()[0].indexCount, 3u) << c.version;
        loaded->Release();
    }
}

TEST_F(GeometryTest, TypeThreeMeshesAreNotCountedFrom0042) {
    for (const char* version : {"0041", "0042"}) {
        tools::G1MModel model = FullModel();
        model.geometry->version = G1MVersion(version);
        model.geometry->meshGroups[0].meshes[0].meshType = 3;
        model.geometry->meshGroups[0].meshes[0].submeshes = {2};  // palette 1 ahead of the others
        jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
        ASSERT_NE(loaded, nullptr);
        const jxgl::MeshGroup& first = *loaded->meshGroups->Groups()[0];
        const bool skipped = version[3] == '2';
        EXPECT_EQ(first.Meshes()[1]->paletteBase, skipped ? 0u : 2u) << version;
        EXPECT_EQ(first.Meshes()[2]->paletteBase, skipped ? 3u : 5u) << version;
        EXPECT_EQ(first.paletteTotal, skipped ? 5u : 7u) << version;
        loaded->Release();
    }
}

TEST_F(GeometryTest, OddIndexDataIsPaddedToFourBytes) {
    tools::G1MModel model = FullModel();
    model.geometry->indexBuffers = {{16, 0, {0, 1, 2}}, {32, 0, {5}}, {16, 0, {1, 2}}};
    model.geometry->meshGroups.clear();
    jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->indexBuffers->count, 3u);
    EXPECT_EQ(loaded->indexBuffers->Slots()[1].indexCount, 1u);
    EXPECT_EQ(loaded->indexBuffers->Slots()[2].bitsPerIndex, 16u);
    EXPECT_NE(loaded->submeshes, nullptr);  // the section behind the padded data was found
    loaded->Release();
}

TEST_F(GeometryTest, NameHashesTakeAtMostSixteenCharacters) {
    EXPECT_EQ(jxgl::HashModelName("", 33), 0u);
    EXPECT_EQ(jxgl::HashModelName("a", 33), 97u + 97u * 31u);
    tools::G1MModel model = FullModel();
    model.geometry->meshGroups[0].meshes[1].name = "sixteen_chars_abEXTRA";
    jxgl::CModelData* loaded = Load(tools::WriteG1M(model));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->meshGroups->Groups()[0]->Meshes()[1]->nameHash, jxgl::HashModelName("sixteen_chars_ab", 33));
    loaded->Release();
}

} // namespace g1m_geometry_test
