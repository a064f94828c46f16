#pragma once
// The battle mode record: the mode word that says what kind of battle runs (two players,
// online, ...) and the pending word whose bits other parts act on at their next step. It is
// published through a process-wide pointer, null until CreateBattleModeRecord made it.
//
//   if (const BattleModeFlags* battle = GetBattleModeFlags();
//       battle != nullptr && (battle->mode.load() & kBattleModeOnline) != 0) { ... }
//
// Both words are atomics: the main thread, the game threads and the online layer read and
// set bits of them.

#include <atomic>
#include <cstdint>

// Bits of the mode word.
inline constexpr uint64_t kBattleModeTwoPlayers = 1ull << 0;  ///< two local players
inline constexpr uint64_t kBattleModeBit2 = 1ull << 2;
inline constexpr uint64_t kBattleModeBit3 = 1ull << 3;
inline constexpr uint64_t kBattleModeBit5 = 1ull << 5;
inline constexpr uint64_t kBattleModeBit6 = 1ull << 6;
inline constexpr uint64_t kBattleModeOnline = 1ull << 27;     ///< online battle
inline constexpr uint64_t kBattleModeBit29 = 1ull << 29;
inline constexpr uint64_t kBattleModeBit31 = 1ull << 31;
inline constexpr uint64_t kBattleModeBit33 = 1ull << 33;
/// Bit of the second word that a system dialog sets during an online battle.
inline constexpr uint64_t kBattlePendingModalPause = 1ull << 31;

/// The battle mode record (its first words; the rest grows here).
struct BattleModeFlags {
    std::atomic<uint64_t> mode{0};     ///< the battle mode word
    std::atomic<uint64_t> pending{0};  ///< the second word: bits set at the next fold
    std::atomic<uint64_t> clearRequests{0};  ///< bits cleared at the next fold
    std::atomic<int32_t> endKind{0};   ///< how the battle ended, with mode bit 3
    std::atomic<int32_t> stageValue{-1};  ///< the stage the battle scene shows

    /// Folds the requests into the mode word (set bits, then cleared bits) and empties both
    /// request words; bits 5 and 6 fall when bit 2 or 32 comes with them. Answers the new word.
    uint64_t FoldRequests();
};

/// The process-wide battle mode record; null until created.
BattleModeFlags* GetBattleModeFlags();
/// Creates the record with its defaults and publishes it; nothing when it exists.
/// Answers the record.
BattleModeFlags* CreateBattleModeRecord();
/// Clears the pointer and frees the record (battle teardown).
void DestroyBattleModeRecord();
