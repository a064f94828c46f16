#pragma once
// Writes the game's save files and key-binding files, as the save storage reads them.
//
//   tools::SaveFileSpec spec;
//   spec.image = bytes;
//   spec.slot = 2;
//   spec.userId = 0x0110000100A1B2C3;
//   std::vector<uint8_t> file = tools::SaveFile(spec);     // write as "SAVEDATA02.BIN"
//
// Save file: AES-128-CBC (no padding) of {image, snapshot A, snapshot B (1433600 bytes each,
// zero-padded), zeros to a multiple of 16, the 16-byte marker}, then the IV seed as a
// little-endian u32. The key and IV come from the constants of SSaveCipherSettings.

#include "engine/file/save/save_cipher_settings.h"

#include <cstdint>
#include <vector>

namespace tools {

/// What one save file holds.
struct SaveFileSpec {
    std::vector<uint8_t> image;
    std::vector<uint8_t> snapshotA;  ///< up to 1433600 bytes; the rest is zeros
    std::vector<uint8_t> snapshotB;
    int32_t slot = 0;
    uint64_t userId = 0;
    bool fallbackKey = false;        ///< encrypt with the slot's fallback key
    uint32_t ivSeed = 0x1234;
    SSaveCipherSettings settings{};
};

/// The bytes of a save file.
std::vector<uint8_t> SaveFile(const SaveFileSpec& spec);
/// The key seed the writer uses (the same rule as the game's).
uint32_t SaveKeySeed(const SaveFileSpec& spec);
/// The 162 bytes of a key-binding file from its six groups of 27 codes.
std::vector<uint8_t> KeyBindingFile(const std::vector<std::vector<uint8_t>>& groups);

} // namespace tools
