#pragma once
// G2A animation files for fixtures, in every version ("0000" to "0500") and both channel-table
// forms (packed words from "0500", two u16 before). Tracks are written from key values with
// one cubic per key interval (the builder writes straight lines between keys; the last
// interval runs on to the last frame unchanged), each coefficient packed as 20-bit fixed
// point with the smallest exponent that holds it.
//
//   tools::G2AChannel channel{5, {{1, {0, 30}, {{0, 0, 0}, {0, 1, 0}}}}};   // joint 5, translation
//   std::vector<uint8_t> file = tools::WriteG2A({channel}, 30.0f, 60, 5);

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

/// One track: kind (0 rotation vector, 1 translation, 2 scale), ascending key frames and a
/// value per key.
struct G2ATrack {
    std::uint16_t kind = 0;
    std::vector<std::uint16_t> frames;
    std::vector<std::array<float, 3>> values;
};

/// One channel: joint id (0..1023) and its tracks in the order rotation, translation, scale.
struct G2AChannel {
    std::uint32_t jointId = 0;
    std::vector<G2ATrack> tracks;
};

/// Packs a 3-vector into a coefficient word (smallest exponent that holds every component).
std::uint64_t PackG2AWord(const std::array<float, 3>& v);

/// A whole G2A file. `version` is 0..5 ("0000".."0500"); `flagNibble` is stored from "0300";
/// `shapeWord` from "0400".
std::vector<std::uint8_t> WriteG2A(const std::vector<G2AChannel>& channels, float rate, std::uint16_t lastFrame,
                                   std::uint32_t version, std::uint16_t flagNibble = 0, std::uint16_t shapeWord = 0);

} // namespace tools
