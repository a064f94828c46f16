// Small model operations: effect spawning, pose bone copies, basis rotations, motion objects
// and generators by node.

#include "engine/scene/model_placeable/pose/model_operations.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/task_context.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/anim/active_handles.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_generator.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "engine/scene/model_placeable/object/records/object_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quon::impl_jxgl {

namespace model_operations {

constexpr std::uint32_t kU32 = 5;
constexpr std::uint32_t kF32 = 8;

// The seventeen creation values of a spawned effect, in the effect type's property order.
struct SEffectValues {
    std::uint32_t displayset;
    float position[3];
    float rotation[4];
    std::uint32_t flag = 0;
    float source[12] = {};  // LifeSpan .. Alpha (10), User0, User1
    float scale[3];
    PropertyValue values[17];

    SEffectValues(std::uint32_t hash, const Vector4& p, const Quaternion& q, const Vector4& s)
        : displayset(hash), position{p.x, p.y, p.z}, rotation{q.x, q.y, q.z, q.w}, scale{s.x, s.y, s.z} {
        static const char* const kSourceNames[12] = {"SourceLifeSpan", "SourceScale", "SourceMass", "SourceAirResistance",
                                                     "SourceCharge", "SourceSpeed", "SourceRed", "SourceGreen",
                                                     "SourceBlue", "SourceAlpha", "SourceUser0", "SourceUser1"};
        std::uint32_t n = 0;
        Set(n++, "DisplaysetObjectNameHash", kU32, 1, &displayset);
        Set(n++, "WorldPosition", kF32, 3, position);
        Set(n++, "WorldQuaternion", kF32, 4, rotation);
        Set(n++, "Flag", kU32, 1, &flag);
        for (std::uint32_t i = 0; i < 10; ++i) Set(n++, kSourceNames[i], kF32, 1, &source[i]);
        Set(n++, "WorldScale", kF32, 3, scale);
        Set(n++, kSourceNames[10], kF32, 1, &source[10]);
        Set(n++, kSourceNames[11], kF32, 1, &source[11]);
    }
    void Set(std::uint32_t i, const char* name, std::uint32_t type, std::uint32_t count, const void* data) {
        values[i] = PropertyValue{MakeTypeCode(type, count), TypePathHash(name), name, 0, data};
    }
};

std::int32_t ParentOf(const VectorSRT& record) {
    std::int32_t parent;
    std::memcpy(&parent, &record.scale.w, sizeof(parent));
    return parent;
}

} // namespace model_operations

CObjectRecord* SpawnEffect(CModelPlaceable*, CQuonSystem* system, CTaskContext* context, std::uint32_t displaysetHash,
                           const Vector4& position, const Quaternion& rotation, const Vector4& scale) {
    auto* type = static_cast<IObjectTypeInfo*>(system->GetTypeInfo(kEffectWorldPQTypeHash));
    if (type == nullptr) return nullptr;
    const model_operations::SEffectValues values(displaysetHash, position, rotation, scale);
    const PropertyValueList list{17, values.values};
    CObjectRecord* record = system->CreateObject(context, type, &list, 0);
    if (record == nullptr) return nullptr;
    for (std::uint32_t turn = 0; turn < kSpawnEffectSetupTurns; ++turn) {
        if (record->ProceedSetup(context, system)) return record;
        if (context != nullptr) {
            std::uint8_t wake = 1;
            context->HelpWhileWaiting(&wake, false);
        } else if (turn < kSpawnEffectYieldTurns) {
            YieldThread();
        } else {
            SleepMicroseconds(1000);
        }
    }
    jxgl::DebugPrintf("spawned effect 0x%08X not ready in time; given up\n", displaysetHash);
    record->Release(context, system);
    return nullptr;
}

std::int32_t CopyPoseBones(ModelPose* target, const ModelPose* source) {
    if (target == nullptr || source == nullptr || target->skeleton == nullptr || source->skeleton == nullptr) return -1;
    const auto* to = reinterpret_cast<const jxgl::SkeletonHeader*>(target->skeleton);
    const auto* from = reinterpret_cast<const jxgl::SkeletonHeader*>(source->skeleton);
    const std::int32_t nodes = std::min<std::int32_t>(to->indexCountA, from->indexCountA);
    std::int32_t first = -1;
    for (std::int32_t node = 0; node < nodes; ++node) {
        const std::int32_t t = to->Indices()[node];
        const std::int32_t s = from->Indices()[node];
        if (t < 0 || s < 0 || t >= target->jointCount || s >= source->jointCount) continue;
        VectorSRT& record = target->LocalJoints()[t];
        const float parent = record.scale.w;
        record = source->LocalJoints()[s];
        record.scale.w = parent;
        if (first < 0) first = s;
    }
    return first;
}

Quaternion RotationFromBasis(const jxgl::S_FLOAT_MATRIX44& matrix) {
    jxgl::S_FLOAT_MATRIX44 basis = matrix;
    for (int row = 0; row < 3; ++row) {
        Vector4& v = basis.r[row];
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (length > 0.0f) v = Vector4{v.x / length, v.y / length, v.z / length, 0.0f};
    }
    basis.r[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion q, unit;
    jxgl::QuaternionFromMatrix(&q, &basis);
    jxgl::NormalizeQuaternion(&unit, &q);
    return unit;
}

bool AddMotionObject(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr) return false;
    bool added = false;
    if (record->instance != nullptr) {
        IActiveHandles* handles = AsActiveHandles(record);
        if (handles != nullptr) handles->OnAttached(system, model);
        if (model->motionObjects == nullptr) model->motionObjects = ObjectList::Create(model->allocator);
        added = model->motionObjects != nullptr && model->motionObjects->AddFirstFree(record);
        if (!added && handles != nullptr) handles->OnDetached(system, model);
    }
    record->Release(context, system);  // the list took its own on success
    return added;
}

void SetAttachmentTag(CModelPlaceable* model, std::uint32_t value) {
    const SPoseAttachmentTable* table = model->pose != nullptr ? model->pose->attachmentTables[1] : nullptr;
    for (std::uint32_t i = 0; table != nullptr && table->entries != nullptr && i < table->count; ++i) {
        table->entries[i].tag = value;
    }
}

bool FindGeneratorByNode(CModelPlaceable* model, const void* node, void* argument) {
    for (std::uint32_t i = 0; model->generators != nullptr && i < model->generatorCount; ++i) {
        IModelGenerator* generator = model->generators[i];
        if (generator != nullptr && generator->node == node) {
            generator->Notify(argument);
            return true;
        }
    }
    return false;
}

jxgl::CCollisionShape* CreateBoneCollisionShape(SBoneShapeOwner* owner, const SBoneShapeDescription& description,
                                                const ModelPose* pose) {
    owner->flags |= SBoneShapeOwner::kShapeBuilt;
    jxgl::CCollisionSystem* collision = jxgl::GetCollisionSystem();
    if (collision == nullptr) return nullptr;
    jxgl::S_FLOAT_MATRIX44 bone = jxgl::IdentityMatrix44();
    if (pose != nullptr && description.bone >= 0 && description.bone < pose->jointCount) {
        GetBoneMatrices(pose, description.bone, description.bone, &bone);
    }
    jxgl::S_FLOAT_MATRIX44 local;
    std::memcpy(&local, description.localMatrix, sizeof(local));
    jxgl::S_FLOAT_MATRIX44 world = jxgl::MultiplyMatrix4x4(local, bone);
    const Quaternion rotation = RotationFromBasis(world);
    const Vector4 centre{world.r[3].x, world.r[3].y, world.r[3].z, 1.0f};
    Vector4 axis = world.r[1];
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    axis = length > 0.0f ? Vector4{axis.x / length, axis.y / length, axis.z / length, 0.0f} : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    jxgl::CCollisionShape* shape = nullptr;
    switch (description.kind) {
    case 2: {
        const Vector4 half{description.halfExtents[0], description.halfExtents[1], description.halfExtents[2], 0.0f};
        jxgl::Obb box;
        jxgl::ObbSetFromRotation(&box, &centre, &rotation, &half);
        shape = collision->CreateBoxShape(box);
        break;
    }
    case 5:
    case 8: {
        jxgl::AxisShape axial{centre, axis, description.size[1] * 0.5f, description.size[0]};
        shape = description.kind == 5 ? collision->CreateCapsuleShape(jxgl::Capsule{axial})
                                      : collision->CreateCylinderShape(jxgl::Cylinder{axial});
        break;
    }
    case 6: shape = collision->CreateSphereShape(jxgl::Sphere{centre, description.size[0]}); break;
    default: return nullptr;
    }
    if (shape != nullptr) {
        jxgl::CSpinLockScope lock(shape->lock);
        shape->userOwner = owner;
    }
    return shape;
}

} // namespace quon::impl_jxgl
