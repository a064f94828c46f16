// A model's character collision (model_character_collision.h).

#include "engine/scene/model_placeable/object/simulation/model_character_collision.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace quon::impl_jxgl {

namespace model_character_collision {

std::atomic<PhysicsSceneAccess> g_sceneAccess{nullptr};

std::uint32_t WordAt(const std::uint8_t* record, std::uint32_t byte) {
    std::uint32_t w;
    std::memcpy(&w, record + byte, sizeof(w));
    return w;
}

// A shape of the source's kind about the origin (identity axes), or null for other kinds.
jxgl::CCollisionShape* MakeShape(jxgl::CCollisionSystem* system, const jxgl::CollisionShape& source) {
    const jxgl::S_FLOAT_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    const float* h = source.halfExtents;
    switch (source.shapeType) {
    case 2: {
        jxgl::Obb box;
        box.centre = origin;
        box.axis[0] = jxgl::S_FLOAT_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
        box.axis[1] = jxgl::S_FLOAT_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
        box.axis[2] = jxgl::S_FLOAT_VECTOR4{0.0f, 0.0f, 1.0f, 0.0f};
        box.halfExtents = jxgl::S_FLOAT_VECTOR4{h[0], h[1], h[2], 0.0f};
        return system->CreateBoxShape(box);
    }
    case 5:
    case 8: {
        jxgl::Capsule axis{};
        axis.centre = origin;
        axis.axis = jxgl::S_FLOAT_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f};
        axis.radius = h[0];
        axis.halfLength = h[1];
        if (source.shapeType == 5) return system->CreateCapsuleShape(axis);
        jxgl::Cylinder cylinder{};
        static_cast<jxgl::AxisShape&>(cylinder) = axis;
        return system->CreateCylinderShape(cylinder);
    }
    case 6: return system->CreateSphereShape(jxgl::Sphere{origin, h[0]});
    default: return nullptr;
    }
}

} // namespace model_character_collision

using namespace model_character_collision;

PhysicsSceneAccess SetPhysicsSceneAccess(PhysicsSceneAccess access) { return g_sceneAccess.exchange(access); }

bool BindCharacterCollision(CharacterCollision* c, CObjectRecord* sceneRecord, const jxgl::CollisionGroupTable* groups,
                            std::int32_t jointCount, float extent, std::int32_t group, std::uint32_t mask) {
    if (c == nullptr || sceneRecord == nullptr || (c->flags & kCharacterCollisionBound) != 0) return false;
    ReleaseCharacterCollision(c, nullptr, nullptr);
    sceneRecord->AddRef();
    c->sceneRecord = sceneRecord;
    const PhysicsSceneAccess access = g_sceneAccess.load();
    c->scene = access != nullptr && sceneRecord->instance != nullptr ? access(sceneRecord) : nullptr;
    if (c->scene == nullptr) return false;
    const std::int32_t slot = c->scene->RegisterPose(c, extent, mask);
    if (slot > kMaxCharacterSlot) return false;
    c->flags |= kCharacterCollisionBound;
    c->slot = slot;
    c->mask = mask;
    c->count = 0;
    jxgl::CCollisionSystem* system = jxgl::GetCollisionSystem();
    if (groups == nullptr || system == nullptr) return true;
    for (std::uint32_t g = 0; g < groups->groupCount; ++g) {
        const jxgl::CollisionGroup& entry = groups->Groups()[g];
        if (entry.value != 1 || entry.shapes == nullptr) continue;
        for (std::uint32_t s = 0; s < entry.shapeCount; ++s) {
            const jxgl::CollisionShape& source = entry.shapes[s];
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&source);
            std::uint16_t shapeGroup;
            std::memcpy(&shapeGroup, bytes + 96, sizeof(shapeGroup));
            const std::uint32_t joint = WordAt(bytes, 4);
            if ((group != -1 && shapeGroup != static_cast<std::uint16_t>(group)) ||
                joint >= static_cast<std::uint32_t>(std::max(jointCount, 0))) {
                continue;
            }
            c->highestJoint = std::max(c->highestJoint, static_cast<std::int32_t>(joint));
            if (c->count >= c->capacity) continue;  // a full array takes no more shapes
            jxgl::CCollisionShape* shape = MakeShape(system, source);
            if (shape == nullptr) continue;
            SCharacterShapeEntry& e = c->Entries()[c->count++];
            std::memcpy(e.source, bytes, sizeof(e.source));
            e.shape = shape;
            c->scene->AddShape(shape, slot);
            jxgl::CSpinLockScope lock(shape->lock);
            shape->userOwner = c;
        }
    }
    return true;
}

void UpdateCharacterCollision(CharacterCollision* c, const VectorSRT* joints) {
    if (c == nullptr || c->sceneRecord == nullptr || joints == nullptr) return;
    for (std::uint32_t i = 0; i < c->count; ++i) {
        SCharacterShapeEntry& e = c->Entries()[i];
        jxgl::CollisionShape source;
        std::memcpy(&source, e.source, sizeof(source));
        const VectorSRT& joint = joints[WordAt(e.source, 4)];
        jxgl::S_FLOAT_MATRIX44 axes = jxgl::IdentityMatrix44();
        for (int r = 0; r < 3; ++r) {
            const float* a = source.axes[r];
            const float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            if (length > 0.0f) axes.r[r] = jxgl::S_FLOAT_VECTOR4{a[0] / length, a[1] / length, a[2] / length, 0.0f};
        }
        Quaternion local;
        jxgl::QuaternionFromMatrix(&local, &axes);
        const float n = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z + local.w * local.w);
        local = n > 0.0f ? Quaternion{local.x / n, local.y / n, local.z / n, local.w / n} : Quaternion{0, 0, 0, 1};
        Quaternion rotation;
        jxgl::MultiplyQuaternion(&rotation, &joint.rotation, &local);
        Vector4 offset{0.0f, 0.0f, 0.0f, 0.0f};
        std::memcpy(&offset, source.rest, 3 * sizeof(float));  // the shape's offset from its joint
        Vector4 turned;
        jxgl::RotateVectorByQuaternion(&turned, &joint.rotation, &offset);
        e.shape->SetPosition(jxgl::S_FLOAT_VECTOR4{joint.position.x + turned.x, joint.position.y + turned.y,
                                                   joint.position.z + turned.z, 1.0f});
        e.shape->SetRotation(rotation);
    }
    c->flags |= kCharacterCollisionUpdated;
}

void ReleaseCharacterCollision(CharacterCollision* c, CTaskContext* context, CQuonSystem* system) {
    if (c == nullptr) return;
    for (std::uint32_t i = 0; i < c->count; ++i) {
        SCharacterShapeEntry& e = c->Entries()[i];
        if (c->scene != nullptr) c->scene->RemoveShape(e.shape);
        if (e.shape != nullptr) e.shape->Release();
        e.shape = nullptr;
    }
    if (c->scene != nullptr && (c->flags & kCharacterCollisionBound) != 0) c->scene->Unregister(c);
    c->count = 0;
    c->scene = nullptr;
    if (c->sceneRecord != nullptr) c->sceneRecord->ReleaseResolved(context, system);
    c->sceneRecord = nullptr;
    c->flags &= ~kCharacterCollisionBound;
    c->slot = -1;
}

bool InitModelCharacterCollision(CModelPlaceable* model, CObjectRecord* sceneRecord, std::int32_t group,
                                 std::uint32_t maskBit) {
    ModelPose* pose = model->pose;
    auto* c = pose != nullptr ? static_cast<CharacterCollision*>(pose->characterCollision) : nullptr;
    const auto* data = pose != nullptr ? static_cast<const jxgl::CModelData*>(pose->modelResource) : nullptr;
    if (c == nullptr || data == nullptr || sceneRecord == nullptr) return false;
    if (model->physicsSceneRecord == nullptr) {
        sceneRecord->AddRef();
        model->physicsSceneRecord = sceneRecord;
    }
    float squared = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float d = data->boundsMax[k] - data->boundsMin[k];
        squared += d * d;
    }
    const std::uint32_t mask = maskBit < 32 ? 1u << maskBit : 0xFFFFFFFFu;
    return BindCharacterCollision(c, sceneRecord, data->collisionGroups, pose->jointCount, std::sqrt(squared), group, mask);
}

} // namespace quon::impl_jxgl
