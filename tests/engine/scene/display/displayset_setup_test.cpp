// Displayset set-up steps: the counter advances only past finished steps, waits come back
// later, a referenced object ready without an instance fails the displayset, builders of
// later parts are reached through the builder interface (fakes here), and each type's steps
// read their resources by list position.

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_references.h"
#include "engine/scene/display/displayset_setup.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/setting/model_render_set.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace displayset_setup_test {

constexpr std::uint32_t kGrassModel = 0xC32486ABu, kFracture = 0x1CC1E54Au, kBindTables = 0x2EB03E5Fu,
                        kEffect = 0xEC5647E9u, kQuadEx = 0x37D6E4D3u, kProjection = 0x45207EA7u,
                        kGrass = 0x916EAAA2u, kDestruction = 0x3EDE08EFu, kLineList = 0xB527C14Au;

// An instance exposing set-up members and, for LODModel children, a primary resource.
class FakeInstance : public quon::DisplaysetInstance {
public:
    void GetDrawItems(std::uint32_t, float, const quon::DrawItem** items, std::uint32_t* count) override {
        *items = nullptr;
        *count = 0;
    }
    void* GetPrimaryResource(quon::CQuonSystem*) override { return primary; }
    quon::SDisplaysetSetupMembers* GetSetupMembers() override { return &members; }
    quon::SDisplaysetSetupMembers members;
    void* primary = nullptr;
};

// Builders that count their calls and answer as told.
class FakeBuilders : public quon::IDisplaysetSetupBuilders {
public:
    bool RunTypeStep(std::uint32_t typeHash, const quon::SDisplaysetSetupCall&, std::uint32_t) override {
        lastType = typeHash;
        return true;
    }
    bool BuildGrassModelItems(const quon::SDisplaysetSetupCall&, void* model, void* table) override {
        grassData = {model, table};
        return buildResult;
    }
    bool BuildGrassModelDrawItem(const quon::SDisplaysetSetupCall&) override { return ++drawItemCalls >= drawItemCallsNeeded; }
    bool BuildFracturePattern(const quon::SDisplaysetSetupCall&, void* data) override {
        fractureData = data;
        return buildResult;
    }
    bool BuildDestructionModel(const quon::SDisplaysetSetupCall&, void* const data[4]) override {
        destructionData.assign(data, data + 4);
        return buildResult;
    }
    bool CreateEffectInstance(const quon::SDisplaysetSetupCall&, void* effect, void* mesh, quon::RenderValue*) override {
        effectData = {effect, mesh};
        return buildResult;
    }
    bool buildResult = true;
    int drawItemCalls = 0;
    int drawItemCallsNeeded = 1;
    std::uint32_t lastType = 0;
    std::vector<void*> grassData, effectData, destructionData;
    void* fractureData = nullptr;
};

class DisplaysetSetupTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<quon::SResourceTableRecord> records;
        for (std::uint32_t i = 0; i < 4; ++i) records.push_back({0x100 + i, 0xAAAA, 3u << 24});
        ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), 4));
        previous = quon::SetDisplaysetSetupBuilders(&builders);
        quon::impl_jxgl::SetCurrentRenderer(&renderer);
    }
    void TearDown() override {
        quon::SetDisplaysetSetupBuilders(previous);
        quon::impl_jxgl::SetCurrentRenderer(nullptr);
        for (std::uint32_t i = 0; i < 4; ++i) system->FindResourceByHash(0x100 + i)->data.store(nullptr);
        quon::FlushRecordResourceList(&record, system);
    }
    /// Hands entries 0x100 + i (data `payload + i`, loaded) to the record, so that position
    /// 0 holds `first`.
    void GiveResources(std::initializer_list<std::uint32_t> order, bool loaded = true) {
        std::vector<quon::CResourceHeader*> entries;
        for (std::uint32_t i : order) {
            quon::CResourceHeader* e = system->FindResourceByHash(0x100 + i);
            quon::AddResourceRef(e, system);
            if (loaded) e->data.store(&payload[i]);
            entries.push_back(e);
        }
        ASSERT_TRUE(quon::BuildRecordResourceList(&record, system, entries.data(), static_cast<std::uint32_t>(entries.size())));
    }
    /// One set-up call of `type` on the record.
    bool Run(std::uint32_t type, std::uint32_t* step) {
        failed = 0;
        return quon::GetDisplaysetTypeInfo(type)->ProceedSetup(nullptr, system, &record, step, &failed);
    }

    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    quon::impl_jxgl::CVantorRenderer renderer;
    FakeBuilders builders;
    quon::IDisplaysetSetupBuilders* previous = nullptr;
    quon::CObjectRecord record;
    FakeInstance instance;
    std::uint8_t failed = 0;
    int payload[4] = {};
};

// A referenced object: ready after `calls` set-up calls, with a holder of `value` or none.
struct Referenced {
    explicit Referenced(int calls, quon::RenderValue* value, bool withInstance = true)
        : type("Ref", 0x5151, {}) {
        type.setupStepsPerCall = 8 / static_cast<std::uint32_t>(calls);
        holder.handle = value;
        record.typeInfo = &type;
        record.instance = withInstance ? &holder : nullptr;
    }
    ~Referenced() { record.instance = nullptr; }
    test::TestType type;
    quon::impl_jxgl::CRenderStateHolder holder;
    quon::CObjectRecord record;
};

TEST_F(DisplaysetSetupTest, GrassModelWaitsForItsDrawItemWithoutLosingStepZero) {
    record.instance = &instance;
    GiveResources({1, 0});  // position 0: the model, position 1: the bind table
    builders.drawItemCallsNeeded = 2;
    std::uint32_t step = 0;
    EXPECT_FALSE(Run(kGrassModel, &step));
    EXPECT_EQ(step, 1u);
    EXPECT_EQ(builders.grassData, (std::vector<void*>{&payload[1], &payload[0]}));
    EXPECT_TRUE(Run(kGrassModel, &step));
    EXPECT_EQ(step, 3u);
    EXPECT_EQ(failed, 0);
}

TEST_F(DisplaysetSetupTest, StepsWaitForResourcesAndFailWithoutInstanceOrBuild) {
    struct Case {
        std::uint32_t type;
        bool withInstance;
        bool loaded;
        bool buildResult;
        bool ready;
        std::uint32_t step;
        bool failed;
    };
    const Case cases[] = {
        {kFracture, true, true, true, true, 2, false},   // both steps in the call that built
        {kFracture, true, false, true, false, 0, false}, // the resource is not loaded: wait
        {kFracture, false, true, true, false, 0, true},  // no instance
        {kFracture, true, true, false, false, 0, true},  // the build failed
        {kGrassModel, false, true, true, false, 0, true},
        {kDestruction, true, true, false, false, 0, true},
    };
    for (const Case& c : cases) {
        record.instance = c.withInstance ? &instance : nullptr;
        GiveResources({2}, c.loaded);
        builders.buildResult = c.buildResult;
        std::uint32_t step = 0;
        EXPECT_EQ(Run(c.type, &step), c.ready) << std::hex << c.type;
        EXPECT_EQ(step, c.step) << std::hex << c.type;
        EXPECT_EQ(failed != 0, c.failed) << std::hex << c.type;
        quon::FlushRecordResourceList(&record, system);
        system->FindResourceByHash(0x102)->data.store(nullptr);
    }
    EXPECT_EQ(builders.fractureData, &payload[2]);
}

TEST_F(DisplaysetSetupTest, ShaderBindTablesRestoreThePropertyOrder) {
    const void* tables[3] = {};
    instance.members.tables = tables;
    instance.members.tableCount = 3;
    record.instance = &instance;
    GiveResources({2, 1, 0});  // the list runs newest first
    std::uint32_t step = 0;
    EXPECT_TRUE(Run(kBindTables, &step));
    EXPECT_EQ(tables[0], &payload[0]);
    EXPECT_EQ(tables[1], &payload[1]);
    EXPECT_EQ(tables[2], &payload[2]);
}

TEST_F(DisplaysetSetupTest, EffectDataIsTheSecondEntryWhenAMeshComesFirst) {
    record.instance = &instance;
    GiveResources({3});
    std::uint32_t step = 0;
    EXPECT_TRUE(Run(kEffect, &step));
    EXPECT_EQ(builders.effectData, (std::vector<void*>{&payload[3], nullptr}));
    quon::FlushRecordResourceList(&record, system);
    GiveResources({1, 2});  // position 0: mesh 1, position 1: effect data 2
    step = 0;
    EXPECT_TRUE(Run(kEffect, &step));
    EXPECT_EQ(builders.effectData, (std::vector<void*>{&payload[2], &payload[1]}));
    builders.buildResult = false;
    step = 0;
    EXPECT_FALSE(Run(kEffect, &step));
    EXPECT_NE(failed, 0);
}

TEST_F(DisplaysetSetupTest, QuadrangleExWaitsForItsShaderThenBindsTheFixedList) {
    const std::uint32_t word = 3;
    quon::RenderValue* shaderValue =
        renderer.GetRenderResourceCache().Acquire(nullptr, {0, quon::RenderValueCode(quon::RenderValueUInt, 1), &word});
    Referenced shader(2, shaderValue);
    quon::DrawItem item{};
    instance.members.shaderObject = &shader.record;
    instance.members.item = &item;
    record.instance = &instance;
    std::uint32_t step = 0;
    EXPECT_FALSE(Run(kQuadEx, &step));  // the shader object is half way
    EXPECT_EQ(step, 0u);
    EXPECT_TRUE(Run(kQuadEx, &step));
    EXPECT_EQ(item.shader, shaderValue);
    ASSERT_NE(item.parameters, nullptr);
    EXPECT_EQ(item.parameters->Count(), 37u + 2u);
    quon::ReleaseDrawItem(&item, &renderer.GetRenderResourceCache(), nullptr);
    renderer.GetRenderResourceCache().Release(nullptr, shaderValue);

    // Without a renderer the set cannot be had: QuadrangleEx still advances, ProjectionMapPlane fails.
    quon::impl_jxgl::SetCurrentRenderer(nullptr);
    Referenced ready(1, nullptr);
    instance.members.shaderObject = &ready.record;
    step = 0;
    EXPECT_TRUE(Run(kQuadEx, &step));
    EXPECT_EQ(item.parameters, nullptr);
    ready.record.state = 0;
    step = 0;
    EXPECT_FALSE(Run(kProjection, &step));
    EXPECT_NE(failed, 0);
}

TEST_F(DisplaysetSetupTest, AnObjectReadyWithoutInstanceFailsTheDisplayset) {
    Referenced textures(1, nullptr, false);
    instance.members.texturesObject = &textures.record;
    record.instance = &instance;
    for (std::uint32_t type : {kGrass, kProjection}) {
        textures.record.state = 0;
        std::uint32_t step = 0;
        EXPECT_FALSE(Run(type, &step));
        EXPECT_EQ(step, 0u);
        EXPECT_NE(failed, 0) << std::hex << type;
    }
    // Optional objects that are absent are no wait at all; other types reach their builder.
    instance.members = {};
    std::uint32_t step = 0;
    EXPECT_TRUE(Run(kGrass, &step));
    step = 0;
    EXPECT_TRUE(Run(kLineList, &step));
    EXPECT_EQ(builders.lastType, kLineList);
}

TEST_F(DisplaysetSetupTest, LodModelKeepsPollingUntilEveryChildHasItsModel) {
    // The child's render set, with one group of the first kind.
    jxgl::MeshGroup group{};
    jxgl::MeshGroup* groups[1] = {&group};
    struct {
        jxgl::MeshGroupTable table{};
        jxgl::MeshGroup* pointers[1];
    } table;
    table.table.groupCount = 1;
    table.table.countOfKind[0] = 1;
    table.table.firstOfKind[0] = groups;
    jxgl::CModelData model(nullptr);
    model.meshGroups = &table.table;
    quon::ModelRenderSet set;
    set.model = &model;

    FakeInstance childInstance;
    test::TestType childType("Child", 0x5252, {});
    childType.setupStepsPerCall = 8;
    quon::CObjectRecord child;
    child.typeInfo = &childType;
    child.instance = &childInstance;
    quon::CObjectRecord* children[1] = {&child};
    void* resources[1] = {};
    const jxgl::MeshGroup* childGroups[1] = {};
    instance.members.children = children;
    instance.members.childCount = 1;
    instance.members.childResources = resources;
    instance.members.childGroups = childGroups;

    // Through the object record: two marks, so the record is polled until step 1 is done.
    record.typeInfo = quon::GetDisplaysetTypeInfo(quon::kLodModelDisplaysetTypeHash);
    record.instance = &instance;
    record.state = quon::PendingStepPattern(2);
    EXPECT_FALSE(record.ProceedSetup(nullptr, system));  // the child is ready, its model is not loaded
    EXPECT_FALSE(record.IsReady());
    childInstance.primary = &set;
    EXPECT_TRUE(record.ProceedSetup(nullptr, system));
    EXPECT_TRUE(record.IsReady());
    EXPECT_EQ(resources[0], &set);
    EXPECT_EQ(childGroups[0], &group);
    record.instance = nullptr;
    record.typeInfo = nullptr;
    child.instance = nullptr;

    // A child that finishes without an instance fails the group.
    quon::CObjectRecord empty;
    empty.typeInfo = &childType;
    children[0] = &empty;
    record.instance = &instance;
    std::uint32_t step = 0;
    EXPECT_FALSE(Run(quon::kLodModelDisplaysetTypeHash, &step));
    EXPECT_NE(failed, 0);
}

} // namespace displayset_setup_test
