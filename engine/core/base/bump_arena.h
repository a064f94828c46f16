#pragma once
// A bump arena over a fixed block: blocks are handed out front to back and never given back
// one by one; the owner starts over by setting `used` to 0 (a per-frame arena does so every
// frame). The screen-layout drawing takes its 16-byte aligned vertex memory from one.
//
//   jxgl::SBumpArena arena{reinterpret_cast<uint64_t>(block), 0, sizeof block};
//   void* vertices = jxgl::BumpAllocate(&arena, 256, 16);   // null once the block is used up

#include <cstdint>

namespace jxgl {

/// Base address, bytes used and capacity in bytes.
struct SBumpArena {
    uint64_t base = 0;
    uint64_t used = 0;
    uint64_t capacity = 0;
};

/// The next `size` bytes aligned to `alignment` (a power of two), or null when they do not
/// fit. The padding before the block is committed as soon as it fits, even when the block
/// itself then does not.
void* BumpAllocate(SBumpArena* arena, uint64_t size, uint64_t alignment);

} // namespace jxgl
