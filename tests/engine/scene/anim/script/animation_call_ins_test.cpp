// The animation players' script call-ins, installed as the start-up does: a Script player's
// motion function writes a real pose through the virtual machine (with the math library's
// vector writer), at full weight and blended below it, and a motion graph's script runs with
// the player's own record and the rate.

#include "engine/scene/anim/script/animation_call_ins.h"

#include "engine/scene/anim/player/simple_players.h"
#include "engine/scene/anim/pose_application.h"
#include "engine/scene/anim/player/util_objects.h"
#include "engine/script/host/host_function_table.h"
#include "engine/script/math/install_math_host_functions.h"
#include "tests/engine/scene/anim/anim_test_support.h"
#include "tests/engine/script/script_code_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace animation_call_ins_test {

namespace {

// The math library's vector writer, installed into its row before the row's type is built.
const quon::SHostFunctionRow* VectorWriterRow() {
    static const quon::SHostFunctionRow* row = [] {
        quon::script_math::InstallMathHostFunctions();
        for (const quon::SHostFunctionRow& candidate : quon::HostFunctionTable()) {
            if (std::string(candidate.fullName) == "quon::math::VectorSetElements") return &candidate;
        }
        return static_cast<const quon::SHostFunctionRow*>(nullptr);
    }();
    return row;
}

// ApplyMotionWithScript(t, objects, pose): joint 1's translation x = t and joint 0's rotation
// z = 1 (a half turn about z; w written 0 in the same call).
constexpr const char* kMotionListing = R"(
        .global zor::from_quonhost::ApplyMotionWithScript func:m
        .export zor::from_quonhost::ApplyMotionWithScript
        .global quon::math::VectorSetElements native:0
        .export quon::math::VectorSetElements 2
        .global yield native:0
        .builtin 1 2
        .global t dec:0
        .global o int:0
        .global p int:0
        Jump end
    m:
        PushVarRef t
        PushVarRef o
        PushVarRef p
        AssignMany 3
        Mark
        PushIntConstant 1
        PushVar p
        PushIntConstant 5
        PushIntConstant 1
        PushVar t
        Call quon::math::VectorSetElements
        Mark
        PushIntConstant 1
        PushVar p
        PushIntConstant 1
        PushIntConstant 12
        PushDecimalConstant 1.0
        PushDecimalConstant 0.0
        Call quon::math::VectorSetElements
        Return
    end:
    )";

// The behaviour entry point of a motion graph's script: hands its two inputs to the recorder.
constexpr const char* kGraphListing = R"(
        .global zor::from_quonhost::UpdateBehaviorAd func:u
        .export zor::from_quonhost::UpdateBehaviorAd
        .global quon::test::Record native:0
        .export quon::test::Record 2
        .global yield native:0
        .builtin 1 2
        .global h int:0
        .global d dec:0
        Jump end
    u:
        PushVarRef h
        PushVarRef d
        AssignMany 2
        Mark
        PushVar h
        PushVar d
        Call quon::test::Record
        Return
    end:
    )";

class AnimationCallIns : public testing::Test {
protected:
    AnimationCallIns() : fx({VectorWriterRow()->TypeInfo()}) {}
    void SetUp() override { quon::InstallAnimationScriptCallIns(); }
    void TearDown() override {
        quon::SetScriptMotionCallIn(nullptr);
        quon::SetMotionGraphCallIn(nullptr);
    }
    quon::CObjectRecord* Code(std::uint32_t name, const char* listing, std::uint32_t hostFunction) {
        test::CodeSpec spec;
        spec.listing = listing;
        spec.hostFunctions = {hostFunction};
        return fx.CreateCode(name, spec);
    }

    test::CodeFixture fx;
};

TEST_F(AnimationCallIns, TheScriptPlayerWritesThePoseThroughTheMachine) {
    ASSERT_NE(VectorWriterRow(), nullptr);
    quon::CObjectRecord* code = Code(0xA001, kMotionListing, VectorWriterRow()->typePathHash);
    ASSERT_NE(code, nullptr);
    quon::CObjectRecord* self = fx.Create(&fx.fx.thing, {});
    quon::CScriptAnimationPlayerObject player(self, nullptr);
    player.code = code;
    player.m_system = fx.System();
    player.length = 2.0f;

    const anim_test::TestSkeleton skeleton(3);
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose pose = skeleton.MakePose(&storage, &fx.fx.services.Allocator());
    quon::ApplyAnimationObjectDefault(&pose, nullptr, &player, 0.75f);
    EXPECT_FLOAT_EQ(pose.local[1].position.x, 0.75f) << "the script's write, at the time it was given";
    EXPECT_FLOAT_EQ(pose.local[0].rotation.z, 1.0f);
    EXPECT_FLOAT_EQ(pose.local[0].rotation.w, 0.0f);
    EXPECT_EQ(pose.local[2].position.x, skeleton.bind[2].position.x) << "a joint the script leaves";

    // Below full weight the script writes a scratch pose, blended in by the weight.
    pose = skeleton.MakePose(&storage, &fx.fx.services.Allocator());
    player.Apply(nullptr, &pose, 0.25f, 1.5f, -1.0f, 0, false, nullptr, nullptr);
    EXPECT_FLOAT_EQ(pose.local[1].position.x, 0.75f * skeleton.bind[1].position.x + 0.25f * 1.5f);
    // slerp(identity, z half turn, 0.25): a rotation of 45 degrees about z.
    // Within the engine slerp's polynomial arc.
    EXPECT_NEAR(pose.local[0].rotation.z, std::sin(0.25f * 3.14159265f / 2.0f), 5e-4f);
    EXPECT_NEAR(pose.local[0].rotation.w, std::cos(0.25f * 3.14159265f / 2.0f), 5e-4f);

    // A code object without the entry point writes nothing and reports it.
    quon::CObjectRecord* other = Code(0xA002, kGraphListing, test::kRecordHash);
    pose = skeleton.MakePose(&storage, &fx.fx.services.Allocator());
    EXPECT_FALSE(quon::RunScriptMotion(nullptr, fx.System(), other, self, 0.5, &pose));
    EXPECT_FALSE(quon::RunScriptMotion(nullptr, fx.System(), self, self, 0.5, &pose)) << "not a code object";
    EXPECT_EQ(pose.local[1].position.x, skeleton.bind[1].position.x);
}

TEST_F(AnimationCallIns, TheMotionGraphRunsItsScriptWithItsOwnRecord) {
    quon::CObjectRecord* code = Code(0xA003, kGraphListing, test::kRecordHash);
    ASSERT_NE(code, nullptr);
    quon::CObjectRecord* self = fx.Create(&fx.fx.thing, {});
    quon::CObjectRecord* model = fx.Create(&fx.fx.thing, {});
    quon::CMotionGraphAnimationPlayerObject graph(self, nullptr);
    graph.code = code;
    graph.m_system = fx.System();

    const anim_test::TestSkeleton skeleton(2);
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose pose = skeleton.MakePose(&storage, &fx.fx.services.Allocator());
    graph.Apply(nullptr, &pose, 1.0f, 0.5f, -1.0f, 0, false, nullptr, nullptr);
    EXPECT_EQ(test::g_recorded.calls, 0) << "without a model nothing runs";
    graph.model = model;
    graph.Apply(nullptr, &pose, 1.0f, 0.5f, -1.0f, 0, false, nullptr, nullptr);
    ASSERT_EQ(test::g_recorded.calls, 1);
    EXPECT_EQ(test::g_recorded.firstObject, self);
    EXPECT_EQ(test::g_recorded.handleCount, 1u);
    float rate = 0.0f;
    ASSERT_EQ(test::g_recorded.arguments.size(), 2u);
    EXPECT_TRUE(test::g_recorded.arguments[1].GetDecimal(&rate));
    EXPECT_EQ(rate, 60.0f);
}

}  // namespace

}  // namespace animation_call_ins_test
