#pragma once
// CLayoutList: a doubly linked list whose nodes come from a pool, a free list or a node
// buffer handed in from outside (the layout's capacity block). Counts and capacity are 16
// bits. The end sentinel carries an all-zero payload, so an index past the end reads as a
// null pane.
//
//   CLayoutList<CPane*> panes(handle);
//   panes.Reserve(32);          // one pool block of 32 nodes
//   panes.Push(pane);
//
// A list refers to its own sentinel and is neither copied nor moved.

#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/base/layout_container.h"

#include <cstdint>
#include <type_traits>

namespace jxgl::scl {

/// A pooled doubly linked list of plain payloads T.
template <class T>
class CLayoutList : public ILayoutContainer {
    static_assert(std::is_trivially_copyable_v<T>, "list payloads are plain values");

public:
    /// One list node.
    struct SNode {
        SNode* prev = nullptr;
        SNode* next = nullptr;
        T payload{};
        CLayoutList* owner = nullptr;
        uint8_t flags = 0;  ///< 1 from the list's allocator, 2 from the fallback, 0 pool or buffer
    };

    /// List flag bits.
    enum : uint32_t {
        kNodeBuffer = 1u,       ///< nodes live in a buffer given from outside
        kPool = 2u,             ///< a pool block exists
        kPoolFromOwn = 4u,      ///< the pool block came from the list's allocator
        kPoolFromFallback = 8u  ///< the pool block came from the fallback
    };

    /// An empty list without nodes that allocates from `allocator` (counted).
    explicit CLayoutList(CAllocatorHandle* allocator = nullptr)
        : m_allocator(RetainAllocatorHandle(allocator)) {
        m_sentinel.prev = m_sentinel.next = &m_sentinel;
        m_sentinel.owner = this;
    }
    CLayoutList(const CLayoutList&) = delete;
    CLayoutList& operator=(const CLayoutList&) = delete;
    /// Release, then drops the allocator.
    ~CLayoutList() override {
        Release();
        ReleaseAllocatorHandle(m_allocator);
    }

    /// Walks `index` nodes from the first; the sentinel's zero payload past the end.
    void* ElementAddress(uint64_t index) override { return &At(index); }
    /// The payload at `index`, or the zero payload past the end.
    T& At(uint64_t index) {
        if (index >= m_count) return m_sentinel.payload;
        return NodeAt(index)->payload;
    }
    uint32_t Count() const override { return m_count; }
    uint64_t Capacity() const override { return m_capacity; }
    int32_t Query() const override { return 3; }
    uint64_t CapacityInBytes() const override { return uint64_t{m_capacity} * sizeof(SNode); }
    /// Moves every node to the free list; count := 0.
    void ClearCount() override {
        while (m_count > 0) RemoveAt(0);
    }
    /// The same as ClearCount.
    void Clear() { ClearCount(); }
    /// Frees every node and the pool block; capacity and flags := 0. Answers 0.
    int32_t ReleaseStorage() override {
        Release();
        return 0;
    }
    /// Unlinks every node, frees individually allocated ones to the allocator their flag
    /// names, frees the pool block; capacity and flags := 0.
    void Release() {
        ClearCount();
        while (SNode* node = m_free) {
            m_free = node->next;
            if (node->flags == 1) FreeTo(m_allocator, node);
            if (node->flags == 2) FreeTo(m_fallbackUsed, node);
        }
        if (m_flags & kPoolFromOwn) FreeTo(m_allocator, m_pool);
        if (m_flags & kPoolFromFallback) FreeTo(m_fallbackUsed, m_pool);
        ReleaseAllocatorHandle(m_fallbackUsed);
        m_fallbackUsed = nullptr;
        m_pool = nullptr;
        m_capacity = 0;
        m_flags = 0;
    }

    /// Exchanges nodes i and j by relinking.
    void Swap(int64_t i, int64_t j) override {
        if (i < 0 || j < 0 || i >= m_count || j >= m_count || i == j) return;
        SNode* a = NodeAt(static_cast<uint64_t>(i));
        SNode* b = NodeAt(static_cast<uint64_t>(j));
        if (a->next == b) {
            Unlink(a);
            LinkAfter(b, a);
        } else if (b->next == a) {
            Unlink(b);
            LinkAfter(a, b);
        } else {
            SNode* aPrev = a->prev;
            SNode* bPrev = b->prev;
            Unlink(a);
            Unlink(b);
            LinkAfter(bPrev, a);
            LinkAfter(aPrev, b);
        }
    }

    /// Allocates n more nodes one by one (list allocator, else the fallback) onto the free
    /// list. True when all n were added; the capacity counts those that were.
    bool Grow(uint64_t n) override {
        for (uint64_t i = 0; i < n; ++i) {
            if (m_capacity == UINT16_MAX) return false;
            uint8_t from = 1;
            void* memory = AllocateFrom(m_allocator, sizeof(SNode));
            if (!memory) {
                memory = AllocateFromFallback(sizeof(SNode));
                from = 2;
            }
            if (!memory) return false;
            SNode* node = ::new (memory) SNode();
            node->flags = from;
            PushFree(node);
            ++m_capacity;
        }
        return true;
    }

    /// Without a pool or node buffer: one block holding the missing nodes (list allocator
    /// first, else the fallback). Otherwise the missing nodes one by one.
    bool Reserve(uint64_t n) override {
        if (n > uint64_t{UINT16_MAX}) n = UINT16_MAX;
        if (n <= m_capacity) return true;
        const uint64_t missing = n - m_capacity;
        if (m_flags & (kPool | kNodeBuffer)) return Grow(missing);
        uint32_t from = kPoolFromOwn;
        void* block = AllocateFrom(m_allocator, missing * sizeof(SNode));
        if (!block) {
            block = AllocateFromFallback(missing * sizeof(SNode));
            from = kPoolFromFallback;
        }
        if (!block) return false;
        m_pool = block;
        m_flags |= kPool | from;
        AddNodes(static_cast<SNode*>(block), missing);
        return true;
    }

    /// Gives a list without flags the nodes of `buffer` (`bytes` long, owned by the caller).
    bool UseNodeBuffer(void* buffer, uint64_t bytes) {
        if (m_flags != 0 || !buffer) return false;
        const uint64_t room = uint64_t{UINT16_MAX} - m_capacity;
        uint64_t nodes = bytes / sizeof(SNode);
        if (nodes > room) nodes = room;
        m_flags |= kNodeBuffer;
        AddNodes(static_cast<SNode*>(buffer), nodes);
        return true;
    }

    /// Appends `payload` before the sentinel; false when no node is free and none can be
    /// added (a list on a node buffer never allocates).
    bool Push(const T& payload) {
        if (m_count >= m_capacity && !(m_flags & kNodeBuffer)) Grow(10);
        SNode* node = m_free;
        if (!node) return false;
        m_free = node->next;
        node->payload = payload;
        LinkAfter(m_sentinel.prev, node);
        ++m_count;
        return true;
    }

    /// Unlinks the last node and answers its payload. The list must not be empty.
    T Pop() {
        SNode* node = m_sentinel.prev;
        T out = node->payload;
        Unlink(node);
        PushFree(node);
        --m_count;
        return out;
    }

    /// Push, then moves the new node to `index` (clamped to the last position).
    bool InsertAt(uint64_t index, const T& payload) {
        if (!Push(payload)) return false;
        if (index + 1u >= m_count) return true;
        SNode* node = m_sentinel.prev;
        SNode* before = NodeAt(index);
        Unlink(node);
        LinkAfter(before->prev, node);
        return true;
    }

    /// Unlinks node `index` and returns it to the free list; false past the end.
    bool RemoveAt(uint64_t index) {
        if (index >= m_count) return false;
        SNode* node = NodeAt(index);
        Unlink(node);
        node->payload = T{};
        PushFree(node);
        --m_count;
        return true;
    }

    /// List flag bits (see the enum).
    uint32_t Flags() const { return m_flags; }
    /// The first node, or the sentinel when the list is empty.
    SNode* First() { return m_sentinel.next; }
    /// The last node, or the sentinel when the list is empty.
    SNode* Last() { return m_sentinel.prev; }
    /// Stable top-down merge sort of the nodes: `before(a, b)` answers whether payload a must
    /// come before payload b; equal payloads keep their order.
    template <class Before>
    void StableSort(Before before) {
        if (m_count < 2) return;
        m_sentinel.prev->next = nullptr;
        SNode* head = MergeSort(m_sentinel.next, before);
        SNode* prev = &m_sentinel;
        for (SNode* node = head; node; node = node->next) {
            node->prev = prev;
            prev->next = node;
            prev = node;
        }
        prev->next = &m_sentinel;
        m_sentinel.prev = prev;
    }
    /// The node that ends every walk.
    const SNode* Sentinel() const { return &m_sentinel; }
    /// Replaces the allocator nodes come from (counted; null allowed). Refused (false) while
    /// the list holds nodes, which go back to the allocator they came from.
    bool BindAllocator(CAllocatorHandle* allocator) {
        if (m_capacity != 0 || m_flags != 0) return false;
        RetainAllocatorHandle(allocator);
        ReleaseAllocatorHandle(m_allocator);
        m_allocator = allocator;
        return true;
    }

private:
    // Sorts a null-terminated chain linked by `next`; answers its new head.
    template <class Before>
    static SNode* MergeSort(SNode* head, Before& before) {
        if (!head || !head->next) return head;
        SNode* slow = head;
        SNode* fast = head->next;
        while (fast && fast->next) {
            slow = slow->next;
            fast = fast->next->next;
        }
        SNode* right = slow->next;
        slow->next = nullptr;
        SNode* left = MergeSort(head, before);
        right = MergeSort(right, before);
        SNode merged;
        SNode* tail = &merged;
        while (left && right) {
            // The left run wins unless the right payload must come strictly first.
            if (before(right->payload, left->payload)) {
                tail->next = right;
                right = right->next;
            } else {
                tail->next = left;
                left = left->next;
            }
            tail = tail->next;
        }
        tail->next = left ? left : right;
        return merged.next;
    }
    SNode* NodeAt(uint64_t index) {
        SNode* node = m_sentinel.next;
        while (index-- > 0) node = node->next;
        return node;
    }
    static void Unlink(SNode* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    static void LinkAfter(SNode* at, SNode* node) {
        node->prev = at;
        node->next = at->next;
        at->next->prev = node;
        at->next = node;
    }
    void PushFree(SNode* node) {
        node->prev = nullptr;
        node->next = m_free;
        m_free = node;
    }
    void AddNodes(SNode* nodes, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i) {
            SNode* node = ::new (static_cast<void*>(nodes + i)) SNode();
            node->owner = this;
            PushFree(node);
        }
        m_capacity = static_cast<uint16_t>(m_capacity + n);
    }
    static void* AllocateFrom(CAllocatorHandle* handle, uint64_t bytes) {
        return handle ? handle->Allocate(bytes) : nullptr;
    }
    void* AllocateFromFallback(uint64_t bytes) {
        CAllocatorHandle* fallback = LayoutFallbackAllocator();
        if (!fallback) return nullptr;
        if (m_fallbackUsed && m_fallbackUsed != fallback) return nullptr;  // one fallback per list
        void* memory = fallback->Allocate(bytes);
        if (memory && !m_fallbackUsed) m_fallbackUsed = RetainAllocatorHandle(fallback);
        return memory;
    }
    static void FreeTo(CAllocatorHandle* handle, void* memory) {
        if (handle) handle->Free(memory);
    }

    SNode m_sentinel;
    SNode* m_free = nullptr;
    uint16_t m_capacity = 0;
    uint16_t m_count = 0;
    CAllocatorHandle* m_allocator;
    CAllocatorHandle* m_fallbackUsed = nullptr;  // counted while any node or the pool is from it
    uint32_t m_flags = 0;
    void* m_pool = nullptr;
};

} // namespace jxgl::scl
