// The model's bounding collision shapes (model_collision.h).

#include "engine/scene/model_placeable/object/model_collision.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/collision_file.h"
#include "engine/physics/collision/collision_resource_shape.h"
#include "engine/physics/collision/collision_shape.h"
#include "engine/physics/collision/collision_system.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/model_bounds.h"
#include "engine/scene/model_placeable/object/model_placeable.h"
#include "engine/scene/resource/engine_resource_types.h"

namespace quon::impl_jxgl {

namespace model_collision {

constexpr jxgl::SAllocTag kShapeTag{0x3069, 0, nullptr};
// Bounding shapes made from the displayset's collision resources.
constexpr std::uint32_t kBoundingFromResources = 2;

} // namespace model_collision

jxgl::CCollisionShape* CreateShapeFromResource(CModelPlaceable* model, const void* resourceData, std::uint32_t groupId,
                                               std::uint32_t ignoreGroupId, void* owner) {
    jxgl::CCollisionSystem* collision = jxgl::GetCollisionSystem();
    if (collision == nullptr || resourceData == nullptr) return nullptr;
    const auto* record = static_cast<const SObjectReferenceRecord*>(resourceData);
    jxgl::CCollisionShape* shape =
        jxgl::CreateShapeFromCollisionSet(collision, static_cast<const jxgl::CollisionSet*>(record->object));
    if (shape == nullptr) return nullptr;
    const Quaternion turn{model->worldRotation[0], model->worldRotation[1], model->worldRotation[2],
                          model->worldRotation[3]};
    const float scale = model->worldScale[0];
    const jxgl::S_FLOAT_VECTOR4 centre = shape->GetCenter();
    const Vector4 local{centre.x * scale, centre.y * scale, centre.z * scale, 0.0f};
    Vector4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &turn, &local);
    Quaternion rotation;
    jxgl::MultiplyQuaternion(&rotation, &turn, &shape->rotation);
    if (scale != 1.0f) shape->ScaleUniform(scale);
    shape->SetRotation(rotation);
    shape->SetPosition(jxgl::S_FLOAT_VECTOR4{turned.x + model->worldPosition[0], turned.y + model->worldPosition[1],
                                             turned.z + model->worldPosition[2], 1.0f});
    jxgl::CSpinLockScope lock(shape->lock);
    shape->groupBits = groupId;
    shape->ignoreBits = ignoreGroupId;
    shape->userOwner = owner;
    return shape;
}

void UpdateBoundingCollision(CModelPlaceable* model) {
    if (model->collisionShapes == nullptr || model->collisionShapeCount == 0) return;
    jxgl::Obb box;
    ComputeWorldBox(model, &box);
    const jxgl::S_FLOAT_VECTOR4 rotation{model->worldRotation[0], model->worldRotation[1], model->worldRotation[2],
                                         model->worldRotation[3]};
    for (std::uint32_t i = 0; i < model->collisionShapeCount; ++i) {
        jxgl::CCollisionShape* shape = model->collisionShapes[i];
        if (shape == nullptr) continue;
        shape->SetRotation(rotation);
        shape->SetScale(box.halfExtents);
        shape->SetPosition(box.centre);
    }
}

bool BindBoundingCollisionShapes(CModelPlaceable* model, const ModelDisplaysetInstance* instance) {
    if (model->collisionShapes != nullptr) {
        UpdateBoundingCollision(model);
        return true;
    }
    if (model->boundingCollisionShapeType != model_collision::kBoundingFromResources || instance == nullptr ||
        instance->collisionCount == 0 || instance->swapAndCollisionSlots == nullptr) {
        return true;
    }
    const std::uint32_t n = instance->collisionCount;
    auto* shapes = static_cast<jxgl::CCollisionShape**>(
        model->allocator->AllocateZeroed(sizeof(jxgl::CCollisionShape*) * n, model_collision::kShapeTag));
    if (shapes == nullptr) return false;
    // Only collision files carry shapes this way; other collision resources leave their entries empty.
    const bool files = (instance->modelDisplaysetFlags & kModelFlagG1coCollisions) != 0;
    for (std::uint32_t i = 0; files && i < n; ++i) {
        shapes[i] = CreateShapeFromResource(model, instance->swapAndCollisionSlots[instance->swapCount + i],
                                            model->boundingCollisionGroupId, model->boundingCollisionIgnoreGroupId,
                                            model);
    }
    model->collisionShapes = shapes;
    model->collisionShapeCount = n;
    return true;
}

} // namespace quon::impl_jxgl
