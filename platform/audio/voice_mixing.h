#pragma once
// The mixing rules both engine backends agree on: the level matrix used between two voices
// until SetOutputMatrix gives one.
#include <cstdint>
#include <vector>

namespace platform::audio {

/// Levels from `sourceChannels` to `destinationChannels`, row per destination channel: equal
/// counts map channel to channel, a mono source feeds every channel, a mono destination takes
/// the mean, otherwise the common channels map one to one.
std::vector<float> DefaultOutputMatrix(std::uint32_t sourceChannels, std::uint32_t destinationChannels);

} // namespace platform::audio
