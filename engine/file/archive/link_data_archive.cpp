// The game archive of numbered entries (link_data_archive.h).

#include "engine/file/archive/link_data_archive.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/file/archive/file_thread_context.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/back_read_queue.h"
#include "engine/file/game/game_services.h"
#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

const SLinkDataLanguage kLinkDataLanguages[9] = {
    {"JP", "_00"}, {"EN", "_01"}, {"FR", "_02"}, {"IT", nullptr}, {"GR", "_04"},
    {"SP", nullptr}, {"TC", "_06"}, {"HN", nullptr}, {"SC", nullptr},
};

namespace {

std::atomic<CLinkDataArchive*> g_linkDataArchive{nullptr};
constexpr uint32_t kLinkDataUnknownSize = 0xFFFFFFFFu;

uint64_t ArchiveLoadU64(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

bool ArchiveQuitOrAbort() {
    return IsBackReadAborted() || GameServices().quitRequested.load(std::memory_order_acquire);
}

jxgl::CFileSystem* ArchiveFileSystem() {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr ? services->GetFileSystem() : nullptr;
}

// Holds the archive's lock (or the global lock) for one scope.
class ArchiveLockScope {
public:
    explicit ArchiveLockScope(jxgl::CLockObject* lock) : m_lock(lock) {
        if (m_lock != nullptr) {
            m_lock->Enter();
        } else if (jxgl::CCoreServices* services = jxgl::EngineServices()) {
            m_global = &services->GetGlobalLock();
            m_global->Enter();
        }
    }
    ~ArchiveLockScope() {
        if (m_lock != nullptr) m_lock->Leave();
        if (m_global != nullptr) m_global->Leave();
    }
    ArchiveLockScope(const ArchiveLockScope&) = delete;
    ArchiveLockScope& operator=(const ArchiveLockScope&) = delete;

private:
    jxgl::CLockObject* m_lock;
    platform::os::CriticalSection* m_global = nullptr;
};

} // namespace

void BuildLinkDataFileName(int32_t language, bool languagePair, const char* extension, char* out, int capacity) {
    const char* code = "";
    if (languagePair && language >= 0 && language <= 8) code = kLinkDataLanguages[language].code;
    char name[64];
    std::snprintf(name, sizeof name, "%sLINKDATA%d%s%s%s", "", 0, code, "", extension);
    std::snprintf(out, static_cast<size_t>(capacity), "%s/%s", ".", name);
}

bool CLinkDataArchive::ReadIndexFile(const char* name, bool language, CFileReader& dataReader) {
    CFileReader reader(name);
    const uint64_t size = reader.GetFileSize();
    if (size == 0) return false;
    if (size < uint64_t{kLinkDataIndexRecords} * kLinkDataIndexRecordSize) {
        platform::Log(platform::LogLevel::Warning, std::string("archive: index \"") + name + "\" holds " +
                                                       std::to_string(size) + " bytes, fewer than 2076 records");
        return false;
    }
    jxgl::IMemoryAllocator* heap = GameGeneralHeap();
    auto* buffer = heap != nullptr ? static_cast<uint8_t*>(heap->Allocate(size, kGameAllocTag)) : nullptr;
    if (buffer == nullptr) return false;
    if (!reader.ReadAt(buffer, 0, size)) {
        heap->Free(buffer);
        return false;
    }
    reader.Close();
    const uint64_t dataSize = dataReader.GetFileSize();
    for (int32_t n = 0; n < kLinkDataIndexRecords; ++n) {
        const uint8_t* record = buffer + uint64_t(n) * kLinkDataIndexRecordSize;
        const uint32_t flags = uint32_t(ArchiveLoadU64(record + 24));
        if ((flags & 1) == 0) continue;
        SLinkDataEntry entry;
        entry.offset = ArchiveLoadU64(record);
        entry.size = uint32_t(ArchiveLoadU64(record + 8));
        entry.storedSize = uint32_t(ArchiveLoadU64(record + 16));
        entry.compressed = (flags & 2) != 0 ? 1 : 0;
        entry.languageFile = language ? 1 : 0;
        // A stored entry occupies its size; a compressed one its stored size.
        const uint64_t extent = entry.compressed != 0 ? entry.storedSize : entry.size;
        if (entry.offset > dataSize || extent > dataSize - entry.offset) {
            platform::Log(platform::LogLevel::Warning, "archive: entry " + std::to_string(n) + " of \"" + name +
                                                           "\" reaches past its data file; ignored");
            continue;
        }
        m_entries[n] = entry;
    }
    heap->Free(buffer);
    return true;
}

bool CLinkDataArchive::ReadIndexFiles() {
    // Entries come only from the files read now, never from an earlier read.
    for (int32_t id = 0; id < kLinkDataIndexRecords; ++id) m_entries[id] = SLinkDataEntry{};
    char name[CFileReader::kPathCapacity];
    BuildLinkDataFileName(m_language, false, ".IDX", name, sizeof name);
    bool ok = ReadIndexFile(name, false, m_commonReader);
    if (ok) {
        BuildLinkDataFileName(m_language, true, ".IDX", name, sizeof name);
        ok = ReadIndexFile(name, true, m_languageReader);
    }
    ResetDlcEntries();
    return ok;
}

void CLinkDataArchive::ResetDlcEntries() {
    for (int32_t id = kDlcFirstEntry; id <= kDlcLastEntry; ++id) {
        m_entries[id] = SLinkDataEntry{kLinkDataUnknownSize, 0, 0, 0, 0};
        m_dlcSizes[id - kDlcFirstEntry].store(kLinkDataUnknownSize, std::memory_order_relaxed);
    }
}

bool CLinkDataArchive::BuildDlcFileName(int32_t id, char* out, int capacity) const {
    if (capacity > 0) out[0] = '\0';
    if (id < kDlcFirstEntry || id > kDlcLastEntry) return false;
    if (m_content == nullptr || m_content->Availability()[id - kDlcFirstEntry] == 0) return true;
    const int32_t number = id - kDlcFirstEntry;
    if (id <= 2140) {
        std::snprintf(out, static_cast<size_t>(capacity), "./dlc_data/%05d.bin", number);
        return true;
    }
    const int32_t language = GameServices().language;
    if (language < 0 || language > 8 || kLinkDataLanguages[language].dlcSuffix == nullptr) return true;
    std::snprintf(out, static_cast<size_t>(capacity), "./dlc_data/%05d%s.bin", number,
                  kLinkDataLanguages[language].dlcSuffix);
    return true;
}

uint32_t CLinkDataArchive::GetEntrySize(int32_t id) {
    if (id < 0 || id >= kLinkDataEntryCount) return 0;
    if (id < kDlcFirstEntry) return m_entries[id].size;
    std::atomic<uint32_t>& cached = m_dlcSizes[id - kDlcFirstEntry];
    const uint32_t known = cached.load(std::memory_order_relaxed);
    if (known != kLinkDataUnknownSize) return known;
    char name[CFileReader::kPathCapacity];
    BuildDlcFileName(id, name, sizeof name);
    uint32_t size = 0;
    jxgl::CFileSystem* fs = ArchiveFileSystem();
    if (name[0] != '\0' && fs != nullptr) {
        uint64_t handle = 0;
        if (fs->OpenFile(name, jxgl::kFileOpenRead, 2, &handle, 0, false) == 0) {
            jxgl::SFileInfo info;
            // Sizes from 4 GiB up cannot be delivered: they read as absent.
            if (fs->GetFileInfo(handle, &info) == 0 && info.size < kLinkDataUnknownSize) size = uint32_t(info.size);
            fs->CloseFile(&handle, false);
        }
    }
    // Every thread computes the same value, so the cache needs no lock.
    cached.store(size, std::memory_order_relaxed);
    return size;
}

bool CLinkDataArchive::ReadStoredEntry(const SLinkDataEntry& entry, uint8_t* buffer, uint64_t offset,
                                       uint64_t length) {
    CFileReader& reader = entry.languageFile != 0 ? m_languageReader : m_commonReader;
    uint64_t fileOffset = entry.offset + offset;
    while (length > 0) {
        const uint64_t piece = std::min(length, kLinkDataReadPiece);
        if (!reader.ReadAt(buffer, fileOffset, piece)) return false;
        buffer += piece;
        fileOffset += piece;
        length -= piece;
    }
    return true;
}

void* CLinkDataArchive::Load(int32_t id, void* destination, uint64_t offset, uint64_t length,
                             jxgl::IMemoryAllocator* allocator) {
    if (id < 0 || id >= kLinkDataEntryCount) return nullptr;
    const bool dlc = id >= kDlcFirstEntry;
    char name[CFileReader::kPathCapacity] = {};
    if (dlc) BuildDlcFileName(id, name, sizeof name);
    if (ArchiveQuitOrAbort()) return nullptr;
    const uint64_t size = GetEntrySize(id);
    if (size == 0) return nullptr;
    const SLinkDataEntry entry = m_entries[id];
    if (offset >= size) offset = 0;
    uint64_t readLength = (length != 0 && length < size - offset) ? length : size - offset;
    if (!dlc && entry.compressed != 0) {
        // A compressed entry decodes only as a whole. A caller's own buffer is sized for the
        // range it asked, so a part is decoded into a scratch block and only the range copied.
        if (destination != nullptr && readLength != size) {
            uint8_t* whole = static_cast<uint8_t*>(Load(id, nullptr, 0, 0, allocator));
            if (whole == nullptr) return nullptr;
            std::memcpy(destination, whole + offset, readLength);
            (allocator != nullptr ? allocator : GameFileDataHeap())->Free(whole);
            return destination;
        }
        offset = 0;
        readLength = size;
    }
    jxgl::IMemoryAllocator* heap = nullptr;
    auto* buffer = static_cast<uint8_t*>(destination);
    if (buffer == nullptr) {
        heap = allocator != nullptr ? allocator : GameFileDataHeap();
        buffer = heap != nullptr ? static_cast<uint8_t*>(heap->Allocate(std::max<uint64_t>(readLength, 1), kGameAllocTag))
                                 : nullptr;
        if (buffer == nullptr) return nullptr;
    }
    bool ok = false;
    if (dlc) {
        CDX11DlcReader reader(name);
        ok = (offset == 0 && readLength == size) ? reader.ReadAtOnce(buffer, 0, 0)
                                                 : reader.ReadAtOnce(buffer, offset, readLength);
    } else {
        ArchiveLockScope lock(m_lock);
        if (entry.compressed != 0) {
            CFileReader& reader = entry.languageFile != 0 ? m_languageReader : m_commonReader;
            ok = DecodeChunkedEntry(GetFileThreadContext(), buffer, size, &reader, entry.offset, entry.storedSize);
        } else {
            ok = ReadStoredEntry(entry, buffer, offset, readLength);
        }
    }
    if (ok) return buffer;
    if (heap != nullptr) heap->Free(buffer);
    return nullptr;
}

CLinkDataArchive* CreateLinkDataArchive(jxgl::CCoreServices* services, const CDownloadableContentManager* content) {
    jxgl::IMemoryAllocator* heap = GameGeneralHeap();
    if (services == nullptr || heap == nullptr || g_linkDataArchive.load() != nullptr) return nullptr;
    void* memory = heap->Allocate(sizeof(CLinkDataArchive), kGameAllocTag);
    if (memory == nullptr) return nullptr;
    auto* archive = new (memory) CLinkDataArchive();
    archive->m_heap = heap;
    archive->m_content = content;
    archive->m_language = GameServices().language;
    archive->m_lock = jxgl::CreateLockObject(services);
    char name[CFileReader::kPathCapacity];
    BuildLinkDataFileName(archive->m_language, false, ".BIN", name, sizeof name);
    archive->m_commonReader.SetPath(name);
    BuildLinkDataFileName(archive->m_language, true, ".BIN", name, sizeof name);
    archive->m_languageReader.SetPath(name);
    if (!archive->ReadIndexFiles()) {
        platform::Log(platform::LogLevel::Warning, "archive: the index files could not both be read");
    }
    if (archive->m_lock == nullptr || !StartFileThreads(services)) {
        if (archive->m_lock != nullptr) archive->m_lock->Release();
        archive->~CLinkDataArchive();
        heap->Free(memory);
        return nullptr;
    }
    g_linkDataArchive.store(archive, std::memory_order_release);
    return archive;
}

void DestroyLinkDataArchive() {
    CLinkDataArchive* archive = g_linkDataArchive.exchange(nullptr, std::memory_order_acq_rel);
    if (archive == nullptr) return;
    StopFileThreads();
    archive->m_commonReader.Close();
    archive->m_languageReader.Close();
    if (archive->m_lock != nullptr) archive->m_lock->Release();
    jxgl::IMemoryAllocator* heap = archive->m_heap;
    archive->~CLinkDataArchive();
    heap->Free(archive);
}

CLinkDataArchive* LinkDataArchive() { return g_linkDataArchive.load(std::memory_order_acquire); }

bool StartGameSystems(jxgl::CCoreServices* services, const CDownloadableContentManager* content) {
    if (CreateBackReadQueue(services) == nullptr) return false;
    if (CreateLinkDataArchive(services, content) == nullptr) {
        DestroyBackReadQueue();
        return false;
    }
    return true;
}

void StopGameSystems() {
    DestroyLinkDataArchive();
    DestroyBackReadQueue();
}
