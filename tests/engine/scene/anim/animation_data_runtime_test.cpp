// The animation data objects through the animation runtime, over builder-made G1A files, key
// tables and G2A files: binding, the interface answers, Apply into a pose (overwrite, masks,
// half weight), one G2A file through both loaders, camera and shape samplers, and the shape
// request list with the references it holds.

#include "engine/scene/anim/animation_data_runtime.h"

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/data/animation/animation_data_runtime.h"
#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/core/object/object_record.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/anim/g1a_spline_data.h"
#include "engine/scene/anim/g2a_file.h"
#include "engine/scene/anim/shape_requests.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/scene/anim/anim_test_support.h"
#include "tools/anim/g1a_writer.h"
#include "tools/anim/g2a_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace animation_data_runtime_test {

using quon::ChannelSample;
using quon::impl_jxgl::CG1ACameraAnimationDataObject;
using quon::impl_jxgl::CG1AModelAnimationDataObject;
using quon::impl_jxgl::CG1AShapeAnimationDataObject;
using tools::G1AChannel;
using tools::G1ACurveKeys;

class AnimationDataRuntime : public testing::Test {
protected:
    void SetUp() override { quon::InstallAnimationDataRuntime(); }
};

// A straight curve from `first` at 0 to `last` at 1 (one raw segment).
G1ACurveKeys Line(float first, float last) { return G1ACurveKeys{{1.0f}, {}, {0.0f, 0.0f, last - first, first}}; }

// Joint 1: kind 4, rotation about z from 0 to 90 degrees, translation from (0, 0, 0) to
// (4, 8, 12). Joint 9 (not in the test skeleton): kind 2.
std::vector<std::uint8_t> ModelFile(std::uint32_t header12 = 0) {
    const float s = std::sqrt(0.5f);
    G1AChannel moving{1, 4, {Line(0, 0), Line(0, 0), Line(0, s), Line(1, s), Line(0, 4), Line(0, 8), Line(0, 12)}};
    G1AChannel absent{9, 2, {Line(0, 0), Line(0, 0), Line(0, 0), Line(1, 1)}};
    return tools::WriteG1A({moving, absent}, 1.0f, header12, 5, 10);
}

TEST_F(AnimationDataRuntime, SplineModelDataAnswersTheInterfaceFromItsHeader) {
    const std::vector<std::uint8_t> file = ModelFile(0x41u << 8);  // byte 13: root-motion bit 6, mode nibble 1
    CG1AModelAnimationDataObject object;
    object.Bind(file.data(), file.size(), false, false);
    quon::IModelAnimationDataObject& animation = object;
    ASSERT_TRUE(animation.IsValid(nullptr, nullptr, 0.0f));
    EXPECT_EQ(animation.GetChannelCount(0.0f), 2u);
    EXPECT_EQ(animation.GetTrackCount(0.0f), 10u) << "the joint range";
    EXPECT_TRUE(animation.GetDataFlag()) << "mode nibble 1";
    EXPECT_FLOAT_EQ(animation.length, 1.0f);
    EXPECT_EQ(animation.GetChannelJointId(0, 0.0f), 1);
    EXPECT_EQ(animation.GetChannelJointId(1, 0.0f), 9);
    EXPECT_EQ(animation.GetChannelJointId(2, 0.0f), -1);

    quon::G1ASplineData reference;
    ASSERT_TRUE(reference.Bind(file.data(), file.size()));
    for (float t : {0.0f, 0.3f, 1.0f}) {
        ChannelSample a, b;
        EXPECT_EQ(animation.SampleChannel(0, t, &a), reference.SampleChannel(0, t, false, &b));
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << t;
    }
    ChannelSample sample;
    EXPECT_EQ(animation.SampleChannel(2, 0.5f, &sample), 0u);

    object.SetOptionFlag(quon::impl_jxgl::kAnimationSkipTranslation);
    object.Bind(file.data(), file.size(), false, false);
    EXPECT_EQ(animation.SampleChannel(0, 0.5f, &sample), quon::kSampleRotation) << "skip translation";

    // A block cut short does not bind: the object is not valid and samples nothing.
    object.Bind(file.data(), file.size() - 16, false, false);
    EXPECT_FALSE(animation.IsValid(nullptr, nullptr, 0.0f));
    EXPECT_EQ(animation.GetChannelCount(0.0f), 0u);
    EXPECT_EQ(animation.SampleChannel(0, 0.5f, &sample), 0u);
    object.Bind(nullptr, false);
    EXPECT_EQ(object.GetHeaderWord(), quon::impl_jxgl::kAnimationHeaderDataFlag);
}

// Counts what Apply tells the hook.
struct CountingHook final : quon::IApplyHook {
    void AfterWrite(quon::CTaskContext*, quon::ModelLocalPose*) override { ++afterWrites; }
    void OnPoseWritten(quon::CTaskContext*, quon::ModelLocalPose*, bool) override { ++written; }
    int afterWrites = 0;
    int written = 0;
};

TEST_F(AnimationDataRuntime, ApplyOverwritesMappedJointsKeepsMaskedOnesAndBlendsBelowWeightOne) {
    test::ServicesInBlock services;
    const std::vector<std::uint8_t> file = ModelFile(0x40u << 8);  // root-motion bit
    CG1AModelAnimationDataObject object;
    object.Bind(file.data(), file.size(), false, false);
    anim_test::TestSkeleton skeleton(3);
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose pose = skeleton.MakePose(&storage, &services.Allocator());
    storage[1].position = {100, 100, 100, 1};
    storage[1].scale = {7, 7, 7, 0};

    CountingHook hook;
    object.Apply(nullptr, &pose, 1.0f, 1.0f, -1.0f, 0, false, &hook, nullptr);
    EXPECT_TRUE(pose.rootMotionMode);
    EXPECT_EQ(hook.afterWrites, 1);
    EXPECT_NEAR(storage[1].position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(storage[1].position.z, 12.0f, 1e-5f);
    EXPECT_EQ(storage[1].position.w, 1.0f);
    EXPECT_NEAR(storage[1].rotation.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(storage[1].scale.x, skeleton.bind[1].scale.x) << "kind 4 has no scale: the bind scale";

    // Joint 1's bit set in the mask: it keeps what it holds.
    storage[1].position = {100, 100, 100, 1};
    const std::uint8_t bits[1] = {0x02};
    const std::uint8_t* mask = bits;
    object.Apply(nullptr, &pose, 1.0f, 1.0f, -1.0f, 0, false, nullptr, &mask);
    EXPECT_EQ(storage[1].position.x, 100.0f);

    // Half weight: halfway from what the pose holds toward the sample.
    storage[1].position = {0, 0, 0, 1};
    object.Apply(nullptr, &pose, 0.5f, 1.0f, -1.0f, 0, false, nullptr, nullptr);
    EXPECT_NEAR(storage[1].position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(storage[1].position.y, 4.0f, 1e-5f);

    // Not valid: nothing is written.
    const std::vector<quon::VectorSRT> before = storage;
    object.Bind(file.data(), 40, false, false);
    object.Apply(nullptr, &pose, 1.0f, 1.0f, -1.0f, 0, false, &hook, nullptr);
    EXPECT_EQ(std::memcmp(before.data(), storage.data(), sizeof(quon::VectorSRT) * before.size()), 0);
    EXPECT_EQ(hook.afterWrites, 1);
}

std::vector<tools::G2AChannel> G2AChannels() {
    using tools::G2ATrack;
    return {tools::G2AChannel{0x123,
                              {G2ATrack{0, {0, 10, 20}, {{{0, 0, 0}}, {{0, 0.5f, 0}}, {{0, 1.0f, 0}}}},
                               G2ATrack{1, {0, 30}, {{{1, 2, 3}}, {{4, 5, 6}}}},
                               G2ATrack{2, {0}, {{{1, 1, 2}}}}}},
            tools::G2AChannel{4, {G2ATrack{1, {0, 15}, {{{0, 0, 0}}, {{9, 0, 0}}}}}}};
}

jxgl::CG2AResource* LoadWith(jxgl::CG2AResource* (*loader)(jxgl::IInputStream*, jxgl::IMemoryAllocator*),
                             const std::vector<std::uint8_t>& bytes, jxgl::IMemoryAllocator* allocator) {
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
    return loader(&stream, allocator);
}

// Both loaders against values worked out by hand from the builder's keys (30 keys a second):
// channel 0 (joint 0x123) turns about y by 0.5 rad per 10 keys, moves from (1, 2, 3) at key 0
// to (4, 5, 6) at key 30 and keeps the scale (1, 1, 2); channel 1 (joint 4) moves from the
// origin to (9, 0, 0) at key 15. Samples are taken at keys, where the curves pass through
// their values.
TEST_F(AnimationDataRuntime, BothG2ALoadersGiveTheKeysValues) {
    test::ServicesInBlock services;
    struct Expected {
        std::uint32_t channel;
        float seconds;
        std::uint32_t mask;
        float rotation[4];
        float translation[3];
        float scale[3];
    };
    const float s1 = std::sin(0.25f), c1 = std::cos(0.25f), s2 = std::sin(0.5f), c2 = std::cos(0.5f);
    constexpr std::uint32_t kAll = quon::kSampleRotation | quon::kSampleTranslation | quon::kSampleScale;
    const Expected expected[] = {
        {0, 0.0f, kAll, {0, 0, 0, 1}, {1, 2, 3}, {1, 1, 2}},
        {0, 10.0f / 30.0f, kAll, {0, s1, 0, c1}, {}, {1, 1, 2}},
        {0, 20.0f / 30.0f, kAll, {0, s2, 0, c2}, {}, {1, 1, 2}},
        {0, 1.0f, kAll, {0, s2, 0, c2}, {4, 5, 6}, {1, 1, 2}},
        {1, 0.0f, quon::kSampleTranslation, {}, {0, 0, 0}, {}},
        {1, 0.5f, quon::kSampleTranslation, {}, {9, 0, 0}, {}},
        {1, 1.2f, quon::kSampleTranslation, {}, {9, 0, 0}, {}},
    };
    using Loader = jxgl::CG2AResource* (*)(jxgl::IInputStream*, jxgl::IMemoryAllocator*);
    const struct {
        const char* name;
        Loader load;
    } loaders[] = {{"LoadG2A", &jxgl::LoadG2A}, {"LoadG2AData", &jxgl::LoadG2AData}};
    for (std::uint32_t version : {3u, 5u}) {
        const std::vector<std::uint8_t> file = tools::WriteG2A(G2AChannels(), 30.0f, 40, version, 0, 0x0107);
        for (const auto& loader : loaders) {
            SCOPED_TRACE(testing::Message() << loader.name << " version " << version);
            jxgl::CG2AResource* g2a = LoadWith(loader.load, file, &services.Allocator());
            ASSERT_NE(g2a, nullptr);
            CG1AModelAnimationDataObject object;
            object.Bind(&g2a->GetHeader(), 0, true, false);
            ASSERT_TRUE(object.IsValid(nullptr, nullptr, 0.0f));
            EXPECT_EQ(object.GetHeaderWord(), (2u << 16) | 1u | 0x80008000u);
            EXPECT_FLOAT_EQ(object.length, 40.0f / 30.0f);
            EXPECT_EQ(object.GetChannelJointId(0, 0.0f), 0x123) << "the 10-bit id field";
            EXPECT_EQ(object.GetChannelJointId(1, 0.0f), 4);
            for (const Expected& e : expected) {
                ChannelSample sample;
                const std::uint32_t mask = object.SampleChannel(e.channel, e.seconds, &sample);
                EXPECT_EQ(mask, e.mask) << e.channel << " at " << e.seconds;
                if ((mask & quon::kSampleRotation) != 0) {
                    for (int k = 0; k < 4; ++k) EXPECT_NEAR(sample.rotation[k], e.rotation[k], 2e-4f) << e.seconds;
                }
                if ((mask & quon::kSampleTranslation) != 0 && (e.channel == 1 || e.seconds == 0.0f || e.seconds == 1.0f)) {
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sample.translation[k], e.translation[k], 2e-4f) << e.seconds;
                }
                if ((mask & quon::kSampleScale) != 0) {
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sample.scale[k], e.scale[k], 2e-4f) << e.seconds;
                }
            }
            g2a->Release();
        }
    }
}

TEST_F(AnimationDataRuntime, G2AChannelToJointWritesThePoseOrder) {
    test::ServicesInBlock services;
    using tools::G2ATrack;
    const std::vector<tools::G2AChannel> channels = {
        G2AChannels()[0],
        tools::G2AChannel{5, {G2ATrack{1, {0}, {{{7, 8, 9}}}}}},  // no rotation track first
        tools::G2AChannel{6, {G2ATrack{0, {0}, {{{0, 0, 0}}}}}}};  // rotation only
    jxgl::CG2AResource* g2a = LoadWith(&jxgl::LoadG2A, tools::WriteG2A(channels, 30.0f, 40, 5), &services.Allocator());
    ASSERT_NE(g2a, nullptr);
    const jxgl::SG2AHeader& h = g2a->GetHeader();
    quon::VectorSRT joint;
    joint.scale.w = 42.0f;
    jxgl::G2ASampleChannelToJoint(h, &joint, 0, 0);
    EXPECT_EQ(joint.rotation.w, 1.0f);
    EXPECT_EQ(joint.position.x, 1.0f);
    EXPECT_EQ(joint.position.w, 1.0f);
    EXPECT_EQ(joint.scale.z, 2.0f);
    EXPECT_EQ(joint.scale.w, 42.0f) << "the scale's fourth word is kept";

    quon::VectorSRT other;
    jxgl::G2ASampleChannelToJoint(h, &other, 1, 0);
    EXPECT_EQ(other.rotation.x, 1.0f);
    EXPECT_EQ(other.rotation.w, 0.0f) << "(1, 1, 1, 0) without a rotation track";
    EXPECT_EQ(other.position.z, 9.0f);

    quon::VectorSRT only;
    only.position = {-1, -1, -1, 1};
    jxgl::G2ASampleChannelToJoint(h, &only, 2, 0);
    EXPECT_EQ(only.rotation.w, 1.0f) << "a zero rotation vector is the identity";
    EXPECT_EQ(only.position.x, -1.0f) << "nothing past the only track";
    jxgl::G2ASampleChannelToJoint(h, &only, 3, 0);  // past the count: nothing, no read
    g2a->Release();
}

TEST_F(AnimationDataRuntime, CameraChannelsLookFromEyeToTarget) {
    // Kind 101 eye (0, 0, 0) to target (0, 0, 10); kind 102 eye (0, 0, 0) to target (10, 0, 0).
    auto constant = [](float v) { return Line(v, v); };
    const G1AChannel ahead{0, 101, {constant(0), constant(0), constant(0), constant(0), constant(0), constant(10),
                                    constant(0.5f), constant(0.25f)}};
    const G1AChannel side{1, 102, {constant(0), constant(0), constant(0), constant(10), constant(0), constant(0),
                                   constant(1), constant(2), constant(3)}};
    const G1AChannel onTarget{2, 101, {constant(1), constant(1), constant(1), constant(1), constant(1), constant(1),
                                       constant(0), constant(0)}};
    const std::vector<std::uint8_t> file = tools::WriteG1A({ahead, side, onTarget}, 1.0f, 0);
    CG1ACameraAnimationDataObject camera;
    camera.Bind(file.data(), true);
    ASSERT_TRUE(camera.IsValid());
    ChannelSample s;
    EXPECT_EQ(camera.SampleChannel(0, 0.5f, &s), 0x5FFu);
    EXPECT_EQ(s.translation[2], 0.0f);
    EXPECT_NEAR(s.scale[0], 10.0f, 1e-4f);
    EXPECT_NEAR(s.scale[1], 0.5f, 1e-6f);
    EXPECT_NEAR(s.extra, 0.25f, 1e-6f);
    EXPECT_NEAR(std::fabs(s.rotation[3]), 1.0f, 1e-5f) << "looking down +z is no turn";

    ChannelSample t;
    EXPECT_EQ(camera.SampleChannel(1, 0.5f, &t), 0x7FFu);
    EXPECT_NEAR(t.scale[2], 3.0f, 1e-6f);
    // The look rotation turns +z onto the view direction +x: a quarter turn about y.
    EXPECT_NEAR(std::fabs(t.rotation[1]), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(t.rotation[3]), std::sqrt(0.5f), 1e-4f);

    ChannelSample u;
    EXPECT_EQ(camera.SampleChannel(2, 0.5f, &u), 0x5FFu);
    for (float v : u.rotation) EXPECT_FALSE(std::isnan(v)) << "an eye on its target gives no NaN";
    EXPECT_EQ(camera.SampleChannel(3, 0.5f, &u), 0u);
}

TEST_F(AnimationDataRuntime, ShapeValuesQueueOnThePoseWithAReferenceUntilReleased) {
    G1AChannel weight{0, 401, {Line(0.0f, 0.8f)}};
    const std::vector<std::uint8_t> file = tools::WriteG1A({weight, weight}, 1.0f, 6u << 24);  // byte 15: set 6
    test::QuonSystemFixture fixture;
    using namespace quon::impl_jxgl;
    fixture.Register({&fixture.root, &fixture.object, GetShapeMemoryAnimationDataTypeInfo()});
    std::vector<std::uint8_t> bytes = file;
    const quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt8, static_cast<std::uint32_t>(bytes.size())),
                                    quon::TypePathHash("ByteCode"), nullptr, 1, bytes.data()};
    const quon::PropertyValueList list{1, &value};
    quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, GetShapeMemoryAnimationDataTypeInfo(), &list, 0);
    ASSERT_NE(record, nullptr);
    auto* shape = static_cast<CG1AShapeAnimationDataObject*>(record->instance);
    ASSERT_TRUE(shape->IsValid());
    EXPECT_EQ(shape->GetShapeSetId(), 6);
    EXPECT_EQ(shape->GetValueCount(), 6u) << "byte 15 is also the value count";
    EXPECT_EQ(shape->SampleChannel(0, 0.5f, nullptr), 0u) << "shapes have no joint parts";
    float one = 0.0f;
    EXPECT_EQ(shape->EvaluateShapeWeights(&one, 0, 0.5f, 1), 1u);
    EXPECT_NEAR(one, 0.4f, 1e-6f);
    EXPECT_EQ(shape->EvaluateShapeWeights(&one, 0, 0.5f, 0), 0u) << "no room";

    anim_test::TestSkeleton skeleton(1);
    std::vector<quon::VectorSRT> storage;
    quon::ModelLocalPose pose = skeleton.MakePose(&storage, &fixture.services.Allocator());
    const std::uint64_t used = fixture.services.Allocator().GetUsedSize();
    shape->QueueShapeEvaluation(nullptr, &pose, 7.0f, record);
    shape->QueueShapeEvaluation(nullptr, &pose, 0.5f, record);
    ASSERT_NE(pose.shapeRequests, nullptr);
    quon::IShapeRequest* newest = pose.shapeRequests->request;
    EXPECT_EQ(newest->GetRequestTime(), 0.5f) << "pushed at the head";
    EXPECT_EQ(pose.shapeRequests->next->request->GetRequestTime(), 1.0f) << "the time is clamped to the length";
    EXPECT_EQ(newest->GetShapeRecord(), record);
    EXPECT_EQ(newest->GetShapeSetId(), 6);
    float weights[quon::kMaxShapeWeights] = {};
    EXPECT_EQ(newest->FillWeights(weights, quon::kMaxShapeWeights), 2u) << "one value per channel";
    EXPECT_NEAR(weights[1], 0.4f, 1e-6f);

    record->Release(nullptr, fixture.system.get());
    EXPECT_NE(record->instance, nullptr) << "the requests still hold the shape";
    quon::ReleaseShapeRequests(&pose, nullptr, fixture.system.get());
    EXPECT_EQ(pose.shapeRequests, nullptr);
    EXPECT_LT(fixture.services.Allocator().GetUsedSize(), used) << "requests, nodes and the object given back";
}

} // namespace animation_data_runtime_test
