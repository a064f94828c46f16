#pragma once
// ViewItemList: a per-view list of up to four parallel streams under one spin lock, and the
// pools of a view frame that hand such lists out. Lights and volume items append compact
// records (one element in every stream) that the clustered passes read; item i is element i
// of every stream. A list is made once by its pool and lives as long as the frame; every
// frame it is reset to its stored arrays.
//
//   quon::ViewItemList* list = pool.Get();              // reset to empty, or null
//   void* out[4];
//   if (quon::AppendViewItems(list, 1, out)) Write(out);
//   quon::ResetItemListPool(&pool);                     // the frame is released
//
// A stream that runs full leaves the others advanced: their reserved elements hold empty
// items (zero bytes) that consumers skip.

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// One stream: {base, fill offset in bytes, capacity in bytes}.
struct SItemStream {
    std::uint8_t* base = nullptr;
    std::uint64_t fill = 0;
    std::uint64_t capacity = 0;
};

struct ViewItemList {
    ViewItemList* freeLink = nullptr;   ///< next list of the pool's free chain
    ViewItemList* chainLink = nullptr;  ///< next list of the pool's chain of all lists
    SItemStream streams[4];
    std::atomic<std::uint32_t> lock{0};
    std::uint32_t streamCount = 0;
    std::uint32_t elementSizes[4] = {};
    std::uint8_t* storedBase[4] = {};   ///< the list's CPU arrays
    std::uint64_t storedCapacity[4] = {};
    std::int32_t indexWord = -1;        ///< light lists: set to -1 when warmed up
};

/// Reserves `count` elements in every stream under the list's lock; out[s] is the stream's
/// space or null where it did not fit (that stream is unchanged). True only when every stream
/// had room. Streams that fitted on a failed append are zero-filled (empty items).
bool AppendViewItems(ViewItemList* list, std::uint32_t count, void** out);
/// Under the list's lock: every stream back to its stored base, fill 0, capacity the stored
/// capacity (0 when the stored base is null).
void ResetItemList(ViewItemList* list);

/// A pool of item lists of one kind.
struct SItemListPool {
    std::atomic<std::uint32_t> lock{0};
    ViewItemList* freeChain = nullptr;
    ViewItemList* allChain = nullptr;
    std::uint32_t streamCount = 1;
    std::uint32_t elementSizes[4] = {};
    std::uint32_t elementCount = 0;     ///< per stream; 0: the pool makes lists of capacity 0
    jxgl::IMemoryAllocator* allocator = nullptr;
    std::uint32_t created = 0;
};
/// Sets the pool's layout and element count (the frame's set-up); lists made before keep theirs.
void ConfigureItemListPool(SItemListPool* pool, jxgl::IMemoryAllocator* allocator, std::uint32_t streamCount,
                           const std::uint32_t* elementSizes, std::uint32_t elementCount);
/// Under the pool's lock: pops a list (reset to empty) or makes one; null when memory is short.
ViewItemList* GetItemList(SItemListPool* pool);
/// Under the pool's lock: every list of the pool free again and reset.
void ResetItemListPool(SItemListPool* pool);
/// Frees every list of the pool.
void ReleaseItemListPool(SItemListPool* pool);

} // namespace quon
