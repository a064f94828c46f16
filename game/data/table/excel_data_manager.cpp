// The data manager: creation and loading of all tables, the reference copy of table 224,
// shutdown, and the start-up and shutdown of the table systems (see excel_data_manager.h).

#include "game/data/table/excel_data_manager.h"

#include "game/data/table/excel_data_map.h"
#include "game/data/table/excel_data_registry.h"
#include "platform/base/log.h"

#include <string>

namespace {

CExcelDataManager* g_manager = nullptr;
// The ids of the reference-table list.
constexpr int32_t kReferenceIds[CExcelDataManager::kReferenceSlots] = {CExcelDataManager::kReferenceTableId};

} // namespace

CExcelDataManager* ExcelDataManager() { return g_manager; }

CExcelDataManager::~CExcelDataManager() {
    DeleteTables(m_referenceTables);
    DeleteTables(m_tables);
    m_referenceTables.Free();
    m_tables.Free();
}

void CExcelDataManager::DeleteTables(CFixedListTmpl<IExcelData*>& list) {
    for (uint64_t i = list.GetCount(); i-- > 0;) {
        IExcelData* table = list.Get(i);
        if (table == nullptr) continue;
        list.Set(i, nullptr);
        delete table;
    }
    list.Clear();
}

bool CExcelDataManager::MakeLists() {
    return m_tables.Make(kTableSlots) && m_referenceTables.Make(kReferenceSlots);
}

namespace {

// Creates table `id` through the registry and appends it; false when the id is out of
// bounds or the creator answers null.
bool CreateInto(CFixedListTmpl<IExcelData*>& list, const CExcelDataRegistry& registry, const int32_t& id) {
    if (id < 0 || id >= kExcelTableIdBound) return false;
    const ExcelDataCreateFunc creator = registry[id].creator;
    IExcelData* table = creator != nullptr ? creator(&id) : nullptr;
    if (table == nullptr) return false;
    list.Append(table);
    return true;
}

// Loads every table of the list in position order; false at the first failed load.
bool LoadList(const CFixedListTmpl<IExcelData*>& list) {
    for (uint64_t i = 0; i < list.GetCount(); ++i) {
        IExcelData* table = list.Get(i);
        if (table != nullptr && !table->Load()) return false;
    }
    return true;
}

} // namespace

bool CExcelDataManager::LoadAll(const CExcelDataRegistry& registry) {
    m_tables.Append(nullptr);  // position 0: no table, so positions and ids coincide
    for (int32_t id = 1; id <= kExcelTableCount; ++id) {
        if (!CreateInto(m_tables, registry, id)) return false;
    }
    if (!LoadList(m_tables)) return false;
    for (const int32_t& id : kReferenceIds) {
        if (!CreateInto(m_referenceTables, registry, id)) return false;
    }
    return LoadList(m_referenceTables);
}

bool StartExcelDataSystems() {
    if (g_manager == nullptr) {
        auto* manager = new CExcelDataManager;
        if (manager != nullptr && !manager->MakeLists()) {
            delete manager;
            manager = nullptr;
        }
        if (manager == nullptr) {
            platform::Log(platform::LogLevel::Warning, "data tables: no memory for the data manager");
            return false;
        }
        g_manager = manager;
    }
    const bool loaded = g_manager->LoadAll();
    if (!loaded) {
        platform::Log(platform::LogLevel::Warning,
                      "data tables: loading stopped after " + std::to_string(g_manager->GetTableListCount() - 1) +
                          " tables; missing tables read as default rows");
    }
    if (ExcelDataMapManager() == nullptr) CreateExcelDataMapManager();
    CExcelDataMapManager* maps = ExcelDataMapManager();
    if (maps != nullptr && !maps->CreateAndBuildAll()) {
        platform::Log(platform::LogLevel::Warning, "data tables: the resource-hash maps could not all be built");
    }
    return loaded;
}

void StopExcelDataSystems() {
    DestroyExcelDataMapManager();
    delete g_manager;
    g_manager = nullptr;
}
