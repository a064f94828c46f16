#pragma once
// CLinkDataArchive: all game data outside the engine's packages, addressed by entry id
// 0..2460. Entries 0..2075 live in two index/data file pairs in the program folder, the
// common pair (./LINKDATA0.IDX, ./LINKDATA0.BIN) and the pair of the current language
// (./LINKDATA0EN.IDX, ...); the language index overrides the entries it marks present.
// Entries 2076..2460 are loose downloadable-content files under ./dlc_data/.
//
//   CLinkDataArchive* archive = CreateLinkDataArchive(services, &contentManager);
//   void* bytes = archive->Load(1161, nullptr, 0, 0, nullptr);   // caller frees to the heap
//   DestroyLinkDataArchive();
//
// Index file: exactly 2076 records of 32 bytes, record n describing entry n:
//   +0 u64 offset in the paired data file  +8 u64 size as delivered (low 32 bits kept)
//   +16 u64 stored size (low 32 bits kept)  +24 u32 flags (bit 0 present, bit 1 compressed)
//   +28 u32 unused
// Compressed entries (chunked_entry.h) decode through the file threads; stored entries are
// read in pieces of at most 1 MiB. Loads may come from any thread: reads of archive entries
// are serialised by the archive's lock.

#include <atomic>
#include <cstdint>

#include "engine/file/archive/dlc_data.h"
#include "engine/file/game/file_reader.h"

namespace jxgl {
class CCoreServices;
class CLockObject;
class IMemoryAllocator;
}
class CDownloadableContentManager;

/// Entries of the index files, and of the whole archive.
inline constexpr int32_t kLinkDataIndexRecords = 2076;
inline constexpr int32_t kLinkDataEntryCount = 2461;
/// The first entry the language pair describes by default.
inline constexpr int32_t kLinkDataFirstLanguageEntry = 1161;
/// Bytes of one index record.
inline constexpr uint32_t kLinkDataIndexRecordSize = 32;
/// Largest piece of a stored entry read at once.
inline constexpr uint64_t kLinkDataReadPiece = 1048576;

/// One entry of the table.
struct SLinkDataEntry {
    uint32_t size = 0;         ///< bytes as delivered; all bits set: not known yet (downloadable content)
    uint32_t storedSize = 0;   ///< bytes in the data file
    uint64_t offset = 0;       ///< in the data file
    uint8_t compressed = 0;
    uint8_t languageFile = 0;  ///< 1: the language index described it, so it lies in the language data file
};

/// A language's code and downloadable-content suffix (null: none).
struct SLinkDataLanguage {
    const char* code;
    const char* dlcSuffix;
};
/// The language table by language setting 0..8.
extern const SLinkDataLanguage kLinkDataLanguages[9];

/// The game archive (see the file comment).
class CLinkDataArchive {
public:
    /// Reads the common and then the language index; true when both were read. A file that
    /// is missing, empty, shorter than 2076 records or unreadable ends the operation with false.
    bool ReadIndexFiles();
    /// The entry's size in bytes, 0 when absent.
    uint32_t GetEntrySize(int32_t id);
    /// The entry's bytes from `offset` (an offset at or past the size is taken as 0), `length`
    /// of them (0 or too many: to the end), into `destination` or a new buffer from
    /// `allocator` (null: the file-data heap), which the caller frees. A compressed entry is
    /// decoded whole: into a new buffer the whole entry is returned; into `destination` only
    /// the range is written (decoded through a scratch block from `allocator` or the file-data
    /// heap). Null on failure, abort or quit.
    void* Load(int32_t id, void* destination, uint64_t offset, uint64_t length, jxgl::IMemoryAllocator* allocator);
    /// Builds the file name of entry `id` (2076..2460) into `out`; empty when the entry is
    /// unavailable or the language has no suffix. False for other ids.
    bool BuildDlcFileName(int32_t id, char* out, int capacity) const;
    /// An entry of the table (for tests).
    const SLinkDataEntry& GetEntry(int32_t id) const { return m_entries[id]; }
    /// The data-file readers (common, language).
    CFileReader& CommonReader() { return m_commonReader; }
    CFileReader& LanguageReader() { return m_languageReader; }

private:
    friend CLinkDataArchive* CreateLinkDataArchive(jxgl::CCoreServices*, const CDownloadableContentManager*);
    friend void DestroyLinkDataArchive();

    bool ReadIndexFile(const char* name, bool language, CFileReader& dataReader);
    void ResetDlcEntries();
    bool ReadStoredEntry(const SLinkDataEntry& entry, uint8_t* buffer, uint64_t offset, uint64_t length);

    CFileReader m_commonReader;
    CFileReader m_languageReader;
    SLinkDataEntry m_entries[kLinkDataEntryCount];
    std::atomic<uint32_t> m_dlcSizes[kDlcEntryCount];  // cached sizes; all bits set: unknown
    jxgl::CLockObject* m_lock = nullptr;
    jxgl::IMemoryAllocator* m_heap = nullptr;           // the heap the archive came from
    const CDownloadableContentManager* m_content = nullptr;
    int32_t m_language = 1;
};

/// Builds an archive file name: "./LINKDATA0<code><extension>" (no code outside 0..8).
void BuildLinkDataFileName(int32_t language, bool languagePair, const char* extension, char* out, int capacity);
/// Makes the archive, reads the index files and starts the file threads; the archive exists
/// even when an index file is missing. Null only when memory or the threads cannot be had.
CLinkDataArchive* CreateLinkDataArchive(jxgl::CCoreServices* services, const CDownloadableContentManager* content);
/// Stops the file threads, closes the readers and frees the archive.
void DestroyLinkDataArchive();
/// The process's archive, or null.
CLinkDataArchive* LinkDataArchive();

/// The game's start-up of its file systems: the background-read queue, then the archive.
bool StartGameSystems(jxgl::CCoreServices* services, const CDownloadableContentManager* content);
/// Stops the archive and the background-read queue.
void StopGameSystems();
