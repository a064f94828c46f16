#pragma once
// The progress flag words that downloadable content writes: the per-content flag words of the
// common record, the officers' costume flag words, and the music, scenario, weapon and horse
// type flag words, with the unlock rule every screen relies on, plus the content-notice
// record of the progress object. Every accessor checks its id and does nothing (tests answer
// false) for an id out of range or while no progress is bound.
//
//   const int32_t id = MakeContentId(3, 12);          // scenario item 12: id 172
//   SetContentFlagBit(id, 0, true);                     // obtained
//   MarkBgmUnlocked(120, true, kContentSource);         // bit 1, notices on the first mark
//
// Flag word bits (every array): 0 unlocked in play, 1 unlocked through installed content, 2
// seen, 3 new mark B (4 its guard), 5 new mark A (6 its guard). The guards are set with their
// marks the first time and never cleared here, so a thing unlocked again raises no mark.

#include <cstdint>

/// Content ids and their nine kinds.
inline constexpr int32_t kContentIdCount = 432;
inline constexpr int32_t kContentKindCount = 9;
/// The source argument of the Mark operations that writes bit 1 (installed content).
inline constexpr int32_t kContentSource = 1;

/// The kind (0..8) of content id `id` and its index inside the kind; -1 (index 0) above 431.
int32_t SplitContentId(uint32_t id, int32_t* localIndex);
/// The content id of (kind, index); -1 for a kind outside 0..8 or an index outside the kind.
int32_t MakeContentId(int32_t kind, int32_t localIndex);

/// The content flag word of id 0..431 (null when out of range or unbound).
uint32_t* ContentFlagWord(uint32_t id);
/// The second flag word of id 0..431 (null when out of range or unbound).
uint32_t* ContentSecondFlagWord(uint32_t id);
/// Sets or clears bit `bit` of the content flag word of id 0..431.
void SetContentFlagBit(uint32_t id, uint32_t bit, bool value);

/// Bit `bit` of officer (0..99)'s base-costume (variant 0) or colour-variant (variant 1) flag
/// word of costume slot 0..15; only for a slot the costume-set table defines for the officer.
bool TestOfficerCostumeBaseFlag(uint32_t officer, uint32_t slot, uint32_t bit);
bool TestOfficerCostumeColorFlag(uint32_t officer, uint32_t slot, uint32_t bit);
void SetOfficerCostumeBaseFlag(uint32_t officer, uint32_t slot, uint32_t bit, bool value);
void SetOfficerCostumeColorFlag(uint32_t officer, uint32_t slot, uint32_t bit, bool value);
/// The content costume grant: bit 1 of the variant's costume word of the slot, with the
/// unlock rule's notices when granting.
void SetOfficerContentCostume(uint32_t officer, uint32_t variant, uint32_t slot, bool grant);

/// Music tracks 0..199 whose row of the music table has bit 0 of byte 3.
bool TestBgmFlagBit(uint32_t track, uint32_t bit);
void SetBgmFlagBit(uint32_t track, uint32_t bit, bool value);
/// Scenarios 0..300 whose scenario-control row has a kind 0..4.
void SetScenarioFlagBit(uint32_t scenario, uint32_t bit, bool value);
/// Weapons 0..299.
void SetWeaponFlagBit(uint32_t weapon, uint32_t bit, bool value);
bool TestWeaponFlagBit(uint32_t weapon, uint32_t bit);
/// Horse types 0..31.
void SetHorseTypeFlagBit(uint32_t type, uint32_t bit, bool value);
bool TestHorseTypeFlagBit(uint32_t type, uint32_t bit);

/// The unlock rule: when `value`, marks A and B are raised unless their guards are set; then
/// bit 1 (source kContentSource) or bit 0 (any other source) is set to `value`.
void MarkBgmUnlocked(uint32_t track, bool value, int32_t source);
void MarkScenarioUnlocked(uint32_t scenario, bool value, int32_t source);
void MarkWeaponUnlocked(uint32_t weapon, bool value, int32_t source);
void MarkHorseTypeUnlocked(uint32_t type, bool value, int32_t source);
/// The same rule on the weapon type word of type 0..59; false (nothing marked) for a type
/// outside that range or whose weapon type row lacks bit 0 of byte 18.
bool MarkWeaponTypeUnlocked(uint32_t type, bool value, int32_t source);

/// Whether the scenario-control row of `scenario` has the kind 4.
bool TestScenarioCtrlKind4(uint32_t scenario);

/// The content-notice record of the progress object: a flags byte (bit 0 notice pending, bit
/// 1 raised once), 128 officer bits and 448 content-id bits. Null while unbound.
struct SContentNoticeRecord {
    uint8_t* flags;
    uint64_t* officers;  ///< 2 words
    uint64_t* content;   ///< 7 words
};
bool GetContentNoticeRecord(SContentNoticeRecord* out);
/// Clears the whole record.
void ClearContentNotices();
/// Raises the notice flags (bits 0 and 1) unless bit 1 is already set.
void RaiseContentNotice();

/// The progress object's selection-change word: bit 0 a player's officer changed, bit 1 a
/// selection was put back because its content went away. 0 while unbound.
uint16_t* ContentChangeWord();
