#pragma once
// The character kinds 0..66 as data: one row per kind gives its pool group, its category
// and its composition of ten module classes (act_compositions.cpp). The factory constructs
// a kind's composition in a block; kinds 10, 11, 15, 16 and 46 have none.
//
//   const SActKindInfo& info = GetActKindInfo(kind);
//   if (info.construct != nullptr && blockSize >= info.size) character = info.construct(block);

#include <cstdint>

class CActDataBase;

/// Number of character kinds (0..66).
inline constexpr int32_t kActKindCount = 67;
/// Number of pool groups (0..7).
inline constexpr int32_t kActGroupCount = 8;

/// One character kind.
struct SActKindInfo {
    int32_t kind = -1;
    int32_t group = 7;     ///< pool group 0..7
    int32_t category = 2;  ///< list category 0..3
    uint32_t size = 0;     ///< bytes of the composition (0: none)
    /// Constructs the composition in `block` (at least `size` bytes, 16-aligned); none when
    /// the kind has no composition.
    CActDataBase* (*construct)(void* block) = nullptr;
};

/// The row of `kind`; a kind outside 0..66 answers an empty row (no composition, group 7).
const SActKindInfo& GetActKindInfo(int32_t kind);
/// The pool group of `kind` (kinds outside the table: group 7).
int32_t GetActKindGroup(int32_t kind);
/// The list category of `kind`: 0 for 0..22, 1 for 24..32, 3 for 47, 2 otherwise.
int32_t GetActKindCategory(int32_t kind);
/// The size of the largest composition of `group` (0 for a group outside 0..7).
uint32_t GetActGroupBlockSize(int32_t group);
