#pragma once
// Writes motion noise set files: a 16-byte header, a 16-byte count header (bytes 8..15: set
// count, item total, key total, largest set body, u16 each), then each set's 6-byte header
// {id, body size, item count} and its body of items {id u16, key count s8, 10-byte keys
// {a s8, kind s8, 8 value bytes}}. The counts are computed unless a field overrides them,
// so tests can write files that lie about their totals.
//
//   tools::NoiseSet set{1, {tools::NoiseItem{7, {tools::NoiseKey{3, 2, {1, 2}}}}}};
//   std::vector<uint8_t> bytes = tools::WriteMotionNoiseSets({set});

#include <cstdint>
#include <optional>
#include <vector>

namespace tools {

struct NoiseKey {
    int8_t a = 0;
    int8_t kind = 2;
    uint32_t value[2] = {0, 0};
};
struct NoiseItem {
    uint16_t id = 0;
    std::vector<NoiseKey> keys;
};
struct NoiseSet {
    uint16_t id = 0;
    std::vector<NoiseItem> items;
};
/// Count-header fields that replace the computed ones.
struct NoiseCountOverrides {
    std::optional<uint16_t> items = std::nullopt;
    std::optional<uint16_t> keys = std::nullopt;
    std::optional<uint16_t> largestBody = std::nullopt;
};

/// The file bytes.
std::vector<uint8_t> WriteMotionNoiseSets(const std::vector<NoiseSet>& sets, const NoiseCountOverrides& overrides = {});

} // namespace tools
