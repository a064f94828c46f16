#pragma once
// The 64-bit sort keys of the display lists (sorted ascending by the radix sorts).
//
//   opaque  near to far: depths 0 .. R-1 map linearly onto the upper half of the key range
//           (depth 0 gives 2^63); farther depths all take the last key
//   alpha   far to near: the bitwise NOT of DepthSortKey(max(depth, 0) + bias)
//   light   shadow and light-view lists: (d + 100) x 100 in single precision
//
// Every float-to-integer conversion goes through SaturatingKey: negative values wrap as a
// signed 64-bit integer would (a light depth below -100 keys from its negative product),
// values at or past 2^64 clamp to 2^64 - 1, and a NaN keys as the farthest.

#include <cstdint>

namespace quon {

/// The key of `v` (see the file comment); `nanKey` for a NaN.
std::uint64_t SaturatingKey(double v, std::uint64_t nanKey);
/// x x 100 as a key; 0 when x x 100 is 0 or less; a NaN gives 2^64 - 1.
std::uint64_t DepthSortKey(float x);
/// The opaque key of view depth `t` with depth range R and key scale K = 2^64 / (2R).
std::uint64_t OpaqueSortKey(float t, float depthRange, float keyScale);
/// The alpha key: far items first.
std::uint64_t AlphaSortKey(float depth, float bias);
/// The light-list key of a volume depth d.
std::uint64_t LightSortKey(float d);

} // namespace quon
