// Shapes from collision resources and the collision owner's locked operations.

#include "engine/physics/collision/resource/collision_resource_shape.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/base/task_context.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"

namespace jxgl {

CCollisionShape* CreateShapeFromCollisionSet(CCollisionSystem* system, const CollisionSet* set) {
    if (system == nullptr || set == nullptr || set->ShapeCount() == 0 || set->Shape(0) == nullptr) return nullptr;
    return system->CloneShape(*set->Shape(0));
}

void ClearContactCounts(SCollisionOwner* owner) {
    if (owner == nullptr || owner->contacts == nullptr) return;
    for (std::uint32_t i = 0; i < owner->contactCount; ++i) owner->contacts[i].count = 0;
}

void SetLockedFlag(SCollisionOwner* owner) {
    if (owner == nullptr) return;
    if (owner->cursors[0] == owner->cursors[1]) {
        owner->flags |= SCollisionOwner::kFlagLocked;
        return;
    }
    CSpinLockScope lock(owner->section);
    owner->flags |= SCollisionOwner::kFlagLocked;
}

void CallLockedCollisionOp(SCollisionOwner* owner, quon::CTaskContext* context, CollisionWorldOp op, void* argument) {
    if (owner == nullptr || op == nullptr) return;
    for (;;) {
        std::uint32_t word = owner->lockWord.load(std::memory_order_relaxed);
        if ((word & SCollisionOwner::kLockBit) == 0 &&
            owner->lockWord.compare_exchange_weak(word, word | SCollisionOwner::kLockBit, std::memory_order_acquire)) {
            break;
        }
        if (context != nullptr) {
            std::uint8_t wake = 1;
            context->HelpWhileWaiting(&wake, false);
        } else {
            quon::SleepMicroseconds(1000);
        }
    }
    op(owner->world, owner, argument);
    owner->lockWord.fetch_and(~SCollisionOwner::kLockBit, std::memory_order_release);
}

} // namespace jxgl
