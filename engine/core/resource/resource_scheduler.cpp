// The resource scheduler thread, the ring service, and loading and unloading resources.
//
// Bit order of one id, as every reader relies on it: busy set, then loaded set (load) or
// loaded cleared (unload), then busy cleared. An entry is ready when its count is not 0, its
// busy bit is clear and its object is set; the object pointer is published with release
// order before busy clears.

#include "engine/core/resource/resource_scheduler.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/services/core_services.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/core/thread/named_thread.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/io/resource_record.h"
#include "engine/core/resource/resource_record_chunk_stream.h"
#include "engine/core/resource/resource_table.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/core/object/type_info.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/file/stream/zlib_worker_input_stream.h"
#include "platform/os/sync/event.h"
#include "platform/os/system/time.h"
#include "platform/os/thread/waitable.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quon {

namespace {

constexpr SAllocTag kLoadTag{kObjectSystemRequester, 0, nullptr};
// Property names taken from a name record at most.
constexpr std::uint32_t kMaxPropertyNames = 256;
// Scratch buffers up to this size live on the stack.
constexpr std::size_t kStackScratch = 16384;
static_assert(sizeof(SResourceRecordHeader) <= 96, "the async task keeps a copy of the record header");

// The payload of an opened record: at most `limit` bytes of the inner stream. Closing it
// leaves the inner stream open; the table closes that.
class CPayloadWindow final : public jxgl::IInputStream {
public:
    CPayloadWindow(jxgl::IInputStream* inner, std::uint64_t limit) : m_inner(inner), m_remaining(limit) {}
    void Close() override { m_remaining = 0; }
    std::uint64_t Skip(std::uint64_t count) override {
        const std::uint64_t done = m_inner->Skip(std::min(count, m_remaining));
        m_remaining -= done;
        return done;
    }
    bool ReadByte(std::uint8_t& out) override {
        if (m_remaining == 0 || !m_inner->ReadByte(out)) return false;
        --m_remaining;
        return true;
    }
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override {
        const std::uint64_t done = m_inner->ReadBytes(buffer, offset, std::min(length, m_remaining));
        m_remaining -= done;
        return done;
    }

private:
    jxgl::IInputStream* m_inner;
    std::uint64_t m_remaining;
};

// A buffer on the stack when small enough, else from an allocator.
class CScratch {
public:
    CScratch(std::uint64_t size, jxgl::IMemoryAllocator* allocator) : m_size(size) {
        if (size <= kStackScratch) {
            m_data = m_stack;
        } else if (allocator != nullptr) {
            m_data = static_cast<std::uint8_t*>(allocator->Allocate(size, kLoadTag));
            m_allocator = allocator;
        }
    }
    ~CScratch() {
        if (m_allocator != nullptr && m_data != nullptr) m_allocator->Free(m_data);
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    std::uint8_t* Data() const { return m_data; }
    std::uint64_t Size() const { return m_size; }

private:
    alignas(16) std::uint8_t m_stack[kStackScratch];
    std::uint8_t* m_data = nullptr;
    std::uint64_t m_size;
    jxgl::IMemoryAllocator* m_allocator = nullptr;
};

IResourceTypeInfo* FindResourceType(CQuonSystem* system, const CResourceHeader* entry) {
    return dynamic_cast<IResourceTypeInfo*>(system->FindTypeInfo(entry->typeHash));
}

} // namespace

// ---- the thread ----

bool CResourceSchedulerThread::Start(CResourceManager* manager, CQuonSystem* system, std::uint32_t stackSize,
                                     std::int32_t priorityIndex) {
    if (m_thread != nullptr || manager == nullptr) return false;
    jxgl::CCoreServices* services = jxgl::EngineServices();
    if (services == nullptr) return false;
    m_manager = manager;
    m_system = system;
    // The thread waits at its start gate until Wake, so the manager has the wake event first.
    m_thread = jxgl::CreateNamedThread(services, &Entry, this, stackSize, priorityIndex, 0, kThreadName);
    if (m_thread == nullptr) return false;
    manager->SetSchedulerWakeEvent(&m_thread->WakeEvent());
    m_thread->Wake();
    return true;
}

void CResourceSchedulerThread::Stop() {
    if (m_thread == nullptr) return;
    m_thread->Join();
    if (m_manager != nullptr) m_manager->SetSchedulerWakeEvent(nullptr);
    m_thread->Release();
    m_thread = nullptr;
}

std::uint32_t CResourceSchedulerThread::Entry(jxgl::CThread* /*thread*/, void* self) {
    static_cast<CResourceSchedulerThread*>(self)->Run();
    return 0;
}

void CResourceSchedulerThread::Run() {
    CResourceManager& manager = *m_manager;
    constexpr std::uint32_t kPending = CResourceManager::kRequestPending | CResourceManager::kReleasePending;
    manager.SetFlagBits(CResourceManager::kSchedulerAlive | CResourceManager::kSchedulerAwake);
    for (;;) {
        manager.ClearFlagBits(CResourceManager::kSchedulerAwake);
        // Work that arrived while bit 26 was still set was not kicked: look before sleeping,
        // and then only nap, so it is served without waiting for another kick.
        const std::uint32_t flags = manager.GetFlags();
        if ((flags & (kPending | CResourceManager::kStopRequest)) == 0) {
            m_thread->WakeEvent().Wait(platform::os::INFINITE);
        } else {
            m_thread->WakeEvent().Wait(1);
        }
        manager.SetFlagBits(CResourceManager::kSchedulerAwake);
        manager.ServiceRings(m_system, nullptr);
        if ((manager.GetFlags() & CResourceManager::kStopRequest) != 0) break;
    }
    manager.ServiceRings(m_system, nullptr);
    manager.ClearFlagBits(CResourceManager::kStopRequest | CResourceManager::kSchedulerAlive |
                          CResourceManager::kSchedulerAwake);
}

// ---- the ring service ----

bool CResourceManager::TryBeginService() {
    std::uint32_t flags = m_flags.load(std::memory_order_acquire);
    do {
        if ((flags & kRingService) != 0) return false;
    } while (!m_flags.compare_exchange_weak(flags, flags | kRingService, std::memory_order_acq_rel));
    if ((flags & (kRequestPending | kReleasePending)) != 0) return true;
    ClearFlagBits(kRingService);
    return false;
}

bool CResourceManager::ServiceRings(CQuonSystem* system, CTaskContext* context) {
    if (!TryBeginService()) return false;
    do {
        if (context == nullptr) YieldThread();
        bool busySeen = false;
        std::uint32_t id = 0;
        // Releases first, so a resource released and requested again keeps its object.
        if ((GetFlags() & kReleasePending) != 0) {
            ClearFlagBits(kReleasePending);
            while (TakeRelease(id)) {
                if (IsBusy(id)) busySeen = true;
                else ProcessRelease(system, id);
            }
        }
        if ((GetFlags() & kRequestPending) != 0) {
            ClearFlagBits(kRequestPending);
            while (TakeRequest(id)) {
                if (IsBusy(id)) busySeen = true;
                else ProcessRequest(system, context, id);
            }
        }
        if (m_rescan.exchange(false, std::memory_order_acq_rel)) RescanBitmaps(system, context);
        if (busySeen) {
            // A busy id is served by a later rescan; the end of its load asks for one.
            m_rescan.store(true, std::memory_order_release);
            if (context != nullptr) {
                std::uint8_t wakeOther = 1;
                context->HelpWhileWaiting(&wakeOther, false);
            }
        }
    } while ((GetFlags() & (kRequestPending | kReleasePending)) != 0);
    ClearFlagBits(kRingService);
    return true;
}

void CResourceManager::RescanBitmaps(CQuonSystem* system, CTaskContext* context) {
    const std::uint32_t count = GetEntryCount();
    for (std::uint32_t group = 0; group * 32 < count; ++group) {
        const std::uint32_t requested = m_bitmaps[group * 3].load(std::memory_order_acquire);
        const std::uint32_t loaded = m_bitmaps[group * 3 + 1].load(std::memory_order_acquire);
        const std::uint32_t busy = m_bitmaps[group * 3 + 2].load(std::memory_order_acquire);
        const std::uint32_t differ = requested ^ loaded;
        if ((differ & busy) != 0) m_rescan.store(true, std::memory_order_release);
        for (std::uint32_t bits = differ & ~busy; bits != 0; bits &= bits - 1) {
            const std::uint32_t id = group * 32 + static_cast<std::uint32_t>(__builtin_ctz(bits));
            if (id >= count) break;
            if ((requested >> (id % 32) & 1u) != 0) ProcessRequest(system, context, id);
            else ProcessRelease(system, id);
        }
    }
}

void CResourceManager::ProcessRequest(CQuonSystem* system, CTaskContext* context, std::uint32_t id) {
    // Released meanwhile, or already loaded (an id can be queued more than once).
    if (!IsRequested(id) || IsLoaded(id)) return;
    SetBit(id, 2);
    const int result = LoadResource(system, context, id);
    if (result == 0) {
        // A failed load ends every wait (bit 31) and leaves the id neither loaded nor busy.
        ClearBit(id, 2);
        MarkLoadFailed();
        platform::os::Sleep(1);
        return;
    }
    SetBit(id, 1);
    if (result == 1) ClearBit(id, 2);  // an asynchronous create clears it when it ends
}

void CResourceManager::ProcessRelease(CQuonSystem* system, std::uint32_t id) {
    // Requested again already: leave busy alone, so holders polling the entry never see it
    // flicker to not ready.
    if (IsRequested(id) || !IsLoaded(id)) return;
    SetBit(id, 2);
    if (IsRequested(id) || !IsLoaded(id)) {
        ClearBit(id, 2);  // requested again meanwhile: the object stays
        return;
    }
    UnloadResource(system, id);
    ClearBit(id, 1);
    ClearBit(id, 2);
}

// ---- loading and unloading ----

void CResourceManager::UnloadResource(CQuonSystem* system, std::uint32_t id) {
    CResourceHeader* entry = GetEntry(id);
    if (entry == nullptr) return;
    void* object = entry->data.exchange(nullptr, std::memory_order_acq_rel);
    const std::int32_t generation = entry->generation;
    if (object != nullptr) {
        IResourceTypeInfo* type = FindResourceType(system, entry);
        if (type != nullptr) {
            SResourceLoadRequest request;
            request.system = system;
            request.generation = generation;
            request.entry = entry;
            type->Release(&request, object);
        }
    }
    entry->generation = 0;
}

bool CResourceManager::CreateResourceObject(CQuonSystem* system, CResourceHeader* entry, const void* recordHeader,
                                            jxgl::IInputStream* stream, CTaskContext* /*context*/,
                                            bool /*allowWorkers*/, const void* memoryBlock,
                                            std::uint64_t payloadOffset) {
    const auto& header = *static_cast<const SResourceRecordHeader*>(recordHeader);
    IResourceTypeInfo* type = FindResourceType(system, entry);
    if (type == nullptr) return false;
    CScratch list(PropertyListBufferSize(header.propertyCount), system->GetSecondAllocator());
    if (list.Data() == nullptr) return false;
    // In development mode the entry's name record names the properties (text k + 2 names
    // property k).
    const char* texts[kMaxPropertyNames];
    SPropertyNames names;
    if (const SNameRecord* record = entry->FindNameRecord(system)) {
        names.count = std::min<std::uint32_t>(record->textCount, kMaxPropertyNames);
        for (std::uint32_t i = 0; i < names.count; ++i) texts[i] = GetNameRecordText(record, i);
        names.names = texts;
    }
    const PropertyValueList* values = DecodeResourceProperties(
        header, type, list.Data(), static_cast<std::size_t>(list.Size()), names.count != 0 ? &names : nullptr);
    if (values == nullptr) {
        jxgl::DebugPrintf("resource 0x%08x: its property table cannot be decoded\n", header.nameHash);
        return false;
    }
    std::int32_t generation = static_cast<std::int32_t>(system->GetState() & kStateDatabaseGenerationMask);
    if (generation == 0) generation = 1;
    entry->generation = generation;
    SResourceLoadRequest request;
    request.system = system;
    request.generation = generation;
    request.stream = stream;
    request.unpackedSize = header.unpackedSize;
    if (memoryBlock != nullptr) {
        request.memoryBlock = memoryBlock;
        request.payloadOffset = payloadOffset;
    }
    request.properties = values;
    request.entry = entry;
    void* object = type->Load(&request, stream);
    if (object == nullptr) {
        entry->generation = 0;
        jxgl::DebugPrintf("resource 0x%08x: its type made no object\n", header.nameHash);
        return false;
    }
    // Release: the object is complete before any reader that sees busy clear can see it.
    entry->data.store(object, std::memory_order_release);
    return true;
}

int CResourceManager::LoadResource(CQuonSystem* system, CTaskContext* context, std::uint32_t id) {
    CResourceHeader* entry = GetEntry(id);
    if (entry == nullptr || m_table == nullptr) return 0;
    IResourceTypeInfo* type = FindResourceType(system, entry);
    if (type == nullptr) {
        jxgl::DebugPrintf("resource %u: type 0x%08x is not a registered resource type\n", id, entry->typeHash);
        return 0;
    }
    CResourceStreamState state;
    SResourceRecordHeader header;
    std::uint64_t rest = 0;
    const void* block = nullptr;
    std::uint64_t blockOffset = 0;
    jxgl::IInputStream* stream =
        m_table->OpenResourceStream(*entry, GetEntryNameHash(entry), state, &header, &rest, &block, &blockOffset);
    if (stream == nullptr) return 0;
    const std::uint64_t extensionSize = header.ExtensionSize();

    // Asynchronous create: only on a worker, for types that allow it and records that do not
    // forbid it, below the in-flight limit.
    CTask* task = context != nullptr ? dynamic_cast<CTask*>(context) : nullptr;
    if (task != nullptr && task->worker != nullptr && !type->ResourceQuery() && RecordSyncClass(header.flags) == 0) {
        if (m_asyncLoads.fetch_add(1, std::memory_order_acq_rel) + 1 <= m_asyncLimit) {
            jxgl::IMemoryAllocator* allocator = task->allocator != nullptr ? task->allocator : system->GetSecondAllocator();
            auto* buffer = allocator != nullptr ? static_cast<std::uint8_t*>(allocator->Allocate(rest == 0 ? 1 : rest, kLoadTag))
                                                : nullptr;
            if (buffer != nullptr) {
                const bool complete = stream->ReadBytes(buffer, 0, rest) == rest;
                m_table->CloseResourceStream(*entry, state);
                CAsyncResourceLoadTask* load =
                    complete ? NewTaskNode<CAsyncResourceLoadTask>({task, task->allocator, kTaskCreateDetached}, this,
                                                                   system, entry, &header, buffer, rest, allocator)
                             : nullptr;
                if (load != nullptr) {
                    PushReadyTask(task->worker, load);
                    return 2;
                }
                // A short read fails the load; a task that cannot be made creates here.
                bool created = false;
                if (complete) {
                    header.extension = buffer;
                    jxgl::CMemoryInputStream memory;
                    jxgl::OpenMemoryInputStream(memory, buffer, extensionSize, rest - extensionSize);
                    CPayloadWindow window(&memory, header.payloadSize);
                    created = CreateResourceObject(system, entry, &header, &window, context, false);
                }
                allocator->Free(buffer);
                m_asyncLoads.fetch_sub(1, std::memory_order_acq_rel);
                return created ? 1 : 0;
            }
        }
        m_asyncLoads.fetch_sub(1, std::memory_order_acq_rel);
    }

    // Synchronous create on the servicing thread.
    CScratch extension(extensionSize, system->GetSecondAllocator());
    bool created = false;
    if (extension.Data() != nullptr && stream->ReadBytes(extension.Data(), 0, extensionSize) == extensionSize) {
        header.extension = extension.Data();
        CPayloadWindow window(stream, header.payloadSize);
        jxgl::IInputStream* chain = &window;
        std::unique_ptr<CChunkStreamBase> chunks;
        bool workers = false;
        switch (RecordCompressionKind(header.flags)) {
        case kCompressionZlibChunks:
            if (m_zlibWorkers != nullptr && m_zlibWorkers->Start(&window, kPayloadChunkSize)) {
                chain = m_zlibWorkers;
                workers = true;
            } else {
                auto zlib = std::make_unique<CZlibChunkStream>();
                zlib->Open(&window);
                chunks = std::move(zlib);
            }
            break;
        case kCompressionStoredChunks: {
            auto stored = std::make_unique<CStoredChunkStream>();
            stored->Open(&window);
            chunks = std::move(stored);
            break;
        }
        default:
            break;
        }
        if (chunks != nullptr) chain = chunks.get();
        // The block holds the record as stored: it is the payload only when nothing is packed
        // and the bytes the type reads lie within the payload (and so within the block).
        const bool plainBlock = block != nullptr && RecordCompressionKind(header.flags) == 0 &&
                                header.unpackedSize <= header.payloadSize;
        created = CreateResourceObject(system, entry, &header, chain, context, workers, plainBlock ? block : nullptr,
                                       plainBlock ? blockOffset + extensionSize : 0);
        chain->Close();
    } else {
        jxgl::DebugPrintf("resource %u: its record extension cannot be read\n", id);
    }
    m_table->CloseResourceStream(*entry, state);
    return created ? 1 : 0;
}

// ---- the asynchronous create ----

CAsyncResourceLoadTask::CAsyncResourceLoadTask(CResourceManager* manager, CQuonSystem* system, CResourceHeader* entry,
                                               const void* recordHeader, std::uint8_t* buffer, std::uint64_t bytes,
                                               jxgl::IMemoryAllocator* bufferAllocator)
    : m_manager(manager), m_system(system), m_entry(entry), m_buffer(buffer), m_bytes(bytes),
      m_bufferAllocator(bufferAllocator) {
    std::memcpy(m_header, recordHeader, sizeof(SResourceRecordHeader));
}

CTask* CAsyncResourceLoadTask::Execute() {
    SResourceRecordHeader header;
    std::memcpy(&header, m_header, sizeof(header));
    header.extension = m_buffer;
    const std::uint64_t extensionSize = std::min(header.ExtensionSize(), m_bytes);
    const std::uint8_t* payload = m_buffer + extensionSize;
    const std::uint64_t payloadBytes = std::min(m_bytes - extensionSize, header.payloadSize);
    bool created = false;
    switch (RecordCompressionKind(header.flags)) {
    case kCompressionZlibChunks: {
        CZlibChunkMemoryStream stream;
        stream.Open(payload, payloadBytes, this);
        created = m_manager->CreateResourceObject(m_system, m_entry, &header, &stream, this, false);
        break;
    }
    case kCompressionStoredChunks: {
        CStoredChunkMemoryStream stream;
        stream.Open(payload, payloadBytes);
        created = m_manager->CreateResourceObject(m_system, m_entry, &header, &stream, this, false);
        break;
    }
    default: {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, payload, 0, payloadBytes);
        created = m_manager->CreateResourceObject(m_system, m_entry, &header, &stream, this, false);
        break;
    }
    }
    if (!created) m_manager->MarkLoadFailed();
    Destroy(0);
    return nullptr;
}

void CAsyncResourceLoadTask::Destroy(std::uint32_t /*flags*/) {
    if (m_buffer == nullptr) return;  // already finished
    m_bufferAllocator->Free(m_buffer);
    m_buffer = nullptr;
    // A task freed without running counts as a failed load, so no wait is left hanging.
    if (m_entry->data.load(std::memory_order_acquire) == nullptr) m_manager->MarkLoadFailed();
    m_manager->ClearBit(m_entry->id, 2);
    m_manager->m_asyncLoads.fetch_sub(1, std::memory_order_acq_rel);
    // Ids skipped while this one was busy are served by the next service.
    if (m_manager->m_rescan.load(std::memory_order_acquire)) m_manager->SetFlagBits(CResourceManager::kRequestPending);
}

bool RunResourceServiceTask(CTaskContext* context, CQuonSystem* system) {
    if (system == nullptr) return false;
    const bool served = system->GetResourceManager().ServiceRings(system, context);
    if (!served && context != nullptr) {
        std::uint8_t wakeOther = 1;
        context->HelpWhileWaiting(&wakeOther, false);
    }
    return served;
}

} // namespace quon
