#pragma once
// The interface every collection of the screen-layout runtime answers, whatever its
// element type: count, clear, grow and release without knowing the elements.

#include <cstdint>

namespace jxgl::scl {

/// Untyped operations of layout arrays, stacks and lists.
class ILayoutContainer {
public:
    virtual ~ILayoutContainer() = default;
    /// Address of element `index`; arrays and stacks do no range test, lists answer the
    /// sentinel's zero payload for an index at or beyond the count.
    virtual void* ElementAddress(uint64_t index) = 0;
    /// Number of elements, as 32 bits.
    virtual uint32_t Count() const = 0;
    /// Number of elements the storage holds.
    virtual uint64_t Capacity() const = 0;
    /// The container family: 0 array, 1 stack, 3 linked list.
    virtual int32_t Query() const = 0;
    /// Whether the count is 0.
    virtual bool IsEmpty() const { return Count() == 0; }
    /// Capacity times the element (or node) size.
    virtual uint64_t CapacityInBytes() const = 0;
    /// Count := 0, storage kept.
    virtual void ClearCount() = 0;
    /// Gives the storage up (see each family for what it answers).
    virtual int32_t ReleaseStorage() = 0;
    /// Exchanges two elements; nothing when either index is negative or not below the count.
    virtual void Swap(int64_t i, int64_t j) = 0;
    /// Capacity += n when the allocation succeeds; answers whether it did.
    virtual bool Grow(uint64_t n) = 0;
    /// Capacity := max(capacity, n) when the allocation succeeds; answers whether it did.
    virtual bool Reserve(uint64_t n) = 0;
};

} // namespace jxgl::scl
