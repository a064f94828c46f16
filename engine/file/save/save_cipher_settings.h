#pragma once
// The constants of the save files' encryption, chosen once: the marker that proves a
// successful decryption, the two floating-point mixings of the slot number, the sixteen
// affine functions that make the key bytes from the key seed, and the generator of the
// initialisation vector. Every save ever written depends on them, so they are pinned by a
// golden test; changing any of them orphans every save.
//
// They are the defaults of SSaveCipherSettings, the setting the save storage reads, so a
// build can give its saves other constants without changing this code.
//
// Key seed     = PrimarySlotMix(slot) XOR low 32 bits of the user's identity
// Fallback     = FallbackSlotMix(slot) (used only when loading)
// Key byte i   = top 8 bits of (seed x multiplier[i] + addend[i]) (32-bit arithmetic)
// IV byte i    = bits 16..23 of the state after i + 1 steps of state = state x a + c,
//                starting at the 16-bit IV seed

#include <cstdint>

/// Bytes of the marker, of the key and of the initialisation vector.
inline constexpr uint32_t kSaveMarkerSize = 16;

/// The save encryption's constants (see the file comment).
struct SSaveCipherSettings {
    uint8_t marker[kSaveMarkerSize] = {'I', 'r', 'o', 'n', 'v', 'a', 'l', 'e', 'S', 'a', 'v', 'e', 'M', 'a', 'r', 'k'};
    /// PrimarySlotMix(slot) = uint32(fmod((slot + primaryBias) x primaryScale, 2^32)).
    double primaryBias = 0.5;
    double primaryScale = 40503.171875;
    /// FallbackSlotMix(slot) = uint32(fmod((slot + fallbackBias) x fallbackScale, 2^32)).
    double fallbackBias = 3.25;
    double fallbackScale = 1315423.5;
    /// The sixteen (multiplier, addend) pairs of the key bytes.
    uint32_t keyMultipliers[16] = {0x9E3779B1u, 0x85EBCA77u, 0xC2B2AE3Du, 0x27D4EB2Fu, 0x165667B1u, 0xD3A2646Bu,
                                   0xFD7046C5u, 0xB55A4F09u, 0x68E31DA5u, 0x1B873593u, 0xCC9E2D51u, 0xE6546B65u,
                                   0x4CF5AD43u, 0x2545F491u, 0x9C7D3C71u, 0x7FEB352Du};
    uint32_t keyAddends[16] = {0x0000A11Du, 0x3C6EF372u, 0x1F83D9ABu, 0x5BE0CD19u, 0x6A09E667u, 0xBB67AE85u,
                               0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu, 0x428A2F98u, 0x71374491u, 0xB5C0FBCFu,
                               0xE9B5DBA5u, 0x3956C25Bu, 0x59F111F1u, 0x923F82A4u};
    /// The IV generator's multiplier and increment.
    uint32_t ivMultiplier = 214013u;
    uint32_t ivIncrement = 2531011u;
};

/// The settings every build uses unless it installs others.
inline constexpr SSaveCipherSettings kDefaultSaveCipherSettings{};
