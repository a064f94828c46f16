// The model placeable as an animation target: pair play (the blend and full-body IK players'
// two-target path) onto two models made from builder-written G1M files, with builder-written
// G1A animations; the model's rig script reached through the rig call-in; a model without a
// pose is no target.

#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/core/data/animation/model_animation.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/render/render_context.h"
#include "engine/scene/anim/animation_data_runtime.h"
#include "engine/scene/anim/animation_target.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/apply_pair.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/pose/model_motion.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"
#include "tools/anim/g1a_writer.h"
#include "tools/model/g1m_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_animation_target_test {

using model_placeable_fixture::BareModelDisplaysetType;
using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using namespace quon::impl_jxgl;

// Three joints in a chain, joint ids 0..2 naming pose indices 0..2.
std::vector<std::uint8_t> ChainModelFile() {
    tools::G1MSkeleton skeleton;
    skeleton.indexA = {0, 1, 2, -1};
    skeleton.joints.resize(3);
    for (int j = 0; j < 3; ++j) {
        skeleton.joints[j].parent = j - 1;
        skeleton.joints[j].translation = {0.0f, 1.0f, 0.0f, 1.0f};
    }
    tools::G1MModel model;
    model.skeletons.push_back(skeleton);
    model.geometry.emplace();
    model.geometry->meshGroups.push_back(tools::G1MMeshGroup{});
    return tools::WriteG1M(model);
}

// Joint `joint` slides along x from 0 at 0 s to 8 at 2 s.
std::vector<std::uint8_t> SlideFile(std::int32_t joint) {
    const tools::G1ACurveKeys slide{{2.0f}, {}, {0.0f, 0.0f, 8.0f, 0.0f}};
    const tools::G1ACurveKeys zero{{2.0f}, {}, {0.0f, 0.0f, 0.0f, 0.0f}};
    const tools::G1ACurveKeys one{{2.0f}, {}, {0.0f, 0.0f, 0.0f, 1.0f}};
    return tools::WriteG1A({tools::G1AChannel{joint, 4, {zero, zero, zero, one, slide, zero, zero}}}, 2.0f, 0);
}

struct Rigs {
    static inline int calls = 0;
    static inline CObjectRecord* displayset = nullptr;
    static inline CObjectRecord* script = nullptr;
    static inline quon::ModelLocalPose* pose = nullptr;
    static bool Run(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* d, CObjectRecord* s, quon::ModelLocalPose* p) {
        ++calls;
        displayset = d;
        script = s;
        pose = p;
        return true;
    }
};

// The displayset type outlives the fixture's system, which releases the objects made of it.
struct TargetTypes {
    BareModelDisplaysetType bareModel;
};

class ModelAnimationTarget : public testing::Test, protected TargetTypes, public ModelFixture {
protected:
    void SetUp() override {
        quon::InstallAnimationDataRuntime();
        const std::vector<std::uint8_t> file = ChainModelFile();
        jxgl::CMemoryInputStream stream;
        ASSERT_TRUE(jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size()));
        data = jxgl::LoadModelData(&stream, nullptr, &fixture.services.Allocator(), nullptr);
        ASSERT_NE(data, nullptr);
        Named(bareModel, 0x100);
        model = bareModel.last;
    }
    void TearDown() override {
        for (CObjectRecord*& r : created) {
            if (r != nullptr) r->Release(nullptr, system);
            r = nullptr;
        }
        if (data != nullptr) data->Release();
    }
    CObjectRecord* Model() {
        CObjectRecord* record = Create(Values().U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1}));
        EXPECT_TRUE(BindModelPose(ModelFixture::Model(record), *data, false));
        return record;
    }
    quon::IModelAnimationDataObject* Animation(const std::vector<std::uint8_t>& file) {
        const quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt8, static_cast<std::uint32_t>(file.size())),
                                        quon::TypePathHash("ByteCode"), nullptr, 1, file.data()};
        const quon::PropertyValueList list{1, &value};
        CObjectRecord* record =
            system->CreateObject(nullptr, quon::impl_jxgl::GetModelMemoryAnimationDataTypeInfo(), &list, 0);
        EXPECT_NE(record, nullptr);
        if (record == nullptr) return nullptr;
        named.push_back(record);
        return static_cast<quon::IModelAnimationDataObject*>(record->instance);
    }

    jxgl::CModelData* data = nullptr;
    quon::ModelDisplaysetInstance* model = nullptr;
};

TEST_F(ModelAnimationTarget, PairPlayReachesTwoModelsPoses) {
    CObjectRecord* first = Model();
    CObjectRecord* second = Model();
    quon::ModelLocalPose* firstPose = quon::FindAnimationTarget(first);
    quon::ModelLocalPose* secondPose = quon::FindAnimationTarget(second);
    ASSERT_NE(firstPose, nullptr) << "the model type is an animation target";
    ASSERT_EQ(firstPose, ModelFixture::Model(first)->pose->animation);
    ASSERT_NE(secondPose, nullptr);
    ASSERT_NE(firstPose->skeleton, nullptr) << "the pose reads the model's skeleton";
    EXPECT_EQ(firstPose->skeleton->JointCount(), 3);
    EXPECT_EQ(firstPose->skeleton->PoseIndexOf(2), 2);

    quon::IModelAnimationDataObject* source = Animation(SlideFile(1));
    quon::IModelAnimationDataObject* destination = Animation(SlideFile(2));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(destination, nullptr);
    quon::RenderContext owner;
    const quon::SPairPlay plays[2] = {{source, first}, {destination, second}};
    ASSERT_TRUE(quon::PlayPair(nullptr, system, &owner, plays, 2, nullptr, 1.0f, false));
    EXPECT_FLOAT_EQ(firstPose->local[1].position.x, 4.0f) << "the source onto the first model";
    EXPECT_FLOAT_EQ(secondPose->local[2].position.x, 4.0f) << "the destination onto the second";
    EXPECT_EQ(firstPose->local[2].position.x, 0.0f) << "the first model's joint 2 is not the source's";
    EXPECT_EQ(secondPose->local[1].position.x, 0.0f);
    // The local records are the model's own: evaluating the pose moves the world joints.
    UpdatePose(ModelFixture::Model(second));
    EXPECT_FLOAT_EQ(ModelFixture::Model(second)->pose->CurrentWorld()[2].position.x, 4.0f);

    // A model without a pose is no target: nothing is played onto either.
    CObjectRecord* bare = Create(Values().U32("DisplaysetObjectNameHash", {0x100}));
    EXPECT_EQ(quon::FindAnimationTarget(bare), nullptr);
    const quon::SPairPlay withBare[2] = {{source, bare}, {destination, second}};
    EXPECT_FALSE(quon::PlayPair(nullptr, system, &owner, withBare, 2, nullptr, 2.0f, false));
    EXPECT_FLOAT_EQ(secondPose->local[2].position.x, 4.0f);
}

TEST_F(ModelAnimationTarget, TheRigScriptOfTheModelDisplaysetRunsOnTheModelsPose) {
    CObjectRecord* record = Model();
    quon::SetPoseOperatorCallIn(&Rigs::Run);
    quon::ApplyRealtimeRigOf(nullptr, system, record);
    EXPECT_EQ(Rigs::calls, 0) << "no rig script: nothing runs";
    CObjectRecord* script = Named(fixture.thing, 0x300);
    model->realtimeRigScriptRecord = script;
    quon::ApplyRealtimeRigOf(nullptr, system, record);
    EXPECT_EQ(Rigs::calls, 1);
    EXPECT_EQ(Rigs::displayset, named[0]);
    EXPECT_EQ(Rigs::script, script);
    EXPECT_EQ(Rigs::pose, quon::FindAnimationTarget(record));
    CObjectRecord* validators[1] = {script};
    model->rtRigValidatorRecords = validators;
    quon::ApplyRealtimeRigOf(nullptr, system, record);
    EXPECT_EQ(Rigs::calls, 1) << "a rig bound through validators is not the plain script's";
    model->rtRigValidatorRecords = nullptr;
    model->realtimeRigScriptRecord = nullptr;
    quon::SetPoseOperatorCallIn(nullptr);
}

} // namespace model_animation_target_test
