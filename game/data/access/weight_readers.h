#pragma once
// Weight readers for weighted random draws: small function objects (index -> weight) that a
// draw routine calls for each candidate, so one draw serves rows of different shapes. A
// reader captures pointers to the draw's local values (the row, a kind, a flag, a list and
// its count) and reads them on every call; copying a reader copies those pointers.
//
//   SWeightRow row = WeightRowOf(ExcelRow<CDropSkillGemExcelData>(r));
//   int32_t kind = 2; bool sub = true;
//   CWeightReader weight = MakeColumnTableReader(EWeightColumnTable::SkillGemDrop, &row, &kind, &sub);
//   uint32_t w = weight(1);     // byte 18 of the row
//
// Every reader answers 0 for an index past its width, and never reads outside the row or
// list it was given.

#include <cstddef>
#include <cstdint>
#include <functional>

/// The bytes of one table row.
struct SWeightRow {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};
/// The row view of a table row (any row type with a `bytes` array).
template <class Row>
SWeightRow WeightRowOf(const Row& row) {
    return SWeightRow{row.bytes, uint32_t(sizeof(row.bytes))};
}

/// A weight reader: index -> weight.
using CWeightReader = std::function<uint32_t(uint32_t)>;

/// A column reader: (row, position) -> the row's byte at first + position, 0 when the
/// position is past `width` or the byte lies past the row.
struct SWeightColumn {
    uint8_t first = 0;
    uint8_t width = 0;  ///< 0: the "none" entry, always 0
    uint32_t Read(const SWeightRow& row, uint32_t position) const;
};

/// The four column tables, each four kinds (0..3) by two flag states.
enum class EWeightColumnTable : uint8_t { WeaponSkill, HorseSkillRarity, SkillGemDrop, WeaponSlot };
/// Entry (kind, flag) of a column table; the none entry for a kind outside 0..3.
SWeightColumn GetWeightColumn(EWeightColumnTable table, int32_t kind, bool flag);

/// A reader over a column table: on each call it picks the entry of *kind and *flag and
/// reads *row at the index.
CWeightReader MakeColumnTableReader(EWeightColumnTable table, const SWeightRow* row, const int32_t* kind,
                                    const bool* flag);
/// A reader of `width` bytes of *row from byte `first` (index 0..width-1).
CWeightReader MakeRowBytesReader(const SWeightRow* row, uint32_t first, uint32_t width);

/// One {key, weight} pair of a pair list (8 bytes).
struct SWeightPair {
    uint32_t key = 0;
    uint32_t weight = 0;
};
/// The weight of pair `index` of a list of *count pairs; 0 past the count. The shop and
/// skill-gem drop lists pass their array length as the count.
CWeightReader MakePairListReader(const SWeightPair* pairs, const uint32_t* count);
/// The item drop weight: byte 3 + *column (column 0..4, else 0) of item-table row `index`
/// (an index past the table reads its default row).
CWeightReader MakeItemColumnReader(const uint32_t* column);
