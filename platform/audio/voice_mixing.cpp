#include "platform/audio/voice_mixing.h"

namespace platform::audio {

std::vector<float> DefaultOutputMatrix(std::uint32_t sourceChannels, std::uint32_t destinationChannels) {
    std::vector<float> levels(static_cast<std::size_t>(sourceChannels) * destinationChannels, 0.0f);
    for (std::uint32_t d = 0; d < destinationChannels; ++d) {
        for (std::uint32_t s = 0; s < sourceChannels; ++s) {
            float level = 0.0f;
            if (sourceChannels == 1) {
                level = 1.0f;
            } else if (destinationChannels == 1) {
                level = 1.0f / static_cast<float>(sourceChannels);
            } else if (s == d) {
                level = 1.0f;
            }
            levels[static_cast<std::size_t>(d) * sourceChannels + s] = level;
        }
    }
    return levels;
}

} // namespace platform::audio
