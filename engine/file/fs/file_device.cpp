// The device threads of the engine file system: queues, the one-step-per-wake loop, and the
// open, close, read and write steps over system files and callback files.

#include "engine/file/fs/file_device.h"

#include "engine/file/fs/block_cache.h"
#include "engine/file/fs/file_path.h"
#include "engine/file/fs/file_system.h"
#include "platform/fs/file.h"
#include "platform/fs/file_errors.h"
#include "platform/os/sync/event.h"
#include "platform/os/thread/thread.h"

#include <algorithm>
#include <mutex>

namespace jxgl {

namespace {

using Guard = std::lock_guard<platform::os::CriticalSection>;

// Win32 thread priorities -2..2 as the platform's priority indices (lowest .. highest).
int PriorityIndexFor(int32_t threadPriority) {
    return std::clamp(threadPriority, -2, 2) + platform::os::kThreadPriorityNormal;
}

// A callback's failure as a result code: its own negative value, or kFileErrorOs for a
// positive one, which would otherwise read as "bytes left to transfer".
int32_t CallbackError(int32_t rc) { return rc < 0 ? rc : kFileErrorOs; }

SFileDate ToFileDate(uint64_t fileTime) {
    SFileDate date;
    platform::fs::LocalDateTime local;
    if (platform::fs::FileTimeToLocal(fileTime, local)) {
        date.year = local.year;
        date.month = local.month;
        date.day = local.day;
        date.hour = local.hour;
        date.minute = local.minute;
        date.second = local.second;
    }
    return date;
}

// Mount root plus the entry's relative path, '/' turned into '\\'; false when it does not fit.
bool BuildSystemPath(const CFileMount& mount, const char16_t* relative, char16_t* out) {
    int32_t length = 0;
    for (const char16_t* p = mount.root; *p != 0; ++p) {
        if (length + 1 >= kFilePathCapacity) return false;
        out[length++] = *p;
    }
    for (const char16_t* p = relative; *p != 0; ++p) {
        if (length + 1 >= kFilePathCapacity) return false;
        out[length++] = *p == u'/' ? u'\\' : *p;
    }
    out[length] = 0;
    return true;
}

// Marks a callback file closed after a failure and calls its close.
void FailCallbackFile(CFileEntry& entry) { CFileDevice::CloseEntryFile(entry); }

// Marks a system file closed after a failed or short transfer.
void FailSystemFile(CFileEntry& entry) { CFileDevice::CloseEntryFile(entry); }

// The entry's system file, read under its lock (-1: closed).
int64_t EntryOsFile(CFileEntry& entry) {
    Guard entryHold(entry.lock);
    return entry.osFile;
}

// Moves a callback file to `at` unless it is there already; a failed or short seek closes
// the file. kFileOk or the error.
int32_t SeekCallbackFile(CFileEntry& entry, uint64_t at) {
    if (at == entry.callbackPosition) return kFileOk;
    uint64_t landed = 0;
    const int32_t rc =
        entry.callbacks.seek(entry.callbackFile, static_cast<int64_t>(at), 0, &landed, entry.userValue);
    if (rc != 0) {
        FailCallbackFile(entry);
        return CallbackError(rc);
    }
    if (landed != at) {
        FailCallbackFile(entry);
        return kFileErrorShortTransfer;
    }
    entry.callbackPosition = at;
    return kFileOk;
}

} // namespace

CFileDevice::CFileDevice(CFileSystem* fileSystem, int32_t number) : m_fileSystem(fileSystem), m_number(number) {
    m_anonymousMount.number = -1 - number;
    m_anonymousMount.device = this;
}

CFileDevice::~CFileDevice() {
    if (m_thread != nullptr) {
        // Not stopped by its owner: stop it now so the thread never outlives its object.
        {
            Guard hold(m_lock);
            m_running = false;
        }
        if (m_wake != nullptr) m_wake->Set();
        m_thread->Join();
    }
}

int32_t CFileDevice::MediaCode() const {
    switch (m_number) {
    case kFileDeviceDisc: return kFileMediaOptical;
    case kFileDeviceHdd: return kFileMediaFixed;
    default: return kFileMediaUnknown;
    }
}

const char* CFileDevice::ThreadName() const {
    switch (m_number) {
    case kFileDeviceDisc: return "JxglFsThread_Disc";
    case kFileDeviceHdd: return "JxglFsThread_Hdd";
    default: return "JxglFsThread_Nw";
    }
}

bool CFileDevice::IsRunning() const {
    Guard hold(m_lock);
    return m_running;
}

int32_t CFileDevice::Start(int32_t threadPriority, uint64_t stackSize) {
    Guard hold(m_lock);
    if (m_running) return kFileErrorAlreadyInitialized;
    m_anonymousMount.name[0] = 0;
    m_anonymousMount.root[0] = 0;
    m_anonymousMount.currentDirectory[0] = 0;
    m_anonymousMount.device = this;
    if (m_number == kFileDeviceDisc) {
        m_firstReadChunk = 131072;
        m_nextReadChunk = 262144;
        m_readBurst = 30;
        m_firstWriteChunk = m_nextWriteChunk = 0;
        m_writeBurst = 0;
    } else {
        m_firstReadChunk = m_nextReadChunk = 524288;
        m_firstWriteChunk = m_nextWriteChunk = 524288;
        m_readBurst = m_writeBurst = 10;
    }
    m_lastId = 0;
    m_lastSteps = 0;
    m_lastPosition = 0;
    if (m_wake == nullptr) m_wake = platform::os::Event::Create(platform::os::EventReset::Auto, false);
    if (m_wake == nullptr) return kFileErrorNoThread;
    platform::os::ThreadDef def;
    def.entry = [this] { return ThreadMain(); };
    def.stackSize = static_cast<std::size_t>(stackSize);
    def.priorityIndex = PriorityIndexFor(threadPriority);
    def.name = ThreadName();
    m_thread = platform::os::Thread::Create(std::move(def));
    if (m_thread == nullptr) return kFileErrorNoThread;
    m_running = true;
    m_thread->Start();
    return kFileOk;
}

int32_t CFileDevice::Stop() {
    {
        Guard hold(m_lock);
        if (m_running && (AnyQueued() || m_inline)) return kFileErrorBusy;
        m_running = false;
    }
    if (m_thread == nullptr) return kFileOk;
    m_wake->Set();
    m_thread->Join();
    m_thread.reset();
    return kFileOk;
}

bool CFileDevice::Enqueue(CFileHandle* handle) {
    Guard hold(m_lock);
    if (!m_running || handle == nullptr) return false;
    int32_t priority;
    {
        Guard handleHold(handle->lock);
        priority = handle->priority;
    }
    if (priority < 0 || priority >= kFilePriorityCount) return false;
    PushTail(handle, priority);
    m_wake->Set();
    return true;
}

CFileDevice::ERun CFileDevice::RunOrEnqueue(CFileHandle* handle) {
    std::unique_lock<platform::os::CriticalSection> hold(m_lock);
    if (!m_running || handle == nullptr) return ERun::Refused;
    int32_t state;
    uint64_t id;
    bool systemFile;
    {
        Guard handleHold(handle->lock);
        state = handle->state;
        id = handle->id;
        systemFile = handle->entry != nullptr && handle->entry->kind == kFileEntryOs;
    }
    const bool transfer = state == kFileStateReadPending || state == kFileStateWritePending;
    // Chunk 0 is a device that cannot write: the thread answers that refusal as usual.
    if (!transfer || !systemFile || m_inline || AnyQueued() ||
        NextChunkSize(state == kFileStateReadPending, false) == 0) {
        hold.unlock();
        return Enqueue(handle) ? ERun::Queued : ERun::Refused;
    }
    // The queues are empty, so the thread is between steps and takes none until m_inline ends.
    m_inline = true;
    const bool reading = state == kFileStateReadPending;
    for (;;) {
        uint64_t position;
        {
            Guard handleHold(handle->lock);
            position = handle->position;
        }
        const uint64_t chunk = NextChunk(id, position, reading, nullptr);
        hold.unlock();
        const int64_t left = reading ? DoRead(handle, chunk) : DoWrite(handle, chunk);
        hold.lock();
        {
            Guard handleHold(handle->lock);
            m_lastPosition = handle->position;
        }
        if (left <= 0) {
            m_inline = false;
            Complete(handle, static_cast<int32_t>(left));
            if (AnyQueued()) m_wake->Set();
            return ERun::Done;
        }
        if (AnyQueued()) {
            // Others are waiting: the rest goes behind them, as a queued transfer would.
            m_inline = false;
            int32_t priority;
            {
                Guard handleHold(handle->lock);
                priority = handle->priority;
            }
            PushTail(handle, std::clamp(priority, 0, kFilePriorityCount - 1));
            m_wake->Set();
            return ERun::Queued;
        }
    }
}

bool CFileDevice::AnyQueued() const {
    for (const CFileHandle* head : m_queueHead) {
        if (head != nullptr) return true;
    }
    return false;
}

void CFileDevice::PushTail(CFileHandle* handle, int32_t queue) {
    handle->queueNext = nullptr;
    handle->queuePrev = m_queueTail[queue];
    if (m_queueTail[queue] != nullptr) {
        m_queueTail[queue]->queueNext = handle;
    } else {
        m_queueHead[queue] = handle;
    }
    m_queueTail[queue] = handle;
}

void CFileDevice::Unlink(CFileHandle* handle, int32_t queue) {
    if (handle->queuePrev != nullptr) {
        handle->queuePrev->queueNext = handle->queueNext;
    } else {
        m_queueHead[queue] = handle->queueNext;
    }
    if (handle->queueNext != nullptr) {
        handle->queueNext->queuePrev = handle->queuePrev;
    } else {
        m_queueTail[queue] = handle->queuePrev;
    }
    handle->queuePrev = handle->queueNext = nullptr;
}

void CFileDevice::Resort() {
    for (int32_t queue = kFilePriorityCount - 1; queue >= 0; --queue) {
        CFileHandle* handle = m_queueHead[queue];
        // Walk a snapshot of the queue's members: moved handles go to other queues' tails.
        CFileHandle* stop = m_queueTail[queue];
        while (handle != nullptr) {
            CFileHandle* next = handle->queueNext;
            int32_t priority;
            {
                Guard handleHold(handle->lock);
                priority = handle->priority;
            }
            if (priority != queue && priority >= 0 && priority < kFilePriorityCount) {
                Unlink(handle, queue);
                PushTail(handle, priority);
            }
            if (handle == stop) break;
            handle = next;
        }
    }
}

void CFileDevice::Finish(CFileHandle* handle, int32_t queue, int32_t result) {
    Unlink(handle, queue);
    Complete(handle, result);
}

void CFileDevice::Complete(CFileHandle* handle, int32_t result) {
    Guard handleHold(handle->lock);
    if (result == kFileOk) {
        handle->state = kFileStateReady;
    } else {
        handle->state = kFileStateFailed;
        handle->error = result;
    }
    handle->buffer = nullptr;
    handle->done->Set();
}

uint32_t CFileDevice::ThreadMain() {
    Run();
    return 0;
}

void CFileDevice::Run() {
    for (;;) {
        m_wake->Wait(platform::os::INFINITE);
        {
            Guard hold(m_lock);
            if (!m_running) return;
        }
        Step();
    }
}

uint64_t CFileDevice::NextChunk(uint64_t id, uint64_t position, bool reading, const SFileCallbacks* callbacks) {
    // A transfer that goes on where the last step of the same handle ended continues the
    // stream: the next-chunk size and one more step of its burst.
    const bool continuation = id == m_lastId && position == m_lastPosition;
    uint64_t chunk;
    if (continuation) {
        chunk = NextChunkSize(reading, true);
        if (callbacks != nullptr) {
            const uint64_t own = reading ? callbacks->nextReadChunk : callbacks->nextWriteChunk;
            if (own != 0) chunk = own;
            if (chunk == 0) chunk = reading ? callbacks->firstReadChunk : callbacks->firstWriteChunk;
        }
        ++m_lastSteps;
    } else {
        chunk = NextChunkSize(reading, false);
        if (callbacks != nullptr) {
            const uint64_t own = reading ? callbacks->firstReadChunk : callbacks->firstWriteChunk;
            if (own != 0) chunk = own;
        }
        m_lastId = id;
        m_lastSteps = 1;
    }
    return chunk;
}

void CFileDevice::Step() {
    std::unique_lock<platform::os::CriticalSection> hold(m_lock);
    // A transfer runs inline in its caller's thread: nothing runs beside it. It hands the
    // queues back (and wakes this thread) when it ends or sees them taken.
    if (m_inline) return;
    Resort();
    int32_t queue = kFilePriorityCount - 1;
    while (queue >= 0 && m_queueHead[queue] == nullptr) --queue;
    if (queue < 0) return;
    CFileHandle* handle = m_queueHead[queue];
    int32_t state;
    uint64_t id;
    {
        Guard handleHold(handle->lock);
        state = handle->state;
        id = handle->id;
    }
    switch (state) {
    case kFileStateOpenPending: {
        hold.unlock();
        const int32_t result = DoOpen(handle);
        hold.lock();
        m_lastId = id;
        m_lastSteps = 0;
        m_lastPosition = 0;
        Finish(handle, queue, result);
        break;
    }
    case kFileStateClosePending: {
        hold.unlock();
        const int32_t result = DoClose(handle);
        hold.lock();
        m_lastId = 0;
        m_lastSteps = 0;
        m_lastPosition = 0;
        if (result != kFileOk) {
            Finish(handle, queue, result);
        } else {
            Unlink(handle, queue);
            m_fileSystem->ReleaseSlot(handle);
        }
        break;
    }
    case kFileStateReadPending:
    case kFileStateWritePending: {
        const bool reading = state == kFileStateReadPending;
        uint64_t position;
        bool callback;
        SFileCallbacks callbacks;
        {
            Guard handleHold(handle->lock);
            position = handle->position;
            callback = handle->entry->kind == kFileEntryCallback;
            if (callback) callbacks = handle->entry->callbacks;
        }
        const uint64_t chunk = NextChunk(id, position, reading, callback ? &callbacks : nullptr);
        int32_t burst = reading ? m_readBurst : m_writeBurst;
        if (callback) {
            const int32_t own = reading ? callbacks.readBurst : callbacks.writeBurst;
            if (own >= 1) burst = own;
        }
        hold.unlock();
        int64_t left;
        if (chunk == 0) {
            left = kFileErrorNotWritable;  // a device that cannot write; refused before queueing
        } else {
            left = reading ? DoRead(handle, chunk) : DoWrite(handle, chunk);
        }
        hold.lock();
        {
            Guard handleHold(handle->lock);
            m_lastPosition = handle->position;
        }
        if (left > 0) {
            if (m_lastSteps < burst) {
                // stays at the head, continued at the next turn
            } else if (handle->queueNext != nullptr || handle->queuePrev != nullptr) {
                Unlink(handle, queue);
                PushTail(handle, queue);
            } else {
                m_lastSteps = 0;
            }
        } else {
            Finish(handle, queue, static_cast<int32_t>(left));
        }
        break;
    }
    default:
        Finish(handle, queue, kFileErrorInternal);
        break;
    }
    if (AnyQueued()) m_wake->Set();
}

void CFileDevice::CloseEntryFile(CFileEntry& entry) {
    std::unique_lock<platform::os::CriticalSection> hold(entry.lock);
    if (entry.kind == kFileEntryOs) {
        const int64_t file = entry.osFile;
        entry.osFile = -1;
        hold.unlock();
        platform::fs::CloseFile(file);
    } else if (entry.kind == kFileEntryCallback && entry.osFile == 0) {
        const uint64_t file = entry.callbackFile;
        const uint64_t user = entry.userValue;
        auto close = entry.callbacks.close;
        entry.callbackFile = 0;
        entry.osFile = -1;
        hold.unlock();
        if (close != nullptr) close(file, user);
    }
}

int32_t CFileDevice::DoOpen(CFileHandle* handle) {
    CFileEntry& entry = *handle->entry;
    uint64_t size = 0;
    if (entry.kind == kFileEntryOs) {
        char16_t path[kFilePathCapacity];
        if (!BuildSystemPath(*handle->mount, entry.path, path)) return kFileErrorText;
        uint32_t access = 0;
        switch (entry.flags & kFileOpenAccessMask) {
        case 1: access = platform::fs::kAccessRead; break;
        case 2: access = platform::fs::kAccessWrite; break;
        case 3: access = platform::fs::kAccessRead | platform::fs::kAccessWrite; break;
        default: return kFileErrorInvalidArgument;
        }
        platform::fs::FileCreation creation = platform::fs::FileCreation::OpenExisting;
        if ((access & platform::fs::kAccessWrite) != 0 && (entry.flags & kFileOpenCreate) != 0) {
            creation = (entry.flags & kFileOpenKeepExisting) != 0 ? platform::fs::FileCreation::OpenAlways
                                                                  : platform::fs::FileCreation::CreateAlways;
        }
        platform::fs::OsFile file = platform::fs::kInvalidOsFile;
        uint32_t error = platform::fs::OpenFile(std::u16string_view(path, PathLength(path)), access, creation, file);
        platform::fs::FileTimes times;
        if (error == 0 && creation != platform::fs::FileCreation::CreateAlways) {
            error = platform::fs::GetFileSize(file, size);
        }
        if (error == 0) error = platform::fs::GetFileTimes(file, times);
        if (error != 0) {
            platform::fs::CloseFile(file);
            return platform::fs::MapOsError(error);
        }
        {
            Guard entryHold(entry.lock);
            entry.osFile = file;
            entry.created = ToFileDate(times.created);
            entry.accessed = ToFileDate(times.lastAccess);
            entry.written = ToFileDate(times.lastWrite);
            entry.size = size;
        }
    } else {
        char narrow[kFilePathCapacity * 3];
        if (!m_fileSystem->WideToNarrow(entry.path, narrow, static_cast<int32_t>(sizeof narrow))) {
            return kFileErrorText;
        }
        const SFileCallbacks& calls = entry.callbacks;
        uint64_t file = 0;
        int32_t rc = calls.open(narrow, entry.flags, &file, entry.userValue);
        if (rc != 0) return CallbackError(rc);
        SFileDate created, written, accessed;
        rc = calls.getSize(file, &size, entry.userValue);
        if (rc == 0) rc = calls.getDates(file, &created, &written, &accessed, entry.userValue);
        if (rc != 0) {
            calls.close(file, entry.userValue);
            return CallbackError(rc);
        }
        Guard entryHold(entry.lock);
        entry.osFile = 0;
        entry.callbackFile = file;
        entry.created = created;
        entry.written = written;
        entry.accessed = accessed;
        entry.size = size;
        entry.callbackPosition = 0;
    }
    Guard handleHold(handle->lock);
    handle->size = size;
    handle->position = 0;
    return kFileOk;
}

int32_t CFileDevice::DoClose(CFileHandle* handle) {
    bool last;
    {
        Guard entryHold(handle->entry->lock);
        last = handle->entry->users == 1;
    }
    if (last) CloseEntryFile(*handle->entry);
    Guard handleHold(handle->lock);
    handle->base = 0;
    handle->size = 0;
    handle->position = 0;
    return kFileOk;
}

int64_t CFileDevice::DoRead(CFileHandle* handle, uint64_t chunk) {
    CFileEntry& entry = *handle->entry;
    CFileBlockCache* cache = m_fileSystem->GetBlockCache();
    const bool useCache = handle->useBlockCache && entry.kind == kFileEntryOs && cache != nullptr && cache->IsEnabled();
    char16_t key[kFilePathCapacity];
    if (useCache) {
        m_fileSystem->CacheKey(entry, key);
        const uint64_t got =
            cache->Lookup(key, handle->base + handle->requestOffset, handle->buffer, handle->remaining);
        Guard handleHold(handle->lock);
        handle->position += got;
        handle->remaining -= got;
        handle->buffer += got;
        handle->requestOffset += got;
        if (handle->remaining == 0) return 0;
    }
    const int64_t osFile = EntryOsFile(entry);
    if (osFile == -1) return kFileErrorOs;
    const uint64_t length = std::min(chunk, handle->remaining);
    const uint64_t at = handle->base + handle->requestOffset;
    if (entry.kind == kFileEntryOs) {
        uint64_t done = 0;
        const uint32_t error = platform::fs::ReadFileAt(osFile, at, handle->buffer, length, done);
        if (error != 0) {
            FailSystemFile(entry);
            return platform::fs::MapOsError(error);
        }
        if (done < length) {
            FailSystemFile(entry);
            return kFileErrorShortTransfer;
        }
        if (useCache) cache->Store(key, at, handle->buffer, length, false);
    } else {
        const SFileCallbacks& calls = entry.callbacks;
        const int32_t sought = SeekCallbackFile(entry, at);
        if (sought != kFileOk) return sought;
        uint64_t done = 0;
        const int32_t rc = calls.read(entry.callbackFile, handle->buffer, length, &done, entry.userValue);
        if (rc != 0) {
            FailCallbackFile(entry);
            return CallbackError(rc);
        }
        if (done < length) {
            FailCallbackFile(entry);
            return kFileErrorShortTransfer;
        }
        SFileDate accessed;
        const bool dated = calls.getDates(entry.callbackFile, nullptr, nullptr, &accessed, entry.userValue) == 0;
        Guard entryHold(entry.lock);
        entry.callbackPosition += length;
        if (dated) entry.accessed = accessed;
    }
    Guard handleHold(handle->lock);
    handle->position += length;
    handle->remaining -= length;
    if (handle->remaining == 0) return 0;
    handle->buffer += length;
    handle->requestOffset += length;
    return static_cast<int64_t>(handle->remaining);
}

int64_t CFileDevice::DoWrite(CFileHandle* handle, uint64_t chunk) {
    CFileEntry& entry = *handle->entry;
    const int64_t osFile = EntryOsFile(entry);
    if (osFile == -1) return kFileErrorOs;
    const uint64_t length = std::min(chunk, handle->remaining);
    const uint64_t at = handle->base + handle->requestOffset;
    uint64_t written = 0;
    if (entry.kind == kFileEntryOs) {
        const uint32_t error = platform::fs::WriteFileAt(osFile, at, handle->buffer, length, written);
        if (error != 0) {
            FailSystemFile(entry);
            return platform::fs::MapOsError(error);
        }
        Guard entryHold(entry.lock);
        entry.size = std::max(entry.size, at + written);
    } else {
        const SFileCallbacks& calls = entry.callbacks;
        const int32_t sought = SeekCallbackFile(entry, at);
        if (sought != kFileOk) return sought;
        const int32_t rc = calls.write(entry.callbackFile, handle->buffer, length, &written, entry.userValue);
        if (rc != 0) {
            FailCallbackFile(entry);
            return CallbackError(rc);
        }
        written = std::min(written, length);
        SFileDate writtenDate, accessed;
        const bool dated =
            calls.getDates(entry.callbackFile, nullptr, &writtenDate, &accessed, entry.userValue) == 0;
        Guard entryHold(entry.lock);
        entry.callbackPosition += written;
        entry.size = std::max(entry.size, entry.callbackPosition);
        if (dated) {
            entry.written = writtenDate;
            entry.accessed = accessed;
        }
    }
    CFileBlockCache* cache = m_fileSystem->GetBlockCache();
    if (written == length && handle->useBlockCache && entry.kind == kFileEntryOs && cache != nullptr &&
        cache->IsEnabled()) {
        char16_t key[kFilePathCapacity];
        m_fileSystem->CacheKey(entry, key);
        cache->Store(key, at, handle->buffer, length, true);
    }
    Guard handleHold(handle->lock);
    handle->position += written;
    handle->size = std::max(handle->size, handle->position);
    handle->remaining -= written;
    handle->buffer += written;
    handle->requestOffset += written;
    if (written < length) return kFileErrorShortTransfer;
    if (handle->remaining == 0) return 0;
    return static_cast<int64_t>(handle->remaining);
}

} // namespace jxgl
