// The bump arena (bump_arena.h).

#include "engine/core/base/bump_arena.h"

namespace jxgl {

void* BumpAllocate(SBumpArena* arena, uint64_t size, uint64_t alignment) {
    const uint64_t at = arena->base + arena->used;
    const uint64_t aligned = (at + alignment - 1) & ~(alignment - 1);
    const uint64_t pad = aligned - at;
    // Sizes are compared with what is left, so no sum can wrap past the capacity.
    if (pad != 0) {
        if (arena->used > arena->capacity || pad > arena->capacity - arena->used) return nullptr;
        arena->used += pad;
    }
    if (arena->used > arena->capacity || size > arena->capacity - arena->used) return nullptr;
    void* block = reinterpret_cast<void*>(arena->base + arena->used);
    arena->used += size;
    return block;
}

} // namespace jxgl
