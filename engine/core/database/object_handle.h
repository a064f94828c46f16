#pragma once
// Scene databases and their object handles. A scene database object stands for one loaded
// object-database file: its set-up registers one handle per entry in the system's object name
// table (a database set up later shadows the names of earlier ones) and, unless the database
// is lazy, creates every entry's object; a lazy database creates an object at its first
// lookup and again after its last holder gave it back.
//
//   CObjectRecord* db = system.CreateSceneDatabaseObject(nullptr, fileHash, 0);
//   while (!db->ProceedSetup(nullptr, &system)) quon::YieldThread();
//   quon::CObjectHandle* handle = quon::FindDatabaseObject(&system, nullptr, nameHash);
//   if (handle != nullptr) {
//       CObjectRecord* object = quon::GetHandleTarget(handle);
//       ...
//       quon::ReleaseDatabaseHandle(handle, nullptr, &system);
//   }
//
// Every handle in the name table belongs to a database (CDatabaseHandle). Handles live as
// long as their database, except that a handle whose object is still held when its database
// goes stays behind, detached from the database, until that object is given back.
//
// Option word of a database: bit 31 lazy, bit 30 skip names the table already knows, bit 29
// keep the file loaded after creating the objects, bit 28 eager creation running. Lock word:
// bit 31 poll lock, bit 30 handle-list lock, bit 28 list changed since the last poll.

#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <atomic>
#include <cstdint>

namespace quon {

struct CResourceHeader;
class CObjectDatabase;
class CSceneDatabase;
struct SNameRecord;

/// A database handle: the lookup side (target, chains) and the database side.
class CDatabaseHandle : public CObjectHandle {
public:
    static constexpr std::uint32_t kCreationLock = 0x80000000u;
    static constexpr std::uint32_t kDatabaseLock = 0x40000000u;

    std::atomic<std::uint32_t> lock{0};
    CSceneDatabase* database = nullptr;       ///< null once the handle left its database
    CDatabaseHandle* previousInDatabase = nullptr;
    CDatabaseHandle* nextInDatabase = nullptr;
    std::uint32_t nameHash = 0;               ///< 0: not in the name table
    std::uint32_t entryPosition = 0;          ///< the entry's position in the file's index order
    const char* displayName = nullptr;        ///< text 0 of the entry's binding record, or null
    bool lazy = false;                        ///< the database was lazy when the handle was made
};

/// The instance of a scene database object.
class CSceneDatabase {
public:
    static constexpr std::uint32_t kLazy = 0x80000000u;
    static constexpr std::uint32_t kSkipKnownNames = 0x40000000u;
    static constexpr std::uint32_t kKeepFile = 0x20000000u;
    static constexpr std::uint32_t kCreating = 0x10000000u;
    static constexpr std::uint32_t kPollLock = 0x80000000u;
    static constexpr std::uint32_t kListLock = 0x40000000u;
    static constexpr std::uint32_t kListChanged = 0x10000000u;

    std::atomic<std::uint32_t> options{0};
    std::atomic<std::uint32_t> lock{0};
    std::uint32_t generation = 0;               ///< low 16 bits: the chain's generation
    CDatabaseHandle* head = nullptr;            ///< newest first
    CObjectRecord* olderGeneration = nullptr;   ///< set when the chain loads it
    CObjectRecord* sameGeneration = nullptr;    ///< set when the chain pushes it
    CResourceHeader* file = nullptr;
    std::uint32_t fileHash = 0;
    bool fileReferenced = false;                ///< the database holds a reference on the file

    /// Takes the handle-list lock.
    void LockList(CTaskContext* context);
    /// Gives the list lock back and marks the list changed (a running poll starts over).
    void UnlockListChanged();
    /// Handles in the list.
    std::uint32_t CountHandles();
    /// Adds a handle for `nameHash` (0: no name) at the head of the list and, with a name, at
    /// the head of the name's chain. Null when memory is short or the newest handle of that
    /// name already belongs to a database over the same file (a name defined twice). With
    /// `parent`, the handle also joins the parent record's handle chain.
    CDatabaseHandle* AddHandle(CTaskContext* context, CQuonSystem* system, CObjectRecord* parent,
                               const char* displayName, std::uint32_t nameHash);
    /// Creates the object of `handle`'s entry from the loaded file and attaches the handle to
    /// it; null while the file is not loaded or when the entry cannot be made.
    CObjectRecord* CreateEntryObject(CTaskContext* context, CQuonSystem* system, CDatabaseHandle* handle);
    /// Runs the set-up of every handle's object; true once all are ready. Sets `*failed` when
    /// an object failed, has none, or the resource manager is stopping.
    bool PollObjects(CTaskContext* context, CQuonSystem* system, std::uint8_t* failed);
    /// Skips `firstPosition` handles, then collects into `hashes` the name hashes of handles
    /// with a target of type `typeHash` (0: any) or derived from it, up to `maxFound`. Answers
    /// whether handles remain after the last one looked at.
    bool ListObjects(std::uint32_t* hashes, std::uint32_t maxFound, std::uint32_t firstPosition, std::uint32_t typeHash,
                     std::uint32_t* visited, std::uint32_t* found, CQuonSystem* system);
};

/// The object type TypeInfo::Object::System::SceneDatabase (parent TypeInfo::Object::System).
class CSceneDatabaseTypeInfo final : public TObjectTypeInfoBase<0x1DC64B2Fu, 0x60040AD6u, false> {
public:
    static constexpr std::uint32_t kFileNameHashName = 0x0CD01E04u;
    static constexpr std::uint32_t kOptionsName = 0xE20DDE08u;

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The object type TypeInfo::Object::Empty: every object shares one placeholder instance.
class CEmptyObjectTypeInfo final : public TObjectTypeInfoBase<0xF1FBFFBAu, kObjectTypeHash, true> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t* step, std::uint8_t*) override;
};

/// The instance of a Folder object: the records its name list found (null slots for names
/// that named nothing), each held with a reference and a user.
struct SFolderInstance {
    std::uint32_t count = 0;
    CObjectRecord** records = nullptr;
};

/// The object type TypeInfo::Object::Folder: holds the objects named by "ObjectNameHashArray"
/// and is ready once every one of them is.
class CFolderTypeInfo final : public TObjectTypeInfoBase<0x63026395u, kObjectTypeHash, true> {
public:
    static constexpr std::uint32_t kNamesName = 0xE21FF09Fu;

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The instance of a ResourceKeeper object: the resource entries it holds a reference on.
struct SResourceKeeperInstance {
    std::uint32_t count = 0;
    CResourceHeader** entries = nullptr;
};

/// The object type TypeInfo::Object::ResourceKeeper: keeps the resources named by
/// "ResourceNameHashArray" (a 0 hash ends the list) loaded, and is ready once all are. A name
/// without a resource fails the creation; a load that fails fails the set-up.
class CResourceKeeperTypeInfo final : public TObjectTypeInfoBase<0xBB5CC587u, kObjectTypeHash, true> {
public:
    static constexpr std::uint32_t kNamesName = 0xED2328EEu;

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The scene database of a scene database record (null for another record or none).
CSceneDatabase* GetSceneDatabase(CObjectRecord* record);

/// Creates the object an entry describes (resolving its references); null when it cannot.
CObjectRecord* CreateObjectFromEntry(CQuonSystem* system, CTaskContext* context, const void* entry,
                                     const SNameRecord* binding);

/// Takes what a lookup holds: for a lazy database both counts of the target, creating the
/// object when there is none; otherwise one reference. True when the handle has a target.
bool AcquireDatabaseHandle(CDatabaseHandle* handle, CTaskContext* context, CQuonSystem* system);
/// Gives back what AcquireDatabaseHandle took.
void ReleaseDatabaseHandle(CObjectHandle* handle, CTaskContext* context, CQuonSystem* system);
/// The newest handle of `nameHash` with its lookup taken (creating a lazy object), or null.
CObjectHandle* FindDatabaseObject(CQuonSystem* system, CTaskContext* context, std::uint32_t nameHash);

/// The name hash a handle was registered under (0 for none or null).
std::uint32_t GetHandleNameHash(const CObjectHandle* handle);
/// The display name of a handle's entry, or null.
const char* GetHandleDisplayName(const CObjectHandle* handle);
/// The database file of a handle's database, or null once it left its database.
CResourceHeader* GetHandleDatabaseFile(CDatabaseHandle* handle);

/// Takes the handle out of its name chain and its database's list (taking the list lock when
/// `lockList`) and gives back the database's hold on its object: a handle whose object is
/// still held stays behind until that object is given back, any other is freed.
void DestroyDatabaseHandle(CDatabaseHandle* handle, CTaskContext* context, CQuonSystem* system, bool lockList);

} // namespace quon
