#pragma once
// The interface answers of the animation objects that sample no data of their own (Default,
// Script, MotionGraph, Face, FullbodyIK): no channels, data flag 1, always valid, no joint,
// no parts. `TrackCount` is what slot 2 answers (0, or -1 for the script-driven players).

#include "engine/core/data/animation/model_animation.h"

#include <cstdint>

namespace quon {

template <std::uint32_t TrackCount>
class TDatalessAnimation : public IModelAnimationDataObject {
public:
    std::uint32_t GetChannelCount(float) override { return 0; }
    std::uint32_t GetTrackCount(float) override { return TrackCount; }
    bool GetDataFlag() override { return true; }
    bool IsValid(CTaskContext*, ModelLocalPose*, float) override { return true; }
    std::int32_t GetChannelJointId(std::uint32_t, float) override { return -1; }
    std::uint32_t SampleChannel(std::uint32_t, float, ChannelSample*) override { return 0; }
};

} // namespace quon
