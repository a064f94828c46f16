// The model's bounding collision shapes (model_collision.h).

#include "engine/scene/model_placeable/object/placeable/model_collision.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "engine/physics/collision/resource/collision_resource_shape.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/resource/engine_resource_types.h"

namespace quon::impl_jxgl {

namespace model_collision {

constexpr jxgl::SAllocTag kShapeTag{0x3069, 0, nullptr};
// Bounding shapes made from the displayset's collision resources.
constexpr std::uint32_t kBoundingFromResources = 2;

// Shape kinds whose position offset follows the node scale.
bool ScalesOffset(std::uint8_t kind) {
    return kind <= jxgl::kShapeCapsule || kind == jxgl::kShapeConvex;
}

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

void UpdateCollisionShapes(CModelPlaceable* model, const ModelDisplaysetInstance* instance) {
    if (model->collisionShapes == nullptr || model->collisionShapeCount == 0) return;
    const std::uint32_t n = model->collisionShapeCount;
    if (model->boundingCollisionShapeType == 1) {
        Vector4 position, scale;
        Quaternion rotation;
        model->GetWorldTransform(&position, &rotation, &scale);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (jxgl::CCollisionShape* shape = model->collisionShapes[i]) {
                shape->SetPosition(position);
                shape->SetRotation(rotation);
                shape->SetScale(scale);
            }
        }
        return;
    }
    if (instance == nullptr || instance->collisionCount != n || instance->collisionRecords == nullptr) return;
    for (std::uint32_t i = 0; i < n; ++i) {
        jxgl::CCollisionShape* shape = model->collisionShapes[i];
        if (shape == nullptr) continue;
        const std::int32_t node = instance->collisionNodeIndices != nullptr ? instance->collisionNodeIndices[i] : -1;
        NodeTransform t;
        if (!GetNodeWorldTransform(model, node, &t) && !GetNodeWorldTransform(model, -1, &t)) continue;
        const SCollisionRecord& offset = instance->collisionRecords[i];
        Vector4 o{offset.position[0], offset.position[1], offset.position[2], 0.0f};
        if (model_collision::ScalesOffset(shape->kind)) {
            o.x *= t.scale[0];
            o.y *= t.scale[1];
            o.z *= t.scale[2];
        }
        const Quaternion turn{t.rotation[0], t.rotation[1], t.rotation[2], t.rotation[3]};
        Vector4 turned;
        jxgl::RotateVectorByQuaternion(&turned, &turn, &o);
        const Quaternion local{offset.rotation[0], offset.rotation[1], offset.rotation[2], offset.rotation[3]};
        Quaternion rotation;
        jxgl::MultiplyQuaternion(&rotation, &turn, &local);
        shape->SetPosition(jxgl::S_FLOAT_VECTOR4{t.translation[0] + turned.x, t.translation[1] + turned.y,
                                                 t.translation[2] + turned.z, 1.0f});
        shape->SetRotation(rotation);
        shape->SetScale(jxgl::S_FLOAT_VECTOR4{offset.scale[0] * t.scale[0], offset.scale[1] * t.scale[1],
                                              offset.scale[2] * t.scale[2], 0.0f});
    }
}

} // namespace quon::impl_jxgl
