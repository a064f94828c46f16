// The model render set: group runs counted from the two mesh-group lists, templates in group
// and run order carrying material hash, node index and parameter set, bounds as half extents
// and centre, and a set whose release gives the model back.

#include "engine/scene/setting/model_render_set.h"
#include "tests/engine/scene/model/model_test_support.h"

#include <gtest/gtest.h>

namespace model_render_set_test {

class ModelRenderSetTest : public model_test::ModelTest {
protected:
    quon::ModelRenderSet* Build(const tools::G1MModel& model) {
        const std::vector<std::uint8_t> bytes = tools::WriteG1M(model);
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        return quon::LoadModelRenderSet(&stream, device, &services.Allocator(), nullptr);
    }
};

TEST_F(ModelRenderSetTest, RunsTemplatesAndBoundsFollowTheMeshGroups) {
    const Mark mark = Now();
    tools::G1MModel model = model_test::FullModel();
    model.geometry->submeshes[2].words[4] = 1;  // the tail's draw uses material 1
    model.geometry->materials.push_back(model.geometry->materials[0]);
    model.geometry->meshGroups[1].meshes[1].submeshes = {0};  // one draw in the second list
    tools::G1MMeshGroup lod = model.geometry->meshGroups[0];
    lod.meshes = {{"lod", 0, 0, 0, 0, {2}}};
    lod.meshCountA = 1;
    // A second group of the first kind (kinds run in one block each).
    model.geometry->meshGroups.insert(model.geometry->meshGroups.begin() + 1, lod);
    quon::ModelRenderSet* set = Build(model);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->groupCount, 2u);
    const std::uint32_t runs[6] = {4, 1, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(set->groupRuns[i], runs[i]) << i;
    ASSERT_EQ(set->drawItemCount, 7u);
    ASSERT_EQ(set->materialCount, 2u);
    EXPECT_EQ(set->materialHashes[1], quon::ModelMaterialNameHash(1));
    // Item 4 is the tail (class 1 of group 0); item 5 the second list's draw; item 6 group 1's.
    const auto word = [](const quon::RenderValue* v) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(v)); };
    EXPECT_EQ(word(set->templates[4].shader), quon::ModelMaterialNameHash(1));
    EXPECT_EQ(word(set->templates[3].shader), quon::ModelMaterialNameHash(1));  // submesh 2 again
    EXPECT_EQ(word(set->templates[2].shader), quon::ModelMaterialNameHash(0));
    EXPECT_EQ(word(set->templates[6].textures), 6u);
    EXPECT_EQ(reinterpret_cast<void*>(set->templates[0].parameters), set->model->materialParams->Sets()[0]);
    EXPECT_EQ(set->templates[0].indexBuffer, nullptr);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(set->centre[k], 0.0f);
        EXPECT_EQ(set->halfExtent[k], static_cast<float>(k + 1));
    }
    quon::DestroyModelRenderSet(set);
    ExpectBackTo(mark, "set released");
}

TEST_F(ModelRenderSetTest, AModelWithoutGeometryHasNoGroups) {
    tools::G1MModel model;
    model.skeletons = model_test::FullModel().skeletons;
    quon::ModelRenderSet* set = Build(model);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->groupCount, 0u);
    EXPECT_EQ(set->drawItemCount, 0u);
    quon::DestroyModelRenderSet(set);
    EXPECT_EQ(quon::BuildModelRenderSet(nullptr, &services.Allocator()), nullptr);
}

} // namespace model_render_set_test
