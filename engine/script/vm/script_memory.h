#pragma once
// Memory helpers of the script virtual machine: every block it takes carries requester id 30,
// and its tables are small arrays that either grow on demand (twice the capacity plus 2) or
// stay at the capacity they were given.

#include "engine/core/memory/memory_allocator.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace zor {

/// The tag of every allocation of the script virtual machine.
inline constexpr jxgl::SAllocTag kScriptAllocTag{30, 0, nullptr};

/// `size` bytes aligned to `alignment` (at least 16) from `allocator`, or null.
inline void* ScriptAllocate(jxgl::IMemoryAllocator* allocator, uint64_t size, uint64_t alignment = 16) {
    if (allocator == nullptr) return nullptr;
    if (size == 0) size = 1;
    return allocator->AllocateAligned(size, alignment < 16 ? 16 : alignment, kScriptAllocTag);
}

inline void ScriptFree(jxgl::IMemoryAllocator* allocator, void* block) {
    if (allocator != nullptr && block != nullptr) allocator->Free(block);
}

/// A plain array of trivially copyable entries; at most 65535 entries.
template <class T>
struct ScriptArray {
    T* data = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool growable = false;
    bool owned = false;   ///< data was allocated by Reserve/Grow

    /// Allocates room for `n` entries (an owned block); false when the allocation fails.
    bool Reserve(jxgl::IMemoryAllocator* allocator, uint32_t n) {
        if (n <= capacity) return true;
        if (n > 0xFFFFu) return false;
        T* fresh = static_cast<T*>(ScriptAllocate(allocator, uint64_t{n} * sizeof(T)));
        if (fresh == nullptr) return false;
        if (count != 0) std::memcpy(static_cast<void*>(fresh), data, uint64_t{count} * sizeof(T));
        if (owned) ScriptFree(allocator, data);
        data = fresh;
        capacity = n;
        owned = true;
        return true;
    }
    /// Room for one more entry: grows a growable array, else false when full.
    bool Grow(jxgl::IMemoryAllocator* allocator) {
        if (count < capacity) return true;
        if (!growable) return false;
        uint32_t n = capacity * 2 + 2;
        if (n > 0xFFFFu) n = 0xFFFFu;
        return n > capacity && Reserve(allocator, n);
    }
    bool Push(jxgl::IMemoryAllocator* allocator, const T& v) {
        if (count >= capacity && !Grow(allocator)) return false;
        data[count++] = v;
        return true;
    }
    void Release(jxgl::IMemoryAllocator* allocator) {
        if (owned) ScriptFree(allocator, data);
        data = nullptr;
        count = capacity = 0;
        owned = false;
    }
};

}  // namespace zor
