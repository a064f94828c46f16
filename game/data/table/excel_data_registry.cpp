// The registry of table creators, filled from the catalogue at compile time.

#include "game/data/table/excel_data_registry.h"

const CExcelDataRegistry g_excelDataRegistry = {
    {},
#define IRONVALE_EXCEL_TABLE(id, name, entry, rowBytes) {&Create##name##ExcelData, 0},
#include "game/data/table/excel_data_catalogue.inc"
#undef IRONVALE_EXCEL_TABLE
    {},
};

IExcelData* CreateExcelData(int32_t tableId) {
    if (tableId < 0 || tableId >= kExcelTableIdBound) return nullptr;
    const ExcelDataCreateFunc creator = g_excelDataRegistry[tableId].creator;
    return creator != nullptr ? creator(&tableId) : nullptr;
}
