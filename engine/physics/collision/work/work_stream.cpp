// Work streams of the collision world; see work_stream.h.

#include "engine/physics/collision/work/work_stream.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/work/job_group.h"
#include "platform/os/system/system_info.h"
#include "platform/os/thread/parallel_for.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace jxgl {

namespace work_stream {

constexpr SAllocTag kStreamTag{17, 0, nullptr};
constexpr uint64_t kMaxJobs = 12;

class WorkStreamJob final : public ICollisionJob {
public:
    void Run() override {
        for (uint64_t i = first; i < end; ++i) callbacks[i](records + i * recordSize);
    }
    const WorkStreamCallback* callbacks = nullptr;
    unsigned char* records = nullptr;
    uint64_t recordSize = 0;
    uint64_t first = 0;
    uint64_t end = 0;
};

} // namespace work_stream

using namespace work_stream;

bool WorkStream::Setup(IMemoryAllocator* allocator, IMemoryAllocator* jobAllocator, uint64_t recordSize) {
    m_allocator = allocator;
    m_jobAllocator = jobAllocator;
    m_recordSize = recordSize;
    m_threadCount = int32_t(platform::os::GetProcessorCount());
    return true;
}

bool WorkStream::Grow(uint64_t a, uint64_t b) {
    const uint64_t count = m_count.load(std::memory_order_relaxed);
    uint64_t capacity = m_capacity != 0 ? m_capacity : std::max(a, b);
    if (b == 0 && capacity <= count) b = std::max<uint64_t>(count, 1);
    while (capacity <= count) capacity += b;
    const uint64_t recordBytes = capacity * m_recordSize;
    const uint64_t bytes = recordBytes + capacity * sizeof(WorkStreamCallback);
    auto* buffer = static_cast<unsigned char*>(m_allocator->AllocateAligned(bytes, 16, kStreamTag));
    if (buffer == nullptr) return false;
    auto* callbacks = reinterpret_cast<WorkStreamCallback*>(buffer + recordBytes);
    std::memset(callbacks, 0, capacity * sizeof(WorkStreamCallback));
    if (m_records != nullptr) {
        std::memcpy(buffer, m_records, count * m_recordSize);
        std::memcpy(callbacks, m_callbacks, count * sizeof(WorkStreamCallback));
        m_allocator->Free(m_records);
    }
    m_records = buffer;
    m_callbacks = callbacks;
    m_capacity = capacity;
    return true;
}

bool WorkStream::Push(const WorkStreamRequest& request, uint64_t capacityFactor) {
    CSpinLockScope guard(m_lock);
    const uint64_t count = m_count.load(std::memory_order_relaxed);
    if (count >= m_capacity && !Grow(request.initialCapacity * capacityFactor, request.growthStep)) return false;
    if (request.callback != nullptr) m_callbacks[count] = request.callback;
    std::memcpy(m_records + count * m_recordSize, request.data, m_recordSize);
    // Release: a reader that sees the new count sees the record's bytes.
    m_count.fetch_add(1, std::memory_order_release);
    return true;
}

void WorkStream::RunRange(uint64_t first, uint64_t end) const {
    for (uint64_t i = first; i < end; ++i)
        if (m_callbacks[i] != nullptr) m_callbacks[i](m_records + i * m_recordSize);
}

bool WorkStream::RunSerial() {
    if (m_callbacks == nullptr) return true;
    m_executed.store(0, std::memory_order_relaxed);
    const uint64_t count = Count();
    RunRange(0, count);
    m_executed.store(count, std::memory_order_release);
    return true;
}

bool WorkStream::RunParallel() {
    CSpinLockScope guard(m_lock);
    if (m_callbacks == nullptr) return true;
    m_executed.store(0, std::memory_order_relaxed);
    const uint64_t count = Count();
    platform::os::ParallelFor(count, uint32_t(std::max(m_threadCount, 1)), [this](uint64_t i) { RunRange(i, i + 1); });
    m_executed.store(count, std::memory_order_release);
    return true;
}

bool WorkStream::RunJobs(JobGroup& jobs) {
    CSpinLockScope guard(m_lock);
    if (m_callbacks == nullptr) return true;
    m_executed.store(0, std::memory_order_relaxed);
    const uint64_t count = Count();
    const uint64_t n = std::min(count, kMaxJobs);
    const uint64_t per = (count + kMaxJobs - 1) / kMaxJobs;
    if (n > 0) {
        std::vector<WorkStreamJob> list(n);
        uint64_t next = 0;
        for (WorkStreamJob& job : list) {
            job.callbacks = m_callbacks;
            job.records = m_records;
            job.recordSize = m_recordSize;
            job.first = next;
            job.end = std::min(count, next + per);
            next = job.end;
        }
        // Jobs with no callback on a record skip it as RunRange does.
        for (WorkStreamJob& job : list)
            for (uint64_t i = job.first; i < job.end; ++i)
                if (m_callbacks[i] == nullptr) m_callbacks[i] = [](void*) {};
        jobs.Begin(uint32_t(n));
        for (WorkStreamJob& job : list) jobs.Submit(&job);
        jobs.Wait();
    }
    m_executed.store(count, std::memory_order_release);
    return true;
}

void* WorkStream::PopNext() {
    if (Executed() < Count()) return nullptr;
    CSpinLockScope guard(m_lock);
    if (m_cursor < Count()) return Record(m_cursor++);
    return nullptr;
}

void WorkStream::Clear() {
    CSpinLockScope guard(m_lock);
    m_count.store(0, std::memory_order_release);
    m_executed.store(0, std::memory_order_release);
    m_cursor = 0;
}

void WorkStream::Release() {
    if (m_records != nullptr && m_allocator != nullptr) m_allocator->Free(m_records);
    m_records = nullptr;
    m_callbacks = nullptr;
    m_capacity = 0;
    m_count.store(0);
    m_executed.store(0);
    m_cursor = 0;
}

} // namespace jxgl
