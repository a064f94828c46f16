#pragma once
// The per-thread front of the shared allocator: every thread keeps, for each allocator it
// uses, a small cache of free small blocks per size class, and owns the pages it fills. A
// free of a block of one of its own pages (or of a page nobody owns) puts the block into the
// freeing thread's cache and an allocation takes the most recently cached block of its
// class, so the common request touches no memory another thread writes. A full cache gives
// half its blocks back to their pages; an empty one takes a run of elements from the page its
// last run came from while that page has room, else from the lowest page of the class with
// room that is its own or nobody's (which it then owns), else from a fresh page. A free of a
// block of another thread's page goes straight back to that page, where its owner finds it
// when its cache runs dry. When a thread ends (or flushes), its caches go back to the pages
// and its pages to nobody, where any thread finds them again.
//
// CSmallBlockFrontOwner is the non-template part of the shared allocator that keeps the
// caches: which thread has which cache, their hand-back at thread end, and their release
// when the allocator goes away.

#include <cstdint>

namespace quon {

class CSmallBlockFrontOwner;

/// One thread's cache of free small blocks for one allocator. Aligned to a cache line so no
/// other thread's data shares the lines its thread writes on every request.
struct alignas(64) SSmallBlockFront {
    /// Size classes a front can hold.
    static constexpr std::uint32_t kClasses = 8;
    /// Blocks a class holds before half of them go back to the pages.
    static constexpr std::uint32_t kCapacity = 64;
    /// Most elements an empty class takes from the pages at once.
    static constexpr std::uint32_t kRefillRun = 16;
    /// The largest page owner number (owner numbers fill the upper 24 bits of a page word).
    static constexpr std::uint32_t kLastNumber = (1u << 24) - 1;

    /// The allocator the blocks belong to; null once it is gone (guarded by the registry).
    CSmallBlockFrontOwner* owner = nullptr;
    /// Next front of the same allocator (guarded by the registry).
    SSmallBlockFront* nextOfOwner = nullptr;
    /// Next front of the same thread (the thread's own).
    SSmallBlockFront* nextOfThread = nullptr;
    /// The owner's identity, never reused by another allocator.
    std::uint64_t ownerId = 0;
    /// The number the pages this front's thread owns carry (1 .. kLastNumber; unique among
    /// the allocator's fronts until 2^24 - 1 threads have used it).
    std::uint32_t number = 0;
    /// Cached blocks per class; only the front's thread touches them.
    std::uint32_t count[kClasses] = {};
    /// Per class: the page (+ 1; 0 none) the last run came from, asked first next time.
    std::uint32_t homePage[kClasses] = {};
    void* blocks[kClasses][kCapacity] = {};
};

/// Keeps the per-thread fronts of one allocator (see the file comment).
class CSmallBlockFrontOwner {
public:
    CSmallBlockFrontOwner(const CSmallBlockFrontOwner&) = delete;
    CSmallBlockFrontOwner& operator=(const CSmallBlockFrontOwner&) = delete;

    /// Gives the calling thread's cached blocks back to the shared pages, so the pages can
    /// retire and other threads take the blocks. A thread that ends does this by itself.
    void FlushThreadFront();

protected:
    CSmallBlockFrontOwner();
    ~CSmallBlockFrontOwner();

    /// The calling thread's front, made on first use; null while the thread is ending.
    SSmallBlockFront* ThreadFront() {
        SFrontSlot& slot = t_frontSlots[m_id % kSlotCount];
        return slot.id == m_id ? slot.front : AttachThreadFront();
    }
    /// Gives every block of `front` back to the shared pages and empties it. Called on the
    /// front's own thread, or at its end.
    virtual void ReturnFrontBlocks(SSmallBlockFront& front) = 0;
    /// Detaches every thread's front (their blocks are dropped); the derived allocator
    /// calls it first in its destructor, after flushing its own thread's front.
    void DetachAllFronts();

private:
    struct SFrontSlot {
        std::uint64_t id;
        SSmallBlockFront* front;
    };
    static constexpr std::uint32_t kSlotCount = 8;
    // A direct-mapped table of the calling thread's fronts by owner identity.
    static inline thread_local constinit SFrontSlot t_frontSlots[kSlotCount] = {};

    SSmallBlockFront* AttachThreadFront();
    friend struct SThreadFrontList;

    const std::uint64_t m_id;
    SSmallBlockFront* m_fronts = nullptr;  // guarded by the registry lock
    std::uint32_t m_nextNumber = 1;         // guarded by the registry lock
};

} // namespace quon
