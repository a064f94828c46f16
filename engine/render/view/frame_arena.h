#pragma once
// FrameArena: the bump buffer of one view frame (also called the frame's linear memory by the
// view passes). Every per-frame record of a view (render contexts, display-list entries, draw
// item copies, batches, value copies) is carved from it by one compare-and-swap on the fill
// offset; nothing is freed one by one, the frame's owner resets the whole arena when the
// frame retires.
//
//   quon::FrameArena arena;
//   arena.Reset(block, 65536);
//   auto* entries = static_cast<quon::DisplayListEntry*>(arena.Allocate(16 * n));  // null: full
//
// Offsets are 32-bit; the end of a request is summed in 64 bits, so a request near 4 GiB
// cannot wrap past the capacity check.

#include "engine/render/render_value.h"

#include <atomic>
#include <cstdint>

namespace quon {

/// The typed per-frame draw value record: {u32 reserved, u32 type word, data pointer}.
using ValueHeader = RenderValue;

/// Storage form bits of a value's type word (bits 6..7).
inline constexpr std::uint32_t kValueFormShared = 0x40;   ///< shared source data, read-only this frame
inline constexpr std::uint32_t kValueFormPrivate = 0x80;  ///< a private copy made for this frame
inline constexpr std::uint32_t kValueFormMask = 0xC0;

/// Rounds `n` up to a multiple of 16.
constexpr std::uint64_t AlignUp16(std::uint64_t n) { return (n + 15u) & ~std::uint64_t{15}; }

/// A bump arena {base, fill offset, capacity}.
struct FrameArena {
    std::uint8_t* base = nullptr;
    std::atomic<std::uint32_t> used{0};  ///< bytes handed out; changed only by compare-and-swap
    std::uint32_t capacity = 0;

    /// Points the arena at `block` of `bytes` (capacity 0 for a null block) and empties it.
    void Reset(void* block, std::uint32_t bytes);
    /// Empties the arena (fill offset 0); the block stays.
    void Rewind() { used.store(0, std::memory_order_relaxed); }
    /// `size` bytes rounded up to 16, or null when they do not fit (the arena is unchanged).
    void* Allocate(std::uint64_t size);
    /// Bytes still free.
    std::uint32_t Remaining() const { return capacity - used.load(std::memory_order_relaxed); }
};

/// Carves a value of `count` elements of `elementType` (element sizes as RenderValueElementSize)
/// with its 16-byte header in front: header {0, type | count << 8 | 0x80, header + 16}. The data
/// is align16(count x size). Answers the header and stores the data pointer to `*data`; null
/// (and a null `*data`) when the arena is full, the type is unknown or the count does not fit
/// in 24 bits.
ValueHeader* AllocateFrameValue(FrameArena* arena, std::uint32_t elementType, std::uint32_t count, void** data);

} // namespace quon
