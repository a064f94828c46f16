// Radix sort jobs, their tables and the sort-method chains (see radix_sort.h).

#include "engine/render/view/radix_sort.h"

#include "engine/core/memory/memory_allocator.h"

#include <utility>

namespace quon {

template <std::uint32_t KeyOffset, std::uint32_t Depth>
void RunRadixSortJob(const SSortWorker* worker, std::uint32_t count, void** array,
                     jxgl::IMemoryAllocator* systemAllocator) {
    const jxgl::SAllocTag tag{kViewRequester, 0, nullptr};
    const std::uint64_t bytes = std::uint64_t{count} * sizeof(void*);
    if (worker != nullptr && count <= kSortStackElements) {
        alignas(16) void* stackScratch[kSortStackElements];
        RadixSortPointers<KeyOffset, Depth>(array, stackScratch, count);
        return;
    }
    jxgl::IMemoryAllocator* allocator = worker != nullptr ? worker->allocator : systemAllocator;
    void** scratch = allocator != nullptr ? static_cast<void**>(allocator->Allocate(bytes != 0 ? bytes : 16, tag)) : nullptr;
    RadixSortPointers<KeyOffset, Depth>(array, scratch, count);  // a null scratch leaves the order
    if (scratch != nullptr) allocator->Free(scratch);
}

namespace radix_sort {

template <std::uint32_t Depth, std::uint32_t... Slot>
void FillTable(SortJob out[kSortKeySlots], std::integer_sequence<std::uint32_t, Slot...>) {
    ((out[Slot] = &RunRadixSortJob<Slot * 8, Depth>), ...);
}

} // namespace radix_sort

void SortJobTableEntries(SortJob out[kSortKeySlots]) {
    radix_sort::FillTable<1>(out, std::make_integer_sequence<std::uint32_t, kSortKeySlots>{});
}

void SortJobTableItems(SortJob out[kSortKeySlots]) {
    radix_sort::FillTable<2>(out, std::make_integer_sequence<std::uint32_t, 14>{});
    out[14] = &RunRadixSortJob<8, 1>;
    out[15] = &RunRadixSortJob<120, 2>;
    out[16] = &RunRadixSortJob<128, 2>;
}

std::uint32_t DecodeSortChain(const std::uint16_t* chain, std::uint32_t n, std::uint32_t* slots) {
    auto active = [&](std::uint32_t i) { return (chain[i] >> 13) != 0; };
    auto next = [&](std::uint32_t i) { return (chain[i] >> 8) & 31u; };
    // The first slot is the active entry no active entry names as its next.
    bool named[32] = {};
    std::uint32_t activeCount = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!active(i)) continue;
        ++activeCount;
        if (next(i) < n) named[next(i)] = true;
    }
    std::uint32_t first = n;
    for (std::uint32_t i = 0; i < n && first == n; ++i) {
        if (active(i) && !named[i]) first = i;
    }
    std::uint32_t written = 0;
    // One step per active entry: a chain that loops back stops after activeCount slots.
    for (std::uint32_t i = first; i < n && written < activeCount && active(i); i = next(i)) slots[written++] = i;
    return written;
}

void RunSortChain(const SSortWorker* worker, const std::uint16_t* chain, std::uint32_t n, void** array,
                  std::uint32_t count, jxgl::IMemoryAllocator* systemAllocator) {
    SortJob table[kSortKeySlots];
    if (n == 2) {
        SortJobTableEntries(table);
    } else {
        SortJobTableItems(table);
    }
    std::uint32_t slots[32];
    const std::uint32_t steps = DecodeSortChain(chain, n < 32 ? n : 31, slots);
    for (std::uint32_t i = 0; i < steps; ++i) table[slots[i]](worker, count, array, systemAllocator);
}

} // namespace quon
