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

} // namespace impl_jxgl
} // namespace quon
