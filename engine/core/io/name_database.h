#pragma once
// Name databases: the files that give resources, database entries and graph nodes their
// texts back (a display name and per-property texts), looked up by the entry's name hash.
//
//   quon::CNameDatabase* names = quon::CNameDatabase::Load(stream, allocator, configFlags);
//   if (const quon::SNameRecord* record = names->FindRecord(hash)) {
//       const char* name = quon::GetNameRecordText(record, 0);      // the display name or null
//   }
//   quon::CNameDatabase::Release(names, allocator);
//
// File (little-endian): the 24-byte data-file header {magic "_VAV" (also read: "_RNJ"),
// version "0000", header size >= 24, kind 10, record count, end offset = header size + data
// size}, then the records, each at the previous start plus its size rounded up to 4:
// u32, u32 (not used), u32 record size, u32 name hash, u32 text count n, n u32 text offsets
// from the record's start, then the zero-terminated texts. Text 0 is the display name.
//
// The loader refuses a file whose records do not fit its data, whose text table or a text
// leaves its record, or whose name hashes repeat: once loaded, every record and text read
// through this header stays inside the record. The loaded form is one 64-byte aligned block:
// the record index (a hash index with 8-byte items: the records' addresses), its memory,
// then the record bytes.

#include "engine/core/io/data_file.h"
#include "engine/core/object/type_registry.h"

#include <cstdint>

namespace jxgl {
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

/// The magic the builder writes ("_VAV") and the other spelling the reader accepts ("_RNJ").
inline constexpr std::uint32_t kNameDatabaseMagic = DataFileFourCC("_VAV");
inline constexpr std::uint32_t kNameDatabaseMagicAlt = DataFileFourCC("_RNJ");
/// Bytes of the header words the reader knows.
inline constexpr std::uint32_t kNameDatabaseHeaderSize = 24;
/// Smallest record: four header words and the text count.
inline constexpr std::uint32_t kNameRecordMinSize = 20;

/// The fixed words of one name record; the text offsets follow.
struct SNameRecord {
    std::uint32_t unused[2];
    std::uint32_t size;       ///< bytes of the record
    std::uint32_t nameHash;   ///< the key
    std::uint32_t textCount;  ///< n text offsets follow
};
static_assert(sizeof(SNameRecord) == 20, "name records start with five words");

/// A loaded name database.
class CNameDatabase {
public:
    /// Reads a name database from `stream` into one block of `allocator`. Format checks (magic,
    /// version, kind) are skipped when `configFlags` has kConfigAcceptForeignRecords; the size
    /// checks never are. Null, with the reason logged, on any refusal or a short read.
    static CNameDatabase* Load(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                               std::uint32_t configFlags);
    /// Clears the index and frees the block (null: nothing).
    static void Release(CNameDatabase* database, jxgl::IMemoryAllocator* allocator);

    /// The record of `nameHash`, or null.
    const SNameRecord* FindRecord(std::uint32_t nameHash) const;
    /// Records in the database.
    std::uint32_t GetRecordCount() const { return m_index.header[4]; }
    /// Header word `i` (0..5) as the file gave it.
    std::uint32_t GetHeaderWord(std::uint32_t i) const { return i < 6 ? m_index.header[i] : 0; }

private:
    CNameDatabase() = default;
    SDatabaseRecordIndex m_index;
};

/// The other name the resource layer gives the loaded form.
using CResourceNameDatabase = CNameDatabase;

/// Reads the 24-byte header of a name database into `out` and skips header bytes beyond it;
/// false on a short read or a header size below 24.
bool ReadNameDatabaseHeader(SDataFileHeader& out, jxgl::IInputStream& stream);

/// Text `index` of a record of a loaded database (`GetNameRecordText(record, 0)` is the display
/// name); null for a null record or an index at or beyond its text count.
const char* GetNameRecordText(const SNameRecord* record, std::uint32_t index);

/// Checks one record of `available` bytes (at least its rounded size): the size covers the
/// five words and the text table, and every text starts inside the record and ends with a
/// zero byte inside it. Null when sound, else the reason.
const char* CheckNameRecord(const std::uint8_t* record, std::uint64_t available);

} // namespace quon
