#pragma once
// Test support for the task scheduler and task graph tests: one thread-safe engine heap over
// a block of the test's own, so workers and tasks share one arena as in the engine.

#include "engine/core/memory/locked_memory_allocator.h"
#include "platform/os/sync/critical_section.h"
#include "tests/engine/core/core_services_fixture.h"

#include <cstddef>

namespace test {

class TaskArena {
public:
    explicit TaskArena(std::size_t size = std::size_t{32} << 20) : m_block(size), m_heap(m_lock) {
        m_heap.Initialize(m_block.Data(), m_block.Size(), 4, 4, 16);
    }
    ~TaskArena() { m_heap.Detach(); }
    TaskArena(const TaskArena&) = delete;
    TaskArena& operator=(const TaskArena&) = delete;

    jxgl::IMemoryAllocator* Get() { return &m_heap; }
    std::uint64_t Used() { return m_heap.GetUsedSize(); }

private:
    AlignedBlock m_block;
    platform::os::CriticalSection m_lock;
    jxgl::CLockedMemoryAllocator m_heap;
};

} // namespace test
