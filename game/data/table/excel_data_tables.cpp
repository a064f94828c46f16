// The 247 creators and the catalogue as data, both made from excel_data_catalogue.inc.

#include "game/data/table/excel_data_tables.h"

#define IRONVALE_EXCEL_TABLE(id, name, entry, rowBytes)                                  \
    static_assert(sizeof(S##name) == rowBytes, "rows are stored without padding");      \
    IExcelData* Create##name##ExcelData(const int32_t* tableId) {                        \
        return new C##name##ExcelData(*tableId);                                         \
    }
#include "game/data/table/excel_data_catalogue.inc"
#undef IRONVALE_EXCEL_TABLE

const SExcelCatalogueRow kExcelCatalogue[kExcelTableCount] = {
#define IRONVALE_EXCEL_TABLE(id, name, entry, rowBytes) {id, #name, entry, rowBytes, &Create##name##ExcelData},
#include "game/data/table/excel_data_catalogue.inc"
#undef IRONVALE_EXCEL_TABLE
};
