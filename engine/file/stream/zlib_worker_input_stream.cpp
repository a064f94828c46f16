// The worker-thread zlib stream (see zlib_worker_input_stream.h).

#include "engine/file/stream/zlib_worker_input_stream.h"

#include "engine/core/base/byte_reader.h"
#include "engine/core/services/core_services.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/thread/named_thread.h"
#include "platform/os/sync/event.h"
#include "platform/os/system/time.h"
#include "platform/os/thread/waitable.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace jxgl {

namespace {

constexpr int32_t kIdle = 0;
constexpr int32_t kHandedOver = 10;
constexpr int32_t kFinished = 20;
constexpr int32_t kStopRequested = 30;
constexpr int32_t kStopped = 40;

constexpr SAllocTag kWorkerStreamTag{3, 0, nullptr};
constexpr uint64_t kSlackBytes = 128;
constexpr uint64_t kRecordBytes = 64;
// Yields a reader spends on a busy worker before it sleeps on the "finished" event.
constexpr int32_t kYieldTries = 4;

uint64_t RoundUp16(uint64_t value) { return (value + 15) & ~uint64_t{15}; }
uint64_t OutputBytes(uint32_t maxChunkSize) { return RoundUp16(maxChunkSize); }
uint64_t InputBytes(uint32_t maxChunkSize) { return RoundUp16(OutputBytes(maxChunkSize) * 12 / 10); }

// The workers' zlib state comes from the run-time library's heap, zero-filled.
voidpf HeapAllocate(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void HeapRelease(voidpf, voidpf address) { std::free(address); }

}  // namespace

// One worker's record, 64 bytes in the stream's memory block behind the buffers.
struct CZlibWorkerInputStream::SWorker {
    uint8_t* output = nullptr;
    uint8_t* input = nullptr;
    CThread* thread = nullptr;
    IInputStream* source = nullptr;
    uint64_t outputPosition = 0;   // reader only, outside jobs
    uint64_t outputLength = 0;     // worker while the job runs, reader otherwise
    int32_t inputCapacity = 0;
    int32_t inputLength = 0;
    int32_t outputCapacity = 0;
    // The hand-over word. Exchanges are acq_rel and loads acquire: the reader's exchange to
    // 10 publishes the input it filled, the worker's exchange to 20 publishes the output,
    // and the reader's exchange of 20 for 0 (or the load that saw 20) makes it visible.
    std::atomic<int32_t> state{kIdle};
};
static_assert(sizeof(CZlibWorkerInputStream::SWorker) == kRecordBytes, "a worker record is 64 bytes");

namespace {

// The worker thread: waits for a job, inflates its chunk in one call, reports, repeats.
uint32_t ZlibWorkerMain(CThread* thread, void* userData) {
    const auto& link = *static_cast<const CZlibWorkerInputStream::SWorkerLink*>(userData);
    auto& worker = *link.worker;
    z_stream stream{};
    stream.zalloc = &HeapAllocate;
    stream.zfree = &HeapRelease;
    bool haveState = false;
    for (;;) {
        // The state word first, then the wait: a job or stop handed over before this look
        // is seen here, one handed over after it comes with a wake that the wait finds
        // (the start gate may have taken the wake that came with the first job).
        const int32_t state = worker.state.load(std::memory_order_acquire);
        if (state == kStopRequested) {
            worker.state.exchange(kStopped, std::memory_order_acq_rel);
            link.finished->Set();
            break;
        }
        if (state != kHandedOver) {
            thread->WakeEvent().Wait(platform::os::INFINITE);
            continue;
        }
        // One state per worker, reset between chunks, so a chunk costs no allocation.
        haveState = haveState ? inflateReset(&stream) == Z_OK : inflateInit(&stream) == Z_OK;
        if (haveState) {
            stream.next_in = worker.input;
            stream.avail_in = static_cast<uInt>(worker.inputLength);
            stream.next_out = worker.output;
            stream.avail_out = static_cast<uInt>(worker.outputCapacity);
            if (inflate(&stream, Z_FINISH) == Z_STREAM_END) worker.outputLength = stream.total_out;
        }
        worker.state.exchange(kFinished, std::memory_order_acq_rel);
        link.finished->Set();
    }
    if (haveState) inflateEnd(&stream);
    return 0;
}

}  // namespace

CZlibWorkerInputStream::CZlibWorkerInputStream() = default;

CZlibWorkerInputStream::~CZlibWorkerInputStream() { Stop(); }

uint64_t CZlibWorkerInputStream::GetMemorySize(uint32_t maxChunkSize, int32_t workers) {
    if (workers < 0) workers = 0;
    const uint64_t count = static_cast<uint64_t>(workers);
    return count * kRecordBytes + count * (OutputBytes(maxChunkSize) + InputBytes(maxChunkSize)) +
           kSlackBytes;
}

bool CZlibWorkerInputStream::Create(uint32_t maxChunkSize, int32_t workers, IMemoryAllocator* allocator,
                                    const SZlibWorkerSettings* settings) {
    Close();
    Stop();
    if (maxChunkSize == 0 || workers < 1 || workers > kMaxWorkers ||
        InputBytes(maxChunkSize) > uint64_t(INT32_MAX)) {
        return false;
    }
    CCoreServices* services = EngineServices();
    if (services == nullptr) return false;
    if (allocator == nullptr) allocator = services->GetAllocator();
    if (allocator == nullptr) return false;
    const SZlibWorkerSettings defaults;
    const SZlibWorkerSettings& use = settings != nullptr ? *settings : defaults;

    if (m_finished == nullptr) m_finished = platform::os::Event::Create(platform::os::EventReset::Auto, false);
    if (m_finished == nullptr) return false;
    auto* memory =
        static_cast<uint8_t*>(allocator->AllocateZeroed(GetMemorySize(maxChunkSize, workers), kWorkerStreamTag));
    if (memory == nullptr) return false;
    m_allocator = allocator;
    m_memory = memory;
    m_maxChunkSize = maxChunkSize;
    m_stride = static_cast<uint32_t>(OutputBytes(maxChunkSize) + InputBytes(maxChunkSize));
    m_workers = reinterpret_cast<SWorker*>(memory + uint64_t(workers) * m_stride);
    const uint32_t stackSize =
        static_cast<uint32_t>(std::min<uint64_t>(use.stackSize, UINT32_MAX));
    for (int32_t i = 0; i < workers; ++i) {
        SWorker* worker = new (&m_workers[i]) SWorker;
        worker->output = memory + uint64_t(i) * m_stride;
        worker->input = worker->output + OutputBytes(maxChunkSize);
        worker->inputCapacity = static_cast<int32_t>(InputBytes(maxChunkSize));
        m_workerCount = i + 1;
        const int32_t processor = use.processors != nullptr ? use.processors[i] : use.firstProcessor + i;
        m_links[i] = SWorkerLink{worker, m_finished.get()};
        worker->thread = CreateNamedThread(services, &ZlibWorkerMain, &m_links[i], stackSize,
                                           use.priorityIndex, processor, "zlib_worker");
        if (worker->thread == nullptr) {
            Stop();
            return false;
        }
        worker->thread->Wake();  // opens the start gate; the worker then waits for jobs
    }
    return true;
}

CZlibWorkerInputStream::SWorker& CZlibWorkerInputStream::Current() const { return m_workers[m_current]; }

void CZlibWorkerInputStream::WaitForWorker(SWorker& worker) {
    int32_t tries = 0;
    while (worker.thread != nullptr) {
        const int32_t state = worker.state.load(std::memory_order_acquire);
        if (state == kHandedOver || state == kStopRequested) {
            if (tries < kYieldTries) {
                ++tries;
                worker.thread->Wake();
                platform::os::Sleep(0);
            } else {
                // The worker has been woken; it sets the event after its next state change.
                m_finished->Wait(platform::os::INFINITE);
            }
            continue;
        }
        if (state == kFinished) worker.state.exchange(kIdle, std::memory_order_acq_rel);
        return;
    }
}

uint32_t CZlibWorkerInputStream::HandOver(SWorker& worker, uint32_t length) {
    if (worker.outputPosition != worker.outputLength || length == 0) return 0;
    worker.outputPosition = 0;
    worker.outputLength = 0;
    // The chunk and the following length word must fit the input buffer; a longer chunk
    // cannot be one of this stream's and is refused unread.
    if (uint64_t(length) + 4 > uint64_t(worker.inputCapacity)) {
        DebugPrintf("zlib_worker: chunk of %u bytes exceeds the input capacity %d; stream ends\n",
                    length, worker.inputCapacity);
        return 0;
    }
    const uint64_t got = m_source->ReadBytes(worker.input, 0, uint64_t(length) + 4);
    if (got < length) return 0;  // the source ended inside the chunk
    worker.inputLength = static_cast<int32_t>(length);
    worker.state.exchange(kHandedOver, std::memory_order_acq_rel);
    worker.thread->Wake();
    // A source that ends right after the chunk has no length word: the chunk still counts.
    return got == uint64_t(length) + 4 ? LoadU32(worker.input + length) : 0;
}

void CZlibWorkerInputStream::HandNextAndAdvance() {
    m_nextLength = HandOver(Current(), m_nextLength);
    m_current = (m_current + 1) % m_workerCount;
}

uint64_t CZlibWorkerInputStream::Consume(SWorker& worker, uint8_t* out, uint64_t length) {
    const uint64_t count = std::min(length, worker.outputLength - worker.outputPosition);
    if (out != nullptr && count > 0) std::memcpy(out, worker.output + worker.outputPosition, count);
    worker.outputPosition += count;
    return count;
}

bool CZlibWorkerInputStream::Start(IInputStream* source, uint32_t chunkSize) {
    if (m_memory == nullptr || source == nullptr || chunkSize == 0 || chunkSize > m_maxChunkSize) {
        return false;
    }
    Close();
    uint8_t word[4];
    if (source->ReadBytes(word, 0, 4) < 4) return false;
    m_source = source;
    m_chunkSize = chunkSize;
    uint32_t pending = LoadU32(word);
    for (int32_t i = 0; i < m_workerCount; ++i) {
        SWorker& worker = m_workers[i];
        worker.source = source;
        worker.outputCapacity = static_cast<int32_t>(chunkSize);
        pending = HandOver(worker, pending);
    }
    m_nextLength = pending;
    m_current = 0;
    return true;
}

uint64_t CZlibWorkerInputStream::ReadBytes(void* buffer, uint64_t offset, uint64_t length) {
    if (m_source == nullptr || buffer == nullptr) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer) + offset;
    uint64_t done = 0;
    while (done < length) {
        SWorker& worker = Current();
        WaitForWorker(worker);
        const uint64_t moved = Consume(worker, out + done, length - done);
        done += moved;
        if (worker.outputPosition == worker.outputLength) HandNextAndAdvance();
        if (moved == 0) break;
    }
    return done;
}

bool CZlibWorkerInputStream::ReadByte(uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

uint64_t CZlibWorkerInputStream::Skip(uint64_t count) {
    if (m_source == nullptr) return 0;
    // 1. What the current worker already holds.
    WaitForWorker(Current());
    uint64_t consumed = Consume(Current(), nullptr, count);
    const uint64_t rest = count - consumed;
    uint64_t whole = rest / m_chunkSize;
    const uint64_t tail = rest % m_chunkSize;
    // 2. Chunks beyond what the workers hold are dropped in the source without inflating.
    while (whole >= uint64_t(m_workerCount) && m_nextLength != 0) {
        if (m_source->Skip(m_nextLength) < m_nextLength) {
            Close();
            return consumed;
        }
        uint8_t word[4];
        m_nextLength = m_source->ReadBytes(word, 0, 4) == 4 ? LoadU32(word) : 0;
        consumed += m_chunkSize;
        --whole;
    }
    // 3..5. The rest goes through the workers in order.
    if (Current().outputPosition == Current().outputLength) HandNextAndAdvance();
    for (uint64_t i = 0; i < whole; ++i) {
        SWorker& worker = Current();
        WaitForWorker(worker);
        consumed += Consume(worker, nullptr, m_chunkSize);
        if (worker.outputPosition == worker.outputLength) HandNextAndAdvance();
    }
    SWorker& worker = Current();
    WaitForWorker(worker);
    consumed += Consume(worker, nullptr, tail);
    if (worker.outputPosition == worker.outputLength) HandNextAndAdvance();
    return consumed;
}

void CZlibWorkerInputStream::Close() {
    if (m_source == nullptr) return;
    for (int32_t i = 0; i < m_workerCount; ++i) {
        SWorker& worker = m_workers[i];
        WaitForWorker(worker);
        worker.outputPosition = 0;
        worker.outputLength = 0;
        worker.source = nullptr;
    }
    m_source->Close();
    m_source = nullptr;
    m_chunkSize = 0;
    m_current = 0;
    m_nextLength = 0;
}

void CZlibWorkerInputStream::Stop() {
    for (int32_t i = 0; i < m_workerCount; ++i) {
        SWorker& worker = m_workers[i];
        if (worker.thread != nullptr) {
            WaitForWorker(worker);
            worker.state.exchange(kStopRequested, std::memory_order_acq_rel);
            WaitForWorker(worker);  // until it answers 40
            worker.thread->Join();
            worker.thread->Release();
        }
        worker.~SWorker();
    }
    if (m_memory != nullptr && m_allocator != nullptr) m_allocator->Free(m_memory);
    m_allocator = nullptr;
    m_source = nullptr;
    m_memory = nullptr;
    m_workers = nullptr;
    m_chunkSize = 0;
    m_workerCount = 0;
    m_current = 0;
    m_nextLength = 0;
    m_stride = 0;
    m_maxChunkSize = 0;
}

} // namespace jxgl
