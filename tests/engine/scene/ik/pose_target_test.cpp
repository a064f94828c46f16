// Tests of the pose-target adapter, the joint transform sources and the queued target items.

#include "engine/scene/ik/pose_target.h"

#include "engine/core/math/matrix_math.h"
#include "engine/scene/anim/model_local_pose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace pose_target_test {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

// A pose of three joints over a skeleton table (entry 2 the joint count).
struct ThreeJointPose {
    int16_t table[8] = {0, 0, 3, 0, 0, 0, 0, 0};
    quon::SkeletonHeader skeleton{table, nullptr};
    quon::VectorSRT joints[3];
    quon::ModelLocalPose pose;
    int model = 0;
    ThreeJointPose() {
        for (int k = 0; k < 3; ++k) {
            joints[k].scale = {1, 1, 1, float(10 + k)};
            joints[k].rotation = {0.1f * float(k), 0.2f, 0.3f, 0.9f};
            joints[k].position = {float(k), float(2 * k), float(3 * k), 1};
        }
        pose.skeleton = &skeleton;
        pose.local = joints;
        pose.model = &model;
    }
};

TEST(PoseTargetAdapter, ModelOnlyForModelPosesAndSwapAndMirrorStayInsideTheSkeleton) {
    ThreeJointPose t;
    jxgl::PoseTargetAdapter adapter(&t.pose);
    EXPECT_EQ(adapter.ModelPlaceable(), nullptr) << "flag bit 1 clear";
    t.pose.flags = quon::kPoseOwnedByModel;
    EXPECT_EQ(adapter.ModelPlaceable(), &t.model);
    EXPECT_EQ(adapter.Skeleton(), &t.skeleton);

    ASSERT_TRUE(adapter.SwapJointRecords(0, 2));
    EXPECT_EQ(t.joints[0].position.x, 2.0f);
    EXPECT_EQ(t.joints[2].position.x, 0.0f);
    EXPECT_EQ(t.joints[0].scale.w, 10.0f) << "each joint keeps its fourth scale component";
    EXPECT_EQ(t.joints[2].scale.w, 12.0f);

    ASSERT_TRUE(adapter.MirrorJointRecord(1, 0, 0));
    EXPECT_FLOAT_EQ(t.joints[1].rotation.x, -0.1f);
    EXPECT_FLOAT_EQ(t.joints[1].rotation.y, -0.2f);
    EXPECT_FLOAT_EQ(t.joints[1].position.z, -3.0f);
    EXPECT_FLOAT_EQ(t.joints[1].position.x, 1.0f);

    for (const auto& [i, j] : {std::pair{-1, 0}, std::pair{0, 3}, std::pair{3, 3}}) {
        EXPECT_FALSE(adapter.SwapJointRecords(i, j)) << i << " " << j;
    }
    EXPECT_FALSE(adapter.MirrorJointRecord(3, 0, 0));
    EXPECT_FALSE(adapter.MirrorJointRecord(-1, 0, 0));
    jxgl::PoseTargetAdapter empty(nullptr);
    EXPECT_EQ(empty.ModelPlaceable(), nullptr);
    EXPECT_FALSE(empty.SwapJointRecords(0, 0));
}

TEST(JointTransformSource, MatchingIdsComposeUnderTheParentOthersLeaveTheOutputAlone) {
    jxgl::JointTransformEntry entries[3];
    for (int k = 0; k < 3; ++k) {
        entries[k].translation = {float(k + 1), 0, 0, 0};
        entries[k].rotation = {0, 0, 0, 1};
        entries[k].scale = {2, 2, 2, 0};
        jxgl::SetJointTransformEntryId(entries[k], 7 + k);
    }
    jxgl::SetJointTransformEntryId(entries[2], 8);  // a second entry of id 8: the first answers
    S_FLOAT_MATRIX44 parent{};
    parent.r[0] = {1, 0, 0, 0};
    parent.r[1] = {0, 1, 0, 0};
    parent.r[2] = {0, 0, 1, 0};
    parent.r[3] = {0, 5, 0, 1};
    S_FLOAT_MATRIX44 m;
    S_FLOAT_VECTOR4 t{2, 0, 0, 1};
    S_FLOAT_VECTOR4 scale{2, 2, 2, 0}, q{0, 0, 0, 1};
    jxgl::MatrixFromScaleRotationTranslation(&m, &scale, &q, &t);
    const S_FLOAT_MATRIX44 expected = jxgl::MultiplyMatrix4x4(parent, m);

    const jxgl::JointTransformSourceList list(entries, 3);
    const jxgl::SingleJointTransformSource single(entries[1]);
    for (const jxgl::JointTransformSource* source : {static_cast<const jxgl::JointTransformSource*>(&list),
                                                     static_cast<const jxgl::JointTransformSource*>(&single)}) {
        S_FLOAT_MATRIX44 out{};
        ASSERT_TRUE(source->TransformOf(8, &out, parent));
        for (int r = 0; r < 4; ++r) {
            EXPECT_FLOAT_EQ(out.r[r].x, expected.r[r].x) << r;
            EXPECT_FLOAT_EQ(out.r[r].y, expected.r[r].y) << r;
            EXPECT_FLOAT_EQ(out.r[r].w, expected.r[r].w) << r;
        }
        S_FLOAT_MATRIX44 untouched{};
        untouched.r[0].x = 42;
        EXPECT_FALSE(source->TransformOf(99, &untouched, parent));
        EXPECT_EQ(untouched.r[0].x, 42.0f);
    }
    EXPECT_EQ(jxgl::JointTransformEntryId(entries[0]), 7);
}

// A source whose answer has bits above the low byte.
class Answering : public jxgl::ITargetItemSource {
public:
    uint32_t AnswerQueuedItem(float time, void* argument) override {
        seenTime = time;
        seenArgument = argument;
        return 0x1234u;
    }
    float seenTime = 0;
    void* seenArgument = nullptr;
};

TEST(TargetQueuedItems, SourceItemsAnswerTheLowByteValueItemsTheirValueNewestFirst) {
    Answering source;
    jxgl::TargetSourceItem a(&source, 1.5f), missing(nullptr, 2.0f);
    jxgl::TargetValueItem b(0xDEADBEEFu);
    int argument = 0;
    EXPECT_EQ(a.Evaluate(&argument), 0x34u);
    EXPECT_EQ(source.seenTime, 1.5f);
    EXPECT_EQ(source.seenArgument, &argument);
    EXPECT_EQ(missing.Evaluate(&argument), 0u);
    EXPECT_EQ(b.Evaluate(nullptr), 0xDEADBEEFu);

    jxgl::TargetItemQueue queue;
    queue.Push(&a);
    queue.Push(nullptr);
    queue.Push(&b);
    EXPECT_EQ(queue.Pop(), &b);
    EXPECT_EQ(queue.Pop(), &a);
    EXPECT_EQ(queue.Pop(), nullptr);
}

} // namespace pose_target_test
