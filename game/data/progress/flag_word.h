#pragma once
// Small helpers shared by the progress flag accessors: the bound common record, a
// bounded flag word of one of its arrays, single bits of a word and the unlock rule.
// Every helper takes and gives null for "refused", so callers chain them without checks.
//
//   uint32_t* word = flag_word::CommonWord(&SCommonSaveData::eventFlags, id, 402);
//   flag_word::MarkUnlocked(word, true, 0);

#include "game/data/progress/player_progress.h"

#include <cstddef>
#include <cstdint>

namespace flag_word {

/// The bound common record, or null.
inline SCommonSaveData* Common() {
    CPlayerProgress* progress = PlayerProgress();
    return progress != nullptr ? progress->common : nullptr;
}

/// Word `id` of an array of the common record when id is below `validBelow` (and inside
/// the array); null otherwise or while unbound.
template <std::size_t N>
uint32_t* CommonWord(uint32_t (SCommonSaveData::*array)[N], uint32_t id, uint32_t validBelow) {
    SCommonSaveData* common = Common();
    if (common == nullptr || id >= validBelow || id >= N) return nullptr;
    return &(common->*array)[id];
}

/// Sets or clears bit 0..31 of a word (nothing for null or a bit past 31).
inline void SetBit(uint32_t* word, uint32_t bit, bool value) {
    if (word == nullptr || bit >= 32) return;
    if (value) {
        *word |= 1u << bit;
    } else {
        *word &= ~(1u << bit);
    }
}

/// Bit 0..31 of a word; false for null.
inline bool TestBit(const uint32_t* word, uint32_t bit) {
    return word != nullptr && bit < 32 && ((*word >> bit) & 1u) != 0;
}

/// The unlock rule: when `value`, new mark A (bits 6 and 5) unless its guard 6 is set, new
/// mark B (bits 4 and 3) unless its guard 4 is set; then bit 1 (source 1, installed content)
/// or bit 0 (any other source) becomes `value`.
inline void MarkUnlocked(uint32_t* word, bool value, int32_t source) {
    if (word == nullptr) return;
    if (value) {
        if (!TestBit(word, 6)) *word |= (1u << 6) | (1u << 5);
        if (!TestBit(word, 4)) *word |= (1u << 4) | (1u << 3);
    }
    SetBit(word, source == 1 ? 1 : 0, value);
}

} // namespace flag_word
