// The blend kernels against a plain double-precision reference for every combination of
// sampled parts, and their listed cases: missing parts, masks, offsets, whole evaluation.

#include "engine/scene/anim/pose_kernels.h"

#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_application.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/engine/scene/anim/anim_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace pose_kernels_test {

using anim_test::Sample;
using anim_test::TestAnimation;
using anim_test::TestChannel;
using anim_test::TestSkeleton;
using quon::VectorSRT;

using D4 = std::array<double, 4>;

D4 Q(const quon::Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
D4 Normalise(D4 q) {
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q) c /= l;
    return q;
}
// Exact slerp on the shorter arc.
D4 Slerp(D4 a, D4 b, double t) {
    double c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (c < 0) {
        for (double& v : b) v = -v;
        c = -c;
    }
    double wa = 1 - t, wb = t;
    if (c < 0.9999) {
        const double angle = std::acos(c);
        wa = std::sin((1 - t) * angle) / std::sin(angle);
        wb = std::sin(t * angle) / std::sin(angle);
    }
    return Normalise({wa * a[0] + wb * b[0], wa * a[1] + wb * b[1], wa * a[2] + wb * b[2], wa * a[3] + wb * b[3]});
}
D4 Mul(const D4& a, const D4& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
const D4 kIdentity{0, 0, 0, 1};

void ExpectRotation(const quon::Quaternion& got, D4 want, const char* what) {
    // q and -q are one rotation.
    const double sign = got.x * want[0] + got.y * want[1] + got.z * want[2] + got.w * want[3] < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(got.x, sign * want[0], 5e-3) << what;
    EXPECT_NEAR(got.y, sign * want[1], 5e-3) << what;
    EXPECT_NEAR(got.z, sign * want[2], 5e-3) << what;
    EXPECT_NEAR(got.w, sign * want[3], 5e-3) << what;
}

class PoseKernels : public testing::Test {
protected:
    test::ServicesInBlock services;
    TestSkeleton skeleton{4};
    std::vector<VectorSRT> joints;
    quon::ModelLocalPose pose = skeleton.MakePose(&joints, &services.Allocator());
    std::mt19937 random{1234};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    quon::Quaternion RandomRotation() {
        const D4 q = Normalise({Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)});
        return {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3])};
    }
    void Scramble() {
        for (VectorSRT& j : joints) {
            j.scale = {Uniform(0.5f, 2), Uniform(0.5f, 2), Uniform(0.5f, 2), 0};
            j.rotation = RandomRotation();
            j.position = {Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5), 1};
        }
    }
    quon::ChannelSample RandomSample() {
        const quon::Quaternion q = RandomRotation();
        return Sample(Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5), q.x, q.y, q.z, q.w, Uniform(0.5f, 2),
                      Uniform(0.5f, 2), Uniform(0.5f, 2));
    }
};

// Every subset of the three parts, one channel per joint.
constexpr std::uint32_t kMasks[] = {0, quon::kSampleTranslation, quon::kSampleRotation, quon::kSampleScale,
                                    quon::kSampleTranslation | quon::kSampleRotation,
                                    quon::kSampleTranslation | quon::kSampleScale,
                                    quon::kSampleRotation | quon::kSampleScale,
                                    quon::kSampleTranslation | quon::kSampleRotation | quon::kSampleScale};

TEST_F(PoseKernels, OverrideBlendMatchesTheReferenceForEveryMask) {
    for (std::uint32_t mask : kMasks) {
        Scramble();
        const std::vector<VectorSRT> before = joints;
        const quon::ChannelSample s = RandomSample();
        TestAnimation animation({TestChannel{2, mask, s}});
        const float a = Uniform(0, 1);
        ASSERT_EQ(quon::BlendDataIntoPose(&pose, nullptr, &animation, 0.5f, a), 1);
        const VectorSRT& bind = skeleton.bind[2];
        const VectorSRT& old = before[2];
        const bool t = mask & 1, r = mask & 8, sc = mask & 0x80;
        const double srcScaleX = sc ? s.scale[0] : bind.scale.x;
        const double srcX = t ? s.translation[0] : bind.position.x;
        EXPECT_NEAR(joints[2].scale.x, (1 - a) * old.scale.x + a * srcScaleX, 1e-5) << mask;
        EXPECT_NEAR(joints[2].position.x, (1 - a) * old.position.x + a * srcX, 1e-5) << mask;
        EXPECT_NEAR(joints[2].position.w, 1.0f, 1e-6) << mask;
        const D4 src = r ? D4{s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]} : Q(bind.rotation);
        ExpectRotation(joints[2].rotation, Slerp(Q(old.rotation), src, a), "override");
        EXPECT_EQ(joints[1].position.x, before[1].position.x);  // other joints untouched
    }
}

TEST_F(PoseKernels, AdditiveLayersMatchTheReferenceForEveryMask) {
    for (std::uint32_t mask : kMasks) {
        Scramble();
        const std::vector<VectorSRT> before = joints;
        const quon::ChannelSample s = RandomSample();
        TestAnimation animation({TestChannel{1, mask, s}});
        const float a = Uniform(0, 1);
        quon::AddDataToPose(nullptr, &pose, &animation, 0.5f, a, nullptr, nullptr);
        const VectorSRT& old = before[1];
        const double scaleX = (mask & 0x80) ? old.scale.x * ((1 - a) + a * s.scale[0]) : old.scale.x;
        const double x = (mask & 1) ? old.position.x + a * s.translation[0] : old.position.x;
        EXPECT_NEAR(joints[1].scale.x, scaleX, 1e-5) << mask;
        EXPECT_NEAR(joints[1].position.x, x, 1e-5) << mask;
        const D4 src{s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]};
        ExpectRotation(joints[1].rotation,
                       (mask & 8) ? Normalise(Mul(Slerp(kIdentity, src, a), Q(old.rotation))) : Q(old.rotation), "add");
    }
}

TEST_F(PoseKernels, RelativeLayersMatchTheReferenceBothWays) {
    for (bool relativeToCurrent : {false, true}) {
        for (std::uint32_t mask : kMasks) {
            Scramble();
            const std::vector<VectorSRT> before = joints;
            const quon::ChannelSample s = RandomSample();
            TestAnimation animation({TestChannel{3, mask, s}});
            const float a = Uniform(0, 1);
            quon::AddRelativeDataToPose(nullptr, &pose, &animation, 0.5f, a, relativeToCurrent, -1.0f);
            const VectorSRT& ref = relativeToCurrent ? before[3] : skeleton.bind[3];
            const VectorSRT& base = relativeToCurrent ? skeleton.bind[3] : before[3];
            const double scaleY = (mask & 0x80) ? ((1 - a) + a * s.scale[1] / ref.scale.y) * base.scale.y : before[3].scale.y;
            const double y = (mask & 1) ? a * (s.translation[1] - ref.position.y) + base.position.y : before[3].position.y;
            EXPECT_NEAR(joints[3].scale.y, scaleY, 1e-4) << mask << relativeToCurrent;
            EXPECT_NEAR(joints[3].position.y, y, 1e-4) << mask << relativeToCurrent;
            const D4 src{s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]};
            const D4 conj{-ref.rotation.x, -ref.rotation.y, -ref.rotation.z, ref.rotation.w};
            ExpectRotation(joints[3].rotation,
                           (mask & 8) ? Normalise(Mul(Slerp(kIdentity, Mul(src, conj), a), Q(base.rotation)))
                                      : Q(before[3].rotation),
                           "relative");
        }
    }
}

TEST_F(PoseKernels, BlendPosesLerpsAndSlerpsEveryMappedJoint) {
    Scramble();
    std::vector<VectorSRT> otherJoints = joints;
    for (VectorSRT& j : otherJoints) {
        j.rotation = RandomRotation();
        j.position.x += 3.0f;
    }
    const std::vector<VectorSRT> before = joints;
    quon::ModelLocalPose other = pose;
    other.local = otherJoints.data();
    quon::BlendPoses(&pose, nullptr, 0.25f, &other);
    for (std::size_t i = 0; i < joints.size(); ++i) {
        EXPECT_NEAR(joints[i].position.x, before[i].position.x + 0.75f, 1e-5);
        ExpectRotation(joints[i].rotation, Slerp(Q(before[i].rotation), Q(otherJoints[i].rotation), 0.25), "poses");
    }
}

TEST_F(PoseKernels, InvalidObjectsAndUnknownJointsWriteNothing) {
    const std::vector<VectorSRT> before = joints;
    TestAnimation invalid({TestChannel{0, quon::kSampleTranslation, Sample(9, 9, 9, 0, 0, 0, 1, 1, 1, 1)}});
    invalid.valid = false;
    EXPECT_EQ(quon::BlendDataIntoPose(&pose, nullptr, &invalid, 0.0f, 1.0f), 0);
    // Ids beyond the map, -1 and ids the model lacks are skipped.
    TestSkeleton sparse(2, 4);
    std::vector<VectorSRT> sparseJoints;
    quon::ModelLocalPose sparsePose = sparse.MakePose(&sparseJoints, nullptr);
    TestAnimation strays({TestChannel{-1, 0x7F, {}}, TestChannel{3, 0x7F, {}}, TestChannel{40, 0x7F, {}}});
    EXPECT_EQ(quon::BlendDataIntoPose(&sparsePose, nullptr, &strays, 0.0f, 1.0f), 1);
    EXPECT_EQ(sparseJoints[0].position.x, sparse.bind[0].position.x);
    EXPECT_EQ(sparseJoints[1].position.x, sparse.bind[1].position.x);
    EXPECT_EQ(joints[0].position.x, before[0].position.x);
}

TEST_F(PoseKernels, TimeIsClampedOrWrappedBeforeSampling) {
    TestAnimation animation({TestChannel{0, quon::kSampleTranslation, {}}}, 2.0f);
    quon::BlendDataIntoPose(&pose, nullptr, &animation, -3.0f, 1.0f);
    quon::BlendDataIntoPose(&pose, nullptr, &animation, 7.0f, 1.0f);
    const float loopStart = 0.5f;
    quon::AddDataToPose(nullptr, &pose, &animation, 5.0f, 1.0f, &loopStart, nullptr);
    ASSERT_EQ(animation.sampledTimes.size(), 3u);
    EXPECT_EQ(animation.sampledTimes[0], 0.0f);
    EXPECT_EQ(animation.sampledTimes[1], 2.0f);
    EXPECT_EQ(animation.sampledTimes[2], 0.5f);
}

TEST_F(PoseKernels, MaskedBlendWeighsChannelsByTheirModeBytes) {
    Scramble();
    const std::vector<VectorSRT> before = joints;
    std::vector<TestChannel> channels;
    for (std::int32_t id = 0; id < 4; ++id) {
        channels.push_back(TestChannel{id, quon::kSampleTranslation, Sample(100, 0, 0, 0, 0, 0, 1, 1, 1, 1)});
    }
    TestAnimation animation(channels);
    const std::uint8_t modes[] = {2, 3, 4, 2};
    quon::BlendDataMasked(nullptr, &pose, &animation, 0.0f, 0.25f, nullptr, nullptr,
                          quon::ChannelMask{modes, 4, 1u /* translation uses the channel weight */}, nullptr);
    EXPECT_NEAR(joints[0].position.x, 100.0f, 1e-4f);                                    // weight 1
    EXPECT_NEAR(joints[1].position.x, 0.75f * before[1].position.x + 25.0f, 1e-4f);      // the call's weight
    EXPECT_NEAR(joints[2].position.x, before[2].position.x, 1e-5f);                      // mask ends here
    EXPECT_NEAR(joints[3].position.x, before[3].position.x, 1e-5f);
    // Parts without their mask bit use the call's weight everywhere: joint 3's scale moves.
    EXPECT_NEAR(joints[3].scale.x, 0.75f * before[3].scale.x + 0.25f * skeleton.bind[3].scale.x, 1e-5f);
}

TEST_F(PoseKernels, OverrideOffsetsMoveTheRootJointOnly) {
    TestAnimation animation({TestChannel{0, 0x7F, Sample(1, 0, 0, 0, 0, 0, 1, 1, 1, 1)},
                             TestChannel{1, 0x7F, Sample(1, 0, 0, 0, 0, 0, 1, 1, 1, 1)}});
    const quon::Quaternion quarterZ{0, 0, 0.70710678f, 0.70710678f};
    quon::BlendDataOverride(nullptr, &pose, &animation, 0.0f, 1.0f, nullptr, nullptr, nullptr, 0, 1, quarterZ,
                            quon::Vector4{10, 0, 0, 0});
    EXPECT_NEAR(joints[0].position.x, 10.0f, 1e-5f);  // (1, 0, 0) turned to (0, 1, 0), then moved
    EXPECT_NEAR(joints[0].position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(joints[1].position.x, 1.0f, 1e-5f);  // the rotation joint keeps its translation
    EXPECT_NEAR(joints[1].rotation.z, 0.70710678f, 1e-5f);
}

TEST_F(PoseKernels, WholeEvaluationGivesWhatSamplingGives) {
    std::vector<TestChannel> channels{TestChannel{1, 0x7F, Sample(1, 2, 3, 0, 0.6f, 0, 0.8f, 2, 2, 2)},
                                      TestChannel{2, quon::kSampleRotation, Sample(0, 0, 0, 0.6f, 0, 0, 0.8f, 1, 1, 1)}};
    TestAnimation sampled(channels);
    TestAnimation whole(channels);
    whole.whole = true;
    std::vector<VectorSRT> otherJoints;
    quon::ModelLocalPose other = skeleton.MakePose(&otherJoints, &services.Allocator());
    const std::uint64_t used = services.Allocator().GetUsedSize();
    quon::BlendDataOverride(nullptr, &pose, &sampled, 0.0f, 0.5f, nullptr, nullptr, nullptr, -1, -1, {0, 0, 0, 1}, {});
    quon::BlendDataOverride(nullptr, &other, &whole, 0.0f, 0.5f, nullptr, nullptr, nullptr, -1, -1, {0, 0, 0, 1}, {});
    EXPECT_EQ(whole.applies, 1);
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);  // the scratch pose went back
    for (std::size_t i = 0; i < joints.size(); ++i) {
        EXPECT_NEAR(joints[i].position.y, otherJoints[i].position.y, 1e-5f);
        EXPECT_NEAR(joints[i].scale.x, otherJoints[i].scale.x, 1e-5f);
        EXPECT_NEAR(joints[i].rotation.x, otherJoints[i].rotation.x, 1e-5f);
    }
}

} // namespace pose_kernels_test
