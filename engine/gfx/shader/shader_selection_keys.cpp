// The selection keys of a shader package: the scored matching of keys 1 to 6 against their
// tables and the variant index of seven key positions and a pass.

#include "engine/gfx/shader/shader_package.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace jxgl {

namespace shader_selection_keys {

namespace w = shader_package_word;

/// |a - b| of the signed 32-bit difference, modulo 2^32.
uint32_t AbsDiff(uint32_t a, uint32_t b) {
    const auto d = static_cast<int32_t>(a - b);
    return d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
}

/// Walks `count` entries, stopping at the first score of 0 (exact); else the smallest score
/// (signed), the first on ties. Answers the index, -1 for an empty table.
template <class Score>
int32_t ScanTable(uint32_t count, bool* exact, Score&& score) {
    int32_t best = -1;
    int32_t bestScore = std::numeric_limits<int32_t>::max();
    for (uint32_t i = 0; i < count; ++i) {
        const auto s = static_cast<int32_t>(score(i));
        if (s == 0) {
            if (exact != nullptr) *exact = true;
            return static_cast<int32_t>(i);
        }
        if (best < 0 || s < bestScore) {
            best = static_cast<int32_t>(i);
            bestScore = s;
        }
    }
    return best;
}

} // namespace shader_selection_keys

using namespace shader_selection_keys;

template <class Entry>
const Entry* CShaderPackage::KeyTable(uint32_t key, uint32_t& count) const {
    count = Word(w::kKeyCount1 + 4 * (key - 1));
    return reinterpret_cast<const Entry*>(Image() + Word(w::kKeyTable1 + 4 * (key - 1)));
}

uint32_t CShaderPackage::KeyCount(uint32_t key) const {
    if (key == 7) return Word(w::kTechniqueCount);
    return key >= 1 && key <= 6 ? Word(w::kKeyCount1 + 4 * (key - 1)) : 0;
}

const uint8_t* CShaderPackage::KeyEntry(uint32_t key, uint32_t index) const {
    static constexpr uint32_t kEntryBytes[6] = {48, 4, 16, 8, 40, 4};
    if (key < 1 || key > 6 || index >= KeyCount(key)) return nullptr;
    return Image() + Word(w::kKeyTable1 + 4 * (key - 1)) + uint64_t{index} * kEntryBytes[key - 1];
}

int32_t CShaderPackage::MatchKey2(uint32_t key, bool* exact) const {
    if (exact != nullptr) *exact = false;
    uint32_t count;
    const auto* table = KeyTable<uint32_t>(2, count);
    const uint32_t masked = key & 0xF1FF1u;
    return ScanTable(count, exact, [&](uint32_t i) { return table[i] ^ masked; });
}

int32_t CShaderPackage::MatchKey6(const SShaderKey6& key, bool* exact) const {
    if (exact != nullptr) *exact = false;
    uint32_t count;
    const auto* table = KeyTable<SShaderKey6>(6, count);
    return ScanTable(count, exact, [&](uint32_t i) {
        const SShaderKey6& e = table[i];
        const auto diff = [&](int j) { return static_cast<uint32_t>(std::abs(e.values[j] - key.values[j])); };
        return ((diff(0) * 256) + diff(1)) * 256 + diff(2);
    });
}

int32_t CShaderPackage::MatchKey4(const SShaderKey4& key, bool* exact) const {
    if (exact != nullptr) *exact = false;
    uint32_t count;
    const auto* table = KeyTable<SShaderKey4>(4, count);
    bool near = false;
    const int32_t chosen = ScanTable(count, exact, [&](uint32_t i) {
        const SShaderKey4& e = table[i];
        const auto kf = static_cast<uint32_t>(key.flags);
        const auto ef = static_cast<uint32_t>(e.flags);
        uint32_t d = ((kf & 0xFu) - (ef & kf & 0xFu)) * 65536u + (e.value ^ key.value);
        if (d == 0) return 0u;
        uint32_t n = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            const uint32_t nibble = 0xFu << (4 * j);
            if ((ef >> j & 1u) == 0 || (d & nibble) == 0) continue;
            d &= ~(e.value & nibble);
            if ((d & nibble) == 0) ++n;
        }
        if (d == 0) {
            near = true;
            return n;
        }
        return d * 4 + n;
    });
    if (near && exact != nullptr) *exact = true;
    return chosen;
}

int32_t CShaderPackage::MatchKey3(const SShaderKey3& key, bool* exact) const {
    if (exact != nullptr) *exact = false;
    uint32_t count;
    const auto* table = KeyTable<SShaderKey3>(3, count);
    const auto kf = static_cast<uint32_t>(key.flags);
    const uint32_t m = key.first + 1 > key.second ? key.first + 1 : key.second;
    return ScanTable(count, exact, [&](uint32_t i) {
        const SShaderKey3& e = table[i];
        const auto ef = static_cast<uint32_t>(e.flags);
        const uint32_t n = e.first + 1 > e.second ? e.first + 1 : e.second;
        uint32_t s = ((kf & 0x1Du) - (ef & kf & 0x1Du)) * 65536u;
        if ((ef & 0x4u) == 0 && ((e.second == 0) != (key.second == 0))) s += e.second + key.second == 1 ? 1u : 65536u;
        if ((kf & 0x20u) == 0 && (ef & 0x20u) != 0) s += 65536u;
        if (((ef ^ kf) & 0xC0u) != 0) s += 16777216u;
        if (static_cast<int32_t>(m - n) > 0) s += (m - n) * 4096u;
        if ((ef & 0x1u) == 0) s += AbsDiff(e.first, key.first);
        if (e.third < key.third) {
            s += e.third == 0 ? 16777216u : (key.third - e.third) * 65536u;
        } else if (key.third == 0 && e.third != 0) {
            s += 16777216u;
        }
        return s;
    });
}

int32_t CShaderPackage::MatchKey1(const SShaderKey1& key, bool* exact) const {
    if (exact != nullptr) *exact = false;
    uint32_t count;
    const auto* table = KeyTable<SShaderKey1>(1, count);
    const auto k0 = static_cast<uint32_t>(key.bits);
    const uint32_t km = k0 & 0xF77FFu;
    // values[0..5] hold values five to ten.
    const auto kv = [&](int n) { return static_cast<uint32_t>(key.values[n - 5]); };
    int32_t chosen = -1;
    int32_t bestHard = std::numeric_limits<int32_t>::max();
    int32_t bestSoft = std::numeric_limits<int32_t>::max();
    for (uint32_t i = 0; i < count; ++i) {
        const SShaderKey1& e = table[i];
        const auto e0 = static_cast<uint32_t>(e.bits);
        const auto ev = [&](int n) { return static_cast<uint32_t>(e.values[n - 5]); };
        const uint32_t miss = km - (e0 & km);
        uint32_t r = (miss >> 7 & 1u) + (miss & ~0x80u) * 65536u;
        uint32_t t = (e0 & ~km) != 0 ? 1u : 0u;
        for (int j = 1; j <= 4; ++j) {
            const uint32_t ej = e.counts[j - 1];
            const uint32_t kj = key.counts[j - 1];
            if (ej < kj) {
                r += (kj - ej) * 256u;
            } else if ((e0 >> (j - 1) & 1u) != 0) {
                t += ej - kj;
            } else {
                r += (ej - kj) * 16u;
            }
        }
        if (kv(6) == 0) {
            t += AbsDiff(ev(6), 0);
        } else {
            if (ev(6) != 5 || kv(6) == 4 || kv(6) == 7) r += AbsDiff(ev(6), kv(6));
            r += AbsDiff(ev(7), kv(7));
        }
        r += AbsDiff(kv(5), ev(5)) * 4096u;
        const auto e8 = static_cast<int32_t>(ev(8));
        const auto k8 = static_cast<int32_t>(kv(8));
        if ((e0 & 0x100u) == 0) {
            r += AbsDiff(kv(8), ev(8));
        } else if (e8 >= 7 && k8 >= 7 && e8 != k8) {
            r += AbsDiff(kv(8), ev(8));
        } else if (e8 < k8) {
            r += kv(8) - ev(8);
        } else if ((kv(8) & 0x4u) != 0 && e8 > 7) {
            r += kv(8) - ev(8);
        } else {
            t += AbsDiff(kv(8), ev(8));
        }
        if (kv(8) != 0) {
            r += AbsDiff(kv(9), ev(9)) * 4096u;
            if (!(ev(10) == 5 && kv(10) != 2)) r += AbsDiff(kv(10), ev(10)) * 256u;
        }
        const auto hard = static_cast<int32_t>(r);
        const auto soft = static_cast<int32_t>(t);
        if (hard != 0) {
            if (hard < bestHard) {
                chosen = static_cast<int32_t>(i);
                bestHard = hard;
            }
            continue;
        }
        if (exact != nullptr) *exact = true;
        if (soft < bestSoft) {
            chosen = static_cast<int32_t>(i);
            bestSoft = soft;
        }
        if (soft == 0) return chosen;
        bestHard = 0;
    }
    return chosen;
}

int32_t CShaderPackage::MatchKey5(const SShaderKey5& key, bool* exact) const {
    if (exact != nullptr) *exact = false;
    uint32_t count;
    const auto* table = KeyTable<SShaderKey5>(5, count);
    uint32_t kf = static_cast<uint32_t>(key.flags) & 0xFFFu;
    if ((kf & 0x20u) == 0) kf &= ~0x80u;
    if ((kf & 0x60u) == 0) kf &= ~0x10u;
    if ((kf & 0x200u) != 0) kf |= 0x8u;
    const uint32_t kc = key.count;
    int32_t bestScore = std::numeric_limits<int32_t>::max();
    const int32_t chosen = ScanTable(count, exact, [&](uint32_t i) {
        const SShaderKey5& e = table[i];
        const auto ef = static_cast<uint32_t>(e.flags);
        const uint32_t ec = e.count;
        uint32_t s = (kf - (ef & kf)) * 65536u;
        if (s != 0 && (kf & 0x40u) != 0) {
            const uint32_t m = kf & ~0x40u;
            if ((ef & (m | 0x100u)) == (m | 0x100u)) {
                s = 1;
            } else if ((ef & (m | 0x20u)) == (m | 0x20u)) {
                s = 2;
            }
        }
        if ((ef & 0x10u) == 0) {
            const uint32_t m2 = 0x20u | ((ef & 0x100u) == 0 ? 0x40u : 0u);
            s += (m2 & (ef ^ kf)) * 65536u;
        }
        if ((ef & 0x1u) != 0) {
            s += ec < kc ? (kc - ec) * 16u : ec - kc;
        } else {
            s += AbsDiff(kc, ec) * 16u;
        }
        if (kc != 0 && ec != 0) {
            if (e.code == 0) {
                if (key.code != 0) s += 16;
            } else if ((ef & 0x102u) == 0 && key.code != e.code) {
                s += 4;
            }
            if ((ef & 0x2u) == 0 && kc > 1) {
                // An entry holds seven pairs: a larger count compares those seven.
                const uint32_t pairs = kc - 1 < SShaderKey5::kMaxPairs ? kc - 1 : SShaderKey5::kMaxPairs;
                for (uint32_t p = 0; p < pairs; ++p) {
                    s += (AbsDiff(static_cast<uint32_t>(key.pairs[p][0]), static_cast<uint32_t>(e.pairs[p][0])) +
                          AbsDiff(static_cast<uint32_t>(key.pairs[p][1]), static_cast<uint32_t>(e.pairs[p][1]))) *
                         16u;
                }
            }
        }
        if ((kf & 0x20u) != 0 && ((ef ^ kf) & 0x80u) != 0) s += 1;
        if ((kf & 0x800u) == 0 && (ef & 0x800u) != 0) s += 1;
        if (static_cast<int32_t>(s) < bestScore) bestScore = static_cast<int32_t>(s);
        return s;
    });
    if (chosen >= 0 && bestScore < 16 && exact != nullptr) *exact = true;
    return chosen;
}

uint32_t CShaderPackage::KeyDimension(uint32_t key) const {
    if (key < 1 || key > 7) return 1;
    const uint32_t count = Word(w::kKeyCount1 + 4 * (key - 1));
    return count == 0 ? 1 : count;
}

uint32_t CShaderPackage::ComputeInnerIndex(uint32_t p3, uint32_t p4, uint32_t p5, uint32_t p6, uint32_t p7,
                                           uint32_t pass) const {
    const uint32_t passes = Word(w::kPassCount);
    return pass + passes * (p7 + KeyDimension(7) * (p6 + KeyDimension(6) * (p5 + KeyDimension(5) *
                                                                                     (p4 + KeyDimension(4) * p3))));
}

uint32_t CShaderPackage::ComputeVariantIndex(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5,
                                             uint32_t p6, uint32_t p7, uint32_t pass) const {
    const uint32_t stride3 =
        Word(w::kPassCount) * KeyDimension(7) * KeyDimension(6) * KeyDimension(5) * KeyDimension(4) * KeyDimension(3);
    return ComputeInnerIndex(p3, p4, p5, p6, p7, pass) + (p2 + KeyDimension(2) * p1) * stride3;
}

const SShaderVariantRecord* CShaderPackage::FindVariantRecord(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4,
                                                              uint32_t p5, uint32_t p6, uint32_t p7) const {
    const uint32_t index = ComputeVariantIndex(p1, p2, p3, p4, p5, p6, p7, 0);
    if (uint64_t{index} + Word(w::kPassCount) > m_variantCount || Word(w::kPassCount) == 0) return nullptr;
    return reinterpret_cast<const SShaderVariantRecord*>(Image() + Word(w::kVariantTable) +
                                                         uint64_t{index} * sizeof(SShaderVariantRecord));
}

} // namespace jxgl
