#pragma once
// Object records: every object the object system creates lives in one record that holds its
// type info, its instance, two 15-bit counts, the step bits of its stepwise set-up and, when
// the system keeps property tables, an index of the object's properties by name hash.
//
//   CObjectRecord* record = system.CreateObject(nullptr, type, &values, 0);   // (1 ref, 1 user)
//   while (!record->ProceedSetup(nullptr, &system)) quon::YieldThread();      // until ready
//   record->AddRef();                                      // another holder: (2, 2)
//   record->Release(nullptr, &system);                     // (1, 1)
//   record->Release(nullptr, &system);                     // (0, 0): instance destroyed, record freed
//
// Count word: bits 0..14 reference count, bits 16..30 instance-user count, bits 15 and 31
// always 0. A holder that keeps the object alive takes both (AddRef); a lookup takes only a
// reference (so references never fall below users). When the user count reaches 0 the
// instance is destroyed; when the whole word reaches 0 the record is detached and freed.
// A count that reaches 32767 saturates: it is never raised or lowered again, so it can
// neither wrap nor reach 0 while a holder it could not count still uses the object. The
// object (saturated user count) or the record (saturated reference count) is then kept for
// the rest of the run, logged as a leak. Every AddRef and lookup therefore holds what it
// asked for. A release from a count at 0 is refused with a logged error.
//
// State word: bits 20..27 set-up steps done (all eight: ready), bit 29 the set-up lock, bit
// 30 the detach lock. Both words change only through compare-exchange loops.
//
// The object name table finds records by their 32-bit name hash: a B-tree of nodes of up to
// 18 entries, searched under the system's reader/writer word (CQuonSystem::FindObject).

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
class IObjectTypeInfo;
class CObjectHandle;
class CNameTable;
struct PropertyDescriptor;

/// The property index that follows a record when the system keeps property tables.
struct SRecordPropertyIndex {
    const PropertyDescriptor** descriptors = nullptr;  ///< parallel to keys
    std::uint32_t* keys = nullptr;                     ///< name hashes, ascending
    std::uint32_t count = 0;
};

/// One object known to the system.
struct CObjectRecord {
    /// Bits of the count word.
    static constexpr std::uint32_t kRefMask = 0x00007FFFu;
    static constexpr std::uint32_t kUserShift = 16;
    static constexpr std::uint32_t kUserMask = 0x7FFF0000u;
    /// The highest value either count may hold.
    static constexpr std::uint32_t kCountMax = 0x7FFFu;
    /// Bits of the state word.
    static constexpr std::uint32_t kStepShift = 20;
    static constexpr std::uint32_t kStepMask = 0x0FF00000u;
    static constexpr std::uint32_t kSetupLock = 0x20000000u;
    static constexpr std::uint32_t kDetachLock = 0x40000000u;
    /// Name hash of the link property (one u32 object name hash stored in the record).
    static constexpr std::uint32_t kLinkPropertyHash = 0x01AB8E7Eu;

    std::atomic<std::uint32_t> counts{0};   ///< reference and instance-user counts
    std::atomic<std::uint32_t> state{0};    ///< set-up steps and locks
    std::uint64_t reserved = 0;             ///< 0 at creation
    IObjectTypeInfo* typeInfo = nullptr;
    void* instance = nullptr;               ///< null before creation and after destruction
    CObjectRecord* linked = nullptr;        ///< holds one reference and one user on it
    SRecordPropertyIndex* propertyIndex = nullptr;
    CObjectHandle* handleChain = nullptr;   ///< the first database handle designating it
    std::uint32_t memoryKind = 1;

    /// The reference count.
    std::uint32_t GetRefCount() const { return counts.load(std::memory_order_acquire) & kRefMask; }
    /// The instance-user count.
    std::uint32_t GetUserCount() const { return (counts.load(std::memory_order_acquire) & kUserMask) >> kUserShift; }
    /// Whether all eight set-up steps are done.
    bool IsReady() const { return (state.load(std::memory_order_acquire) & kStepMask) == kStepMask; }

    /// +1 on both counts; answers the new user count (never 0). Always holds: a count at
    /// 32767 stays there (saturated, see the file comment).
    std::uint32_t AddRef();
    /// -1 on both counts, a saturated count excepted; answers the new user count. At user
    /// count 0 the linked record is released and the instance destroyed; at a zero word the
    /// record is detached and freed. Refused (error logged) when either count is already 0.
    std::uint32_t Release(CTaskContext* context, CQuonSystem* system);
    /// Release through the handle chain when the record has one, else Release.
    void ReleaseResolved(CTaskContext* context, CQuonSystem* system);
    /// Polls the set-up: answers true once the object is ready (or its set-up failed).
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system);
    /// Takes the set-up lock unless all steps are done; writes the first step not done.
    bool LockForSetup(CTaskContext* context, std::uint32_t* step);
    /// Marks steps 0 .. n-1 done (n clamped to 8) and gives the set-up lock back.
    void FinishSetupSteps(std::uint32_t n);
    /// Cuts the record from the handles that designate it (under the detach lock).
    void Detach(CTaskContext* context, CQuonSystem* system);
    /// The record's descriptor for `nameHash`, or null (no index, or no such property).
    const PropertyDescriptor* FindPropertyByHash(std::uint32_t nameHash) const;
    /// The address of a descriptor's value: in the record (bit 30) or in the instance.
    void* GetPropertyAddress(const PropertyDescriptor& descriptor) const;
};

/// +1 on the reference count only (a lookup or a container slot; a saturated count stays).
/// False, taking nothing, when the count is 0: the record is being freed.
bool AddPackedObjectRef(CObjectRecord* record);

/// -1 on the reference count only (giving a lookup back); answers the new reference count.
/// Frees the record (after Detach) when the whole word reaches 0; never destroys the
/// instance. A saturated reference count stays. Refused (error logged) when the reference
/// count would fall below the user count.
std::uint32_t ReleasePackedObjectRef(CObjectRecord* record, CTaskContext* context, CQuonSystem* system);

/// A database handle designating one record, as far as lookups need it. Handles of one
/// record chain through `nextForRecord`; handles registered under one name through `nextForName`.
class CObjectHandle {
public:
    CObjectRecord* target = nullptr;
    CObjectHandle* nextForRecord = nullptr;
    CObjectHandle* nextForName = nullptr;

    /// Takes one lookup reference on the target (a saturated count stays); false when
    /// there is no target or its record is being freed.
    bool Acquire(CTaskContext* context, CQuonSystem* system);
};

/// The record a handle designates (null for none).
CObjectRecord* GetHandleTarget(const CObjectHandle* handle);
/// Gives a lookup reference back (ReleasePackedObjectRef on the target).
void ReleaseObjectHandle(CObjectHandle* handle, CTaskContext* context, CQuonSystem* system);

/// Creates the object name table for `capacity` names in `*table` (replacing any table
/// there) under the exclusive lock of `lock`; false when memory is short.
bool CreateObjectNameTable(CNameTable** table, std::atomic<std::int32_t>& lock, CTaskContext* context,
                           jxgl::IMemoryAllocator* allocator, std::uint32_t capacity);
/// Frees every block of the table and the table itself under the exclusive lock; *table
/// becomes null.
void DestroyObjectNameTable(CNameTable** table, std::atomic<std::int32_t>& lock);
/// Registers `handle` under `nameHash` (first in that name's chain) and makes it the first
/// handle of its target; false for hash 0 or when memory is short.
bool RegisterObjectName(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash, CObjectHandle* handle);
/// Names in the table.
std::uint32_t GetObjectNameCount(const CNameTable* table);
/// The newest handle registered under `nameHash`, without taking anything on it (null for
/// hash 0 or an unknown name). For the database layer, which owns the handle's lifetime.
CObjectHandle* FindNamedHandle(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash);
/// Takes `handle` out of the chain of `nameHash` (the next older handle of that name becomes
/// the newest); false when it is not registered there.
bool UnregisterObjectName(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash, CObjectHandle* handle);

} // namespace quon
