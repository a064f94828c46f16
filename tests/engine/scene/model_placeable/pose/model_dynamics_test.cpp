// The dynamics context of a model's pose, from builder-written model data: chains made from
// the cloth lists and switched on by the meshes' cloth indices, softness and vividness from
// the displayset's cloth parameters, the bone-cloth task threshold, and the per-frame step
// (catch-up substeps, short steps, the kind mask, ponytail write-back, wind and queued forces),
// with every byte given back by the destroy.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/model_component_types.h"
#include "engine/scene/model_placeable/object/simulation/model_character_collision.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"
#include "engine/scene/model_placeable/object/simulation/model_soft_body.h"
#include "engine/scene/model_placeable/object/simulation/model_swing_set.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/pose/model_pose_driver.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"
#include "tools/model/g1m_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

namespace model_dynamics_test {

using namespace quon::impl_jxgl;
using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> out(words.size() * 4);
    std::memcpy(out.data(), std::data(words), out.size());
    return out;
}

// A list entry of `headerBytes` whose first words are `words`, with `arrays` behind.
tools::G1MListEntry Entry(std::uint32_t headerBytes, std::initializer_list<std::uint32_t> words,
                          std::vector<std::vector<std::uint8_t>> arrays) {
    tools::G1MListEntry entry;
    entry.header.assign(headerBytes, 0);
    std::memcpy(entry.header.data(), std::data(words), words.size() * 4);
    entry.arrays = std::move(arrays);
    return entry;
}

// A cloth or verlet record rooted at joint id `root` with `points` points and one 48-byte
// point record at (1, 2, 3).
tools::G1MListEntry PointEntry(std::uint32_t headerBytes, std::uint32_t root, std::uint32_t points, std::size_t arrays) {
    std::vector<std::vector<std::uint8_t>> a(arrays);
    a[0] = std::vector<std::uint8_t>(points * 16, 0);
    for (std::uint32_t p = 0; p < points; ++p) {
        const float xyzw[4] = {1.0f, 2.0f, 3.0f, 7.0f};
        std::memcpy(a[0].data() + 16 * p, xyzw, 16);
    }
    a[1] = std::vector<std::uint8_t>(points * 24, 0);
    a[2] = std::vector<std::uint8_t>(48, 0);
    const float record[12] = {1, 2, 3, 9, 4, 5, 6, 9, 0, 0, 0, 0};
    std::memcpy(a[2].data(), record, 48);
    return Entry(headerBytes, {root, points, 1}, std::move(a));
}

struct SModelSpec {
    std::uint32_t cloth = 0, ponytails = 0, verlets = 0, boneCloth = 0;
    std::uint32_t secondCloth = 0;                ///< NUNO 3 records (mutual collision on the first)
    std::uint32_t subChainSets = 0;               ///< NUNO 5 entries
    std::uint32_t boneNodes = 0;                  ///< nodes of each bone-cloth chain
    bool hair = false;
    bool softBody = false;
    std::vector<tools::G1MCollisionGroup> collision;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> meshes;  ///< {cloth type, cloth index}
};

// A model of three joints (ids 0..2) with the given cloth lists and meshes.
std::vector<std::uint8_t> WriteModel(const SModelSpec& spec) {
    tools::G1MModel model;
    tools::G1MSkeleton skeleton;
    skeleton.indexA = {0, 1, 2};
    for (std::int32_t j = 0; j < 3; ++j) {
        tools::G1MJoint joint;
        joint.parent = j - 1;
        joint.translation = {0.0f, 1.0f, 0.0f, 1.0f};
        skeleton.joints.push_back(joint);
    }
    model.skeletons.push_back(skeleton);
    model.geometry.emplace();
    tools::G1MMeshGroup group;
    for (const auto& [type, index] : spec.meshes) {
        tools::G1MMesh mesh;
        mesh.name = "m";
        mesh.meshType = type;
        mesh.w10 = index;
        group.meshes.push_back(mesh);
    }
    group.meshCountA = static_cast<std::uint32_t>(group.meshes.size());
    model.geometry->meshGroups.push_back(group);
    tools::G1MSimChunk nuno{"NUNO", tools::G1MVersion("0034"), {}};
    if (spec.cloth > 0) {
        std::vector<tools::G1MListEntry> entries;
        for (std::uint32_t i = 0; i < spec.cloth; ++i) entries.push_back(PointEntry(116, 1, 2, 5));
        nuno.sections.push_back(tools::G1MList(1, entries));
    }
    if (spec.ponytails > 0) {
        // Two nodes driving joint ids 1 and 2.
        std::vector<std::uint8_t> nodes(64, 0);
        const std::int32_t ids[2] = {1, 2};
        std::memcpy(nodes.data(), &ids[0], 4);
        std::memcpy(nodes.data() + 32, &ids[1], 4);
        std::vector<tools::G1MListEntry> entries(spec.ponytails, Entry(92, {1, 0, 2, 0}, {nodes, {}}));
        nuno.sections.push_back(tools::G1MList(2, entries));
    }
    if (spec.boneCloth > 0) {
        // A 40-byte header, then its variable block {length 68, four vectors}.
        tools::G1MListEntry entry = Entry(108, {0, 0, spec.boneNodes, 0, 0},
                                          {std::vector<std::uint8_t>(spec.boneNodes * 4),
                                           std::vector<std::uint8_t>(spec.boneNodes * 36), {}, {}, {}});
        const std::uint32_t length = 68;
        std::memcpy(entry.header.data() + 40, &length, 4);
        nuno.sections.push_back(tools::G1MList(4, std::vector<tools::G1MListEntry>(spec.boneCloth, entry)));
    }
    if (spec.secondCloth > 0) {
        // Later NUNO 3: a 40-byte header, then a variable block (its length word and eleven vectors).
        std::vector<tools::G1MListEntry> entries;
        for (std::uint32_t i = 0; i < spec.secondCloth; ++i) {
            tools::G1MListEntry entry =
                Entry(40 + 180, {0, 0, 0, 0, i == 0 ? 1u : 0u}, std::vector<std::vector<std::uint8_t>>(7));
            const std::uint32_t length = 180;
            std::memcpy(entry.header.data() + 40, &length, 4);
            entries.push_back(entry);
        }
        nuno.sections.push_back(tools::G1MList(3, entries));
    }
    if (spec.subChainSets > 0) {
        nuno.sections.push_back(
            tools::G1MNuno5(std::vector<tools::G1MNuno5Entry>(spec.subChainSets), tools::G1MVersion("0034")));
    }
    if (!nuno.sections.empty()) model.chunks.push_back(nuno);
    if (spec.verlets > 0) {
        std::vector<tools::G1MListEntry> entries;
        for (std::uint32_t i = 0; i < spec.verlets; ++i) entries.push_back(PointEntry(116, 0, 1, 4));
        model.chunks.push_back(tools::G1MSimChunk{"NUNV", 1, {tools::G1MList(1, entries)}});
    }
    if (spec.softBody) {
        // One soft-body mesh of version 0016 (48-byte header, 68-byte nodes, node-count lists).
        const std::uint32_t version = tools::G1MVersion("0016");
        const std::uint32_t header = tools::G1MSoftMeshHeaderBytes(version);
        tools::G1MSoftMesh mesh;
        mesh.header = {1, 2u, 0u, 1, 1, 1, 1, 0, 0, header >= 40 ? 1u : 0u, header >= 44 ? 1u : 0u};
        mesh.parts.push_back(Words({1, 1}));
        mesh.parts.push_back(std::vector<std::uint8_t>(2 * 68, 0));
        std::vector<std::uint8_t> link(40, 0x33);
        const std::uint32_t pairs = 2;
        std::memcpy(link.data() + 36, &pairs, 4);
        link.insert(link.end(), 16, 0x44);
        link.insert(link.end(), 32, 0x55);
        mesh.parts.push_back(link);
        mesh.parts.push_back(Words({0x66, 3, 10, 11, 12}));
        mesh.parts.push_back(Words({2, 5, 6}));
        mesh.parts.push_back(Words({0x77}));
        if (header >= 40) mesh.parts.push_back(std::vector<std::uint8_t>(12, 0x88));
        if (header >= 44) mesh.parts.push_back(std::vector<std::uint8_t>(32, 0x99));
        mesh.parts.push_back(Words({8, 0xABCD}));
        model.chunks.push_back(tools::G1MSimChunk{"SOFT", version, {tools::G1MSoftMeshes({mesh}, version)}});
    }
    if (!spec.collision.empty()) {
        model.chunks.push_back(tools::G1MSimChunk{
            "COLL", tools::G1MVersion("0013"), {tools::G1MCollisionGroups(spec.collision, tools::G1MVersion("0013"))}});
    }
    if (spec.hair) {
        tools::G1MHairGroup hair;
        hair.headerFloats.assign(8, 0.5f);
        model.chunks.push_back(tools::G1MSimChunk{"HAIR", tools::G1MVersion("0012"), {tools::G1MHairGroups({hair}, tools::G1MVersion("0012"))}});
    }
    return tools::WriteG1M(model);
}

// A skeleton header followed by its index table: id 0 -> joint 0, id 1 -> none.
struct TwoIdSkeleton {
    jxgl::SkeletonHeader header{0, 2, 2, 0, 2};
    std::int16_t indices[2] = {0, -1};
};

class ModelDynamics : public testing::Test, public ModelFixture {
protected:
    jxgl::CModelData* Load(const SModelSpec& spec) {
        const std::vector<std::uint8_t> bytes = WriteModel(spec);
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        jxgl::CModelData* data = jxgl::LoadModelData(&stream, nullptr, &fixture.services.Allocator(), nullptr);
        if (data != nullptr) loaded.push_back(data);
        return data;
    }
    CModelPlaceable* NewModel() {
        Named(displayset, 0x100);
        return Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1})));
    }
    static DynamicsContext* Context(const CModelPlaceable* m) {
        return m->pose != nullptr ? static_cast<DynamicsContext*>(m->pose->dynamicsContext) : nullptr;
    }
    void TearDown() override {
        for (jxgl::CModelData* data : loaded) data->Release();
    }
    std::vector<jxgl::CModelData*> loaded;
};

TEST_F(ModelDynamics, ChainsAreMadeFromTheClothListsAndSwitchedOnByTheMeshes) {
    SModelSpec spec;
    spec.cloth = 2;
    spec.ponytails = 1;
    spec.verlets = 3;
    spec.hair = true;
    // Cloth 1, verlet 0 (10000), ponytail 0; second cloth 20003 names no chain.
    spec.meshes = {{1, 1}, {1, 10000}, {2, 0}, {1, 20003}, {3, 0}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->clothNuno1, nullptr);
    CModelPlaceable* m = NewModel();
    quon::ModelDisplaysetInstance params;
    float softly[2] = {0.5f, 0.25f};
    float vivid[1] = {0.002f};
    params.clothParamSoftly = softly;
    params.clothParamCount = 2;
    params.clothParamVivid = vivid;
    params.clothParamVividCount = 1;  // shorter than the softness list: index 1 reads as 0
    ASSERT_TRUE(BindModelPose(m, *data, false, 0, &params));
    DynamicsContext* c = Context(m);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->contextFlags & kDynamicsBuilt, 0u);
    EXPECT_EQ(c->Count(jxgl::kChainCloth), 2u);
    EXPECT_EQ(c->Count(jxgl::kChainVerlet), 3u);
    EXPECT_EQ(c->Count(jxgl::kChainPonytail), 1u);
    ASSERT_NE(c->hair, nullptr);
    EXPECT_EQ(c->hair->groupCount, 1u);
    EXPECT_EQ(c->usageCount, 3u);
    // Index 0: verlet named; index 1: cloth named; index 2: nothing named -> second cloth.
    EXPECT_EQ(c->usageFlags[0], kDynamicsKindVerlet | kDynamicsKindPonytail);
    EXPECT_EQ(c->usageFlags[1], kDynamicsKindCloth);
    EXPECT_EQ(c->usageFlags[2], kDynamicsKindCloth2);
    const jxgl::CClothChain* cloth0 = c->Chain(jxgl::kChainCloth, 0);
    const jxgl::CClothChain* cloth1 = c->Chain(jxgl::kChainCloth, 1);
    EXPECT_FALSE(cloth0->IsActive());
    EXPECT_TRUE(cloth1->IsActive());
    EXPECT_TRUE(c->Chain(jxgl::kChainVerlet, 0)->IsActive());
    EXPECT_FALSE(c->Chain(jxgl::kChainVerlet, 2)->IsActive());
    EXPECT_TRUE(c->Chain(jxgl::kChainPonytail, 0)->IsActive());
    EXPECT_NE(cloth0->flags & jxgl::kChainFlagBound, 0u);
    EXPECT_EQ(c->Chain(jxgl::kChainPonytail, 0)->flags & jxgl::kChainFlagBound, 0u) << "ponytails are not bound";
    EXPECT_FLOAT_EQ(cloth0->softness, 5.0f);
    EXPECT_FLOAT_EQ(cloth0->vividness, 2.0f);
    EXPECT_FLOAT_EQ(cloth1->softness, 2.5f);
    EXPECT_EQ(cloth1->vividness, 0.0f);
    EXPECT_EQ(cloth0->rootJointId, 1);
    ASSERT_EQ(cloth0->pointCount, 2u);
    EXPECT_EQ(cloth0->points[2], 3.0f);
    EXPECT_EQ(c->Chain(jxgl::kChainPonytail, 0)->nodes[1].jointId, 2);
    EXPECT_EQ(c->workspace, nullptr) << "no second-cloth or bone-cloth chains";
    EXPECT_EQ(c->stepCount, 1u) << "stepped once by 0 at binding";
    EXPECT_EQ(m->lodDrawMask & 1u, 1u);

    ScaleModelClothPoints(m, 2.0f);
    EXPECT_EQ(cloth0->points[2], 6.0f);
    EXPECT_EQ(cloth0->points[3], 7.0f) << "w kept";
    EXPECT_EQ(cloth0->pointRecords[0].offset[2], 12.0f);
    EXPECT_EQ(cloth0->pointRecords[0].offset[3], 9.0f);
}

TEST_F(ModelDynamics, SecondClothChainsComeFromBothListsAndShareTheWorkspace) {
    SModelSpec spec;
    spec.secondCloth = 2;
    spec.subChainSets = 1;
    spec.meshes = {{1, 20001}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->clothNuno3, nullptr);
    ASSERT_NE(data->clothNuno5, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    DynamicsContext* c = Context(m);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Count(jxgl::kChainCloth2), 3u) << "two from the first list, one from the second";
    EXPECT_EQ(c->Chain(jxgl::kChainCloth2, 2)->record, data->clothNuno5->Entry(0));
    EXPECT_NE(c->contextFlags & kDynamicsMutualCollision, 0u) << "the first record asks for it";
    EXPECT_EQ(c->workspace->references.load(), 4u);
    // Nothing else is simulated at 0 and 2, so they count as second cloth too.
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_TRUE(c->Chain(jxgl::kChainCloth2, i)->IsActive()) << i;
}

TEST_F(ModelDynamics, UsageFlagsFollowTheClothIndexRanges) {
    // Second-cloth index 3 counts only when the context has at least 4 second-cloth chains.
    DynamicsContext c;
    std::uint32_t flags[8] = {};
    c.usageFlags = flags;
    c.usageCount = 8;
    c.counts[jxgl::kChainCloth2] = 3;
    jxgl::CModelData data(nullptr);
    ChainUsageFlags(&c, data);
    EXPECT_EQ(flags[3], 0u) << "past the widest list";
    EXPECT_EQ(flags[0], kDynamicsKindCloth2);
    c.counts[jxgl::kChainCloth2] = 4;
    c.counts[jxgl::kChainSkinnedCloth] = 2;
    ChainUsageFlags(&c, data);
    EXPECT_EQ(flags[3], kDynamicsKindCloth2);
    EXPECT_EQ(flags[1], kDynamicsKindSkinnedCloth) << "skinned cloth is always in use";
}

TEST_F(ModelDynamics, StepsCatchUpShortenAndFollowTheKindMask) {
    SModelSpec spec;
    spec.cloth = 1;
    spec.ponytails = 1;
    spec.meshes = {{1, 0}, {2, 0}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    DynamicsContext* c = Context(m);
    ASSERT_NE(c, nullptr);
    jxgl::CClothChain* cloth = c->Chain(jxgl::kChainCloth, 0);
    jxgl::CClothChain* ponytail = c->Chain(jxgl::kChainPonytail, 0);
    const std::uint32_t before = cloth->stepCount;

    m->pose->catchUpTime = 0.05f;
    EXPECT_EQ(StepModelDynamics(m->pose, nullptr, 0.02f), 3u);
    EXPECT_EQ(m->pose->catchUpTime, 0.0f);
    EXPECT_EQ(cloth->stepCount, before + 3);

    cloth->timeScaledParameter = 4.0f;
    StepModelDynamics(m->pose, nullptr, 1.0f / 120.0f);
    EXPECT_FLOAT_EQ(cloth->lastStepParameter, 8.0f) << "divided by 0.5 during the step";
    EXPECT_EQ(cloth->timeScaledParameter, 4.0f) << "restored after";
    for (float step : {1.0f / 60.0f, 0.0f}) {
        StepModelDynamics(m->pose, nullptr, step);
        EXPECT_EQ(cloth->lastStepParameter, 4.0f) << step;
    }

    // Kind mask 0: only the ponytails step, and they write their nodes into the joints.
    c->kindMask = 0;
    const std::uint32_t clothSteps = cloth->stepCount, ponytailSteps = ponytail->stepCount;
    ponytail->nodes[1].matrix[0][0] = 2.0f;  // joint id 2: scale x 2, moved to (0, 5, 0)
    ponytail->nodes[1].matrix[3][1] = 5.0f;
    StepModelDynamics(m->pose, nullptr, 1.0f / 60.0f);
    EXPECT_EQ(cloth->stepCount, clothSteps);
    EXPECT_EQ(ponytail->stepCount, ponytailSteps + 1);
    const quon::VectorSRT& joint = m->pose->CurrentWorld()[2];
    EXPECT_FLOAT_EQ(joint.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(joint.position.y, 5.0f);
    std::int32_t parent;
    std::memcpy(&parent, &joint.scale.w, 4);
    EXPECT_EQ(parent, 1) << "the parent index stays";

    // A held step lock drops the frame.
    c->stepLock.store(1);
    EXPECT_FALSE(StepDynamicsContext(c, nullptr, 1.0f / 60.0f, m->pose));
    c->stepLock.store(0);
}

// A wind field that blows (1, 0, 0) everywhere and keeps the forces fed to it.
class Field final : public IDynamicsWindField {
public:
    bool WindAt(const float*, float out[4]) override {
        out[0] = 1.0f;
        out[1] = out[2] = out[3] = 0.0f;
        return true;
    }
    void AddForce(const float force[3], std::uint32_t, float time) override {
        fed += force[0];
        lastTime = time;
    }
    float fed = 0.0f;
    float lastTime = -1.0f;
};

TEST_F(ModelDynamics, WindReachesTheChainsScaledAndTheQueryOnlyDuringTheStep) {
    SModelSpec spec;
    spec.cloth = 1;
    spec.meshes = {{1, 0}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    jxgl::CClothChain* cloth = Context(m)->Chain(jxgl::kChainCloth, 0);
    Field field;
    SDynamicsView view;
    view.windFactor = 0.5f;
    view.windField = &field;
    const float wind[4] = {2.0f, 0.0f, 4.0f, 1.0f};

    m->windFlags = 0;
    m->windScale = 100.0f;
    UpdateModelDynamics(m, nullptr, &view, m->pose, 1.0f / 60.0f, wind);
    EXPECT_EQ(cloth->wind[0], 0.0f) << "wind flags 0: no wind however large the scaler";
    EXPECT_EQ(m->windScale, 1.0f);

    m->windFlags = 0x1u | kWindFlagField;
    m->windScale = 3.0f;
    m->windAngleB = 10.0f;
    UpdateModelDynamics(m, nullptr, &view, m->pose, 1.0f / 60.0f, wind);
    EXPECT_FLOAT_EQ(cloth->wind[0], 3.0f);
    EXPECT_FLOAT_EQ(cloth->wind[2], 6.0f);
    EXPECT_EQ(cloth->wind[3], 0.0f) << "w cleared for cloth";
    EXPECT_EQ(m->windAngleB, 1e20f);
    EXPECT_EQ(cloth->windQuery, nullptr) << "the query is removed after the step";
    EXPECT_EQ(cloth->flags & jxgl::kChainFlagWindQuery, 0u);

    SDynamicsWindQuery query{&field, 0.5f};
    float out[4];
    const float at[4] = {0, 0, 0, 1};
    QueryWindForDynamics(&query, at, out);
    EXPECT_EQ(out[0], 0.5f);
    SDynamicsWindQuery none;
    QueryWindForDynamics(&none, at, out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(ModelDynamics, ThePoseDriverStepsTheChainsWithTheFramesWindWhenAsked) {
    SModelSpec spec;
    spec.cloth = 1;
    spec.meshes = {{1, 0}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    jxgl::CClothChain* cloth = Context(m)->Chain(jxgl::kChainCloth, 0);
    const std::uint32_t steps = cloth->stepCount;
    SPoseDriveView view;
    view.dynamicsStep = 1.0f / 30.0f;
    view.windFactor = 2.0f;
    m->windAngleA = 0.0f;
    m->windAngleB = 0.0f;  // straight along z
    m->windFlags = kWindFlagAngles;
    float wind[3];
    DrivePose(m, system, view, nullptr, 1, 0, false, wind);
    EXPECT_EQ(cloth->stepCount, steps) << "no dynamics asked for";
    DrivePose(m, system, view, nullptr, 1, 0, true, wind);
    EXPECT_EQ(cloth->stepCount, steps + 1);
    EXPECT_FLOAT_EQ(cloth->lastStep, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(cloth->wind[2], 2.0f) << "the unit wind times the view's factor";
}

TEST_F(ModelDynamics, QueuedForcesGoToTheirKindsChainsAndTheCurrentKindToTheField) {
    SModelSpec spec;
    spec.cloth = 2;
    spec.verlets = 1;
    spec.meshes = {{1, 0}, {1, 1}, {1, 10000}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    DynamicsContext* c = Context(m);
    c->Chain(jxgl::kChainCloth, 1)->group = 7;
    ASSERT_NE(EnsureForceQueue(m), nullptr);
    SForceQueue& queue = *EnsureForceQueue(m);  // freed by the model's destroy
    queue.currentKind = 1;
    for (std::uint32_t i = 0; i < 17; ++i) ASSERT_TRUE(QueueForce(&queue, 0, SQueuedForce{{1.0f, 0, 0}, 0, 0, {}}));
    ASSERT_TRUE(QueueForce(&queue, 0, SQueuedForce{{5.0f, 0, 0}, 7, 1, {}}));  // only group 7
    ASSERT_TRUE(QueueForce(&queue, 1, SQueuedForce{{2.0f, 0, 0}, 0, 0, {}}));  // the current kind
    EXPECT_FALSE(QueueForce(&queue, kForceKinds, SQueuedForce{}));
    Field field;
    ApplyQueuedForces(&queue, c, &field, 0.25f, kForceFlagApply);
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 0)->force[0], 17.0f);
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 1)->force[0], 22.0f);
    EXPECT_EQ(c->Chain(jxgl::kChainVerlet, 0)->forceCount, 0u) << "kind 1 is the current kind";
    EXPECT_EQ(field.fed, 2.0f);
    EXPECT_EQ(field.lastTime, 0.25f);
    EXPECT_EQ(queue.rows[0].count, 0u);
    EXPECT_EQ(queue.rows[1].count, 0u);

    ASSERT_TRUE(QueueForce(&queue, 0, SQueuedForce{{1.0f, 0, 0}, 0, 0, {}}));
    const std::uint32_t count = c->Chain(jxgl::kChainCloth, 0)->forceCount;
    ApplyQueuedForces(&queue, c, &field, 0.0f, 0);
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 0)->forceCount, count + 1) << "applied, as a zero force";
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 0)->force[0], 17.0f);
}

TEST_F(ModelDynamics, BoneClothRunsAsTasksFromSixHundredNodesAndSharesOneWorkspace) {
    for (const auto& [nodes, parallel] : {std::pair{300u, true}, std::pair{299u, false}}) {
        SModelSpec spec;
        spec.boneCloth = 2;
        spec.boneNodes = nodes;
        spec.meshes = {{2, 10001}};
        jxgl::CModelData* data = Load(spec);
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->clothNuno4, nullptr);
        CModelPlaceable* m = NewModel();
        ASSERT_TRUE(BindModelPose(m, *data, false));
        DynamicsContext* c = Context(m);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->Count(jxgl::kChainBoneCloth), 2u);
        EXPECT_EQ((c->contextFlags & kDynamicsParallelBoneCloth) != 0, parallel) << nodes;
        ASSERT_NE(c->workspace, nullptr);
        EXPECT_EQ(c->workspace->references.load(), 3u) << "the context's and one per chain";
        EXPECT_FALSE(c->Chain(jxgl::kChainBoneCloth, 0)->IsActive());
        EXPECT_TRUE(c->Chain(jxgl::kChainBoneCloth, 1)->IsActive());
    }
}

TEST_F(ModelDynamics, AClothCollisionBindsToTheChainsItNamesAndLeavesThemWhenDestroyed) {
    SModelSpec spec;
    spec.cloth = 2;
    spec.ponytails = 1;
    spec.hair = true;
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    Named(displayset, 0x100);
    quon::CObjectRecord* modelRecord = Create(Values().U32("DisplaysetObjectNameHash", {0x100}));
    CModelPlaceable* m = Model(modelRecord);
    ASSERT_TRUE(BindModelPose(m, *data, false));
    RegisterName(modelRecord, 0x110);
    quon::CObjectRecord* record = CreateComponent(quon::kClothCollisionTypeHash, Values()
                                                                                   .U32("ParentModel", {0x110})
                                                                                   .U32("TargetClothID", {1, 5})
                                                                                   .U32("TargetPonytailID", {0})
                                                                                   .U32("TargetHairID", {0, 3}));
    ASSERT_NE(record, nullptr);
    auto* cloth = static_cast<CClothCollision*>(static_cast<quon::IPlaceable*>(record->instance));
    DynamicsContext* c = Context(m);
    for (std::uint32_t i = 0; i < 2; ++i) c->Chain(jxgl::kChainCloth, i)->Step(0.0f);  // no reset pending
    ASSERT_TRUE(record->ProceedSetup(nullptr, system));
    ASSERT_NE(record->instance, nullptr) << "bound";
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 0)->collisionSetCount, 0u);
    ASSERT_EQ(c->Chain(jxgl::kChainCloth, 1)->collisionSetCount, 1u) << "index 5 names no chain";
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 1)->collisionSets[0], cloth);
    EXPECT_EQ(c->Chain(jxgl::kChainPonytail, 0)->collisionSetCount, 1u);
    EXPECT_EQ(c->hair->collisionSetCount, 1u) << "hair group 3 does not exist; group 0 takes it once";
    EXPECT_EQ(cloth->targetIds, nullptr) << "the runs are used up";
    EXPECT_TRUE(c->Chain(jxgl::kChainCloth, 0)->resetPending) << "every chain restarts";
    Release(record);
    EXPECT_EQ(c->Chain(jxgl::kChainCloth, 1)->collisionSetCount, 0u);
    EXPECT_EQ(c->Chain(jxgl::kChainPonytail, 0)->collisionSetCount, 0u);
    EXPECT_EQ(c->hair->collisionSetCount, 0u);
}

// A physics scene that hands out a chosen slot and counts what it is given.
class FakeScene final : public IPhysicsSceneCharacters {
public:
    std::int32_t RegisterPose(const void*, float value, std::uint32_t bits) override {
        extent = value;
        mask = bits;
        if (slot <= kMaxCharacterSlot) ++registered;  // a refused registration leaves nothing
        return slot;
    }
    void AddShape(jxgl::CCollisionShape*, std::int32_t) override { ++shapes; }
    void Unregister(const void*) override { --registered; }
    void RemoveShape(jxgl::CCollisionShape*) override { --shapes; }
    std::int32_t slot = 3;
    int registered = 0, shapes = 0;
    float extent = 0.0f;
    std::uint32_t mask = 0;
};
FakeScene* g_scene = nullptr;
IPhysicsSceneCharacters* SceneAccess(quon::CObjectRecord*) { return g_scene; }

TEST_F(ModelDynamics, CharacterCollisionShapesFollowTheirJointsInTheScene) {
    model_placeable_fixture::CollisionSystemScope collision(&fixture.services.Allocator());
    SModelSpec spec;
    spec.ponytails = 1;  // the simulation that makes the pose
    tools::G1MCollisionShape sphere, box, far, odd;
    sphere.type = 6;
    sphere.joint = 1;
    sphere.halfExtents = {0.5f, 0.0f, 0.0f};
    box.type = 2;
    box.joint = 2;
    box.group = 3;
    far.type = 6;
    far.joint = 5;  // past the skeleton
    odd.type = 7;   // no shape of this kind
    spec.collision = {{1, {sphere, box, far, odd}}, {2, {sphere}}};
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->collisionGroups, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    auto* c = static_cast<CharacterCollision*>(m->pose->characterCollision);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->capacity, 5u) << "one entry per shape of every group";
    quon::CObjectRecord* sceneRecord = Named(fixture.thing, 0x500);
    FakeScene scene;
    g_scene = &scene;
    const PhysicsSceneAccess previous = SetPhysicsSceneAccess(&SceneAccess);

    c->capacity = 1;
    ASSERT_TRUE(InitModelCharacterCollision(m, sceneRecord, -1, 40));
    EXPECT_EQ(c->count, 1u) << "a full array takes no more shapes";
    EXPECT_EQ(c->highestJoint, 2) << "the joints still count";
    ReleaseCharacterCollision(c, nullptr, system);
    c->capacity = 5;
    ASSERT_TRUE(InitModelCharacterCollision(m, sceneRecord, -1, 40));
    EXPECT_EQ(c->count, 2u) << "the sphere and the box of the value-1 group";
    EXPECT_EQ(c->highestJoint, 2);
    EXPECT_EQ(c->slot, 3);
    EXPECT_EQ(scene.mask, 0xFFFFFFFFu);
    EXPECT_EQ(scene.shapes, 2);
    EXPECT_EQ(c->Entries()[0].shape->userOwner, c);
    EXPECT_FALSE(InitModelCharacterCollision(m, sceneRecord, -1, 2)) << "bound already";
    EXPECT_EQ(scene.registered, 1);

    UpdateCharacterCollision(c, m->pose->CurrentWorld());
    const quon::VectorSRT& joint1 = m->pose->CurrentWorld()[1];
    EXPECT_FLOAT_EQ(c->Entries()[0].shape->GetCenter().y, joint1.position.y);
    EXPECT_NE(c->flags & kCharacterCollisionUpdated, 0u);

    ReleaseCharacterCollision(c, nullptr, system);
    EXPECT_EQ(scene.shapes, 0);
    EXPECT_EQ(scene.registered, 0);
    ASSERT_TRUE(InitModelCharacterCollision(m, sceneRecord, 3, 2));
    EXPECT_EQ(c->count, 1u) << "group 3 only";
    EXPECT_EQ(scene.mask, 4u);
    ReleaseCharacterCollision(c, nullptr, system);
    scene.slot = 31;
    EXPECT_FALSE(InitModelCharacterCollision(m, sceneRecord, -1, 0)) << "a slot above 30";
    EXPECT_EQ(c->flags & kCharacterCollisionBound, 0u);
    scene.slot = 3;
    ReleaseCharacterCollision(c, nullptr, system);
    ASSERT_TRUE(InitModelCharacterCollision(m, sceneRecord, -1, 0));
    ReleaseModelPose(m, nullptr, system);  // the destroy path takes the shapes out of the scene
    EXPECT_EQ(scene.shapes, 0);
    EXPECT_EQ(scene.registered, 0);
    SetPhysicsSceneAccess(previous);
}

TEST_F(ModelDynamics, ASkeletonWithoutAUsedChainsRootStopsTheWholeContext) {
    SModelSpec spec;
    spec.cloth = 2;  // both rooted at joint id 1
    spec.meshes = {{1, 1}};  // only chain 1 is in use
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    DynamicsContext* c = Context(m);
    TwoIdSkeleton skeleton;
    EXPECT_FALSE(ValidateDynamicsForSkeleton(c, &skeleton.header));
    EXPECT_EQ(c->contextFlags & kDynamicsBuilt, 0u);
    EXPECT_FALSE(StepDynamicsContext(c, nullptr, 1.0f / 60.0f, m->pose)) << "the context no longer steps";
    skeleton.indices[1] = 1;
    EXPECT_TRUE(ValidateDynamicsForSkeleton(c, &skeleton.header));
    EXPECT_TRUE(StepDynamicsContext(c, nullptr, 1.0f / 60.0f, m->pose));
    c->Chain(jxgl::kChainCloth, 0)->rootJointId = 7;  // not in use: not checked
    EXPECT_TRUE(ValidateDynamicsForSkeleton(c, &skeleton.header));
}

TEST_F(ModelDynamics, SoftBodiesBindToTheSkeletonAndStepWithThePose) {
    SModelSpec spec;
    spec.softBody = true;
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->softBody, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    auto* b = static_cast<SoftBodyBinding*>(m->pose->softBodyBinding);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->manager, nullptr);
    EXPECT_NE(b->softBodyFlags & kSoftBodyEnabled, 0u);
    ASSERT_EQ(b->manager->EntityCount(), 1u);
    EXPECT_EQ(b->manager->Entity(0)->value, 0.25f);
    EXPECT_EQ(b->minJoint, 0xFFFFFFFFu) << "no joint marked: the manager drives none";
    // The matrices close the section: joints, then the skeleton's model-space matrices.
    const auto* end = reinterpret_cast<const std::uint8_t*>(b) + SoftBodyBindingSize(GetPoseSectionCounts(*data), 3);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(b->bindMatrices + 3), end);
    EXPECT_EQ(b->jointMatrices + 3, b->bindMatrices);
    EXPECT_FLOAT_EQ(b->bindMatrices[2].r[3].y, 3.0f) << "three joints one unit apart";
    EXPECT_EQ(b->manager->resets, 1u) << "handed over with a reset at binding";

    const std::uint32_t solves = b->manager->Entity(0)->solves;
    RequestSoftBodyReset(b);
    m->pose->catchUpTime = 0.05f;
    EXPECT_EQ(StepModelDynamics(m->pose, nullptr, 0.02f), 3u);
    EXPECT_EQ(b->manager->Entity(0)->solves, solves + 3);
    EXPECT_EQ(b->manager->Entity(0)->timeStep, 0.02f);
    EXPECT_EQ(b->manager->resets, 2u) << "a reset request is honoured by exactly one step";
    StepModelDynamics(m->pose, nullptr, 0.02f);
    EXPECT_EQ(b->manager->resets, 2u);
    EXPECT_EQ(b->manager->begun, b->manager->ended);
}

// A tree wind object that keeps what it was handed.
class FakeTreeWind final : public ITreeWind {
public:
    void Apply(const float*, std::uint32_t count, std::uint32_t at, float v) override {
        entries = count;
        index = at;
        value = v;
    }
    std::uint32_t entries = 0, index = 0;
    float value = 0.0f;
};
FakeTreeWind* g_treeWind = nullptr;
ITreeWind* TreeWindOf(quon::CObjectRecord*) { return g_treeWind; }

TEST_F(ModelDynamics, TreeWindIsTakenOnFirstUseAndAppliedToItemsOfMoreThanEightEntries) {
    quon::CObjectRecord* tree = Named(fixture.thing, 0x700);
    const std::uint32_t users = tree->GetUserCount();
    Named(displayset, 0x100);
    quon::CObjectRecord* record =
        Create(Values().U32("DisplaysetObjectNameHash", {0x100}).U32("TreeWindObjectNameHash", {0x700}));
    CModelPlaceable* m = Model(record);
    FakeTreeWind wind;
    g_treeWind = &wind;
    const TreeWindAccess previous = SetTreeWindAccess(&TreeWindOf);
    const float item[9] = {};
    EXPECT_FALSE(ApplyTreeWind(m, system, nullptr, item, 8, 2, 0.5f)) << "eight entries are not enough";
    EXPECT_EQ(m->treeWindRecord, tree) << "taken on first use all the same";
    EXPECT_TRUE(ApplyTreeWind(m, system, nullptr, item, 9, 2, 0.5f));
    EXPECT_EQ(wind.index, 2u);
    EXPECT_EQ(wind.value, 0.5f);
    EXPECT_EQ(tree->GetUserCount(), users + 1) << "one reference, taken once";
    SetTreeWindAccess(previous);
    Release(record);
    EXPECT_EQ(tree->GetUserCount(), users) << "given back by the destroy";
}

TEST_F(ModelDynamics, ABrokenClothListFailsTheBindingAndLeavesNoPose) {
    SModelSpec spec;
    spec.cloth = 1;
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    data->clothNuno1->entryBytes = 40;  // smaller than a cloth record
    CModelPlaceable* m = NewModel();
    EXPECT_FALSE(BindModelPose(m, *data, false));
    EXPECT_EQ(m->pose, nullptr);
    data->clothNuno1->entryBytes = 160;

    // A section too small for the chain lists is refused before anything is laid out.
    alignas(16) std::uint8_t section[256] = {};
    auto* context = new (section) DynamicsContext();
    EXPECT_FALSE(BuildDynamicsContext(context, *data, nullptr, m->allocator, 208));
    EXPECT_EQ(context->Count(jxgl::kChainCloth), 0u);
    EXPECT_TRUE(BuildDynamicsContext(context, *data, nullptr, m->allocator, 256));
    ReleaseDynamicsContext(context);
    context->~DynamicsContext();
}

} // namespace model_dynamics_test

namespace model_dynamics_test {

// Chain states copy chain by chain while both contexts have the chain; ponytail nodes give
// their matrix and first five vectors and keep their joint; winds reach one kind or one group.
TEST_F(ModelDynamics, ChainStatesCopyBetweenContextsAndWindsReachOneKindOrGroup) {
    SModelSpec three;
    three.cloth = 3;
    three.ponytails = 1;
    SModelSpec two = three;
    two.cloth = 2;
    jxgl::CModelData* dataA = Load(three);
    jxgl::CModelData* dataB = Load(two);
    ASSERT_NE(dataA, nullptr);
    ASSERT_NE(dataB, nullptr);
    CModelPlaceable* a = NewModel();
    CModelPlaceable* b = NewModel();
    ASSERT_TRUE(BindModelPose(a, *dataA, false));
    ASSERT_TRUE(BindModelPose(b, *dataB, false));
    DynamicsContext* ca = Context(a);
    DynamicsContext* cb = Context(b);
    for (std::uint32_t i = 0; i < 3; ++i) ca->Chain(jxgl::kChainCloth, i)->points[0] = 10.0f + static_cast<float>(i);
    jxgl::SPonytailNode& node = ca->Chain(jxgl::kChainPonytail, 0)->nodes[1];
    node.matrix[3][1] = 5.0f;
    node.vectors[4][0] = 6.0f;
    node.vectors[5][0] = 7.0f;
    node.jointId = 9;

    CopyChainStates(cb, ca);
    EXPECT_EQ(cb->Chain(jxgl::kChainCloth, 0)->points[0], 10.0f);
    EXPECT_EQ(cb->Chain(jxgl::kChainCloth, 1)->points[0], 11.0f);
    const jxgl::SPonytailNode& copied = cb->Chain(jxgl::kChainPonytail, 0)->nodes[1];
    EXPECT_EQ(copied.matrix[3][1], 5.0f);
    EXPECT_EQ(copied.vectors[4][0], 6.0f);
    EXPECT_EQ(copied.vectors[5][0], 0.0f);
    EXPECT_EQ(copied.jointId, 2) << "the node keeps the joint it drives";
    CopyChainStates(ca, cb);  // the third chain has no partner
    EXPECT_EQ(ca->Chain(jxgl::kChainCloth, 2)->points[0], 12.0f);

    ca->Chain(jxgl::kChainCloth, 1)->group = 4;
    const float wind[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    SetKindGroupWind(ca, jxgl::kChainCloth, 4, wind);
    EXPECT_EQ(ca->Chain(jxgl::kChainCloth, 0)->wind[0], 0.0f);
    EXPECT_EQ(ca->Chain(jxgl::kChainCloth, 1)->wind[2], 3.0f);
    EXPECT_EQ(ca->Chain(jxgl::kChainCloth, 1)->wind[3], 0.0f);
    EXPECT_EQ(ca->Chain(jxgl::kChainPonytail, 0)->wind[0], 0.0f);
    SetKindWind(ca, jxgl::kChainPonytail, wind);
    EXPECT_EQ(ca->Chain(jxgl::kChainPonytail, 0)->wind[1], 2.0f);
    EXPECT_EQ(ca->Chain(jxgl::kChainCloth, 2)->wind[0], 0.0f);
}

TEST_F(ModelDynamics, SoftBodiesStopWhenAMarkedJointLeavesTheSkeleton) {
    SModelSpec spec;
    spec.softBody = true;
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, false));
    auto* b = static_cast<SoftBodyBinding*>(m->pose->softBodyBinding);
    ASSERT_NE(b, nullptr);
    b->Bitmap()[0] = 0b10;  // joint 1 marked
    b->minJoint = b->maxJoint = 1;
    TwoIdSkeleton skeleton;
    EXPECT_FALSE(ValidateSoftBodiesForSkeleton(b, &skeleton.header));
    EXPECT_EQ(b->softBodyFlags & kSoftBodyEnabled, 0u);
    skeleton.indices[1] = 1;
    EXPECT_TRUE(ValidateSoftBodiesForSkeleton(b, &skeleton.header));
    EXPECT_NE(b->softBodyFlags & kSoftBodyEnabled, 0u);
}

TEST_F(ModelDynamics, TheBindingFillsTheSwingSetWithItsSwings) {
    SModelSpec spec;
    spec.cloth = 1;
    jxgl::CModelData* data = Load(spec);
    ASSERT_NE(data, nullptr);
    CModelPlaceable* m = NewModel();
    ASSERT_TRUE(BindModelPose(m, *data, true, 2));
    auto* swings = static_cast<SSwingSetSection*>(m->pose->swingSet);
    ASSERT_NE(swings, nullptr);
    ASSERT_EQ(swings->swingCount, 2u);
    EXPECT_EQ(swings->swings[1].limit, 100.0f);
    EXPECT_EQ(swings->swings[1].parentIndex, -1);
    ScaleSwingPoints(swings, 2.0f);  // no points yet: nothing moves, nothing breaks
    EXPECT_EQ(swings->swings[0].weight, 1.0f);
}

} // namespace model_dynamics_test
