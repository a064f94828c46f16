#pragma once
// Motion cartridge files (archive entries 731 + id) and the shared motion sets (entries 727
// to 730) for the data builder: tests describe motions, shots, records and links, and get the
// file image the act core's cartridge build reads.
//
//   tools::MotionCartridgeSpec spec;
//   spec.motions.push_back({.id = 10, .shotCount = 1});
//   spec.shots.push_back(tools::ShotRecord(/*effect*/ 5, /*owner*/ 10, /*animated*/ true));
//   std::vector<uint8_t> image = tools::BuildMotionCartridge(spec);

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

/// One motion of a cartridge.
struct CartridgeMotion {
    uint16_t id = 0;
    uint16_t baseId = 0;       ///< 0 or above 5999: none
    uint16_t secondId = 6000;  ///< above 5999: none
    uint64_t word0 = 0;        ///< the entry's word at 0 (matched by shared rules)
    uint64_t word24 = 0;       ///< the entry's word at 24
    uint32_t key = 0;          ///< the link key of the key table
    int32_t params[8] = {};
    uint16_t shotCount = 0;
    uint16_t subACount = 0;
    uint16_t subBCount = 0;
    std::vector<uint16_t> extensionRefs;  ///< indices into the extension records
};

/// A motion link record.
struct CartridgeLink {
    uint16_t ownerKey = 0;
    uint16_t targetKey = 0;
    uint16_t value = 0;
};

/// A whole cartridge file.
struct MotionCartridgeSpec {
    uint32_t format = 12;  ///< 11 puts the raw data fields at 84/88, others at 92/96
    std::vector<CartridgeMotion> motions;
    std::vector<std::array<uint8_t, 224>> shots;
    std::vector<uint16_t> shotVariantCounts;  ///< one per shot (0 when shorter)
    std::vector<std::array<uint8_t, 32>> subA;
    std::vector<std::array<uint8_t, 32>> subB;
    std::vector<std::array<uint8_t, 48>> extensions;
    std::vector<std::array<uint8_t, 32>> variants;
    std::vector<CartridgeLink> links;
    bool wideKeys = true;  ///< 12-byte key entries (else 8)
    /// The raw data: a 32-bit count and that many 16-bit values, then `rawPayload`.
    std::vector<uint16_t> rawTable;
    std::vector<uint8_t> rawPayload;
    bool withRaw = true;
};

/// A 224-byte shot record: effect id at 18, owner motion id at 24, kind flag bit 25 at 48.
std::array<uint8_t, 224> ShotRecord(int16_t effectId, uint64_t ownerMotion, bool animated);
/// A 48-byte extension record beginning with the three 16-bit values, flags at 28.
std::array<uint8_t, 48> ExtensionRecord(uint16_t a, uint16_t b, uint16_t c, uint32_t flags);
/// An 80-byte shared rule: an extension record naming `motionId` at 36, then the match values
/// and masks (used when bit 31 of the flags is set).
std::array<uint8_t, 80> SharedRule(std::array<uint8_t, 48> extension, uint16_t motionId, uint64_t match1,
                                   uint64_t match2, uint64_t mask1, uint64_t mask2);

/// The cartridge image.
std::vector<uint8_t> BuildMotionCartridge(const MotionCartridgeSpec& spec);
/// Entry 727 (the shot records) and entry 728 (variant counts, then the variants).
std::vector<uint8_t> BuildSharedShots(const std::vector<std::array<uint8_t, 224>>& shots);
std::vector<uint8_t> BuildSharedShotVariants(const std::vector<uint8_t>& counts,
                                             const std::vector<std::array<uint8_t, 32>>& variants);
/// Entry 729 or 730: the rule records one after another.
std::vector<uint8_t> BuildSharedRules(const std::vector<std::array<uint8_t, 80>>& rules);

} // namespace tools
