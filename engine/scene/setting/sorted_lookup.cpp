// Sorted-index lookup, key radix sorts and parameter block comparison (see sorted_lookup.h).

#include "engine/scene/setting/sorted_lookup.h"

#include <cstring>

namespace quon {

namespace sorted_lookup {

// One stable counting pass over byte `shift / 8` of the key (shifts of 32 and more select
// byte 0 of the 32-bit key, as the index builders always did).
template <typename Record>
void RadixPass(const Record* from, Record* to, std::uint32_t count, std::uint32_t shift) {
    const std::uint32_t byteShift = shift >= 32 ? 0 : shift;
    std::uint32_t counts[256] = {};
    for (std::uint32_t i = 0; i < count; ++i) ++counts[(from[i].key >> byteShift) & 0xFFu];
    std::uint32_t sum = 0;
    for (std::uint32_t& c : counts) {
        const std::uint32_t n = c;
        c = sum;
        sum += n;
    }
    for (std::uint32_t i = 0; i < count; ++i) to[counts[(from[i].key >> byteShift) & 0xFFu]++] = from[i];
}

template <typename Record>
bool RadixSort(Record* records, Record* scratch, std::uint32_t count, const std::uint32_t* shifts,
               std::uint32_t passes) {
    if (scratch == nullptr) return false;
    Record* from = records;
    Record* to = scratch;
    for (std::uint32_t p = 0; p < passes; ++p) {
        RadixPass(from, to, count, shifts[p]);
        Record* swap = from;
        from = to;
        to = swap;
    }
    return true;  // an even number of passes: the result is back in `records`
}

constexpr std::uint32_t kTripleShifts[12] = {0, 8, 16, 24, 32, 40, 48, 56, 0, 8, 16, 24};
constexpr std::uint32_t kPairShifts[8] = {0, 8, 16, 24, 32, 40, 48, 56};

} // namespace sorted_lookup

const std::uint32_t* FindByHashSorted(const SSortedIndex* index, std::uint32_t key) {
    if (index == nullptr || index->keys == nullptr || index->values == nullptr) return nullptr;
    std::uint32_t base = 0;
    std::uint32_t count = index->count;
    while (count > 4) {
        const std::uint32_t middle = base + count / 2;
        const std::uint32_t probe = index->keys[middle];
        if (key == probe) return &index->values[middle];
        if (key < probe) {
            count = count / 2;
        } else {
            const std::uint32_t lower = count / 2;
            base = middle + 1;
            count = count - lower - 1;
        }
    }
    for (std::uint32_t i = base; i < base + count; ++i) {
        if (index->keys[i] == key) return &index->values[i];
    }
    return nullptr;
}

bool RadixSortTriplesByKey(SKeyTriple* records, SKeyTriple* scratch, std::uint32_t count) {
    return sorted_lookup::RadixSort(records, scratch, count, sorted_lookup::kTripleShifts, 12);
}

bool RadixSortPairsByKey(SKeyPair* records, SKeyPair* scratch, std::uint32_t count) {
    return sorted_lookup::RadixSort(records, scratch, count, sorted_lookup::kPairShifts, 8);
}

bool EqualParamBlocks(const std::uint16_t* a, const std::uint16_t* b) {
    auto word = [](const std::uint16_t* block, std::uint32_t entry, std::uint32_t w) { return block[entry * 6 + w]; };
    auto same = [&](std::uint32_t entry, std::uint32_t w) { return word(a, entry, w) == word(b, entry, w); };
    if (!same(0, 0) || !same(0, 1) || !same(0, 2)) return false;
    const std::uint32_t n = word(a, 0, 0);
    const std::uint32_t m = word(a, 0, 1);
    if (n >= 1 && !same(1, 1)) return false;
    for (std::uint32_t e = 2; e <= m && e <= n; ++e) {
        if (!same(e, 1) || !same(e, 2) || !same(e, 3) || !same(e - 1, 5)) return false;
    }
    for (std::uint32_t e = (m > 1 ? m : 1) + 1; e <= n; ++e) {
        if (!same(e, 0) || !same(e, 1) || !same(e - 1, 5)) return false;
    }
    return true;
}

} // namespace quon
