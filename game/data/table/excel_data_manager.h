#pragma once
// CExcelDataManager: owns the 247 spreadsheet tables, by table id, and a second, untouched
// instance of the unit-type table (224) whose rows stay as loaded while game code changes
// the first instance's rows in place.
//
//   StartExcelDataSystems();                        // start-up: manager, LoadAll, the maps
//   const SUnitType& row = ExcelRow<CUnitTypeExcelData>(5);
//   StopExcelDataSystems();                         // shutdown: maps first, then the tables
//
// LoadAll creates every table before it loads the first, so a failure stops with the
// created tables kept (and deleted at shutdown) and the rest absent: GetTable of an id that
// was never created answers null, and ExcelRow then answers default rows. Built and loaded
// on the main thread before the game runs; read from any thread without locks afterwards.

#include "game/data/table/excel_data_registry.h"
#include "game/data/table/fixed_list.h"

/// The owner of the spreadsheet tables (allocated from application heap 0).
class CExcelDataManager : public CMemoryBase<0> {
public:
    /// Table list capacity (ids 0..248) and reference-table list capacity.
    static constexpr uint64_t kTableSlots = 249;
    static constexpr uint64_t kReferenceSlots = 1;
    /// The table kept a second time, untouched.
    static constexpr int32_t kReferenceTableId = 224;

    CExcelDataManager() = default;
    /// Deletes the reference instance, then tables 247 down to 1, then frees the lists.
    ~CExcelDataManager();

    /// Makes both lists (empty, cleared storage); false when either cannot be allocated.
    bool MakeLists();
    /// Creates tables 1..247 through the registry, then loads them, then creates and loads the
    /// reference instance of table 224; false at the first failed creation or load. Tests may
    /// hand another registry.
    bool LoadAll(const CExcelDataRegistry& registry = g_excelDataRegistry);
    /// The table of id `tableId`, or null (id 0, an id never created, an id out of range).
    IExcelData* GetTable(int32_t tableId) const { return tableId < 0 ? nullptr : m_tables.Get(uint64_t(tableId)); }
    /// The reference instance of table 224, or null.
    IExcelData* GetReferenceTable() const { return m_referenceTables.Get(0); }
    /// Entries in use of the two lists.
    uint64_t GetTableListCount() const { return m_tables.GetCount(); }
    uint64_t GetReferenceListCount() const { return m_referenceTables.GetCount(); }

private:
    static void DeleteTables(CFixedListTmpl<IExcelData*>& list);

    CFixedListTmpl<IExcelData*> m_tables;
    CFixedListTmpl<IExcelData*> m_referenceTables;
};

/// The process's manager, or null before start-up, after shutdown, or when it could not be made.
CExcelDataManager* ExcelDataManager();

/// Start-up of the tables and maps: makes the manager (with its lists) and runs LoadAll, then
/// makes the map list and builds the resource-hash maps. A failed LoadAll or Build is logged
/// and start-up goes on; when the manager cannot be made, the maps are skipped. Answers
/// whether LoadAll succeeded.
bool StartExcelDataSystems();
/// Shutdown: releases and deletes the maps, then deletes the tables and the manager.
void StopExcelDataSystems();

/// The table of class T from the manager (null when absent).
template <class T>
T* GetExcelTable() {
    CExcelDataManager* manager = ExcelDataManager();
    return manager != nullptr ? static_cast<T*>(manager->GetTable(T::kTableId)) : nullptr;
}
/// Row `index` of the table of class T; the default row when the manager or the table is absent.
template <class T>
decltype(auto) ExcelRow(uint32_t index) {
    const T* table = GetExcelTable<T>();
    return table != nullptr ? table->GetRow(index) : T::DefaultRow();
}
