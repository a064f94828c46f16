#pragma once
// The model's bounding collision shapes: one shape per collision resource of its displayset,
// made when the pose is bound (boundingCollisionShapeType 2) and placed with the model, or the
// shapes it already has moved to its bounds.
//
//   jxgl::CCollisionShape* shape = CreateShapeFromResource(model, data, groupId, ignoreGroupId, owner);
//   BindBoundingCollisionShapes(model, instance);   // collisionShapes / collisionShapeCount

#include <cstdint>

namespace jxgl {
class CCollisionShape;
}

namespace quon {

class ModelDisplaysetInstance;

namespace impl_jxgl {

class CModelPlaceable;

/// A shape (one reference) from a loaded collision resource's data (the record the resource
/// keeps, its collision set first): a copy of the set's first shape with the given group and
/// ignore group and `owner`, placed by the model's rotation, position and (x) scale. Null
/// without a collision system, data or shape.
jxgl::CCollisionShape* CreateShapeFromResource(CModelPlaceable* model, const void* resourceData, std::uint32_t groupId,
                                               std::uint32_t ignoreGroupId, void* owner);
/// With shapes already made: each moved to the model's world box (centre, model rotation, half
/// extents). Otherwise, with boundingCollisionShapeType 2: one shape per collision resource of
/// the displayset (a resource without a shape leaves its entry null), with the bounding group
/// ids when the resources are collision files; false when memory is short.
bool BindBoundingCollisionShapes(CModelPlaceable* model, const ModelDisplaysetInstance* instance);
/// Moves every bounding shape to the model's world box.
void UpdateBoundingCollision(CModelPlaceable* model);
/// Places the model's collision shapes after its transform changed. Shape type 1 (the
/// bounding box): every shape takes the model's world position, rotation and scale.
/// Otherwise the displayset's offset table (`instance`: collisionRecords, one per shape, and
/// collisionNodeIndices, -1 when absent) must hold exactly one record per shape: shape i goes
/// to the world transform of its node (the model's own when the node query fails) moved by
/// its offsets; the position offset follows the node scale for box, sphere, cylinder,
/// capsule and convex shapes only. Nothing without shapes or with a table of another size.
void UpdateCollisionShapes(CModelPlaceable* model, const ModelDisplaysetInstance* instance);

} // namespace impl_jxgl
} // namespace quon
