// The frame bump arena (see frame_arena.h).

#include "engine/render/view/frame_arena.h"

namespace quon {

void FrameArena::Reset(void* block, std::uint32_t bytes) {
    base = static_cast<std::uint8_t*>(block);
    capacity = block != nullptr ? bytes : 0;
    used.store(0, std::memory_order_relaxed);
}

void* FrameArena::Allocate(std::uint64_t size) {
    const std::uint64_t rounded = AlignUp16(size);
    // Relaxed is enough: the arena hands out disjoint ranges; what a caller writes into its
    // range is published by the list counter or the lock it is later reached through.
    std::uint32_t old = used.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint64_t end = std::uint64_t{old} + rounded;
        if (base == nullptr || end > capacity) return nullptr;
        if (used.compare_exchange_weak(old, static_cast<std::uint32_t>(end), std::memory_order_relaxed)) {
            return base + old;
        }
    }
}

ValueHeader* AllocateFrameValue(FrameArena* arena, std::uint32_t elementType, std::uint32_t count, void** data) {
    if (data != nullptr) *data = nullptr;
    const std::uint32_t size = RenderValueElementSize(elementType);
    if (arena == nullptr || elementType >= kRenderValueKindCount || count > kRenderValueMaxCount) return nullptr;
    auto* header = static_cast<ValueHeader*>(arena->Allocate(16 + AlignUp16(std::uint64_t{count} * size)));
    if (header == nullptr) return nullptr;
    header->refCount = 0;
    header->typeWord = ((elementType & 0x3Fu) | (count << 8) | kValueFormPrivate) & ~kValueFormShared;
    header->data = reinterpret_cast<std::uint8_t*>(header) + 16;
    if (data != nullptr) *data = const_cast<void*>(header->data);
    return header;
}

} // namespace quon
