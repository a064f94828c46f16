#pragma once
// Small routines several object types share: the lookup in a sorted key index, the two
// stable key sorts that build such indices, the comparison of shader parameter layout
// blocks, and the read of a pointer member under its owner's spin-lock word.
//
//   quon::SSortedIndex index{values, keys, count};         // keys strictly ascending
//   const std::uint32_t* value = quon::FindByHashSorted(&index, key);   // null: absent
//   quon::RadixSortPairsByKey(records, scratch, count);     // by the second word, stable

#include <atomic>
#include <cstdint>

namespace quon {

/// A sorted index: value i belongs to key i; keys strictly ascending (unsigned).
struct SSortedIndex {
    const std::uint32_t* values = nullptr;
    const std::uint32_t* keys = nullptr;
    std::uint32_t count = 0;
};

/// A 12-byte record sorted by its middle word.
struct SKeyTriple {
    std::uint32_t first = 0;
    std::uint32_t key = 0;
    std::uint32_t third = 0;
};
/// An 8-byte record sorted by its second word.
struct SKeyPair {
    std::uint32_t first = 0;
    std::uint32_t key = 0;
};

/// The value of `key`, or null. Bisects while more than four entries remain, then scans.
const std::uint32_t* FindByHashSorted(const SSortedIndex* index, std::uint32_t key);

/// Stable least-significant-byte radix sort by key through `scratch` (as many records);
/// the records end sorted in `records`. False, sorting nothing, when scratch is null.
bool RadixSortTriplesByKey(SKeyTriple* records, SKeyTriple* scratch, std::uint32_t count);
bool RadixSortPairsByKey(SKeyPair* records, SKeyPair* scratch, std::uint32_t count);

/// Whether two shader parameter layout blocks (entries of six u16; entry 0 the header
/// {n entries after it, m, a further word}) agree in the words the layout depends on.
bool EqualParamBlocks(const std::uint16_t* blockA, const std::uint16_t* blockB);

/// Reads `member` while holding `lockWord` (0 free, 1 held), pausing between tries.
template <typename T>
T* GetSpinLockedMember(std::atomic<std::int32_t>& lockWord, T* const& member) {
    std::int32_t expected = 0;
    while (!lockWord.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
        expected = 0;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    T* value = member;
    lockWord.store(0, std::memory_order_release);
    return value;
}

} // namespace quon
