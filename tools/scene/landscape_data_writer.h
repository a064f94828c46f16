#pragma once
// Writers of the small data files of landscapes, swing bones and static screen layouts:
// blend-map placement data, swing files ("VXGQ") and static screen-layout texture info.
//
//   std::vector<uint8_t> grid = tools::BuildBlendMapPlacement(2, 64000, 64000, 0, 0, {{{500, 700}}});
//   std::vector<uint8_t> swing = tools::BuildSwingFile(13, 16);

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

/// A placement record's position; the rest of its 64 bytes holds its ordinal.
struct PlacementPoint {
    float x = 0.0f;
    float z = 0.0f;
};
/// Header {0x5A5A0001, version}, (version >= 2) extents and start, N, N type words (100 + t),
/// the record counts and the records type by type (x at byte 0, z at byte 8, byte 63 = the
/// record's ordinal in the file).
std::vector<uint8_t> BuildBlendMapPlacement(uint32_t version, uint32_t extentX, uint32_t extentZ, float startX, float startZ,
                                            const std::vector<std::vector<PlacementPoint>>& types);

/// A swing file: "VXGQ", the header word, chain count 0, 2 bytes, the version text "000vvv"
/// (three digits), 2 bytes, a 16-byte parameter block (first float `parameter`) and
/// `tailBytes` more bytes.
std::vector<uint8_t> BuildSwingFile(uint32_t version, uint32_t headerWord, float parameter = 2.5f, uint32_t tailBytes = 8);

/// Static screen-layout texture info: u32 count, then records of 104 bytes (record i filled
/// with byte i + 1).
std::vector<uint8_t> BuildStaticLayoutTexInfo(uint32_t count);

} // namespace tools
