#pragma once
// A model's character collision: the section of its pose block whose shapes follow the
// model's joints as kinematic shapes of a physics scene. Binding registers the pose with the
// scene (a slot) and makes one shape per collision-group shape (groups of value 1) that the
// group filter takes; each update places the shapes at their joints; the release takes them
// out of the scene again.
//
//   InitModelCharacterCollision(model, sceneRecord, -1, 40);   // all groups, every mask bit
//   UpdateCharacterCollision(collision, pose->CurrentWorld());
//   TermModelCharacterCollision(model, context, system);
//
// The scene is reached through the access its type installs (no access: nothing binds).

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
class CCollisionShape;
struct CollisionGroupTable;
class IMemoryAllocator;
struct CollisionShape;
} // namespace jxgl

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

namespace impl_jxgl {

class CModelPlaceable;

/// What a character collision asks of its physics scene.
class IPhysicsSceneCharacters {
public:
    /// Registers a pose owner with the scene: its slot (above kMaxCharacterSlot: refused).
    virtual std::int32_t RegisterPose(const void* owner, float extent, std::uint32_t mask) = 0;
    virtual void AddShape(jxgl::CCollisionShape* shape, std::int32_t slot) = 0;
    virtual void Unregister(const void* owner) = 0;
    virtual void RemoveShape(jxgl::CCollisionShape* shape) = 0;

protected:
    ~IPhysicsSceneCharacters() = default;
};
/// The highest slot a scene may give.
inline constexpr std::int32_t kMaxCharacterSlot = 30;
/// The scene interface of a physics scene record, or null.
using PhysicsSceneAccess = IPhysicsSceneCharacters* (*)(CObjectRecord* record);
/// Installs the access (null: no scene answers); returns the one it replaces.
PhysicsSceneAccess SetPhysicsSceneAccess(PhysicsSceneAccess access);

/// Bits of CharacterCollision::flags.
inline constexpr std::uint32_t kCharacterCollisionUpdated = 0x2u;
inline constexpr std::uint32_t kCharacterCollisionBound = 0x4u;

/// One shape entry (128 bytes): the source shape record and the shape made from it.
struct SCharacterShapeEntry {
    std::uint8_t source[112];
    jxgl::CCollisionShape* shape;
    std::uint64_t reserved;
};
static_assert(sizeof(SCharacterShapeEntry) == 128, "character shape entries are 128 bytes");

/// The 64-byte header of the pose's character collision section; its entries follow it.
struct CharacterCollision {
    jxgl::IMemoryAllocator* allocator = nullptr;   ///< the pose's
    CObjectRecord* sceneRecord = nullptr;          ///< one reference while bound
    IPhysicsSceneCharacters* scene = nullptr;
    std::uint32_t capacity = 0;                    ///< (section bytes - 64) / 128
    std::uint32_t count = 0;
    std::int32_t highestJoint = -1;
    std::int32_t slot = -1;
    std::uint32_t mask = 0;
    std::uint32_t flags = 0;
    std::uint64_t reserved[2] = {};

    SCharacterShapeEntry* Entries() { return reinterpret_cast<SCharacterShapeEntry*>(this + 1); }
};
static_assert(sizeof(CharacterCollision) == 64, "the character collision header is 64 bytes");

/// Binds (nothing when already bound or without a scene record): keeps a reference on the scene
/// record, registers with the scene (a slot above kMaxCharacterSlot fails: false, unbound),
/// then makes a shape for every shape of each group of value 1 whose group word (the u16 at
/// byte 96) is `group` (any with -1) and whose joint (the u32 at byte 4) is below
/// `jointCount`: kind 2 a box, 5 a capsule, 6 a sphere, 8 a cylinder (other kinds none), while
/// the entries last. Each shape goes into the scene's slot with the collision as owner.
bool BindCharacterCollision(CharacterCollision* collision, CObjectRecord* sceneRecord,
                            const jxgl::CollisionGroupTable* groups, std::int32_t jointCount, float extent,
                            std::int32_t group, std::uint32_t mask);
/// Places every shape at its joint's record (rotation and translation) combined with the
/// shape's own axes and offset; sets the updated flag. Nothing without a scene or joints.
void UpdateCharacterCollision(CharacterCollision* collision, const VectorSRT* joints);
/// Takes the owner and every shape out of the scene, gives the shapes and the scene record
/// back; unbound.
void ReleaseCharacterCollision(CharacterCollision* collision, CTaskContext* context, CQuonSystem* system);

/// The model's InitCharactorSimulationCollision: its pose's section bound to `sceneRecord`
/// (kept in `physicsSceneRecord` too when the model has none) with the model data's collision groups, the length of
/// the model data's box diagonal, `group` and the mask 1 << `maskBit` (all ones from 32).
bool InitModelCharacterCollision(CModelPlaceable* model, CObjectRecord* sceneRecord, std::int32_t group,
                                 std::uint32_t maskBit);

} // namespace impl_jxgl
} // namespace quon
