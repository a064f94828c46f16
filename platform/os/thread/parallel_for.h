#pragma once
// A parallel-for: runs body(i) for every i in [0, count) on up to `threads` threads (the calling
// thread is one of them), handing out indices one at a time as threads become free. It returns
// once every index has run. Bodies of different indices must not depend on each other; what
// they compute must not depend on which thread runs them.
//
//   platform::os::ParallelFor(records, platform::os::GetProcessorCount(),
//                             [&](std::uint64_t i) { Process(i); });
//
// threads ≤ 1, or a count of 0 or 1, runs everything on the calling thread in index order. A
// helper thread that cannot be started leaves its share to the threads that did start.

#include <cstdint>
#include <functional>

namespace platform::os {

/// Runs body(i) for i in [0, count) on at most `threads` threads; returns when all are done.
void ParallelFor(std::uint64_t count, std::uint32_t threads, const std::function<void(std::uint64_t)>& body);

} // namespace platform::os
