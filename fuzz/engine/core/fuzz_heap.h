#pragma once
// Set-up shared by the object-system fuzz targets: a failed check that stops the run where
// it is, one 64 MiB heap per process (so a target can compare its used size before and after
// each input to see that nothing leaked), and a small object system over that heap.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fuzz_heap {

/// Stops the run (the fuzzer reports the input) when `condition` is false.
inline void Check(bool condition) {
    if (!condition) std::abort();
}

/// The process's fuzz heap, set up on first use.
inline jxgl::CMemoryAllocator& Heap() {
    static std::vector<std::uint8_t> block(std::size_t{64} << 20);
    static jxgl::CMemoryAllocator heap;
    if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size(), 4, 4, 16);
    return heap;
}

/// A new object system with room for 16 objects, both allocators on the fuzz heap.
inline std::unique_ptr<quon::CQuonSystem> MakeSystem() {
    quon::SQuonSystemSetup setup;
    setup.mainAllocator = &Heap();
    setup.secondAllocator = &Heap();
    setup.objectCapacity = 16;
    return std::make_unique<quon::CQuonSystem>(setup);
}

} // namespace fuzz_heap
