// Sort-method chains and light work lists (see sort_chain.h).

#include "engine/render/view/sort_chain.h"

#include "engine/render/view/display_list.h"
#include "engine/render/view/frame_arena.h"
#include "engine/render/view/radix_sort.h"

#include <algorithm>
#include <new>

namespace quon {

void ClearSortChain(std::uint16_t* chain, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) chain[i] = InactiveSortEntry(n);
}

void SetSortMethodPriority(std::uint16_t* chain, std::uint32_t n, std::uint32_t entry, bool active,
                           std::uint8_t priority) {
    if (entry >= n || n > 31) return;
    const bool wasActive = (chain[entry] >> 13) != 0;
    if (!wasActive && !active) return;
    std::uint32_t order[32];
    std::uint32_t count = DecodeSortChain(chain, n, order);
    count = static_cast<std::uint32_t>(std::remove(order, order + count, entry) - order);
    if (!active) {
        chain[entry] = InactiveSortEntry(n);
    } else {
        std::uint32_t at = count;
        for (std::uint32_t i = 0; i < count; ++i) {
            if ((chain[order[i]] & 0xFFu) <= priority) {
                at = i;
                break;
            }
        }
        std::copy_backward(order + at, order + count, order + count + 1);
        order[at] = entry;
        ++count;
        chain[entry] = static_cast<std::uint16_t>(0x2000u | priority);
    }
    // Relink the remaining active entries in their order; the last points at the end.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t next = i + 1 < count ? order[i + 1] : n;
        chain[order[i]] = static_cast<std::uint16_t>((chain[order[i]] & 0xE0FFu) | (next << 8));
    }
}

void BuildSortChainFromMethods(std::uint16_t chain[15], const std::uint8_t methods[15]) {
    ClearSortChain(chain, 15);
    // Earlier codes get higher priorities, so the chain runs the codes in list order and the
    // last code is the most significant key.
    for (std::uint32_t i = 0; i < 15 && methods[i] < 15; ++i) {
        SetSortMethodPriority15(chain, methods[i], true, static_cast<std::uint8_t>(15 - i));
    }
}

SLightWorkListSizes ComputeLightWorkListSizes(std::uint32_t g, std::int32_t tileQuery, bool cascadeLight,
                                              std::int32_t spareLists) {
    SLightWorkListSizes sizes;
    sizes.g = g;
    if (g == 0) return sizes;
    sizes.t = tileQuery >= 0 ? std::max<std::uint32_t>(64, g / 64) : 0;
    sizes.s = cascadeLight ? g : 0;
    sizes.u = spareLists > 0 ? g : 0;
    sizes.bytes = 176 + 2 * AlignUp16(8ull * sizes.g) + 4 * AlignUp16(8ull * sizes.s) + 4 * AlignUp16(8ull * sizes.t) +
                  AlignUp16(8ull * sizes.u);
    return sizes;
}

DisplayList* CarveLightWorkLists(FrameArena* arena, const SLightWorkListSizes& sizes) {
    if (sizes.g == 0) return nullptr;
    auto* block = static_cast<std::uint8_t*>(arena->Allocate(sizes.bytes));
    if (block == nullptr) return nullptr;
    auto* lists = reinterpret_cast<DisplayList*>(block);
    std::uint8_t* slots = block + 176;
    const std::uint32_t capacities[11] = {sizes.g, sizes.g, sizes.s, sizes.s, sizes.s, sizes.s,
                                          sizes.t, sizes.t, sizes.t, sizes.t, sizes.u};
    for (std::uint32_t i = 0; i < 11; ++i) {
        new (&lists[i]) DisplayList;
        InitDisplayList(&lists[i], reinterpret_cast<void**>(slots), capacities[i]);
        slots += AlignUp16(8ull * capacities[i]);
    }
    return lists;
}

} // namespace quon
