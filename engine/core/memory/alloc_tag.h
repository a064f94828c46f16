#pragma once
// SAllocTag: who asked for a block. Every allocation carries one; the engine heap copies
// it into the header of the block it hands out, so memory can be accounted per requester
// (IMemoryAllocator::GetUsedSizeByTag) and a block's owner read back (GetBlockTag).
//
//   const SAllocTag tag{48, 0, nullptr};   // the game's own allocations
//   void* p = heap.Allocate(256, tag);

#include <cstdint>

namespace jxgl {

/// 16 bytes kept unchanged in every used block's header. Only the low 16 bits of
/// `requester` take part in accounting; the other 12 bytes are the caller's.
struct SAllocTag {
    uint32_t requester = 0;          ///< 2 core services, 48 the game, 12393 objects and resources
    uint32_t reserved = 0;           ///< carried unchanged; callers pass 0
    const void* context = nullptr;   ///< carried unchanged; callers pass null
};

static_assert(sizeof(SAllocTag) == 16, "the tag fills the second half of a block header");

} // namespace jxgl

// Engine and game code name the tag without the namespace.
using jxgl::SAllocTag;
