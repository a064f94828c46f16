#pragma once
// A work stream: the queue in which a collision world collects one step's narrow-phase work.
// Fixed-size records, each with the function that processes it, are pushed, executed all at
// once (serially, on parallel-for threads or as jobs) and then read back in order.
//
//   stream.Setup(&heap, &heap, recordSize);
//   stream.Push(request, 1);
//   stream.RunSerial();
//   while (void* record = stream.PopNext()) Use(record);
//   stream.ResetCursor();
//
// Records and their callback pointers share one allocation: capacity records, then capacity
// callback pointers.

#include <atomic>
#include <cstdint>

namespace jxgl {

class IMemoryAllocator;
class JobGroup;

/// The processing function of one record.
using WorkStreamCallback = void (*)(void* record);

/// What a push copies into the stream.
struct WorkStreamRequest {
    const void* data;               ///< one record's bytes
    WorkStreamCallback callback;    ///< may be null (the slot's previous callback stays)
    uint32_t kindA;                 ///< carried for the caller, not read
    uint32_t kindB;
    uint64_t initialCapacity;       ///< capacity of the first growth
    uint64_t growthStep;
};

/// A queue of fixed-size records with callbacks.
class WorkStream {
public:
    WorkStream() = default;
    ~WorkStream() { Release(); }
    WorkStream(const WorkStream&) = delete;
    WorkStream& operator=(const WorkStream&) = delete;

    /// Stores the allocators and the record size; the thread count becomes the processor count.
    bool Setup(IMemoryAllocator* allocator, IMemoryAllocator* jobAllocator, uint64_t recordSize);
    /// Appends one record (growing when full); false when growing fails.
    bool Push(const WorkStreamRequest& request, uint64_t capacityFactor);
    /// Runs every callback in order on this thread.
    bool RunSerial();
    /// Runs the callbacks on the parallel-for threads.
    bool RunParallel();
    /// Runs the callbacks as min(count, 12) jobs of consecutive records.
    bool RunJobs(JobGroup& jobs);
    /// The next record once every record has run; null before that and at the end.
    void* PopNext();
    void ResetCursor() { m_cursor = 0; }
    /// Count 0 under the lock; the buffer stays.
    void Clear();
    /// Frees the buffer.
    void Release();

    uint64_t Count() const { return m_count.load(std::memory_order_acquire); }
    uint64_t Executed() const { return m_executed.load(std::memory_order_acquire); }
    uint64_t Capacity() const { return m_capacity; }
    uint64_t RecordSize() const { return m_recordSize; }
    /// Record i (i < Count()).
    void* Record(uint64_t i) const { return m_records + i * m_recordSize; }
    /// Whether every pushed record has run.
    bool IsExecuted() const { return Executed() == Count(); }

private:
    bool Grow(uint64_t a, uint64_t b);
    void RunRange(uint64_t first, uint64_t end) const;

    std::atomic<uint64_t> m_count{0};
    std::atomic<uint64_t> m_executed{0};
    uint64_t m_cursor = 0;
    uint64_t m_recordSize = 0;
    uint64_t m_capacity = 0;
    int32_t m_threadCount = 1;
    WorkStreamCallback* m_callbacks = nullptr;
    unsigned char* m_records = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    IMemoryAllocator* m_jobAllocator = nullptr;
    std::atomic<uint32_t> m_lock{0};
};

} // namespace jxgl
