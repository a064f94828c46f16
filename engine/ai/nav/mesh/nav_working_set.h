#pragma once
// A per-query candidate bit set: inline words for up to 5120 bits, larger sets borrowed from
// an engine allocator (requester 23) and given back by Release or the destructor. A set
// that could not get its words stays empty (bit count 0), and the query answers none.

#include "engine/core/base/bit_set.h"

#include <cstdint>

namespace jxgl {

class IMemoryAllocator;

class NavWorkingSet {
public:
    /// Words held inline: 160 words, 5120 bits.
    static constexpr uint32_t kInlineWords = 160;

    NavWorkingSet() = default;
    ~NavWorkingSet() { Release(); }
    NavWorkingSet(const NavWorkingSet&) = delete;
    NavWorkingSet& operator=(const NavWorkingSet&) = delete;

    /// An all-clear set of `bits` bits; false (set empty) when words cannot be had.
    bool InitEmpty(uint32_t bits, IMemoryAllocator* allocator);
    /// A copy of `source`'s words; false (set empty) for an empty source or no words.
    bool InitCopy(const CBitSet& source, IMemoryAllocator* allocator);
    /// Frees borrowed words and empties the set.
    void Release();

    CBitSet& Set() { return m_set; }
    const CBitSet& Set() const { return m_set; }
    bool Empty() const { return m_set.GetBitCount() == 0; }

private:
    CBitSet m_set;
    IMemoryAllocator* m_borrowedFrom = nullptr;
    uint32_t* m_borrowed = nullptr;
    uint32_t m_inline[kInlineWords];
};

/// Calls `visit(bit)` for every set bit in ascending order until it answers false.
template <class Visit>
void NavForEachBit(const CBitSet& set, Visit&& visit) {
    const uint32_t* words = set.GetWords();
    const uint32_t wordCount = set.GetWordCount();
    for (uint32_t w = 0; w < wordCount; ++w) {
        uint32_t bits = words[w];
        while (bits != 0) {
            const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(bits));
            bits &= bits - 1;
            const uint32_t index = w * 32 + bit;
            if (index >= set.GetBitCount()) return;
            if (!visit(index)) return;
        }
    }
}

} // namespace jxgl
