#pragma once
// Test support for the animation core: a small skeleton with its bind pose and a pose over
// it, and an animation whose channels the test lists.

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_kernels.h"

#include <cstdint>
#include <vector>

namespace anim_test {

/// Joints 0..n-1 map to pose indices 0..n-1; the map can hold ids the model lacks (-1).
struct TestSkeleton {
    explicit TestSkeleton(std::int32_t joints, std::int32_t mapSize = -1) {
        if (mapSize < 0) mapSize = joints;
        table.assign(6 + static_cast<std::size_t>(mapSize), 0);
        table[2] = static_cast<std::int16_t>(joints);
        table[3] = static_cast<std::int16_t>(mapSize);
        for (std::int32_t id = 0; id < mapSize; ++id) table[6 + id] = static_cast<std::int16_t>(id < joints ? id : -1);
        bind.resize(static_cast<std::size_t>(joints));
        for (std::int32_t i = 0; i < joints; ++i) {
            bind[i].scale = {1.0f + 0.1f * i, 2.0f, 3.0f, 0.0f};
            bind[i].rotation = {0.0f, 0.0f, 0.0f, 1.0f};
            bind[i].position = {static_cast<float>(i), 0.5f, -1.0f, 1.0f};
        }
        header = quon::SkeletonHeader{table.data(), bind.data()};
    }
    /// A pose at the bind pose, taking scratch poses from `allocator`.
    quon::ModelLocalPose MakePose(std::vector<quon::VectorSRT>* storage, jxgl::IMemoryAllocator* allocator) const {
        *storage = bind;
        quon::ModelLocalPose pose;
        pose.skeleton = &header;
        pose.local = storage->data();
        pose.allocator = allocator;
        return pose;
    }

    std::vector<std::int16_t> table;
    std::vector<quon::VectorSRT> bind;
    quon::SkeletonHeader header;
};

/// One channel of a TestAnimation.
struct TestChannel {
    std::int32_t jointId = 0;
    std::uint32_t mask = 0;
    quon::ChannelSample sample;
};

/// An animation with fixed channels. Apply writes them over the pose at the given weight
/// (BlendDataIntoPose); it records what it was asked.
class TestAnimation : public quon::IModelAnimationDataObject {
public:
    explicit TestAnimation(std::vector<TestChannel> channels, float playLength = 2.0f) : m_channels(std::move(channels)) {
        length = playLength;
    }
    std::uint32_t GetChannelCount(float) override { return static_cast<std::uint32_t>(m_channels.size()); }
    std::uint32_t GetTrackCount(float) override { return static_cast<std::uint32_t>(m_channels.size()); }
    bool GetDataFlag() override { return true; }
    bool IsValid(quon::CTaskContext*, quon::ModelLocalPose*, float) override { return valid; }
    std::int32_t GetChannelJointId(std::uint32_t channel, float) override {
        return channel < m_channels.size() ? m_channels[channel].jointId : -1;
    }
    std::uint32_t SampleChannel(std::uint32_t channel, float time, quon::ChannelSample* out) override {
        sampledTimes.push_back(time);
        if (channel >= m_channels.size()) return 0;
        *out = m_channels[channel].sample;
        return m_channels[channel].mask;
    }
    bool NeedsFullEvaluation() override { return whole; }
    void Apply(quon::CTaskContext* context, quon::ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, quon::IApplyHook*, const void*) override {
        ++applies;
        lastWeight = weight;
        lastTime = time;
        lastLoopStart = loopStart;
        lastLoopCount = loopCount;
        lastRunJointLinks = runJointLinks;
        const bool wasWhole = whole;
        whole = false;
        quon::BlendDataIntoPose(pose, context, this, time, weight);
        whole = wasWhole;
    }
    void AfterApply(quon::CTaskContext*, quon::ModelLocalPose*, float time, std::uint8_t* flag,
                    const quon::SDopeSheetPlayParams*) override {
        afterApplyTime = time;
        *flag = 1;
    }

    bool valid = true;
    bool whole = false;
    int applies = 0;
    float lastWeight = 0.0f;
    float lastTime = -1.0f;
    float lastLoopStart = 0.0f;
    std::int32_t lastLoopCount = -1;
    bool lastRunJointLinks = false;
    float afterApplyTime = -1.0f;
    std::vector<float> sampledTimes;

private:
    std::vector<TestChannel> m_channels;
};

/// A sample with every part set.
inline quon::ChannelSample Sample(float tx, float ty, float tz, float qx, float qy, float qz, float qw, float sx,
                                  float sy, float sz) {
    quon::ChannelSample s;
    s.translation[0] = tx;
    s.translation[1] = ty;
    s.translation[2] = tz;
    s.rotation[0] = qx;
    s.rotation[1] = qy;
    s.rotation[2] = qz;
    s.rotation[3] = qw;
    s.scale[0] = sx;
    s.scale[1] = sy;
    s.scale[2] = sz;
    return s;
}

} // namespace anim_test
