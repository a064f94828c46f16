#pragma once
// CLayoutArray: the contiguous array behind most collections of the screen-layout runtime.
//
// Storage modes: -1 no storage yet (appends are ignored until Grow or Reserve), 0 owns a
// buffer from its allocator and grows, 1 wraps a buffer somebody else owns and never grows.
//
//   CLayoutArray<uint32_t> ids(handle);   // mode -1
//   ids.Reserve(16);                      // mode 0, 16 zeroed slots
//   ids.Push(7);
//
// Plain elements (trivially copyable) grow by 10 at a time and are copied as bytes.
// Compound elements (records holding nested arrays) grow in 64-element steps and are
// copy-constructed and destroyed in place.

#include "engine/scl/base/layout_container.h"
#include "engine/scl/base/layout_storage.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace jxgl::scl {

/// An array of T over a counted allocator handle, or over a wrapped buffer.
template <class T>
class CLayoutArray : public ILayoutContainer {
public:
    /// True when elements are records that own nested storage.
    static constexpr bool kCompound = !std::is_trivially_copyable_v<T>;

    /// An array without storage (mode -1) that will grow from `allocator` (counted).
    explicit CLayoutArray(CAllocatorHandle* allocator = nullptr) { m_storage.BindAllocator(allocator); }
    /// A copy sharing the source's allocator, with its own buffer.
    CLayoutArray(const CLayoutArray& other) : ILayoutContainer() { CopyFrom(other); }
    CLayoutArray& operator=(const CLayoutArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    /// Releases the storage, then the own allocator handle.
    ~CLayoutArray() override {
        ReleaseStorage();
        m_storage.FreeBuffer();
        m_storage.BindAllocator(nullptr);
    }

    /// Replaces the allocator future growth uses (counted).
    void BindAllocator(CAllocatorHandle* allocator) { m_storage.BindAllocator(allocator); }
    /// The own allocator handle.
    CAllocatorHandle* Allocator() const { return m_storage.own; }
    /// The handle the current buffer came from (the fallback after a move), or null.
    CAllocatorHandle* BufferSource() const { return m_storage.source; }
    /// -1, 0 or 1 (see the file comment).
    int32_t Mode() const { return m_mode; }
    /// The elements.
    T* Data() { return static_cast<T*>(m_storage.buffer); }
    const T* Data() const { return static_cast<const T*>(m_storage.buffer); }
    T& operator[](uint64_t index) { return Data()[index]; }
    const T& operator[](uint64_t index) const { return Data()[index]; }

    void* ElementAddress(uint64_t index) override { return Data() + index; }
    uint32_t Count() const override { return static_cast<uint32_t>(m_storage.count); }
    uint64_t Capacity() const override { return m_storage.capacity; }
    int32_t Query() const override { return 0; }
    uint64_t CapacityInBytes() const override { return m_storage.capacity * sizeof(T); }
    void ClearCount() override {
        DestroyElements();
        m_storage.count = 0;
    }

    /// Mode 0 or 1 with a buffer: destroys compound elements, gives the buffer up (freeing
    /// only an owned one), mode -1, answers 0. Otherwise mode -1 and answers the old mode.
    int32_t ReleaseStorage() override {
        if (m_storage.buffer && (m_mode == 0 || m_mode == 1)) {
            DestroyElements();
            if (m_mode == 0) {
                m_storage.FreeBuffer();
            } else {
                m_storage.buffer = nullptr;
                m_storage.count = 0;
                m_storage.capacity = 0;
            }
            m_mode = -1;
            return 0;
        }
        const int32_t previous = m_mode;
        m_mode = -1;
        return previous;
    }

    void Swap(int64_t i, int64_t j) override {
        const auto n = static_cast<int64_t>(m_storage.count);
        if (i < 0 || j < 0 || i >= n || j >= n || i == j) return;
        if constexpr (kCompound) {
            using std::swap;
            swap(Data()[i], Data()[j]);
        } else {
            alignas(T) unsigned char temp[sizeof(T)];
            std::memcpy(temp, Data() + i, sizeof(T));
            std::memcpy(static_cast<void*>(Data() + i), Data() + j, sizeof(T));
            std::memcpy(static_cast<void*>(Data() + j), temp, sizeof(T));
        }
    }

    /// Modes -1 and 0: capacity += n when the allocation succeeds (mode becomes 0). A
    /// wrapped array (mode 1) never grows.
    bool Grow(uint64_t n) override {
        if (m_mode == 1) return false;
        m_mode = 0;
        return m_storage.Resize(m_storage.capacity + n, sizeof(T));
    }

    /// Modes -1 and 0: capacity := max(capacity, n), as for Grow.
    bool Reserve(uint64_t n) override {
        if (m_mode == 1) return false;
        m_mode = 0;
        if (n <= m_storage.capacity && m_storage.buffer) return true;
        return m_storage.Resize(n > m_storage.capacity ? n : m_storage.capacity, sizeof(T));
    }

    /// Appends a copy of `element`; false when it was dropped (mode -1, a full wrapped
    /// buffer, or growth failed).
    bool Push(const T& element) {
        if (m_mode == -1) return false;
        if (m_storage.count >= m_storage.capacity) {
            if (m_mode == 1) return false;
            if constexpr (!kCompound) Grow(10);
            if (m_storage.count >= m_storage.capacity)
                Grow(LayoutTableGrowStep(m_storage.count, m_storage.capacity));
            if (m_storage.count >= m_storage.capacity) return false;
        }
        T* slot = Data() + m_storage.count;
        if constexpr (kCompound) {
            ::new (static_cast<void*>(slot)) T(element);
        } else {
            std::memcpy(static_cast<void*>(slot), &element, sizeof(T));
        }
        ++m_storage.count;
        return true;
    }

    /// Removes and answers the last element. The array must not be empty.
    T Pop() {
        T* last = Data() + (m_storage.count - 1);
        T out(*last);
        if constexpr (kCompound) last->~T();
        --m_storage.count;
        return out;
    }

    /// Count := n without a test against the capacity (plain elements only).
    void SetCount(uint64_t n) {
        static_assert(!kCompound, "compound arrays change their count by Push and Pop");
        m_storage.count = n;
    }

    /// Makes the array use `buffer` of `capacity` elements that the caller keeps owning
    /// (mode 1, count 0). Refused (false) while the array is wrapped already.
    bool Wrap(void* buffer, uint64_t capacity) {
        if (m_mode == 1) return false;
        ReleaseStorage();
        m_mode = 1;
        m_storage.buffer = buffer;
        m_storage.capacity = capacity;
        m_storage.count = 0;
        return true;
    }

private:
    void DestroyElements() {
        if constexpr (kCompound) {
            for (uint64_t i = 0; i < m_storage.count; ++i) Data()[i].~T();
        }
    }

    void CopyFrom(const CLayoutArray& other) {
        ReleaseStorage();
        m_storage.BindAllocator(other.m_storage.own);
        if (other.m_storage.count == 0) return;
        if (!Reserve(other.m_storage.count)) return;
        if constexpr (kCompound) {
            for (uint64_t i = 0; i < other.m_storage.count; ++i) Push(other[i]);
        } else {
            std::memcpy(m_storage.buffer, other.m_storage.buffer, other.m_storage.count * sizeof(T));
            m_storage.count = other.m_storage.count;
        }
    }

    SLayoutStorage m_storage;
    int32_t m_mode = -1;
};

} // namespace jxgl::scl
