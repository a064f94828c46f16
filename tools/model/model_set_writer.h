#pragma once
// G1MX model sets for fixtures: several G1M files behind the set header, in the "0000" form
// (a bare model count) or a later form ("FXMG" buffer sizes and "MXMG" count blocks), with or
// without the "M1GJ" prefix.
//
//   std::vector<uint8_t> set = tools::BuildModelSet({tools::WriteG1M(a), tools::WriteG1M(b)}, 0, 20);

#include <cstdint>
#include <vector>

namespace tools {

/// `version` 0 writes "0000", others "0100"; `prefixSize` >= 0 writes the prefix with that
/// size field and its data raised to a multiple of 16 (bytes 0xAB).
std::vector<uint8_t> BuildModelSet(const std::vector<std::vector<uint8_t>>& models, uint32_t version = 0,
                                   int64_t prefixSize = -1);

} // namespace tools
