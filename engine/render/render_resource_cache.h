#pragma once
// quon::CRenderResourceCache: the renderer's interning table of render values. Acquiring a
// value answers the one entry with equal content (kind, count and bytes), creating a copy
// with count 1 on first use; every acquire adds a reference and every release drops one.
// The last release retires the entry: the resources it references go to the renderer's
// deferred release list, and the values a list (kind 21) holds are released in turn.
//
//   quon::CRenderResourceCache cache(allocator, &releaseList);
//   quon::RenderValue* a = cache.Acquire(context, request);   // count 1
//   quon::RenderValue* b = cache.Acquire(context, request);   // a == b, count 2
//   cache.Release(context, a);                                // 1
//   cache.Release(context, b);                                // 0: retired
//
// What a copy does with each kind's elements:
//   13, 23, 24, 26, 27  a reference is taken on each resource;
//   14                  the same, under the engine's global lock (OS objects);
//   15                  a reference on the resource at the start of each 24-byte element;
//   16                  a reference on each non-null resource;
//   18                  bytes 66..67 and 72..79 of each 80-byte block are cleared;
//   20                  the resource is adopted: no reference is taken, the retire releases it;
//   21                  each member value is itself acquired (null members stay null);
//   22                  only the twelve values at bytes 4..51 are kept; a resource stored in
//                       the slot at bytes 56..63 later is released when the entry retires;
//   28                  the 32-bit value after the first 8 bytes is cleared;
//   others              plain copies.
//
// Any thread may acquire and release. Lookups share the cache's reader/writer word and only
// change counts atomically; inserts and removals take it alone; copies and retirements run
// outside it.

#include "engine/core/memory/memory_allocator.h"
#include "engine/render/render_value.h"

#include <atomic>
#include <cstdint>
#include <set>

namespace quon {

class CTaskContext;
class CDeferredReleaseList;

class CRenderResourceCache {
public:
    /// Entries and their data come from `allocator` (the C++ heap when null); retired
    /// references go to `releaseList` (released at once when null).
    explicit CRenderResourceCache(jxgl::IMemoryAllocator* allocator = nullptr,
                                  CDeferredReleaseList* releaseList = nullptr);
    /// Frees every entry still held without releasing what it references (the renderer
    /// tears down after the GPU objects are gone).
    ~CRenderResourceCache();
    CRenderResourceCache(const CRenderResourceCache&) = delete;
    CRenderResourceCache& operator=(const CRenderResourceCache&) = delete;

    /// The entry equal to `value`, with one more reference for the caller; null for an
    /// unknown kind or when memory is short (nothing stays referenced then). `context` is
    /// the caller's task context (waits help the scheduler), or null.
    RenderValue* Acquire(CTaskContext* context, const RenderValue& value);
    /// Drops one reference from the entry equal to `value` (or `value` itself when it is an
    /// entry no longer found by content); answers the remaining count, 0 when retired.
    std::uint32_t Release(CTaskContext* context, const RenderValue* value);

    /// Entries held now.
    std::uint32_t EntryCount() const;
    /// The entry equal to `value`, without taking a reference (tests, diagnostics).
    RenderValue* Find(const RenderValue& value) const;

private:
    struct Less {
        using is_transparent = void;
        bool operator()(const RenderValue* a, const RenderValue* b) const { return CompareRenderValues(*a, *b) < 0; }
    };

    RenderValue* MakeEntry(CTaskContext* context, const RenderValue& value);
    void RetireContents(CTaskContext* context, RenderValue* entry);
    void FreeEntry(RenderValue* entry);
    void* AllocateBytes(std::uint64_t bytes);
    void FreeBytes(void* block);

    jxgl::IMemoryAllocator* m_allocator;
    CDeferredReleaseList* m_releaseList;
    std::set<RenderValue*, Less> m_entries;
    mutable std::atomic<std::int32_t> m_lock{0};
};

} // namespace quon
