#pragma once
// An input stream that inflates a chunked zlib source ahead of its reader on a ring of
// "zlib_worker" threads, one chunk per thread, so inflation overlaps with consumption.
//
//   jxgl::CZlibWorkerInputStream stream;
//   if (!stream.Create(16384, 2, nullptr, nullptr)) return false;   // memory and idle workers
//   if (!stream.Start(&source, 16384)) return false;                 // chunk size <= maximum
//   stream.ReadBytes(buffer, 0, length);
//   stream.Close();                                                  // closes `source` too
//   stream.Stop();                                                   // ends the workers
//
// Source format: records {u32 compressed length L (little-endian); L bytes of zlib data}.
// Every chunk inflates to exactly the chunk size except the last; the sequence ends with a
// length of 0 or with the end of the source. Handing a chunk to a worker reads the chunk
// and the following length word in one go. A chunk that does not inflate completely gives
// no bytes (the reader gets fewer than asked and the stream goes on with the next chunk); a
// chunk longer than a worker's input buffer (about 1.2 x the maximum chunk size) is
// refused unread and ends the stream like a source that ends early.
//
// Memory is fixed at Create: per worker an output buffer of M rounded up to 16 and an input
// buffer of that x 12 / 10 rounded up to 16, then one 64-byte record per worker. Nothing is
// allocated while reading except each worker's zlib state, made once on its own thread.
//
// Hand-over: each worker record has a state word, changed only by atomic exchange.
// 0 idle, 10 job handed over (set by the reader after filling the input), 20 job finished
// (set by the worker after filling the output), 30 stop requested (reader), 40 stopped
// (worker). The reader exchanges 20 for 0 before touching the output. One reader thread.
// A reader that finds a worker still busy wakes it and yields a few times; when that is not
// enough it sleeps on the stream's auto-reset "finished" event, which every worker sets
// after each change it makes to its state word (a signal latched before the reader sleeps
// is never lost; a stale one costs one more look).

#include "engine/file/stream/input_stream.h"

#include <cstdint>
#include <memory>

namespace platform::os {
class Event;
}

namespace jxgl {

class IMemoryAllocator;

/// Thread settings of the workers; every field optional.
struct SZlibWorkerSettings {
    int32_t priorityIndex = 3;          ///< into kThreadPriorities (3: normal)
    uint64_t stackSize = 32768;         ///< bytes asked for each worker
    int32_t firstProcessor = 0;         ///< worker i prefers processor firstProcessor + i
    const int32_t* processors = nullptr;  ///< or, when given, processors[i]
};

/// Inflates a chunked zlib source on worker threads (see the file comment).
class CZlibWorkerInputStream final : public IInputStream {
public:
    /// Largest worker count Create accepts.
    static constexpr int32_t kMaxWorkers = 64;

    CZlibWorkerInputStream();
    /// Stop.
    ~CZlibWorkerInputStream() override;
    CZlibWorkerInputStream(const CZlibWorkerInputStream&) = delete;
    CZlibWorkerInputStream& operator=(const CZlibWorkerInputStream&) = delete;

    /// Bytes Create takes for chunks of at most `maxChunkSize` on `workers` threads.
    static uint64_t GetMemorySize(uint32_t maxChunkSize, int32_t workers);

    /// Closes and stops anything running, then takes the memory (from `allocator`, or the core
    /// services' allocator when null) and makes the workers. False (nothing kept) when the
    /// sizes are out of range (chunk size 0, workers outside 1..kMaxWorkers), there are no
    /// services, or memory or a thread cannot be had.
    bool Create(uint32_t maxChunkSize, int32_t workers, IMemoryAllocator* allocator,
                const SZlibWorkerSettings* settings);
    /// Begins reading `source` in chunks of `chunkSize`; the first chunks are handed to the
    /// workers at once. False without memory, with a null source, a chunk size of 0 or above
    /// the maximum, or a source shorter than one length word.
    bool Start(IInputStream* source, uint32_t chunkSize);
    /// Waits for the workers, forgets every chunk and closes the source.
    void Close() override;
    /// Passes over `count` bytes; whole chunks far enough ahead are skipped in the source
    /// without inflating them, each counted as a full chunk. Answers the bytes passed (past
    /// the end of the data, a last chunk dropped unread still counts as a full chunk).
    uint64_t Skip(uint64_t count) override;
    bool ReadByte(uint8_t& out) override;
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override;
    /// Ends the workers and frees the memory.
    void Stop();

    /// Whether Create has made the workers.
    bool IsCreated() const { return m_memory != nullptr; }
    /// The worker count (0 before Create).
    int32_t GetWorkerCount() const { return m_workerCount; }

    struct SWorker;
    /// What a worker thread is given: its record and the stream's "finished" event.
    struct SWorkerLink {
        SWorker* worker = nullptr;
        platform::os::Event* finished = nullptr;
    };

private:
    void WaitForWorker(SWorker& worker);
    uint32_t HandOver(SWorker& worker, uint32_t length);
    uint64_t Consume(SWorker& worker, uint8_t* out, uint64_t length);
    void HandNextAndAdvance();
    SWorker& Current() const;

    IMemoryAllocator* m_allocator = nullptr;
    IInputStream* m_source = nullptr;
    uint8_t* m_memory = nullptr;
    SWorker* m_workers = nullptr;
    uint32_t m_chunkSize = 0;
    int32_t m_workerCount = 0;
    int32_t m_current = 0;
    uint32_t m_nextLength = 0;
    uint32_t m_stride = 0;
    uint32_t m_maxChunkSize = 0;
    std::unique_ptr<platform::os::Event> m_finished;  // auto reset; set by every worker
    SWorkerLink m_links[kMaxWorkers];
};

} // namespace jxgl

using jxgl::CZlibWorkerInputStream;
using jxgl::SZlibWorkerSettings;
