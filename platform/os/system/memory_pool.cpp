#include "platform/os/system/memory_pool.h"

#include <atomic>
#include <sys/mman.h>

namespace platform::os {

namespace memory_pool {
std::atomic<int> g_injectedFailures{0};
} // namespace memory_pool

using namespace memory_pool;

void* ReserveMemoryPool(size_t bytes) {
    if (bytes == 0) return nullptr;
    for (int left = g_injectedFailures.load(); left > 0;) {
        if (g_injectedFailures.compare_exchange_weak(left, left - 1)) return nullptr;
    }
    // MAP_NORESERVE: the pool is as large as the game's whole memory budget, but only the
    // pages a heap really touches are ever backed.
    void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

void ReleaseMemoryPool(void* base, size_t bytes) {
    if (base != nullptr) munmap(base, bytes);
}

void InjectMemoryPoolFailures(int count) { g_injectedFailures.store(count); }

} // namespace platform::os
