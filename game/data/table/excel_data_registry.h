#pragma once
// CExcelDataRegistry: the creators of the data manager's tables by table id. Entry n holds
// the creator of table n (1..247); entries 0 and 248 are empty. The array is constant data,
// complete before any code runs, and never changes.
//
//   if (id < kExcelTableIdBound && g_excelDataRegistry[id].creator != nullptr)
//       IExcelData* table = g_excelDataRegistry[id].creator(&id);

#include "game/data/table/excel_data_tables.h"

/// One entry of the registry.
struct SExcelDataCreatorEntry {
    ExcelDataCreateFunc creator = nullptr;  ///< null in an empty entry
    uint64_t reserved = 0;                  ///< always 0; nothing reads it
};

/// The registry: kExcelTableIdBound entries indexed by table id.
using CExcelDataRegistry = SExcelDataCreatorEntry[kExcelTableIdBound];
extern const CExcelDataRegistry g_excelDataRegistry;

/// Makes an unloaded table of id `tableId` through the registry; null for an id outside
/// 1..247 or when application heap 0 is exhausted.
IExcelData* CreateExcelData(int32_t tableId);
