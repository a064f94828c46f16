// Weight readers for weighted random draws (weight_readers.h).

#include "game/data/access/weight_readers.h"

#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"

namespace weight_readers {

using C = SWeightColumn;
constexpr C kNone{0, 0};

// [table][kind][flag]; kinds 0 and 1 share their readers.
constexpr C kColumnTables[4][4][2] = {
    // weapon skill weights
    {{C{1, 4}, kNone}, {C{1, 4}, kNone}, {C{5, 4}, kNone}, {C{9, 4}, kNone}},
    // horse skill rarity weights
    {{C{1, 4}, C{1, 4}}, {C{1, 4}, C{1, 4}}, {C{5, 4}, C{5, 4}}, {C{9, 4}, C{9, 4}}},
    // skill-gem drop weights
    {{C{1, 4}, C{13, 4}}, {C{1, 4}, C{13, 4}}, {C{5, 4}, C{17, 4}}, {C{9, 4}, C{21, 4}}},
    // weapon slot weights
    {{C{1, 8}, C{25, 8}}, {C{1, 8}, C{25, 8}}, {C{9, 8}, C{33, 8}}, {C{17, 8}, C{41, 8}}},
};

// The item row's first weight byte and the number of weight columns.
constexpr uint32_t kItemWeightFirst = 3, kItemWeightColumns = 5;

} // namespace weight_readers

using namespace weight_readers;

uint32_t SWeightColumn::Read(const SWeightRow& row, uint32_t position) const {
    if (position >= width || row.bytes == nullptr) return 0;
    const uint32_t offset = first + position;
    return offset < row.size ? row.bytes[offset] : 0;
}

SWeightColumn GetWeightColumn(EWeightColumnTable table, int32_t kind, bool flag) {
    if (kind < 0 || kind > 3) return kNone;
    return kColumnTables[uint32_t(table)][kind][flag ? 1 : 0];
}

CWeightReader MakeColumnTableReader(EWeightColumnTable table, const SWeightRow* row, const int32_t* kind,
                                    const bool* flag) {
    return [table, row, kind, flag](uint32_t index) -> uint32_t {
        return GetWeightColumn(table, *kind, *flag).Read(*row, index);
    };
}

CWeightReader MakeRowBytesReader(const SWeightRow* row, uint32_t first, uint32_t width) {
    return [row, first, width](uint32_t index) -> uint32_t {
        if (index >= width || row->bytes == nullptr || first + index >= row->size) return 0;
        return row->bytes[first + index];
    };
}

CWeightReader MakePairListReader(const SWeightPair* pairs, const uint32_t* count) {
    return [pairs, count](uint32_t index) -> uint32_t {
        return pairs != nullptr && index < *count ? pairs[index].weight : 0;
    };
}

CWeightReader MakeItemColumnReader(const uint32_t* column) {
    return [column](uint32_t index) -> uint32_t {
        if (*column >= kItemWeightColumns) return 0;
        return RowU8(ExcelRow<CItemExcelData>(index), kItemWeightFirst + *column);
    };
}
