// Parallel-for over std::thread helpers; see parallel_for.h.

#include "platform/os/thread/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::os {

void ParallelFor(std::uint64_t count, std::uint32_t threads, const std::function<void(std::uint64_t)>& body) {
    if (count == 0) return;
    const std::uint64_t helpers = std::min<std::uint64_t>(threads > 1 ? threads - 1 : 0, count - 1);
    if (helpers == 0) {
        for (std::uint64_t i = 0; i < count; ++i) body(i);
        return;
    }
    // Indices are claimed one at a time (a dynamic schedule with chunks of one); relaxed
    // ordering is enough for the counter, and join() orders every body's writes before return.
    std::atomic<std::uint64_t> next{0};
    auto run = [&] {
        for (std::uint64_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed))
            body(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::uint64_t k = 0; k < helpers; ++k) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // the threads already running share the rest
        }
    }
    run();
    for (std::thread& thread : pool) thread.join();
}

} // namespace platform::os
