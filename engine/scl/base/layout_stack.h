#pragma once
// CLayoutStack: a growable array of plain records with stack operations, used by the text
// conversion for its pending lists, undo and state stacks and span stacks. It grows like
// an owned CLayoutArray (10 at a time, then 64-element steps, falling back to the
// process-wide fallback allocator) and has no storage modes.
//
//   CLayoutStack<SSpan> spans(handle);
//   spans.Push(span);
//   if (!spans.IsEmpty()) SSpan top = spans.Pop();

#include "engine/scl/base/layout_container.h"
#include "engine/scl/base/layout_storage.h"

#include <cstring>
#include <type_traits>

namespace jxgl::scl {

/// A stack of plain T over a counted allocator handle.
template <class T>
class CLayoutStack : public ILayoutContainer {
    static_assert(std::is_trivially_copyable_v<T>, "stack elements are copied as bytes");

public:
    /// An empty stack that grows from `allocator` (counted).
    explicit CLayoutStack(CAllocatorHandle* allocator = nullptr) { m_storage.BindAllocator(allocator); }
    CLayoutStack(const CLayoutStack&) = delete;
    CLayoutStack& operator=(const CLayoutStack&) = delete;
    /// Releases the storage, then the allocator binding.
    ~CLayoutStack() override {
        m_storage.FreeBuffer();
        m_storage.BindAllocator(nullptr);
    }

    T* Data() { return static_cast<T*>(m_storage.buffer); }
    T& operator[](uint64_t index) { return Data()[index]; }

    void* ElementAddress(uint64_t index) override { return Data() + index; }
    uint32_t Count() const override { return static_cast<uint32_t>(m_storage.count); }
    uint64_t Capacity() const override { return m_storage.capacity; }
    int32_t Query() const override { return 1; }
    uint64_t CapacityInBytes() const override { return m_storage.capacity * sizeof(T); }
    void ClearCount() override { m_storage.count = 0; }
    /// Frees the buffer and clears count and capacity; answers 0.
    int32_t ReleaseStorage() override {
        m_storage.FreeBuffer();
        return 0;
    }
    void Swap(int64_t i, int64_t j) override {
        const auto n = static_cast<int64_t>(m_storage.count);
        if (i < 0 || j < 0 || i >= n || j >= n || i == j) return;
        T temp = Data()[i];
        Data()[i] = Data()[j];
        Data()[j] = temp;
    }
    bool Grow(uint64_t n) override { return m_storage.Resize(m_storage.capacity + n, sizeof(T)); }
    bool Reserve(uint64_t n) override {
        return n <= m_storage.capacity || m_storage.Resize(n, sizeof(T));
    }

    /// Pushes a copy of `element`; false (dropped) when the stack cannot grow.
    bool Push(const T& element) {
        if (m_storage.count >= m_storage.capacity) {
            Grow(10);
            if (m_storage.count >= m_storage.capacity)
                Grow(LayoutTableGrowStep(m_storage.count, m_storage.capacity));
            if (m_storage.count >= m_storage.capacity) return false;
        }
        std::memcpy(static_cast<void*>(Data() + m_storage.count), &element, sizeof(T));
        ++m_storage.count;
        return true;
    }
    /// Removes and answers the top element. The stack must not be empty.
    T Pop() { return Data()[--m_storage.count]; }
    /// The top element. The stack must not be empty.
    T& Top() { return Data()[m_storage.count - 1]; }
    /// Removes and answers the bottom element, moving the rest down by one. The stack must
    /// not be empty.
    T RemoveFirst() {
        T out = Data()[0];
        --m_storage.count;
        std::memmove(static_cast<void*>(Data()), Data() + 1, m_storage.count * sizeof(T));
        return out;
    }

private:
    SLayoutStorage m_storage;
};

} // namespace jxgl::scl
