#pragma once
// Key-table animation data for fixtures: evenly spaced keys per channel, one channel kind for
// the whole block, laid out as the engine's key-table reader expects (a 32-byte header, ten
// u32 words per channel record, key-major f32 values). Damaged variants come from editing the
// fields of the KeyTableSpec or the bytes afterwards.
//
//   tools::KeyTableSpec spec;
//   spec.rate = 30.0f; spec.kind = 4; spec.frameCount = 60; spec.step = 10;
//   spec.channels.push_back({3, {/* 7 keys × 7 curves */}});
//   std::vector<uint8_t> block = tools::WriteKeyTable(spec);

#include <cstdint>
#include <vector>

namespace tools {

/// One channel: its joint id and its values, key-major (key 0's curves, then key 1's, ...).
struct KeyTableChannel {
    std::int32_t jointId = 0;
    std::vector<float> values;
};

/// The whole block.
struct KeyTableSpec {
    float rate = 30.0f;            ///< frames per second
    std::int16_t kind = 2;         ///< the channel kind of every channel (2, 4, 5, 6, 8)
    std::uint16_t frameCount = 0;
    std::uint16_t step = 1;        ///< frames between keys
    std::uint16_t shapeSetId = 0;
    std::uint16_t rootMode = 0;
    std::vector<KeyTableChannel> channels;
};

/// Keys per channel the engine reads for `spec`: frameCount / step + 1 (0 for a step of 0).
std::uint32_t KeyTableKeyCount(const KeyTableSpec& spec);

/// The block; each channel's values are written as given, their first index counted in order.
std::vector<std::uint8_t> WriteKeyTable(const KeyTableSpec& spec);

} // namespace tools
