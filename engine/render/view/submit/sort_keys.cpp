// Display-list sort keys (see sort_keys.h).

#include "engine/render/view/submit/sort_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quon {

std::uint64_t SaturatingKey(double v, std::uint64_t nanKey) {
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 18446744073709551616.0;
    if (std::isnan(v)) return nanKey;
    if (v >= kTwo64) return std::numeric_limits<std::uint64_t>::max();
    if (v >= kTwo63) return static_cast<std::uint64_t>(v - kTwo63) + (std::uint64_t{1} << 63);
    if (v <= -kTwo63) return std::uint64_t{1} << 63;  // the most negative signed value
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}

std::uint64_t DepthSortKey(float x) {
    const float v = x * 100.0f;
    if (std::isnan(v)) return std::numeric_limits<std::uint64_t>::max();
    if (v <= 0.0f) return 0;
    return SaturatingKey(v, 0);
}

std::uint64_t OpaqueSortKey(float t, float depthRange, float keyScale) {
    const float R = depthRange;
    if (std::isnan(t)) t = std::numeric_limits<float>::infinity();  // NaN keys as the farthest
    const float v = R + std::min(std::max(R - 1.0f, 0.0f), t);
    if (!(v > 0.0f)) return 0;
    return SaturatingKey(static_cast<double>(v * keyScale), std::numeric_limits<std::uint64_t>::max());
}

std::uint64_t AlphaSortKey(float depth, float bias) {
    if (std::isnan(depth)) return 0;  // the farthest draws first
    return ~DepthSortKey(std::max(depth, 0.0f) + bias);
}

std::uint64_t LightSortKey(float d) {
    const float v = (d + 100.0f) * 100.0f;
    return SaturatingKey(v, std::numeric_limits<std::uint64_t>::max());
}

} // namespace quon
