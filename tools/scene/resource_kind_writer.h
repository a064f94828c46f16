#pragma once
// Writers of the small engine resource files the resource kinds load as images: files whose
// header gives their total size at byte 8 (font, landscape quadtree, script cluster and G1II
// files), G1A animation images (size in 16-byte units), and screen-layout shape info.
//
//   std::vector<uint8_t> g1n = tools::BuildSizedResourceFile("_N1G", 36, 100);
//   std::vector<uint8_t> g1a = tools::BuildG1AImage(3);      // a complete 48-byte file

#include <cstdint>
#include <string_view>
#include <vector>

namespace tools {

/// `magic`, "0000", the u32 total size `size` at byte 8, then bytes 12.. counting up (the
/// file is `size` bytes long, at least 12). `sizeField` overrides the stored size when set.
std::vector<uint8_t> BuildSizedResourceFile(std::string_view magic, uint32_t size, int64_t sizeField = -1);
/// A G1A image of `units` x 16 bytes ("_A1G", "0000", units at byte 8); at least 12 bytes.
std::vector<uint8_t> BuildG1AImage(uint32_t units, int64_t unitsField = -1);
/// Screen-layout shape info: the 88-byte header {shape count, index count, opaque}, then
/// `shapes` 64-byte records (record i filled with byte i) and the indices 0, 1, 2, ...
std::vector<uint8_t> BuildScreenLayoutShapeInfo(uint32_t shapes, uint32_t indices);

} // namespace tools
