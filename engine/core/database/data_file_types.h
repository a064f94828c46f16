#pragma once
// The plain data-file resource types: BinaryFile (a block of bytes), CSVFile (comma-separated
// text with a cursor to walk its fields) and NameDatabaseFile (a loaded name database), and
// the lookup of a resource's own name in development mode.
//
//   auto* csv = static_cast<quon::SCsvFileData*>(quon::GetResourceIfReady(entry, &system));
//   quon::SCsvCursor cursor;
//   quon::SCsvCursor::Init(&cursor, csv);
//   do { use(cursor.position, cursor.length, cursor.row, cursor.column); }
//   while (quon::AdvanceCsvField(&cursor));
//
// Each object is one allocation: its small header, then the bytes (a CSV text ends with a
// zero byte). A load reads the payload size its record gives, growing the block as the
// bytes arrive (without a size: the stream to its end).

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

struct CResourceHeader;
struct SNameRecord;

/// A loaded BinaryFile: the data pointer and size, then the bytes.
struct SBinaryFileData {
    const std::uint8_t* data = nullptr;  ///< right behind this header, valid for size 0 too
    std::uint64_t size = 0;
};

/// A loaded CSVFile: its shape and the text, then the text bytes and a zero byte.
struct SCsvFileData {
    std::uint32_t rowCount = 0;     ///< line feeds + 1
    std::uint32_t columnCount = 0;  ///< most fields in a row that ends with a line feed
    const char* text = nullptr;

    /// Points at `text` (zero-terminated) and counts its shape.
    static void Init(SCsvFileData* document, const char* text);
};
/// The name the object system's CSV readers give the same record.
using SCsvDocument = SCsvFileData;

/// A cursor over the fields of a CSV text; belongs to one reader.
struct SCsvCursor {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    std::uint32_t length = 0;          ///< characters of the current field
    const char* position = nullptr;    ///< the current field; null at the end

    /// Row and column 0, the first field of the document (none when it has no text).
    static void Init(SCsvCursor* cursor, const SCsvFileData* document);
    /// Every field 0.
    static void Reset(SCsvCursor* cursor);
};

/// Fills the row and column counts of `data` from `text` (zero-terminated).
void CountCsvShape(SCsvFileData* data, const char* text);
/// Moves to the next field; false (position null) at the end of the text.
bool AdvanceCsvField(SCsvCursor* cursor);

/// Reads `stream` to its end into a new BinaryFile object from `allocator`; null when memory
/// is short. `maxBytes` bounds the object (larger streams are refused).
SBinaryFileData* CreateBinaryFileData(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                      std::uint64_t maxBytes = 0x7FFFFFFFu);
/// Reads `stream` to its end into a new CSVFile object (text plus a zero byte); null as above.
SCsvFileData* CreateCsvFileData(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                std::uint64_t maxBytes = 0x7FFFFFFFu);
/// A BinaryFile object of exactly `size` bytes from `stream` (the payload size its record
/// gives); the block grows with the bytes that arrive. Null on a short read.
SBinaryFileData* CreateBinaryFileDataSized(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                           std::uint64_t size);
/// A CSVFile object of exactly `size` bytes of text from `stream`, then a zero byte.
SCsvFileData* CreateCsvFileDataSized(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator, std::uint64_t size);
/// Frees an object made by either create (null: nothing).
void ReleaseDataFile(void* data, jxgl::IMemoryAllocator* allocator);

/// What the three types share: no descriptors, one parent, memory from the attached system.
class CDataFileTypeInfoBase : public IResourceTypeInfo {
public:
    bool Attach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    std::uint32_t GetParentCount() override { return 1; }

protected:
    jxgl::IMemoryAllocator* Allocator();
    CQuonSystem* m_system = nullptr;
};

/// TypeInfo::Resource::General::BinaryFile.
class CBinaryFileTypeInfo final : public CDataFileTypeInfoBase {
public:
    static constexpr std::uint32_t kHash = 0xD7F47FB1u;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? 0xA4CC7A4Eu : 0; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
};

/// TypeInfo::Resource::General::CSVFile.
class CCsvFileTypeInfo final : public CDataFileTypeInfoBase {
public:
    static constexpr std::uint32_t kHash = 0xC087E8D0u;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? 0xA4CC7A4Eu : 0; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
};

/// TypeInfo::Resource::System::NameDatabaseFile.
class CNameDatabaseFileTypeInfo final : public CDataFileTypeInfoBase {
public:
    static constexpr std::uint32_t kHash = 0xBF6B52C7u;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kResourceSystemTypeHash : 0; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
};

/// Development mode only (configuration bit 31): the name record of `entry` in the name
/// database `nameDatabaseHash` (the hash its package names), or null when the hash is 0, the
/// database is unknown or not ready, or the entry has no record. Takes no reference.
const SNameRecord* FindResourceNameRecord(const CResourceHeader* entry, CQuonSystem* system,
                                          std::uint32_t nameDatabaseHash);
/// Text 0 of that record, or null.
const char* GetResourceName(const CResourceHeader* entry, CQuonSystem* system, std::uint32_t nameDatabaseHash);

} // namespace quon
