#pragma once
// The 247 table classes of the data manager, made from the catalogue (excel_data_catalogue.inc):
// for each row, the row struct S<Name> (opaque bytes of the catalogue's row size; readers
// take their columns with the accessors of excel_row.h), the class C<Name>ExcelData over it
// with its table id and archive entry as constants, and the creator Create<Name>ExcelData.
//
//   const SUnitType& row = ExcelRow<CUnitTypeExcelData>(5);     // table 224, row 5
//   uint16_t weapon = RowU16(row, 0);

#include "game/data/table/excel_data.h"

#include <cstdint>

/// The number of tables and the bound of table ids (ids are 1..247; 249 entries).
inline constexpr int32_t kExcelTableCount = 247;
inline constexpr int32_t kExcelTableIdBound = 249;

/// Signature of every creator: reads the table id through the pointer, answers the new
/// unloaded table (from application heap 0) or null when the heap is exhausted.
using ExcelDataCreateFunc = IExcelData* (*)(const int32_t* tableId);

#define IRONVALE_EXCEL_TABLE(id, name, entry, rowBytes)                                        \
    struct S##name {                                                                            \
        uint8_t bytes[rowBytes];                                                                \
    };                                                                                          \
    class C##name##ExcelData final : public CExcelDataTmpl<S##name> {                           \
    public:                                                                                     \
        static constexpr int32_t kTableId = id;                                                 \
        static constexpr int32_t kArchiveEntryId = entry;                                       \
        explicit C##name##ExcelData(int32_t tableId) : CExcelDataTmpl(tableId, entry) {}       \
    };                                                                                          \
    IExcelData* Create##name##ExcelData(const int32_t* tableId);
#include "game/data/table/excel_data_catalogue.inc"
#undef IRONVALE_EXCEL_TABLE

/// One catalogue row as data (for the registry, tests and the data builder).
struct SExcelCatalogueRow {
    int32_t tableId;
    const char* name;
    int32_t archiveEntryId;
    uint32_t rowSize;
    ExcelDataCreateFunc creator;
};
/// The catalogue, row i holding table id i + 1.
extern const SExcelCatalogueRow kExcelCatalogue[kExcelTableCount];
