#pragma once
// Resource-hash maps: eight maps, built once at start-up from five tables, that turn a 32-bit
// resource hash into the table row (or character-editor resource id) that carries it.
//
//   CExcelDataMapManager* maps = ExcelDataMapManager();
//   int32_t row = FindExcelMap<CQuonHash2SeMap>(hash);     // -1 when no row carries it
//
// Each map scans a fixed number of rows of its source table (rows past the table read as
// zeros), skips rows whose key is 0 (the character map skips rows whose model hash is 0 and
// takes the character hash as it is, 0 included) and keeps the lowest row of a key. A map
// without a container (never built, build failed, released) finds nothing: every Find
// answers the map's none value.

#include "game/data/table/fixed_list.h"
#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// Value enumerations of the maps.
enum E_Bgm : int32_t {};
enum E_SE : int32_t {};
enum E_EffectData : int32_t {};
enum E_CharacterEditorRsc : int32_t {};
enum E_EventFaceID : int32_t {};

/// Base of the eight maps (objects in application heap 0).
class IExcelDataMapBase : public CMemoryBase<0> {
public:
    virtual ~IExcelDataMapBase() = default;
    /// Fills the map from its source table; true when the map has its container afterwards.
    virtual bool Build() = 0;
    /// Runs OnRelease, then frees the container; nothing when there is none.
    virtual void Release() = 0;
};

/// How one map is made from its table.
struct SExcelMapSource {
    int32_t tableId;        ///< source table
    uint32_t rowsScanned;   ///< rows 0..rowsScanned-1, whatever the table's row count
    uint32_t keyWord;       ///< u32 word of the row that holds the key
    bool characterRule;     ///< key word 1, rows kept when word 0 is non-zero (map 6)
    bool resourceIdValue;   ///< value: the i16 resource id at byte 8 (0..998, else 999), not the row
    int32_t noneValue;      ///< what Find answers for an absent key
};
/// The sources of maps 0..7.
extern const SExcelMapSource kExcelMapSources[8];

/// Open-addressed table of distinct 32-bit keys with 32-bit values in one heap-0 block.
class CExcelHashContainer : public CMemoryBase<0> {
public:
    ~CExcelHashContainer();
    /// Room for `maxElements` keys; false when the heap cannot serve it.
    bool Make(uint64_t maxElements);
    /// Inserts while fewer than the maximum are held; an existing key keeps its value.
    void Insert(uint32_t key, int32_t value);
    /// The value of `key`, or false.
    bool Find(uint32_t key, int32_t* value) const;
    uint64_t GetCount() const { return m_count; }
    uint64_t GetMaxElements() const { return m_maxElements; }

private:
    uint32_t* m_keys = nullptr;  // then values, then one byte per slot (used)
    int32_t* m_values = nullptr;
    uint8_t* m_used = nullptr;
    uint64_t m_mask = 0;
    uint64_t m_count = 0;
    uint64_t m_maxElements = 0;
};

/// One map: key type K (u32), value enumeration E, map index N.
template <class K, class E, int N>
class CExcelDataMapTmpl : public IExcelDataMapBase {
    static_assert(N >= 0 && N < 8);

public:
    static constexpr int kMapIndex = N;
    ~CExcelDataMapTmpl() override = default;  // the container is freed by Release, not here

    bool Build() override;
    void Release() override {
        OnRelease();
        delete m_hashMap;
        m_hashMap = nullptr;
    }
    /// Hook for a map's own release work (empty).
    virtual void OnRelease() {}
    /// -1, or 999 for the character-editor resource maps.
    virtual int32_t GetNoneValue() const { return kExcelMapSources[N].noneValue; }
    /// The value stored for `key`, or GetNoneValue().
    int32_t Find(K key) const {
        int32_t value = 0;
        return (m_hashMap != nullptr && m_hashMap->Find(uint32_t(key), &value)) ? value : GetNoneValue();
    }
    /// The container, null until built and after release.
    const CExcelHashContainer* GetHashMap() const { return m_hashMap; }

private:
    CExcelHashContainer* m_hashMap = nullptr;
};

/// Builds map `index`'s container from its source; null when an allocation fails.
CExcelHashContainer* BuildExcelHashContainer(int index);

template <class K, class E, int N>
bool CExcelDataMapTmpl<K, E, N>::Build() {
    delete m_hashMap;
    m_hashMap = BuildExcelHashContainer(N);
    return m_hashMap != nullptr;
}

using CQuonHash2BgmMap = CExcelDataMapTmpl<uint32_t, E_Bgm, 0>;
using CQuonHash2SeMap = CExcelDataMapTmpl<uint32_t, E_SE, 1>;
using CQuonHash2EffectDataMap = CExcelDataMapTmpl<uint32_t, E_EffectData, 2>;
using CQuonHash2EffectDispMap = CExcelDataMapTmpl<uint32_t, E_EffectData, 3>;
using CQuonHash2EffectVmkDispMap = CExcelDataMapTmpl<uint32_t, E_EffectData, 4>;
using CQuonHash2ModelDispMap = CExcelDataMapTmpl<uint32_t, E_CharacterEditorRsc, 5>;
using CQuonCharaHash2RscDispMap = CExcelDataMapTmpl<uint32_t, E_CharacterEditorRsc, 6>;
using CQuonHash2EventFaceDispMap = CExcelDataMapTmpl<uint32_t, E_EventFaceID, 7>;

/// The eight maps by index (a bounded list of eight positions, null until created).
class CExcelDataMapManager : public CMemoryBase<0> {
public:
    static constexpr uint64_t kMapCount = 8;
    ~CExcelDataMapManager();
    /// Makes the list with eight null positions; false when it cannot be allocated.
    bool MakeList();
    /// Creates the eight maps (SE first, then BGM, then 2..7) and builds them in index order;
    /// false at the first failed Build. A map that cannot be allocated leaves its place null.
    bool CreateAndBuildAll();
    /// Map `index`, or null.
    IExcelDataMapBase* GetMap(uint64_t index) const { return m_maps.Get(index); }
    /// Release of maps 7..0, then deletion of maps 0..7.
    void ReleaseAndDeleteAll();

private:
    CFixedListTmpl<IExcelDataMapBase*> m_maps;
};

/// The process's map list, or null.
CExcelDataMapManager* ExcelDataMapManager();
/// Makes the map list (eight nulls) when it does not exist; false when it cannot be made.
bool CreateExcelDataMapManager();
/// Releases and deletes the maps and frees the list.
void DestroyExcelDataMapManager();

/// Find on map M of the process's list; M's none value when the list or the map is absent.
template <class M>
int32_t FindExcelMap(uint32_t key) {
    CExcelDataMapManager* maps = ExcelDataMapManager();
    IExcelDataMapBase* map = maps != nullptr ? maps->GetMap(M::kMapIndex) : nullptr;
    if (map == nullptr) return kExcelMapSources[M::kMapIndex].noneValue;
    return static_cast<const M*>(map)->Find(key);
}
