// The shared time rules of the animation interface (see model_animation.h).

#include "engine/core/data/animation/model_animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quon {

float WrapAnimationTime(float length, float time, float loopStart, std::int32_t* loopCount) {
    if (std::isnan(time)) time = 0.0f;
    if (length > time) return time;
    const float start = loopStart > 0.0f ? loopStart : 0.0f;  // NaN counts as 0
    if (length <= start) return length - kAnimationTimeEpsilon;
    const float span = length - start;
    const float d = std::max(time - start, 0.0f);
    const float loops = std::floor(d / span);
    if (!(loops < 2147483648.0f)) {
        // More loops than a 32-bit count holds (or an infinite time): saturate.
        *loopCount = std::numeric_limits<std::int32_t>::max();
        const float rest = std::fmod(d, span);
        return std::isfinite(rest) ? std::max(rest, 0.0f) + start : start;
    }
    *loopCount = static_cast<std::int32_t>(loops);
    return std::max(d - loops * span, 0.0f) + start;
}

float ClampAnimationTime(float length, float time) {
    if (!(time > 0.0f)) return 0.0f;
    return std::min(time, length);
}

} // namespace quon
