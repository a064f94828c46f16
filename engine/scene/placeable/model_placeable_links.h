#pragma once
// The parts of a model placeable that walk its attachment tree: its flag word, its own
// collision shapes with the per-shape values of its collision resource, and the child models
// attached to it. The stage and gimmick code set the flag word of a whole tree, collision code
// numbers the shapes of a model and its first-level children one after the other.
//
//   quon::SetModelFlagWord(model, 0x80000000u);          // the model and every attached model
//   uint32_t value = 0;
//   jxgl::CCollisionShape* shape = quon::GetModelCollisionShape(model, 5, &value);
//   uint32_t all = quon::SumModelCountRecursive(model);   // shapes of the whole tree
//
// A child entry is an object record whose instance is the child's SModelPlaceableLinks; null
// entries and records without an instance are skipped. The walks stop at a model that is
// already on the path from the root (an attachment cycle) and below kMaxModelAttachmentDepth
// levels, so bad data never makes them run forever or overflow the stack.

#include <cstdint>

namespace jxgl {
class CCollisionShape;
}

namespace quon {

struct CObjectRecord;

/// Levels of attachments the walks descend at most (the root is level 0).
inline constexpr uint32_t kMaxModelAttachmentDepth = 32;

/// The instance of a collision resource: its per-shape value table, or the record it forwards
/// to.
class ICollisionValueSource {
public:
    /// Whether the resource forwards to another record (then ForwardTarget answers it).
    virtual bool Forwards() const = 0;
    /// The record forwarded to (the first entry of the forwarding list), or null.
    virtual CObjectRecord* ForwardTarget() const = 0;
    /// The per-shape values and their count (null when there is no table).
    virtual const uint32_t* Values(uint32_t* count) const = 0;

protected:
    ~ICollisionValueSource() = default;
};

/// The model placeable's members used by the attachment walks.
struct SModelPlaceableLinks {
    uint32_t flagWord = 0;
    uint32_t shapeCount = 0;
    jxgl::CCollisionShape** shapes = nullptr;
    CObjectRecord* collisionResource = nullptr;  ///< instance: ICollisionValueSource
    CObjectRecord** children = nullptr;          ///< instances: SModelPlaceableLinks
    uint32_t childCount = 0;
};

/// Stores `value` in the flag word of the model and of every model attached below it.
void SetModelFlagWord(SModelPlaceableLinks* model, uint32_t value);
/// Shape `index` of the model's own shapes followed by those of its first-level children in
/// order, with its per-shape value into `*value` (when given); null, `*value` untouched, past
/// them.
jxgl::CCollisionShape* GetModelCollisionShape(SModelPlaceableLinks* model, uint32_t index, uint32_t* value);
/// The model's own shape count plus that of every model attached below it (all levels).
uint32_t SumModelCountRecursive(const SModelPlaceableLinks* model);

} // namespace quon
