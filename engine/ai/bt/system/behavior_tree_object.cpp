// Node-allocator memory for the behaviour-tree system's objects (see behavior_tree_object.h).

#include "engine/ai/bt/system/behavior_tree_object.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"

namespace jxgl {

void* CBehaviorTreeObject::operator new(std::size_t size) noexcept {
    return BehaviorTreeAllocator().AllocateAligned(size, 16, kBehaviorTreeAllocTag);
}

void CBehaviorTreeObject::operator delete(void* address) noexcept { BehaviorTreeAllocator().Free(address); }

} // namespace jxgl
