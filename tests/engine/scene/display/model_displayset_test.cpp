// The Model displayset: which lists the create takes (collisions by the longer name array,
// swaps only beside a BVH value), the members it derives from its properties, every
// reference given back by a failed create, and the instance build from a fixture render set
// (swap slots, referenced bits, skeleton fit, bound draw items, draw-item queries by level)
// with everything given back when the object goes.

#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/gfx/shader/shader.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/display/model_displayset_build.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/setting/model_render_set.h"
#include "engine/scene/setting/sorted_lookup.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace model_displayset_test {

using quon::CObjectRecord;

constexpr std::uint32_t kModelData = 0x500, kBindTable = 0x501, kSwapTable = 0x502, kOidTable = 0x503,
                        kCollision = 0x510, kRig = 0x540;
constexpr std::uint32_t kTextures = 0x9001, kOtherTextures = 0x9002, kRigScript = 0x9003, kPartsSet = 0x9004,
                        kShader0 = 0x9010, kShader1 = 0x9011, kSwapShader = 0x9012;

// Object types whose instance is a render-state holder with a given value.
class HolderType : public test::TestType {
public:
    using test::TestType::TestType;
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        auto* holder = new quon::impl_jxgl::CRenderStateHolder();
        holder->handle = nextValue;
        record->instance = holder;
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override {
        delete static_cast<quon::impl_jxgl::CRenderStateHolder*>(record->instance);
        record->instance = nullptr;
    }
    quon::RenderValue* nextValue = nullptr;
};

// Property values of a create.
class Values {
public:
    Values& U32(const char* name, std::vector<std::uint32_t> words) { return Add(name, 5, words.data(), words.size(), 4); }
    Values& F32(const char* name, std::vector<float> floats) { return Add(name, 8, floats.data(), floats.size(), 4); }
    quon::PropertyValueList List() const { return {static_cast<std::uint32_t>(m_list.size()), m_list.data()}; }

private:
    Values& Add(const char* name, std::uint32_t type, const void* data, std::size_t count, std::size_t size) {
        m_storage->emplace_back(std::max<std::size_t>(count * size, 4));
        if (count > 0) std::memcpy(m_storage->back().data(), data, count * size);
        static const char kAnnotation[] = "";
        m_list.push_back({quon::MakeTypeCode(type, static_cast<std::uint32_t>(count)), quon::TypePathHash(name), name,
                          reinterpret_cast<std::uintptr_t>(kAnnotation), m_storage->back().data()});
        return *this;
    }
    // Copies share the value bytes, so the list of a copy stays valid.
    std::shared_ptr<std::deque<std::vector<std::uint8_t>>> m_storage = std::make_shared<std::deque<std::vector<std::uint8_t>>>();
    std::vector<quon::PropertyValue> m_list;
};

class ModelDisplaysetTest : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &object3D, &displayset, &textures, &shaders, &materials,
                          quon::GetDisplaysetTypeInfo(quon::kModelDisplaysetTypeHash)});
        std::vector<quon::SResourceTableRecord> records;
        for (std::uint32_t h : {kModelData, kBindTable, kSwapTable, kOidTable}) records.push_back({h, 0xAAAA, 3u << 24});
        for (std::uint32_t i = 0; i < 4; ++i) records.push_back({kCollision + i, 0xAAAA, 3u << 24});
        for (std::uint32_t i = 0; i < 33; ++i) records.push_back({kRig + i, 0xAAAA, 3u << 24});
        ASSERT_TRUE(system->GetResourceManager().BuildTable(system, records.data(), static_cast<std::uint32_t>(records.size())));
        quon::impl_jxgl::SetCurrentRenderer(&renderer);
    }
    void TearDown() override {
        for (CObjectRecord* r : models) {
            if (r != nullptr) r->Release(nullptr, system);
        }
        for (CObjectRecord* r : named) r->Release(nullptr, system);
        quon::impl_jxgl::SetCurrentRenderer(nullptr);
        for (std::uint32_t h : loaded) system->FindResourceByHash(h)->data.store(nullptr);
    }
    CObjectRecord* Named(test::TestType* type, std::uint32_t hash) {
        CObjectRecord* record = system->CreateObject(nullptr, type, nullptr, 0);
        handles.emplace_back();
        handles.back().target = record;
        EXPECT_TRUE(quon::RegisterObjectName(system, nullptr, hash, &handles.back()));
        named.push_back(record);
        return record;
    }
    CObjectRecord* Create(const Values& values) {
        const quon::PropertyValueList list = values.List();
        CObjectRecord* record =
            system->CreateObject(nullptr, quon::GetDisplaysetTypeInfo(quon::kModelDisplaysetTypeHash), &list, 0);
        models.push_back(record);
        return record;
    }
    static quon::ModelDisplaysetInstance* Model(CObjectRecord* record) {
        return record != nullptr ? static_cast<quon::ModelDisplaysetInstance*>(static_cast<quon::DisplaysetInstance*>(record->instance))
                                 : nullptr;
    }
    void Load(std::uint32_t hash, void* data) {
        system->FindResourceByHash(hash)->data.store(data);
        loaded.push_back(hash);
    }
    std::uint32_t Refs(std::uint32_t hash) { return system->FindResourceByHash(hash)->GetRefCount(); }
    /// The values every create needs: the model data and its shader bind table.
    static Values Required() {
        Values v;
        v.U32("JXGLModelDataResourceHash", {kModelData}).U32("JXGLShaderBindTableResourceHash", {kBindTable});
        return v;
    }

    // The types outlive the system, which detaches them when it shuts down.
    test::TestType object3D{"3D", quon::k3DFolderTypeHash, {quon::kObjectTypeHash}};
    test::TestType displayset{"Displayset", quon::kDisplaysetFolderTypeHash, {quon::k3DFolderTypeHash}};
    HolderType textures{"Textures", quon::kTexturesRenderStateTypeHash, {quon::kObjectTypeHash}};
    HolderType shaders{"Shader", 0x7000, {quon::kObjectTypeHash}};
    HolderType materials{"Material", 0xC1242145u, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    quon::impl_jxgl::CVantorRenderer renderer;
    std::deque<quon::CObjectHandle> handles;
    std::vector<CObjectRecord*> named, models;
    std::vector<std::uint32_t> loaded;
};

TEST_F(ModelDisplaysetTest, CollisionAndSwapListsFollowTheNameArrays) {
    struct Case {
        std::vector<std::uint32_t> bvh;  // empty with `withBvh` false: no value at all
        bool withBvh;
        std::vector<std::uint32_t> g1co;
        std::uint32_t swaps;
        std::uint32_t collisions;
        bool g1coFlag;
        std::uint32_t takenSwaps;
    };
    const Case cases[] = {
        {{kCollision, kCollision + 1}, true, {kCollision + 1, kCollision + 2, kCollision + 3}, 0, 3, true, 0},
        {{kCollision, kCollision + 1, kCollision + 2}, true, {kCollision, kCollision + 1, kCollision + 2}, 0, 0, false, 0},
        {{}, false, {}, 4, 0, false, 0},   // no BVH value: no swap list either
        {{}, true, {}, 2, 0, false, 2},    // an empty BVH value keeps the swaps
    };
    for (const Case& c : cases) {
        Values v = Required();
        if (c.withBvh) v.U32("BVHCollisionResourceNameHash", c.bvh);
        if (!c.g1co.empty()) {
            v.U32("G1COCollisionResourceNameHash", c.g1co);
            v.U32("G1COCollisionResourcePartsType", {1, 2, 3});
            v.U32("G1COCollisionResourceAttachedOIDNameHashArray", {7, 8, 9});
        }
        if (c.swaps > 0) v.U32("JXGLShaderBindTableResourceHashForSwap", std::vector<std::uint32_t>(c.swaps, kSwapTable));
        quon::ModelDisplaysetInstance* m = Model(Create(v));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->collisionCount, c.collisions);
        EXPECT_EQ((m->modelDisplaysetFlags & quon::kModelFlagG1coCollisions) != 0, c.g1coFlag);
        EXPECT_EQ(m->swapCount, c.takenSwaps);
        if (c.g1coFlag) {
            EXPECT_EQ(std::vector<std::uint32_t>(m->collisionPartsTypes, m->collisionPartsTypes + 3),
                      (std::vector<std::uint32_t>{3, 2, 1}));
            EXPECT_EQ(m->collisionAttachedOids[0], 9u);
            EXPECT_EQ(Refs(kCollision + 3), 1u);
        }
        EXPECT_EQ(Refs(kModelData), 1u);
        models.back()->Release(nullptr, system);
        models.back() = nullptr;
        EXPECT_EQ(Refs(kModelData), 0u);
        EXPECT_EQ(Refs(kSwapTable), 0u);
    }
}

TEST_F(ModelDisplaysetTest, PropertiesBecomeTheInstanceMembers) {
    Named(&textures, quon::kDefaultTexturesObjectHash);
    CObjectRecord* rigScript = Named(&fixture.thing, kRigScript);
    Named(&shaders, kOtherTextures);  // not a textures object
    Values v = Required();
    v.F32("ClipDistance", {100.0f}).F32("ShadowClipDistance", {-5.0f}).F32("ShadowClipScaleBiasMin", {-2.0f, 1.0f, 1.0f});
    v.U32("RTRigValidatorHash", {0x7777}).U32("RealtimeRigScriptCodeObjectHash", {kRigScript});
    v.U32("TexturesRenderStateObjectHash", {kTextures}).U32("LowTexturesRenderStateObjectHash", {0x4444});
    v.U32("OccluderAttachmentNameHash", {11, 12}).U32("OccluderShapeType", {0, 1}).F32("OccluderRadius", {0.5f, 2.0f});
    quon::ModelDisplaysetInstance* m = Model(Create(v));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->clipDistanceSquared, 10000.0f);
    EXPECT_EQ(m->shadowClipDistanceSquared, -1.0f);
    EXPECT_EQ(m->shadowClipScaleBiasMin[0], 2.0f);
    EXPECT_FALSE(m->HasShadowClipScaleBias());
    EXPECT_EQ(m->rtRigValidatorRecords, nullptr);  // the validator is missing: none kept
    EXPECT_EQ(m->realtimeRigScriptRecord, rigScript);
    EXPECT_EQ(m->texturesHash, kTextures);
    EXPECT_EQ(m->lowTexturesHash, 0x4444u);
    ASSERT_NE(m->texturesRecord, nullptr);  // the default textures object
    EXPECT_EQ(m->texturesRecord, named[0]);
    ASSERT_NE(m->occluderList, nullptr);
    EXPECT_EQ(m->occluderList->count, 2u);
    EXPECT_EQ(m->occluderList->sphereCount, 1u);
    EXPECT_EQ(m->occluderList->records[1].radius, 0.0f);
    EXPECT_EQ(m->forceRegisterNormalZDistance, -1.0f);

    Values w = Required();
    w.F32("ShadowClipScaleBiasMin", {0.5f, 1.0f, 1.0f}).U32("TexturesRenderStateObjectHash", {kOtherTextures});
    w.U32("NoUseTextures", {1}).U32("LowTexturesRenderStateObjectHash", {0x4444});
    quon::ModelDisplaysetInstance* n = Model(Create(w));
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->HasShadowClipScaleBias());
    EXPECT_EQ(n->texturesHash, 0u);
    EXPECT_EQ(n->texturesRecord, named[0]);  // the named object is no textures object
    EXPECT_EQ(named[2]->GetUserCount(), 1u);
}

TEST_F(ModelDisplaysetTest, AFailedCreateGivesEveryReferenceBack) {
    CObjectRecord* tex = Named(&textures, kTextures);
    CObjectRecord* rig = Named(&fixture.thing, kRigScript);
    CObjectRecord* part = Named(&fixture.thing, kPartsSet);
    struct Case {
        const char* what;
        Values values;
    };
    std::vector<Case> cases;
    cases.push_back({"missing swap table", Required()});
    cases.back().values.U32("BVHCollisionResourceNameHash", {}).U32("JXGLShaderBindTableResourceHashForSwap", {0, 0xDEAD});
    cases.push_back({"collision hash 0", Required()});
    cases.back().values.U32("BVHCollisionResourceNameHash", {kCollision, 0});
    cases.push_back({"named fixed resource missing", Required()});
    cases.back().values.U32("SDFResourceHash", {0xBEEF});
    Values noModel;
    noModel.U32("JXGLShaderBindTableResourceHash", {kBindTable});
    cases.push_back({"no model data", noModel});
    for (Case& c : cases) {
        c.values.U32("TexturesRenderStateObjectHash", {kTextures}).U32("RealtimeRigScriptCodeObjectHash", {kRigScript});
        c.values.U32("PartsSetObjectNameHash", {kPartsSet, kPartsSet}).U32("JXGLRigBinResourceHash", {kRig, 0});
        c.values.F32("ClothParamSoftly", {1.0f, 2.0f});
        const std::uint64_t before = fixture.services.Allocator().GetUsedSize();
        EXPECT_EQ(Create(c.values), nullptr) << c.what;
        models.pop_back();
        for (CObjectRecord* r : {tex, rig, part}) EXPECT_EQ(r->GetUserCount(), 1u) << c.what;
        EXPECT_GE(part->GetRefCount(), 1u);
        for (std::uint32_t h : {kModelData, kBindTable, kRig, kCollision}) EXPECT_EQ(Refs(h), 0u) << c.what;
        EXPECT_EQ(fixture.services.Allocator().GetUsedSize(), before) << c.what;
    }
}

// A render set of 11 draws in two levels, runs {4, 2, 1} and {3, 1, 0}, two materials.
struct RenderSetFixture {
    RenderSetFixture() : model(nullptr) {
        joints[0] = {{2, 1, 1}, -1, {0, 0, 0, 1}, {0, 0, 0, 1}};
        joints[1] = {{1, 3, 1}, 0, {0, 0, 0, 1}, {1, 1, 1, 1}};
        skeleton.jointCount = 2;
        group.skeleton = &skeleton;
        group.joints = joints;
        groupPointer = &group;
        groups.groupCount = 1;
        groups.countOfKind[0] = 1;
        groups.firstOfKind[0] = &groupPointer;
        model.meshGroups = &groups;
        params.head.paramCount = 1;
        params.param = {4, 6, 13u << 16, 1, 1, "wtDep", &depth};
        for (std::uint32_t i = 0; i < 11; ++i) {
            templates[i] = {};
            const std::uint32_t material = i % 2;
            templates[i].shader = reinterpret_cast<quon::RenderValue*>(std::uintptr_t{quon::ModelMaterialNameHash(material)});
            templates[i].textures = reinterpret_cast<quon::RenderValue*>(std::uintptr_t{i});
            templates[i].parameters = reinterpret_cast<quon::RenderValue*>(&params.head);
        }
        hashes[0] = quon::ModelMaterialNameHash(0);
        hashes[1] = quon::ModelMaterialNameHash(1);
        set.model = &model;
        set.templates = templates;
        set.materialHashes = hashes;
        set.groupRuns = runs;
        set.groupCount = 2;
        set.materialCount = 2;
        set.drawItemCount = 11;
        for (int k = 0; k < 3; ++k) set.halfExtent[k] = 1.0f + k;
    }
    ~RenderSetFixture() { model.meshGroups = nullptr; }
    jxgl::JointRecord joints[2];
    jxgl::SkeletonHeader skeleton{};
    jxgl::MeshGroup group{};
    jxgl::MeshGroup* groupPointer = nullptr;
    jxgl::MeshGroupTable groups{};
    jxgl::CModelData model;
    struct {
        jxgl::MaterialParamSet head{};
        jxgl::MaterialParam param{};
    } params;
    float depth = 7.0f;
    quon::DrawItem templates[11];
    std::uint32_t hashes[2];
    const std::uint32_t runs[6] = {4, 2, 1, 3, 1, 0};
    quon::ModelRenderSet set;
};

/// A loaded shader bind table of (material hash, shader object hash) pairs.
struct BindTable {
    explicit BindTable(std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs) {
        std::sort(pairs.begin(), pairs.end());
        for (auto& p : pairs) {
            keys.push_back(p.first);
            values.push_back(p.second);
        }
        table.index = {values.data(), keys.data(), static_cast<std::uint32_t>(keys.size())};
    }
    std::vector<std::uint32_t> keys, values;
    quon::SShaderBindTable table;
};

TEST_F(ModelDisplaysetTest, SetUpBuildsTheInstanceFromTheRenderSet) {
    // Shader objects: material 0 and 1 of the bind table, material 0 of the swap table.
    auto* program = new jxgl::CShader("prog");
    const jxgl::ParameterDescriptorEntry entries[] = {{"wtDep", 2, 1, 0}};
    const jxgl::ParameterDescriptor descriptor{nullptr, 0, 1, entries};
    program->parameters = &descriptor;
    jxgl::CResource* programs[1] = {program};
    quon::RenderValue* shaderValue =
        renderer.GetRenderResourceCache().Acquire(nullptr, {0, quon::RenderValueCode(quon::RenderValueShaderState, 1), programs});
    const std::uint32_t baseline = renderer.GetRenderResourceCache().EntryCount();
    shaders.nextValue = shaderValue;
    CObjectRecord* s0 = Named(&shaders, kShader0);
    Named(&shaders, kShader1);
    CObjectRecord* swap0 = Named(&shaders, kSwapShader);
    Named(&textures, kTextures);

    RenderSetFixture fx;
    BindTable table({{fx.hashes[0], kShader0}, {fx.hashes[1], kShader1}});
    BindTable swapTable({{fx.hashes[0], kSwapShader}});
    Load(kModelData, &fx.set);
    Load(kBindTable, &table.table);
    Load(kSwapTable, &swapTable.table);
    std::vector<std::uint32_t> rigs;
    int rigData[33] = {};
    for (std::uint32_t i = 0; i < 33; ++i) {
        rigs.push_back(kRig + i);
        Load(kRig + i, &rigData[i]);
    }
    Values v = Required();
    v.U32("BVHCollisionResourceNameHash", {}).U32("JXGLShaderBindTableResourceHashForSwap", {0, kSwapTable});
    v.U32("JXGLRigBinResourceHash", rigs).U32("TexturesRenderStateObjectHash", {kTextures});
    CObjectRecord* record = Create(v);
    quon::ModelDisplaysetInstance* m = Model(record);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetPrimaryResource(system), &fx.set);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    ASSERT_TRUE(record->IsReady());
    ASSERT_EQ(Model(record), m);  // not failed

    // Swap tables (missing, present): one present, slots (0xffff, 0); 33 referenced resources.
    EXPECT_EQ(m->presentSwapCount, 1u);
    ASSERT_NE(m->swapTableSlots, nullptr);
    EXPECT_EQ(m->swapTableSlots[0], 0xFFFFu);
    EXPECT_EQ(m->swapTableSlots[1], 0u);
    EXPECT_EQ(m->referencedBits[0], 0xFFFFFFFFu);
    EXPECT_EQ(m->referencedBits[1], 0xFFFFFFFFu);
    EXPECT_EQ(m->referencedResources[32], &rigData[32]);
    EXPECT_EQ(m->materialShaderObjects[0], s0);
    EXPECT_EQ(m->swapShaderObjects[0], swap0);
    EXPECT_EQ(m->swapShaderObjects[1], nullptr);  // the swap table lacks material 1
    // Fit: joint scales (2, 1, 1) and (1, 3, 1); J1 at (1, 1, 1); bounds centred at 0.
    for (float f : m->fitInverseScale) EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_FLOAT_EQ(m->fitOffset[0], -1.0f);
    EXPECT_FLOAT_EQ(m->fitOffset[1], -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(m->fitOffset[2], -1.0f);

    // Level 1 starts after all seven items of level 0.
    const quon::DrawItem* items = nullptr;
    std::uint32_t count = 0;
    m->GetDrawItems(quon::DrawCategoryOpaque, 1.0f, &items, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(items, m->drawItems + 7);
    m->GetDrawItems(quon::DrawCategoryBlended, 1.9f, &items, &count);
    EXPECT_EQ(items, m->drawItems + 10);
    EXPECT_EQ(count, 1u);
    m->GetDrawItems(quon::DrawCategoryModelExtra, 0.0f, &items, &count);
    EXPECT_EQ(items, m->drawItems + 6);
    // Past the last level, including values without a 32-bit integer (2^32 used to wrap to level 0).
    for (float level : {2.0f, -1.0f, 4294967296.0f, 1.0e30f, std::numeric_limits<float>::infinity()}) {
        m->GetDrawItems(quon::DrawCategoryOpaque, level, &items, &count);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(items, nullptr);
    }
    float lo[4], hi[4];
    ASSERT_TRUE(m->GetLocalBounds(lo, hi));
    EXPECT_EQ(lo[2], -3.0f);
    EXPECT_EQ(hi[1], 2.0f);

    // Bound items: the material's shader value and a set for it; swap sets for slot 0.
    EXPECT_EQ(m->drawItems[0].shader, shaderValue);
    ASSERT_NE(m->drawItems[0].parameters, nullptr);
    EXPECT_EQ(static_cast<const std::int32_t*>(m->drawItems[0].parameters->PointerAt<quon::RenderValue>(0)->data)[0], 0);
    EXPECT_NE(m->swapParameterSets[4], nullptr);
    quon::RenderValue* shader = nullptr;
    quon::RenderValue* value = nullptr;
    EXPECT_EQ(m->GetSwapDrawPart(1, 0, &shader, &value), quon::kSwapPartAbsent);  // the missing table
    EXPECT_EQ(m->GetSwapDrawPart(2, 4, &shader, &value), 1u);                     // material 0
    EXPECT_EQ(shader, shaderValue);
    EXPECT_EQ(value, m->swapParameterSets[4]);
    EXPECT_EQ(m->GetSwapDrawPart(2, 5, &shader, &value), 0u);                     // material 1: no swap object
    EXPECT_EQ(m->GetSwapDrawPart(3, 0, &shader, &value), quon::kSwapPartAbsent);

    // Destroying the object gives every reference back.
    record->Release(nullptr, system);
    models.back() = nullptr;
    EXPECT_EQ(renderer.GetRenderResourceCache().EntryCount(), baseline);
    EXPECT_EQ(s0->GetUserCount(), 1u);
    EXPECT_EQ(swap0->GetUserCount(), 1u);
    for (std::uint32_t h : {kModelData, kBindTable, kSwapTable, kRig + 32}) EXPECT_EQ(Refs(h), 0u);
    renderer.GetRenderResourceCache().Release(nullptr, shaderValue);
    program->Release();
}

TEST_F(ModelDisplaysetTest, ResourceSetMaterialsWaitForTheirObjectsWithoutSpinning) {
    RenderSetFixture fx;
    fx.set.oidBindTableHash = kOidTable;
    const std::uint32_t nodeNames[3] = {2, 0xA1, 0xA2};
    BindTable table({});
    Load(kModelData, &fx.set);
    Load(kBindTable, &table.table);
    Load(kOidTable, const_cast<std::uint32_t*>(nodeNames));
    materials.setupStepsPerCall = 4;  // ready on its second set-up call
    CObjectRecord* material = Named(&materials, 0x9020);
    Values v = Required();
    v.U32("ResourceSetMaterialsReference", {0xA1, 0x9020, 0xA1, 0x9021});
    CObjectRecord* record = Create(v);
    quon::ModelDisplaysetInstance* m = Model(record);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system));  // the node names are loading
    EXPECT_FALSE(record->ProceedSetup(nullptr, system));  // the material object is half way
    EXPECT_EQ(m->nodeObjects, nullptr);
    EXPECT_EQ(material->GetUserCount(), 1u);              // the waiting step kept nothing
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    ASSERT_NE(m->nodeObjects, nullptr);
    EXPECT_EQ(m->nodeObjects[0], material);               // the first pair of key 0xA1
    EXPECT_EQ(m->nodeObjects[1], nullptr);
    EXPECT_EQ(material->GetUserCount(), 2u);
    EXPECT_EQ(Refs(kOidTable), 1u);
    record->Release(nullptr, system);
    models.back() = nullptr;
    EXPECT_EQ(material->GetUserCount(), 1u);
    EXPECT_EQ(Refs(kOidTable), 0u);
}

TEST_F(ModelDisplaysetTest, RunsPastTheTemplatesFailTheSetUp) {
    RenderSetFixture fx;
    fx.set.drawItemCount = 9;  // the runs name 11
    BindTable table({});
    Load(kModelData, &fx.set);
    Load(kBindTable, &table.table);
    CObjectRecord* record = Create(Required());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system));
    EXPECT_EQ(record->instance, nullptr);  // failed: the instance was destroyed
    EXPECT_EQ(Refs(kModelData), 0u);
}

// A model resource whose first kind-0 mesh group has meshes named by `names`.
struct PartsModel {
    explicit PartsModel(const std::vector<std::uint32_t>& names) : model(nullptr), meshes(names.size()) {
        storage.resize(sizeof(jxgl::MeshGroup) / sizeof(void*) + names.size() + 1);
        group = new (storage.data()) jxgl::MeshGroup{};
        group->meshCountA = static_cast<std::uint32_t>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            meshes[i].nameHash = names[i];
            group->Meshes()[i] = &meshes[i];
        }
        groups.groupCount = 1;
        groups.firstOfKind[0] = &group;
        model.meshGroups = &groups;
    }
    ~PartsModel() { model.meshGroups = nullptr; }
    jxgl::CModelData model;
    std::vector<jxgl::Mesh> meshes;
    std::vector<void*> storage;
    jxgl::MeshGroup* group = nullptr;
    jxgl::MeshGroupTable groups{};
};

TEST(ModelRenderParts, MeshesOfTheFirstGroupBecomePartsSortedByName) {
    std::uint32_t hashes[quon::kMaxRenderParts];
    std::uint8_t bits[quon::kMaxRenderParts];
    PartsModel four({30, 10, 20, 10});
    ASSERT_EQ(quon::BuildRenderPartNameTable(&four.model, hashes, bits), 3u);
    EXPECT_EQ(hashes[0], 10u);
    EXPECT_EQ(bits[0], 1u) << "a repeated name keeps its first bit";
    EXPECT_EQ(hashes[2], 30u);
    EXPECT_EQ(bits[2], 0u);
    EXPECT_EQ(quon::BuildRenderPartNameTable(nullptr, hashes, bits), 0u);

    std::vector<std::uint32_t> many(300);
    for (std::uint32_t i = 0; i < 300; ++i) many[i] = 1000 - i;
    PartsModel wide(many);
    ASSERT_EQ(quon::BuildRenderPartNameTable(&wide.model, hashes, bits), quon::kMaxRenderParts)
        << "only the first 256 meshes can be parts";
    EXPECT_EQ(hashes[0], 745u);
    EXPECT_EQ(bits[0], 255u);
}

} // namespace model_displayset_test
