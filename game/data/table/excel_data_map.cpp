// The resource-hash maps: their sources, the flat hash container, building from the tables,
// and the map list's life (see excel_data_map.h).

#include "game/data/table/excel_data_map.h"

#include "game/data/table/excel_data_manager.h"

#include <cstring>
#include <functional>

const SExcelMapSource kExcelMapSources[8] = {
    {23, 200, 0, false, false, -1},    // 0 BGM resource hash -> BGM row
    {170, 1524, 0, false, false, -1},  // 1 SE -> SE row
    {61, 8000, 0, false, false, -1},   // 2 effect data, word 0
    {61, 8000, 1, false, false, -1},   // 3 effect display, word 1
    {61, 8000, 2, false, false, -1},   // 4 field-editor effect display, word 2
    {102, 999, 0, false, true, 999},   // 5 model hash -> resource id
    {102, 999, 1, true, true, 999},    // 6 character hash -> resource id
    {103, 80, 0, false, false, -1},    // 7 event face hash -> row
};

namespace {

CExcelDataMapManager* g_maps = nullptr;

struct SKeyValue {
    uint32_t key;
    int32_t value;
};

uint32_t WordOf(const uint8_t* row, uint32_t rowSize, uint32_t word) {
    uint32_t value = 0;
    if (row != nullptr && (word + 1) * 4 <= rowSize) std::memcpy(&value, row + word * 4, 4);
    return value;
}

} // namespace

CExcelHashContainer::~CExcelHashContainer() {
    if (m_keys != nullptr) GetAppHeap(0).Free(m_keys);
}

bool CExcelHashContainer::Make(uint64_t maxElements) {
    uint64_t slots = 2;
    while (slots < maxElements * 2) slots <<= 1;  // load factor at most one half
    const uint64_t bytes = slots * (sizeof(uint32_t) + sizeof(int32_t) + 1);
    void* block = GetAppHeap(0).AllocateZeroed(bytes, SAllocTag{kGameRequester, 0, nullptr});
    if (block == nullptr) return false;
    m_keys = static_cast<uint32_t*>(block);
    m_values = reinterpret_cast<int32_t*>(m_keys + slots);
    m_used = reinterpret_cast<uint8_t*>(m_values + slots);
    m_mask = slots - 1;
    m_maxElements = maxElements;
    return true;
}

void CExcelHashContainer::Insert(uint32_t key, int32_t value) {
    if (m_keys == nullptr || m_count >= m_maxElements) return;
    for (uint64_t slot = std::hash<uint32_t>{}(key) & m_mask;; slot = (slot + 1) & m_mask) {
        if (m_used[slot] == 0) {
            m_used[slot] = 1;
            m_keys[slot] = key;
            m_values[slot] = value;
            ++m_count;
            return;
        }
        if (m_keys[slot] == key) return;  // the first (lowest) row keeps the key
    }
}

bool CExcelHashContainer::Find(uint32_t key, int32_t* value) const {
    if (m_keys == nullptr) return false;
    for (uint64_t slot = std::hash<uint32_t>{}(key) & m_mask; m_used[slot] != 0; slot = (slot + 1) & m_mask) {
        if (m_keys[slot] == key) {
            *value = m_values[slot];
            return true;
        }
    }
    return false;
}

CExcelHashContainer* BuildExcelHashContainer(int index) {
    if (index < 0 || index >= 8) return nullptr;
    const SExcelMapSource& source = kExcelMapSources[index];
    CExcelDataManager* manager = ExcelDataManager();
    const auto* table = static_cast<const CExcelDataBase*>(manager != nullptr ? manager->GetTable(source.tableId) : nullptr);
    const uint32_t rowSize = table != nullptr ? table->GetRowSize() : 0;

    CFixedListTmpl<SKeyValue> pairs;
    if (!pairs.Make(source.rowsScanned)) return nullptr;
    for (uint32_t r = 0; r < source.rowsScanned; ++r) {
        const uint8_t* row = table != nullptr ? table->GetRowBytes(r) : nullptr;  // null: the zero row
        if (source.characterRule ? WordOf(row, rowSize, 0) == 0 : WordOf(row, rowSize, source.keyWord) == 0) continue;
        int32_t value = int32_t(r);
        if (source.resourceIdValue) {
            int16_t id = 0;
            if (row != nullptr && rowSize >= 10) std::memcpy(&id, row + 8, 2);
            value = (id >= 0 && id <= 998) ? id : 999;
        }
        pairs.Append({WordOf(row, rowSize, source.keyWord), value});
    }
    auto* container = new CExcelHashContainer;
    if (container == nullptr) return nullptr;
    const uint64_t maxElements = pairs.GetCount() > 0 ? pairs.GetCount() : 1;
    if (!container->Make(maxElements)) {
        delete container;
        return nullptr;
    }
    for (uint64_t i = 0; i < pairs.GetCount(); ++i) {
        const SKeyValue pair = pairs.Get(i);
        container->Insert(pair.key, pair.value);
    }
    return container;
}

CExcelDataMapManager::~CExcelDataMapManager() { ReleaseAndDeleteAll(); }

bool CExcelDataMapManager::MakeList() {
    if (!m_maps.Make(kMapCount)) return false;
    for (uint64_t i = 0; i < kMapCount; ++i) m_maps.Append(nullptr);
    return true;
}

bool CExcelDataMapManager::CreateAndBuildAll() {
    if (m_maps.GetCount() < kMapCount) return false;
    m_maps.Set(1, new CQuonHash2SeMap);
    m_maps.Set(0, new CQuonHash2BgmMap);
    m_maps.Set(2, new CQuonHash2EffectDataMap);
    m_maps.Set(3, new CQuonHash2EffectDispMap);
    m_maps.Set(4, new CQuonHash2EffectVmkDispMap);
    m_maps.Set(5, new CQuonHash2ModelDispMap);
    m_maps.Set(6, new CQuonCharaHash2RscDispMap);
    m_maps.Set(7, new CQuonHash2EventFaceDispMap);
    for (uint64_t i = 0; i < kMapCount; ++i) {
        IExcelDataMapBase* map = m_maps.Get(i);
        if (map != nullptr && !map->Build()) return false;
    }
    return true;
}

void CExcelDataMapManager::ReleaseAndDeleteAll() {
    for (uint64_t i = m_maps.GetCount(); i-- > 0;) {
        if (IExcelDataMapBase* map = m_maps.Get(i)) map->Release();
    }
    for (uint64_t i = 0; i < m_maps.GetCount(); ++i) {
        delete m_maps.Get(i);
        m_maps.Set(i, nullptr);
    }
}

CExcelDataMapManager* ExcelDataMapManager() { return g_maps; }

bool CreateExcelDataMapManager() {
    if (g_maps != nullptr) return true;
    auto* maps = new CExcelDataMapManager;
    if (maps == nullptr) return false;
    if (!maps->MakeList()) {
        delete maps;
        return false;
    }
    g_maps = maps;
    return true;
}

void DestroyExcelDataMapManager() {
    delete g_maps;
    g_maps = nullptr;
}
