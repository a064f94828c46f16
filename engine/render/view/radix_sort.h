#pragma once
// The view's sorts: stable least-significant-digit radix sorts on unsigned 64-bit keys that
// stand at byte offset 8 x slot inside the sorted records. The sorted array holds pointers
// (Depth 1: to the record; Depth 2: to a pointer to the record); only pointers move. Every
// sort runs all eight byte passes, so the result never depends on the keys' spread, and
// running the jobs of slots s1, s2, .. sn in turn orders by sn, ties by s(n-1), and so on.
//
//   void* scratch[n];
//   quon::RadixSortPointers<8, 1>(entries, scratch, n);          // by DisplayListEntry::key
//   quon::RunSortChain(worker, chain, 15, items, n, allocator);   // a sub-view's sort methods
//
// The one sort of the view module: the view passes' parallel draw-list sort calls it too.

#include <cstddef>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// Requester id of the sort jobs' scratch arrays.
inline constexpr std::uint32_t kViewRequester = 12393;
/// Largest element count whose scratch array a job keeps on its stack (16384 bytes).
inline constexpr std::uint32_t kSortStackElements = 2048;
/// Key slots of the job tables.
inline constexpr std::uint32_t kSortKeySlots = 17;

/// The worker a sort job runs on: the allocator its system leads to.
struct SSortWorker {
    jxgl::IMemoryAllocator* allocator = nullptr;
};

namespace radix_sort_detail {
template <std::uint32_t KeyOffset, std::uint32_t Depth>
inline std::uint64_t KeyOf(const void* element) {
    const auto* record = static_cast<const std::uint8_t*>(element);
    if constexpr (Depth == 2) record = *reinterpret_cast<const std::uint8_t* const*>(record);
    std::uint64_t key;
    __builtin_memcpy(&key, record + KeyOffset, sizeof(key));
    return key;
}
} // namespace radix_sort_detail

/// Sorts `count` pointers of `array` ascending by the key at `KeyOffset` (stable), using
/// `scratch` (at least `count` pointers). False, array untouched, for a null scratch array.
template <std::uint32_t KeyOffset, std::uint32_t Depth>
bool RadixSortPointers(void** array, void** scratch, std::uint64_t count) {
    static_assert(Depth == 1 || Depth == 2, "one or two pointers to the record");
    if (scratch == nullptr) return false;
    void** source = array;
    void** destination = scratch;
    std::uint32_t histogram[512];
    for (std::uint32_t shift = 0; shift < 64; shift += 8) {
        std::uint32_t* countOf = histogram;
        std::uint32_t* position = histogram + 256;
        for (std::uint32_t d = 0; d < 512; ++d) histogram[d] = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            ++countOf[(radix_sort_detail::KeyOf<KeyOffset, Depth>(source[i]) >> shift) & 255u];
        }
        position[0] = 0;
        for (std::uint32_t d = 1; d < 256; ++d) position[d] = position[d - 1] + countOf[d - 1];
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t d = (radix_sort_detail::KeyOf<KeyOffset, Depth>(source[i]) >> shift) & 255u;
            destination[position[d]++] = source[i];
        }
        void** swap = source;
        source = destination;
        destination = swap;
    }
    return true;  // eight passes: the result is back in `array`
}

/// A sort job: (worker or null, count, array, system allocator). Without a worker the
/// scratch array comes from `systemAllocator`; with one it lives on the stack up to 2048
/// elements, else it comes from the worker's allocator. An allocation failure leaves the
/// array in its input order.
using SortJob = void (*)(const SSortWorker* worker, std::uint32_t count, void** array,
                         jxgl::IMemoryAllocator* systemAllocator);

/// The job of `KeyOffset` and `Depth`.
template <std::uint32_t KeyOffset, std::uint32_t Depth>
void RunRadixSortJob(const SSortWorker* worker, std::uint32_t count, void** array,
                     jxgl::IMemoryAllocator* systemAllocator);

/// Entry k: the Depth-1 job of slot k (arrays of DisplayListEntry pointers: slot 0 orders by
/// draw-item address, slot 1 by the entry's key).
void SortJobTableEntries(SortJob out[kSortKeySlots]);
/// Entry k: the Depth-2 job of slot k (the key inside the draw item an entry points at),
/// except entry 14, the Depth-1 job of slot 1 (offset 112 lies past a 112-byte draw item).
void SortJobTableItems(SortJob out[kSortKeySlots]);

/// Decodes a sort-method chain of `n` 16-bit entries (bits 13..15 non-zero: active; bits
/// 8..12 the next entry, n = end; bits 0..7 priority) into key slots in order; answers how
/// many (at most n; 0 when no active entry or no first entry).
std::uint32_t DecodeSortChain(const std::uint16_t* chain, std::uint32_t n, std::uint32_t* slots);

/// Runs the jobs of the chain's slots in order on `array` (table by n: 2 entries, 15 items).
void RunSortChain(const SSortWorker* worker, const std::uint16_t* chain, std::uint32_t n, void** array,
                  std::uint32_t count, jxgl::IMemoryAllocator* systemAllocator);

} // namespace quon
