// G2A animation files for fixtures.

#include "tools/anim/g2a_writer.h"

#include "tools/base/binary_writer.h"

#include <cmath>

namespace tools {

std::uint64_t PackG2AWord(const std::array<float, 3>& v) {
    float largest = 0.0f;
    for (float c : v) largest = std::fmax(largest, std::fabs(c));
    int exponent = 0;  // stored e: a component is field × 2^(e - 15)
    while (exponent < 15 && largest / std::ldexp(1.0f, exponent - 15) > 524287.0f) ++exponent;
    std::uint64_t word = std::uint64_t(exponent) << 60;
    for (int i = 0; i < 3; ++i) {
        long field = std::lround(v[i] / std::ldexp(1.0f, exponent - 15));
        if (field > 524287) field = 524287;
        if (field < -524288) field = -524288;
        word |= (std::uint64_t(field) & 0xFFFFFu) << (40 - 20 * i);
    }
    return word;
}

std::vector<std::uint8_t> WriteG2A(const std::vector<G2AChannel>& channels, float rate, std::uint16_t lastFrame,
                                   std::uint32_t version, std::uint16_t flagNibble, std::uint16_t shapeWord) {
    // Track data and value records first, so the channel entries know their offsets.
    BinaryWriter tracks;
    BinaryWriter values;
    std::uint32_t valueCount = 0;
    std::vector<std::uint32_t> entries;
    for (const G2AChannel& channel : channels) {
        const std::uint32_t offsetUnits = static_cast<std::uint32_t>(tracks.Size() / 4);
        for (const G2ATrack& track : channel.tracks) {
            const std::size_t n = track.frames.size();
            tracks.U16(track.kind);
            tracks.U16(static_cast<std::uint16_t>(n));
            tracks.U32(valueCount);
            for (std::uint16_t f : track.frames) tracks.U16(f);
            tracks.Align(4);
            for (std::size_t i = 0; i < n; ++i) {
                const std::array<float, 3>& a = track.values[i];
                const std::array<float, 3>& b = i + 1 < n ? track.values[i + 1] : track.values[i];
                values.U64(PackG2AWord(a));
                values.U64(PackG2AWord({b[0] - a[0], b[1] - a[1], b[2] - a[2]}));
                values.U64(0);
                values.U64(0);
                ++valueCount;
            }
        }
        entries.push_back(offsetUnits << 14 | (channel.jointId & 0x3FFu) << 4 |
                          static_cast<std::uint32_t>(channel.tracks.size()));
    }

    BinaryWriter w;
    w.FourCC("_A2G");
    w.U32(0x30303030u + (version << 8));  // "0v00"
    w.U32(0);
    w.F32(rate);
    w.U16(lastFrame);
    const std::uint16_t count = static_cast<std::uint16_t>(channels.size());
    w.U16(version >= 3 ? static_cast<std::uint16_t>(count << 4 | (flagNibble & 0xFu)) : count);
    w.U32(static_cast<std::uint32_t>(tracks.Size()));
    w.U32(valueCount);
    if (version >= 4) {
        w.U16(shapeWord);
        w.U16(0);
    }
    for (std::uint32_t entry : entries) {
        if (version >= 5) {
            w.U32(entry);
        } else {
            w.U16(static_cast<std::uint16_t>(entry & 0x3FFFu));  // L
            w.U16(static_cast<std::uint16_t>(entry >> 14));      // H
        }
    }
    w.Bytes(tracks.Data());
    w.Bytes(values.Data());
    return w.Data();
}

} // namespace tools
