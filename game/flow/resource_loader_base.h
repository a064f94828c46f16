#pragma once
// The common design of the per-category resource loaders. A loader holds a fixed set of
// records, each naming one resource id of its category and the engine objects made for it.
// Ids are registered on the main thread; one call then loads every registered id not loaded
// yet (LoadRecord of the category loader), and, in the waiting form, polls the object system
// until its databases and objects are ready.
//
//   class CStageLoader : public IResourceLoaderBaseTmpl<CEnumRange<E_Stage, 0, 127, -1>, 0> { ... };
//   CStageLoader loader(1, 4);              // 1 record of 4 objects, storage from app heap 0
//   loader.RegisterId(12);
//   loader.LoadAndWait();                   // LoadRecord, then the polls
//   quon::CObjectRecord* first = loader.FindLoaded(12);
//   loader.UnloadAll();
//
// Loaders that must not block their caller go through CResourceLoaderQueue
// (resource_loader_queue.h). A loader is run by one thread at a time.

#include <cstdint>

namespace quon {
class CQuonSystem;
struct CObjectRecord;
}

/// The object system the loaders create their objects in (none: loads report failure and
/// the queue keeps its loaders). Set by the application once the engine is up.
void SetResourceLoaderSystem(quon::CQuonSystem* system);
/// The object system of the loaders, or none.
quon::CQuonSystem* GetResourceLoaderSystem();

/// The ids lo..hi of the enumeration E are valid; `none` marks a free record.
template <class E, int32_t Lo, int32_t Hi, int32_t None>
struct CEnumRange {
    static constexpr int32_t kLow = Lo;
    static constexpr int32_t kHigh = Hi;
    static constexpr int32_t kNone = None;
    /// Whether `id` lies in lo..hi.
    static constexpr bool IsValid(int32_t id) { return id >= Lo && id <= Hi; }
};

/// The same bounds as CEnumRange for ids taken from a condition.
template <class E, int32_t Lo, int32_t Hi, int32_t None>
struct CIDCondition : CEnumRange<E, Lo, Hi, None> {};

/// Enumerations naming the id spaces of the loaders.
enum E_CharacterEditorRsc : int32_t {};
enum E_EffectData : int32_t {};
enum E_Stage : int32_t {};
enum E_SeBank : int32_t {};
enum E_BgmBank : int32_t {};
enum E_VoiceBank : int32_t {};
enum E_ScreenLayoutEditorRsc : int32_t {};

/// The handles of the engine objects made for one record.
struct SResourceObjectList {
    quon::CObjectRecord** handles = nullptr;  ///< `capacity` slots in the loader's shared buffer
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint8_t owned = 0;  ///< whether the list owns `handles` (never: the loader's buffer does)
};

/// One resource of a loader: free (id = the range's none), registered, or loaded.
struct SResourceLoaderRecord {
    int32_t id = 0;
    uint32_t loadedValue = 0;  ///< what the category loader stored (a database hash...), 0 none
    SResourceObjectList* objects = nullptr;
};

/// The interface of every loader.
class IResourceLoaderBase {
public:
    /// Loads every registered id not loaded yet; false when one failed (or nothing can load).
    virtual bool LoadRegistered() = 0;
    /// The object system's allocation category made current around a load (15 for all).
    virtual uint32_t GetAllocCategory() const { return 15; }
    virtual ~IResourceLoaderBase() = default;
};

/// Storage and the range-free operations shared by every IResourceLoaderBaseTmpl instance.
class CResourceLoaderStorage : public IResourceLoaderBase {
public:
    /// Whether construction got all its storage (every operation fails or does nothing if not).
    bool IsConstructed() const { return m_records != nullptr; }
    /// Number of records.
    uint32_t GetRecordCount() const { return m_recordCount; }
    /// Record `index` (none past the end or when unconstructed).
    SResourceLoaderRecord* GetRecord(uint32_t index) const {
        return index < m_recordCount && m_vector != nullptr ? m_vector[index] : nullptr;
    }
    /// Appends `object` to the record's list; false when the list is full.
    static bool AddObject(SResourceLoaderRecord& record, quon::CObjectRecord* object);

    CResourceLoaderStorage(const CResourceLoaderStorage&) = delete;
    CResourceLoaderStorage& operator=(const CResourceLoaderStorage&) = delete;

protected:
    /// `recordCount` records of `objectsPerRecord` objects (both at least 1), all free.
    CResourceLoaderStorage(uint32_t recordCount, uint32_t objectsPerRecord, int32_t noneId);
    ~CResourceLoaderStorage() override;

    /// Unloads the record through UnloadRecord when it holds anything; false (record kept)
    /// when that fails. Then frees it.
    bool ReleaseRecord(SResourceLoaderRecord& record);
    /// Frees the record: the none id, no loaded value, an empty list.
    void ResetRecord(SResourceLoaderRecord& record) const;
    /// Whether the record holds a loaded value or objects.
    static bool HoldsSomething(const SResourceLoaderRecord& record) {
        return record.loadedValue != 0 || (record.objects != nullptr && record.objects->count != 0);
    }
    /// The load of every record whose id `isValid` accepts and that holds nothing.
    bool LoadRecords(bool (*isValid)(int32_t), bool wait);
    /// The waits of WaitAll for the records whose id `isValid` accepts.
    void WaitRecords(bool (*isValid)(int32_t));

    /// The category loader's unload of a loaded record.
    virtual bool UnloadRecord(SResourceLoaderRecord& record, quon::CQuonSystem* system) = 0;
    /// The category loader's load of a registered record.
    virtual bool LoadRecord(SResourceLoaderRecord& record, quon::CQuonSystem* system) = 0;
    /// Called for each object once it is ready (WaitAll); true unless a loader overrides it.
    virtual bool OnLoaded(quon::CObjectRecord* object, quon::CQuonSystem* system) {
        (void)object;
        (void)system;
        return true;
    }

    SResourceLoaderRecord* m_records = nullptr;
    SResourceObjectList* m_lists = nullptr;
    quon::CObjectRecord** m_handles = nullptr;
    SResourceLoaderRecord** m_vector = nullptr;
    uint32_t m_recordCount = 0;
    int32_t m_noneId = -1;
};

/// A loader over the ids of `Range` (CEnumRange or CIDCondition); N is 0 in every instance.
template <class Range, int N>
class IResourceLoaderBaseTmpl : public CResourceLoaderStorage {
public:
    /// Every record free; see CResourceLoaderStorage.
    IResourceLoaderBaseTmpl(uint32_t recordCount, uint32_t objectsPerRecord)
        : CResourceLoaderStorage(recordCount, objectsPerRecord, Range::kNone) {}

    /// The first free record (none id or an id outside the range) takes `id`. False for an
    /// id outside the range, no free record, or an unconstructed loader.
    bool RegisterId(int32_t id);
    /// Unloads the record holding `id` (false, record kept, when the unload fails) and frees
    /// it. False when no record holds the id.
    bool UnregisterId(int32_t id);
    /// Whether a record holds `id` (an unconstructed loader answers true).
    bool IsRegistered(int32_t id) const;
    /// The first object of the first record holding `id`, or none.
    quon::CObjectRecord* FindLoaded(int32_t id) const;
    /// Unloads every record with a valid id that holds anything, then frees it.
    void UnloadAll();
    /// Loads every registered record that holds nothing, waiting for the object system
    /// after each; true when none failed (a failed record is freed).
    bool LoadAndWait() { return LoadRecords(&Range::IsValid, true); }
    /// LoadAndWait without the waits.
    bool LoadNoWait() { return LoadRecords(&Range::IsValid, false); }
    /// Waits for the databases, then for each object of each valid record, calling OnLoaded.
    void WaitAll() { WaitRecords(&Range::IsValid); }
    /// The waiting load (the effect, stage and environment loaders override it with LoadNoWait).
    bool LoadRegistered() override { return LoadAndWait(); }
};

template <class Range, int N>
bool IResourceLoaderBaseTmpl<Range, N>::RegisterId(int32_t id) {
    if (!IsConstructed() || !Range::IsValid(id)) return false;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SResourceLoaderRecord& record = *m_vector[i];
        if (record.id == Range::kNone || !Range::IsValid(record.id)) {
            record.id = id;
            return true;
        }
    }
    return false;
}

template <class Range, int N>
bool IResourceLoaderBaseTmpl<Range, N>::UnregisterId(int32_t id) {
    if (!IsConstructed() || !Range::IsValid(id)) return false;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SResourceLoaderRecord& record = *m_vector[i];
        if (record.id == id) return ReleaseRecord(record);
    }
    return false;
}

template <class Range, int N>
bool IResourceLoaderBaseTmpl<Range, N>::IsRegistered(int32_t id) const {
    if (!IsConstructed()) return true;
    if (!Range::IsValid(id)) return false;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        if (m_vector[i]->id == id) return true;
    }
    return false;
}

template <class Range, int N>
quon::CObjectRecord* IResourceLoaderBaseTmpl<Range, N>::FindLoaded(int32_t id) const {
    if (!IsConstructed() || !Range::IsValid(id)) return nullptr;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        const SResourceLoaderRecord& record = *m_vector[i];
        if (record.id == id) return record.objects->count != 0 ? record.objects->handles[0] : nullptr;
    }
    return nullptr;
}

template <class Range, int N>
void IResourceLoaderBaseTmpl<Range, N>::UnloadAll() {
    if (!IsConstructed()) return;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        SResourceLoaderRecord& record = *m_vector[i];
        if (Range::IsValid(record.id)) ReleaseRecord(record);
    }
}
