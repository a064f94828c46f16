#pragma once
// Object databases: files of named entries from which the object system creates objects.
// An entry is an instance (an object type and its property values) or a reference to an
// entry of another database file with values that override the referenced ones.
//
//   quon::CObjectDatabase* db = quon::CObjectDatabase::Load(stream, allocator, configFlags, true);
//   const void* entry = db->FindEntry(nameHash);                  // null for unknown names
//   quon::SObjectEntryView view;
//   quon::ParseObjectEntry(entry, view);                          // magic, hashes, properties
//   quon::CObjectDatabase::Release(db, allocator);
//
// File (little-endian): the 28-byte data-file header {"_DOJ", "0000", header size >= 28,
// kind 10, entry count, binding name-database hash (0: none), end offset < 2^31}, then the
// entries, each at the previous start plus its size rounded up to 4. Common head: u32 magic,
// u32 unused, u32 entry size, u32 name hash. "IDOJ": u32 type hash, u32 property count p,
// p x {u32 element type, u32 element count, u32 name hash}, then the values (count x element
// size bytes each, unpacked). "RDOJ": u32 database file hash, u32 entry hash, u32 p, the table
// and the values.
//
// The loader refuses a file whose entries leave its data, whose property table or values
// leave their entry, whose element types are unknown or whose names repeat; so everything a
// parsed view points at lies inside its entry. Entries of other magics are kept (they fail
// when an object is made from them).
//
// The loaded form is one 64-byte aligned block: a 128-byte head (flag word, the seven header
// words and the entry index: a hash index with 8-byte items, the entries' addresses), the
// index memory, then the entry bytes.

#include "engine/core/io/data_file.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_registry.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

class CNameDatabase;
struct SNameRecord;
struct CResourceHeader;

inline constexpr std::uint32_t kObjectDatabaseMagic = DataFileFourCC("_DOJ");
inline constexpr std::uint32_t kInstanceEntryMagic = DataFileFourCC("IDOJ");
inline constexpr std::uint32_t kReferenceEntryMagic = DataFileFourCC("RDOJ");
/// Bytes of the header words the reader knows.
inline constexpr std::uint32_t kObjectDatabaseHeaderSize = 28;
/// Bytes of the head of the loaded form.
inline constexpr std::uint32_t kObjectDatabaseHeadSize = 128;
/// Longest reference chain that resolves; one more link fails.
inline constexpr std::uint32_t kMaxEntryLinks = 8;

/// One entry, parsed. Pointers point into the entry.
struct SObjectEntryView {
    std::uint32_t magic = 0;
    std::uint32_t size = 0;
    std::uint32_t nameHash = 0;
    std::uint32_t typeHash = 0;       ///< instance entries
    std::uint32_t databaseHash = 0;   ///< reference entries: the referenced file
    std::uint32_t entryHash = 0;      ///< reference entries: the referenced entry
    std::uint32_t propertyCount = 0;
    const std::uint8_t* table = nullptr;   ///< propertyCount x 12 bytes
    const std::uint8_t* values = nullptr;  ///< the values in table order

    bool IsInstance() const { return magic == kInstanceEntryMagic; }
    bool IsReference() const { return magic == kReferenceEntryMagic; }
    /// Property k of the table: element type, element count, name hash.
    void GetProperty(std::uint32_t k, std::uint32_t* elementType, std::uint32_t* count, std::uint32_t* nameHash) const;
};

/// Parses an entry of a loaded database into `out`; false for null. (Loaded entries were
/// checked by the loader; CheckObjectEntry checks raw bytes.)
bool ParseObjectEntry(const void* entry, SObjectEntryView& out);

/// Checks the entry at `entry` with `available` bytes left in the data: size covers the head
/// and (for the two known magics) the property table and values, and element types are 0..13.
/// Null when sound, else the reason.
const char* CheckObjectEntry(const std::uint8_t* entry, std::uint64_t available);

/// Reads the 28-byte header of an object database into `out` and skips header bytes beyond
/// it; false on a short read or a header size below 28.
bool ReadObjectDatabaseHeader(SDataFileHeader& out, jxgl::IInputStream& stream);

/// A loaded object database.
class CObjectDatabase {
public:
    /// Reads a database from `stream` into one block of `allocator`. `lazyFlag` becomes bit 31
    /// of the flag word (the resource's Flag bit 0). Format checks (magic, version, kind) are
    /// skipped when `configFlags` has kConfigAcceptForeignRecords; size checks never are.
    /// Null, with the reason logged, on any refusal or a short read.
    static CObjectDatabase* Load(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                 std::uint32_t configFlags, bool lazyFlag);
    /// Clears the index and frees the block (null: nothing).
    static void Release(CObjectDatabase* database, jxgl::IMemoryAllocator* allocator);

    /// The entry named `nameHash`, or null.
    const void* FindEntry(std::uint32_t nameHash) const;
    /// The entry at `position` of the index order (ascending name hash), or null beyond it.
    const void* GetEntryAt(std::uint32_t position) const;
    /// The name hash at `position` of the index order, or 0xFFFFFFFF beyond it.
    std::uint32_t GetNameHashAt(std::uint32_t position) const;
    std::uint32_t GetEntryCount() const { return m_index.header[4]; }
    /// Name hash of the binding name database (0: none).
    std::uint32_t GetBindingHash() const { return m_index.header[5]; }
    /// Flag word: bit 31 the resource's Flag bit 0.
    std::uint32_t GetFlags() const { return m_index.flags; }
    std::uint32_t GetHeaderWord(std::uint32_t i) const { return i < 7 ? m_index.header[i] : 0; }

private:
    CObjectDatabase() = default;
    SDatabaseRecordIndex m_index;
};
static_assert(sizeof(CObjectDatabase) <= kObjectDatabaseHeadSize, "the head fits 128 bytes");

/// The resource type TypeInfo::Resource::System::ObjectDatabaseFile. Its loads read the
/// "Flag" value (1 when absent) and take memory from the system it was attached to.
class CObjectDatabaseFileTypeInfo final : public IResourceTypeInfo {
public:
    static constexpr std::uint32_t kHash = 0x20A6A0BBu;
    static constexpr std::uint32_t kFlagNameHash = 0x05D92ACCu;

    bool Attach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override;
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;

    /// Load with an explicit Flag value.
    void* LoadWithFlag(jxgl::IInputStream* stream, std::uint8_t flag);

private:
    CQuonSystem* m_system = nullptr;
};

/// One link of a reference chain.
struct SEntryLink {
    std::uint32_t databaseHash = 0;
    std::uint32_t entryHash = 0;
    CResourceHeader* file = nullptr;
    const void* entry = nullptr;
    const SNameRecord* binding = nullptr;
};

/// The resolution of one entry, on the caller's stack: the entry, the references it passes
/// through and the files it holds while the object is made.
struct CEntryChain {
    std::uint32_t linkCount = 0;
    std::uint32_t fileCount = 0;
    std::uint32_t typeHash = 0;
    std::uint64_t bufferSize = 0;  ///< (all property counts) x 32 + 16
    const void* first = nullptr;
    const SNameRecord* firstBinding = nullptr;
    CResourceHeader* files[kMaxEntryLinks] = {};
    SEntryLink links[kMaxEntryLinks];

    /// Follows `entry` through its references to an instance entry, holding a reference on
    /// every database file it passes (waiting for their loads). False, holding what it took
    /// (ReleaseResources gives it back), for a file hash of 0 or without resource, a file that
    /// does not load, a missing entry, a foreign magic, more than 8 files or 8 links (so a
    /// cycle ends here too).
    bool Resolve(CTaskContext* context, CQuonSystem* system, const void* entry, const SNameRecord* binding);
    /// Writes the value list of the resolved chain into `buffer`: the instance's values first,
    /// each outer entry overriding a value of the same name (its data and count, keeping the
    /// element type). Values `type` declares carry its annotation; others get bit 31 and none.
    /// Null when the buffer is smaller than bufferSize.
    const PropertyValueList* BuildValueList(CQuonSystem* system, void* buffer, std::uint64_t bufferSize,
                                            ITypeInfo* type) const;
    /// Drops the references on the held files.
    void ReleaseResources(CQuonSystem* system);
};

/// The binding record of `nameHash` in the name database `bindingHash` when that database is
/// loaded (and referenced); null otherwise.
const SNameRecord* FindBindingRecord(CQuonSystem* system, std::uint32_t bindingHash, std::uint32_t nameHash);

/// The loaded object database of a resource entry, or null while it is not ready.
CObjectDatabase* GetLoadedObjectDatabase(CResourceHeader* file, CQuonSystem* system);

} // namespace quon
