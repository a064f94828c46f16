// G1A animation files for fixtures.

#include "tools/anim/g1a_writer.h"

#include "tools/base/binary_writer.h"

#include <algorithm>
#include <cstring>

namespace tools {

std::uint32_t G1ACurveCount(std::int32_t kind) {
    switch (kind) {
    case 2: return 4;
    case 4: return 7;
    case 5: return 9;
    case 6: return 10;
    case 8: return 7;
    case 101: return 8;
    case 102: return 9;
    case 401: return 1;
    default: return 0;
    }
}

std::vector<float> FitG1ACubicSegments(const G1ACurveKeys& keys) {
    // Points: (0, first value) then every key; segment s runs from point s to point s + 1.
    std::vector<float> t{0.0f};
    std::vector<float> v{keys.values.empty() ? 0.0f : keys.values[0]};
    for (std::size_t i = 0; i < keys.times.size() && i < keys.values.size(); ++i) {
        t.push_back(keys.times[i]);
        v.push_back(keys.values[i]);
    }
    const std::size_t points = t.size();
    auto slope = [&](std::size_t i) {  // value per second at point i
        const std::size_t lo = i == 0 ? 0 : i - 1;
        const std::size_t hi = std::min(i + 1, points - 1);
        return t[hi] > t[lo] ? (v[hi] - v[lo]) / (t[hi] - t[lo]) : 0.0f;
    };
    std::vector<float> out;
    for (std::size_t s = 0; s + 1 < points; ++s) {
        const float span = t[s + 1] - t[s];
        const float p0 = v[s], p1 = v[s + 1];
        const float m0 = slope(s) * span, m1 = slope(s + 1) * span;
        out.insert(out.end(), {2 * p0 - 2 * p1 + m0 + m1, -3 * p0 + 3 * p1 - 2 * m0 - m1, m0, p0});
    }
    return out;
}

std::vector<std::uint8_t> WriteG1A(const std::vector<G1AChannel>& channels, float duration, std::uint32_t header12,
                                   std::uint32_t version, std::uint16_t jointRange) {
    BinaryWriter w;
    w.FourCC("_A1G");
    w.U32(0x30303030u + version);  // "2000".."5000"
    const std::size_t sizeAt = w.U32(0);
    w.U32(header12);
    w.F32(duration);
    w.U16(0);
    w.U16(0);
    w.U32(0);  // run-time slot
    w.U32(0);
    w.I32(1);  // the channel table follows at 32 + 16
    w.Align(16);

    const std::size_t tableAt = w.Size();
    w.U16(static_cast<std::uint16_t>(channels.size()));
    w.U16(jointRange);
    std::vector<std::size_t> entryAt;
    for (const G1AChannel& channel : channels) {
        w.U32(channel.jointId);
        entryAt.push_back(w.I32(0));
    }
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const G1AChannel& channel = channels[c];
        w.Align(16);
        const std::size_t recordAt = w.Size();
        w.PatchU32(entryAt[c], static_cast<std::uint32_t>((recordAt - tableAt) / 16));
        w.I32(channel.kind);
        std::vector<std::size_t> pairAt;
        for (std::size_t k = 0; k < channel.curves.size(); ++k) {
            pairAt.push_back(w.I32(0));
            w.I32(0);
        }
        for (std::size_t k = 0; k < channel.curves.size(); ++k) {
            w.Align(16);
            const G1ACurveKeys& keys = channel.curves[k];
            const std::vector<float> segments = keys.rawSegments.empty() ? FitG1ACubicSegments(keys) : keys.rawSegments;
            const std::uint32_t n = static_cast<std::uint32_t>(segments.size() / 4);
            w.PatchU32(pairAt[k], n);
            w.PatchU32(pairAt[k] + 4, static_cast<std::uint32_t>((w.Size() - recordAt) / 16));
            for (float f : segments) w.F32(f);
            for (std::uint32_t s = 0; s < n; ++s) w.F32(s < keys.times.size() ? keys.times[s] : 0.0f);
        }
    }
    w.Align(16);
    w.PatchU32(sizeAt, static_cast<std::uint32_t>(w.Size() / 16));
    return w.Data();
}

} // namespace tools
