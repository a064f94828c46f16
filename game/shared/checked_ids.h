#pragma once
// Range checks of the game's numeric ids. Ids are signed; -1 (0xFFFF in 16-bit fields) means
// none, and every id outside its fixed range counts as none.
//
//   int32_t officer = ClampCharacterId(rawId);     // 0..1699, else -1
//   if (IsUniqueCharacterRecord(&record->characterId)) ...

#include <cstdint>

/// Highest character id; ids 0..99 are the unique characters.
inline constexpr int32_t kMaxCharacterId = 1699;
inline constexpr int32_t kUniqueCharacterCount = 100;
/// Highest name id of the character-name table and highest text id of the name strings.
inline constexpr int32_t kMaxNameId = 1100;
inline constexpr int32_t kMaxNameTextId = 1999;

/// `id` when it lies in [0, last], else -1.
constexpr int32_t ClampIdTo(int32_t id, int32_t last) { return (id >= 0 && id <= last) ? id : -1; }
/// The id when it is 0..299, else -1.
constexpr int32_t ClampId300(int32_t id) { return ClampIdTo(id, 299); }
/// The id when it is 0..1699, else -1.
constexpr int32_t ClampCharacterId(int32_t id) { return ClampIdTo(id, kMaxCharacterId); }
/// Whether the id (none for null) is 0..1999.
inline bool IsIdBelow2000(const int32_t* id) { return id != nullptr && ClampIdTo(*id, 1999) >= 0; }
/// Whether the id (none for null) is 0..1699.
inline bool IsValidCharacterId(const int32_t* id) { return id != nullptr && ClampCharacterId(*id) >= 0; }
/// Whether a record's 16-bit character id (none for null) is 0..1699.
inline bool HasValidCharacterId(const int16_t* characterId) {
    return characterId != nullptr && ClampCharacterId(*characterId) >= 0;
}
/// Whether a record's 16-bit character id is a valid id of a unique character (0..99).
inline bool IsUniqueCharacterRecord(const int16_t* characterId) {
    return HasValidCharacterId(characterId) && *characterId < kUniqueCharacterCount;
}
/// A record's 16-bit field when it lies in [0, last], -1 for a null record or a field outside.
inline int32_t CheckedField16(const int16_t* field, int32_t last) {
    return field != nullptr ? ClampIdTo(*field, last) : -1;
}
/// A record's byte when it lies in [0, last], -1 for a null record or a byte outside.
inline int32_t CheckedField8(const uint8_t* field, int32_t last) {
    return field != nullptr ? ClampIdTo(*field, last) : -1;
}
