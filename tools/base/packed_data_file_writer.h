#pragma once
// Writes packed data files: one game-archive entry holding several files behind an index,
// u32 count n, then n pairs {u32 offset, u32 size} with offsets from the start of the file,
// then the files' bytes in order.
//
//   std::vector<uint8_t> packed = tools::PackedDataFile({first, second});
//   common.AddStored(1170, packed);

#include <cstdint>
#include <vector>

namespace tools {

/// The packed file of `files`; `bigEndian` writes the index words byte-swapped.
std::vector<uint8_t> PackedDataFile(const std::vector<std::vector<uint8_t>>& files, bool bigEndian = false);

} // namespace tools
