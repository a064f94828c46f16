#pragma once
// Accessors of the game layer that read one field of a table row or of the player progress
// and check it against a fixed range, so callers never see an out-of-range id: a row outside
// a table reads as the table's default (zero) row, a value outside its range as -1 or false.
//
//   SRowHandle row = GetTableRow(kUnitModelParamTable, index);
//   int32_t chara = GetRowCharaId(&row);      // 0..69, else -1

#include "engine/core/memory/alloc_tag.h"

#include <cstddef>
#include <cstdint>

/// Weight runs of a character model sub-record.
inline constexpr uint32_t kCharacterModelWeightRuns = 3;

/// Tables the row accessors name.
inline constexpr int32_t kActionCameraTable = 1;       ///< rows of 40 bytes
inline constexpr int32_t kCameraVibrationTable = 27;   ///< rows of 84 bytes
inline constexpr int32_t kSpecialPositionTable = 30;   ///< rows of 8 bytes
inline constexpr int32_t kUnitModelParamTable = 220;   ///< rows of 48 bytes

/// A row of a table: its bytes (the table's default row when out of range) and index.
struct SRowHandle {
    const uint8_t* row = nullptr;
    uint32_t index = 0;
    uint32_t rowBytes = 0;   ///< bytes the row holds
};

/// Row `index` of table `tableId`; a missing table or a row past the count gives a zero row
/// of up to 256 bytes.
SRowHandle GetTableRow(int32_t tableId, uint32_t index);
inline SRowHandle GetActionCameraRow(uint32_t index) { return GetTableRow(kActionCameraTable, index); }
inline SRowHandle GetCameraVibrationRow(uint32_t index) { return GetTableRow(kCameraVibrationTable, index); }
inline SRowHandle GetSpecialPositionRow(uint32_t index) { return GetTableRow(kSpecialPositionTable, index); }
inline SRowHandle GetUnitModelParamRow(uint32_t index) { return GetTableRow(kUnitModelParamTable, index); }

/// The unsigned 16-bit value at byte 0, 2 or 4 of the row (0 when the row is shorter).
uint16_t GetRowU16At0(const SRowHandle* row);
uint16_t GetRowU16At2(const SRowHandle* row);
uint16_t GetRowU16At4(const SRowHandle* row);
/// The unsigned 16-bit value at byte 4, at most 4000.
uint16_t GetRowValueCapped4000(const SRowHandle* row);
/// The unsigned 16-bit value at byte 10, at most 600.
uint16_t GetRowValueCapped600(const SRowHandle* row);
/// The signed 16-bit value at byte 4 when 0..299, else -1 (also for a null row).
int32_t GetRowIdBelow300(const SRowHandle* row);
/// The signed 8-bit value at byte 46 when 0..69, else -1.
int32_t GetRowCharaId(const SRowHandle* row);

/// The name id of officer `officer` in the player progress when 0..1100, else -1 (also for
/// an officer outside 0..1699 or without progress data).
int32_t GetOfficerNameIdFromProgress(int32_t officer);

/// An item of one of the player progress's entry lists: the entry's bytes and its kind. An
/// index outside the list (a negative one included), a missing entry or missing progress
/// data give the list's default item: zero bytes, kind 0, `empty` set.
struct SProgressItem {
    SRowHandle entry;
    int32_t kind = 0;
    bool empty = true;
};

/// Officer entries (the progress's unit-type entries, kinds 0..2117): name id (16-bit at byte
/// 6), character id (signed 16-bit at byte 8), a second value below 2000 (byte 12), a third below 300 (byte 16) and a
/// signed byte below 50 (byte 36).
inline constexpr uint32_t kOfficerNameIdByte = 6;
inline constexpr uint32_t kOfficerCharacterIdByte = 8;
inline constexpr uint32_t kOfficerSecondValueByte = 12;
inline constexpr uint32_t kOfficerThirdValueByte = 16;
inline constexpr uint32_t kOfficerFourthValueByte = 36;
/// The kinds of the two special player entries.
inline constexpr int32_t kSpecialOfficerKinds[2] = {2114, 2115};
/// The Weapon table and the weapon type byte of its rows.
inline constexpr int32_t kWeaponTable = 235;
inline constexpr uint32_t kWeaponTypeByte = 29;

/// Item `officer` of the officer list.
SProgressItem GetOfficerItem(int32_t officer);
/// Whether the officer entry's character id lies in 100..1699.
bool IsEntryGenericCharacter(const SRowHandle* entry);
/// Whether officer `officer`'s character id lies in 0..1699, 100..1699 or 0..99.
bool IsOfficerCharacterValid(int32_t officer);
bool IsOfficerGenericCharacter(int32_t officer);
bool IsOfficerUniqueCharacter(int32_t officer);
/// Whether the officer's kind is 2114 or 2115 and its character id lies in 0..99.
bool IsOfficerSpecialUnique(int32_t officer);
/// -1 for an officer outside 0..2117; else the second value when 0..1999, else -1.
int32_t GetOfficerSecondValue(int32_t officer);
/// Whether the third value (-1 outside 0..299) is 200.
bool IsOfficerThirdValue200(int32_t officer);
/// Whether the signed byte lies in 0..49.
bool IsOfficerFourthValueValid(int32_t officer);
/// The weapon type (0..59, else -1) of weapon list entry `index`: its weapon id (0..299, -1
/// otherwise or for an empty item) picks a Weapon table row, an invalid id the default row.
int32_t GetWeaponEntryType(int32_t index);
/// GetWeaponEntryType of the weapon index `*heldIndex` (index 0 without one).
int32_t GetHeldWeaponType(const int32_t* heldIndex);
/// The 32-bit value (the playable officer's experience) of third list entry `index`; 0 for an
/// empty item.
uint32_t GetThirdListValue(int32_t index);
/// Whether the id lies in 0..69.
inline bool IsCharaIdInRange(int32_t id) { return id >= 0 && id <= 69; }
/// Whether the value lies in 0..4.
inline bool IsSmallIndexInRange(int32_t value) { return value >= 0 && value <= 4; }

/// A record of a save block and its index.
struct SSaveRecordRef {
    void* record = nullptr;
    int32_t index = 0;
};
/// Record `index` of save block 3 into `out` (null when the save data, the block or the
/// record is missing, or the index is outside the block); answers `out`.
SSaveRecordRef* GetSaveBlock3Record(SSaveRecordRef* out, int32_t index);

/// A record whose flags the game resets: third member -1, second 0, flags keep bits 1 and
/// 13..31 with bit 1 set.
struct SFlaggedRecord {
    uint64_t first = 0;
    uint64_t second = 0;
    int64_t third = 0;
    uint32_t flags = 0;
};
void ResetRecordFlags(SFlaggedRecord* record);

/// A sub-record of the character model module. InitCharacterModelSubrecord writes only the
/// members below; the module fills `vectors` (x, y, z) and what follows.
struct SCharacterModelSubrecord {
    uint32_t lanes[2];
    uint8_t run[32];
    /// Three runs of five weights, the runs separated by seven zero floats.
    float weights[kCharacterModelWeightRuns * 5 + (kCharacterModelWeightRuns - 1) * 7];
    float vectors[9][4];
};
/// Clears the lanes and the byte run, writes the three weight runs (1.0) with their zero gaps
/// and clears the fourth lane of the nine vectors; leaves the rest of the record as it was.
void InitCharacterModelSubrecord(SCharacterModelSubrecord* record);

/// `size` bytes from application heap 0 with the caller's tag (null when the heap cannot
/// serve them or is not set up).
void* AllocateFromAppHeap(uint64_t size, const SAllocTag& tag);

/// printf into `buffer` of `size` bytes: the characters written, or -1 when the text does
/// not fit (the buffer then holds the empty text) or the format fails.
int FormatToBuffer(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
