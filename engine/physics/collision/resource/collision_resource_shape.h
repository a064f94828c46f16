#pragma once
// Collision shapes made from collision resources, and the small owner record that objects
// holding shapes in a collision world share: its contact list, its locked flag and the world
// operations run under its bit lock.
//
//   jxgl::CCollisionShape* shape = jxgl::CreateShapeFromCollisionSet(system, set);   // one reference
//   jxgl::CallLockedCollisionOp(&owner, context, &Op, argument);
//
// A resource whose first shape could not be created gives no shape.

#include <atomic>
#include <cstdint>

namespace quon {
class CTaskContext;
}

namespace jxgl {

class CCollisionShape;
class CCollisionSystem;
class CCollisionWorld;
class CollisionSet;

/// A new shape (one reference) copying the first shape of `set` (kind, data, transform,
/// groups); null without a set or shape.
CCollisionShape* CreateShapeFromCollisionSet(CCollisionSystem* system, const CollisionSet* set);

/// One 56-byte contact entry; the first word counts the contacts.
struct SContactEntry {
    std::uint32_t count;
    std::uint8_t rest[52];
};
static_assert(sizeof(SContactEntry) == 56, "contact entries are 56 bytes");

/// What an object that takes part in a collision world keeps for it.
struct SCollisionOwner {
    /// Bit of `lockWord` taken around world operations.
    static constexpr std::uint32_t kLockBit = 0x1u;
    /// Bit of `flags` that SetLockedFlag sets.
    static constexpr std::uint32_t kFlagLocked = 0x1u;

    std::atomic<std::uint32_t> lockWord{0};
    std::uint32_t flags = 0;
    std::atomic<std::uint32_t> section{0};   ///< the critical section (a spin lock)
    std::uint32_t cursors[2] = {0, 0};       ///< read and write cursors of its queue
    SContactEntry* contacts = nullptr;
    std::uint32_t contactCount = 0;
    CCollisionWorld* world = nullptr;
};

/// Zeroes the count word of every contact entry.
void ClearContactCounts(SCollisionOwner* owner);
/// Sets the locked flag; inside the critical section when the two cursors differ (another
/// thread may be working through the queue).
void SetLockedFlag(SCollisionOwner* owner);
/// A world operation run under an owner's lock.
using CollisionWorldOp = void (*)(CCollisionWorld* world, SCollisionOwner* owner, void* argument);
/// Takes the owner's lock bit (while it is busy: helps the scheduler with a task context,
/// else sleeps 1 ms), runs `op` on the owner's world, gives the bit back.
void CallLockedCollisionOp(SCollisionOwner* owner, quon::CTaskContext* context, CollisionWorldOp op, void* argument);

} // namespace jxgl
