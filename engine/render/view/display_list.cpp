// The lock-free display list (see display_list.h).

#include "engine/render/view/display_list.h"

#include <algorithm>

namespace quon {

void InitDisplayList(DisplayList* list, void** slots, std::uint32_t capacity) {
    list->entries = slots;
    list->capacity = slots != nullptr ? capacity : 0;
    list->counter.exchange(0, std::memory_order_relaxed);
    list->counter.exchange(-1, std::memory_order_release);
}

bool PushDisplayListEntries(DisplayList* list, void* const* pointers, std::uint32_t count) {
    std::int32_t c = list->counter.load(std::memory_order_relaxed);
    for (;;) {
        if (c >= 0) return false;  // closed
        const std::uint64_t n = static_cast<std::uint64_t>(-1 - static_cast<std::int64_t>(c));
        if (n + count >= list->capacity) return false;
        // Relaxed on success: the slots written below are read only after the list is closed,
        // and closing happens after every registration task of the frame has finished (the
        // task dependency is the barrier).
        if (list->counter.compare_exchange_weak(c, c - static_cast<std::int32_t>(count), std::memory_order_relaxed)) {
            for (std::uint32_t i = 0; i < count; ++i) list->entries[n + i] = pointers[i];
            return true;
        }
    }
}

bool PushDisplayListEntryBlock(DisplayList* list, DisplayListEntry* entries, std::uint32_t count) {
    std::int32_t c = list->counter.load(std::memory_order_relaxed);
    for (;;) {
        if (c >= 0) return false;
        const std::uint64_t n = static_cast<std::uint64_t>(-1 - static_cast<std::int64_t>(c));
        if (n + count >= list->capacity) return false;
        if (list->counter.compare_exchange_weak(c, c - static_cast<std::int32_t>(count), std::memory_order_relaxed)) {
            for (std::uint32_t i = 0; i < count; ++i) list->entries[n + i] = &entries[i];
            return true;
        }
    }
}

std::uint32_t DisplayListCount(const DisplayList& list) {
    const std::int32_t c = list.counter.load(std::memory_order_acquire);
    if (c >= 0) return static_cast<std::uint32_t>(c);
    return static_cast<std::uint32_t>(
        std::min<std::int64_t>(list.capacity, -1 - static_cast<std::int64_t>(c)));
}

std::uint32_t CloseDisplayList(DisplayList* list) {
    std::int32_t c = list->counter.load(std::memory_order_relaxed);
    for (;;) {
        if (c >= 0) return static_cast<std::uint32_t>(c);
        const auto count = static_cast<std::int32_t>(
            std::min<std::int64_t>(list->capacity, -1 - static_cast<std::int64_t>(c)));
        if (list->counter.compare_exchange_weak(c, count, std::memory_order_acq_rel)) {
            return static_cast<std::uint32_t>(count);
        }
    }
}

} // namespace quon
