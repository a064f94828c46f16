// The model's pose block: section sizes, the binding run in the set-up, the evaluation of the
// world buffers, single-bone queries and the bone matrix palette.

#include "engine/scene/model_placeable/pose/model_pose_binding.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/shape_requests.h"
#include "engine/scene/anim/player/util_objects.h"
#include "engine/scene/display/lod_model_displayset.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/oriented_box.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/scene/model_placeable/object/placeable/model_bounds.h"
#include "engine/scene/model_placeable/object/placeable/model_collision.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/pose/model_pose_sections.h"
#include "engine/scene/placeable/empty_object.h"
#include "engine/scene/resource/swing_data.h"
#include "engine/scene/setting/model_render_set.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace quon::impl_jxgl {

namespace {

constexpr jxgl::SAllocTag kPoseTag{12393, 0, nullptr};
// The resource-list position of a displayset's swing data.
constexpr std::uint32_t kSwingResourcePosition = 6;

std::uint64_t Round4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

std::uint32_t ListCount(const jxgl::EntryList* list) { return list != nullptr ? list->count : 0; }

std::int32_t ParentOf(const VectorSRT& joint) {
    std::int32_t parent;
    std::memcpy(&parent, &joint.scale.w, sizeof(parent));
    return parent;
}

// parent ∘ local: rotation parent ⊗ local (normalised), translation parent.rotation applied to
// (local translation × parent scale) plus parent translation, scale local × parent.
void Compose(const VectorSRT& parent, const VectorSRT& local, VectorSRT* out) {
    Quaternion rotation;
    jxgl::MultiplyQuaternion(&rotation, &parent.rotation, &local.rotation);
    const Vector4 scaled{local.position.x * parent.scale.x, local.position.y * parent.scale.y,
                         local.position.z * parent.scale.z, 0.0f};
    Vector4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &parent.rotation, &scaled);
    const float w = local.scale.w;  // the parent index travels with the record
    out->rotation = NormalizeRotationOrDefault(rotation);
    out->position = Vector4{turned.x + parent.position.x, turned.y + parent.position.y, turned.z + parent.position.z, 1.0f};
    out->scale = Vector4{local.scale.x * parent.scale.x, local.scale.y * parent.scale.y, local.scale.z * parent.scale.z, w};
}

VectorSRT RootOf(const ModelPose* pose, bool useRoot) {
    VectorSRT root;
    if (useRoot && pose->owner != nullptr) {
        const CModelPlaceable& m = *pose->owner;
        root.scale = Vector4{m.worldScale[0], m.worldScale[1], m.worldScale[2], 0.0f};
        root.rotation = Quaternion{m.worldRotation[0], m.worldRotation[1], m.worldRotation[2], m.worldRotation[3]};
        root.position = Vector4{m.worldPosition[0], m.worldPosition[1], m.worldPosition[2], 1.0f};
    }
    return root;
}

bool IsUnitBone(const CModelPlaceable* owner, std::int32_t bone) {
    if (owner == nullptr || owner->unitBoneTranslations == nullptr) return false;
    const std::uint32_t words = owner->unitBoneTranslations[0];
    const std::uint32_t word = static_cast<std::uint32_t>(bone) / 32;
    return word < words && (owner->unitBoneTranslations[1 + word] >> (bone % 32) & 1u) != 0;
}

} // namespace

namespace model_pose_binding {

// The binding's last steps, whatever the displayset: the default part selection, the part
// groups (model displaysets only) and the no-entry zone.
void FinishBinding(CModelPlaceable* model, CQuonSystem* system) {
    ResetSelectedRenderParts(model, system);
    if ((model->renderFlags & kRenderFlagNotModelDisplayset) == 0) ApplyRenderPartGroups(model, system);
    if (model->noEntryZoneDetectionAlgorithmType == 1) MakeNoEntryZone(model, system);
}

} // namespace model_pose_binding

SPoseSectionCounts GetPoseSectionCounts(const jxgl::CModelData& data) {
    SPoseSectionCounts c;
    c.clothNuno1 = ListCount(data.clothNuno1);
    c.clothNuno2 = ListCount(data.clothNuno2);
    c.clothNunv1 = ListCount(data.clothNunv1);
    c.clothNuns1 = ListCount(data.clothNuns1);
    c.clothNuno3 = ListCount(data.clothNuno3);
    c.clothNuno4 = ListCount(data.clothNuno4);
    c.clothNuno5 = ListCount(data.clothNuno5);
    c.collisionBlobs = data.collisionBlobs != nullptr ? data.collisionBlobs->count : 0;
    c.hasHair = data.hairGroups != nullptr;
    c.hasSoftBody = data.softBody != nullptr;
    c.hasSoftBodyList = data.softBody != nullptr && data.softBody->meshes != nullptr;
    c.hasClothNuno3 = data.clothNuno3 != nullptr;
    c.hasClothNuno4 = data.clothNuno4 != nullptr;
    c.hasCollisionGroups = data.collisionGroups != nullptr;
    if (data.collisionGroups != nullptr) {
        for (std::uint32_t g = 0; g < data.collisionGroups->groupCount; ++g) {
            c.collisionShapeTotal += data.collisionGroups->Groups()[g].shapeCount;
        }
    }
    return c;
}

std::uint64_t DynamicsContextSize(const SPoseSectionCounts& c) {
    if (!c.hasHair && c.clothNuno1 == 0 && c.clothNuno2 == 0 && c.clothNunv1 == 0 && c.clothNuns1 == 0 &&
        c.clothNuno3 == 0 && c.clothNuno5 == 0 && c.clothNuno4 == 0 && c.collisionBlobs == 0) {
        return 0;
    }
    const std::uint64_t lists = Round4(c.clothNuno1) + Round4(c.collisionBlobs) + Round4(c.clothNuno5) +
                                Round4(c.clothNuno4) + Round4(c.clothNuno3) + Round4(c.clothNuns1) +
                                Round4(c.clothNunv1) + Round4(c.clothNuno2);
    const std::uint64_t widest = std::max({std::uint64_t{c.clothNuno1}, std::uint64_t{c.clothNuno2},
                                           std::uint64_t{c.clothNunv1}, std::uint64_t{c.clothNuns1},
                                           std::uint64_t{c.clothNuno3} + c.clothNuno5, std::uint64_t{c.clothNuno4}});
    return 208 + 8 * lists + 4 * Round4(widest);
}

std::uint64_t SoftBodyBindingSize(const SPoseSectionCounts& c, std::uint32_t jointCount) {
    if (!c.hasSoftBodyList) return 0;
    const std::uint64_t j = jointCount;
    return ((32 * j + (j + 31) / 32) * 4 + 111) & ~std::uint64_t{15};
}

std::uint64_t CharacterCollisionSize(const SPoseSectionCounts& c) {
    if (!c.hasClothNuno3 && !c.hasClothNuno4 && !c.hasSoftBody && !c.hasCollisionGroups) return 0;
    if (!c.hasCollisionGroups) return 64;
    return 64 + 128 * c.collisionShapeTotal;
}

ModelPose* CreateModelPose(jxgl::IMemoryAllocator* allocator, const void* joints, std::int32_t jointCount,
                           std::uint64_t sectionBytes) {
    if (allocator == nullptr || jointCount < 0) {
        jxgl::DebugPrintf("model pose not made: negative joint count %d\n", jointCount);
        return nullptr;
    }
    const auto* source = static_cast<const VectorSRT*>(joints);
    for (std::int32_t j = 0; j < jointCount; ++j) {
        const std::int32_t parent = ParentOf(source[j]);
        if (parent >= j) {
            jxgl::DebugPrintf("model pose not made: joint %d names parent %d\n", j, parent);
            return nullptr;
        }
    }
    const std::uint64_t jointBytes = std::uint64_t{static_cast<std::uint32_t>(jointCount)} * sizeof(VectorSRT);
    // The animation view, then the skeleton header it reads (BindAnimationPose fills it).
    const std::uint64_t local = (sizeof(ModelLocalPose) + sizeof(quon::SkeletonHeader) + 15) & ~std::uint64_t{15};
    const std::uint64_t total = sizeof(ModelPose) + 3 * jointBytes + ((sectionBytes + 15) & ~std::uint64_t{15}) + local;
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        jxgl::DebugPrintf("model pose not made: %llu bytes\n", static_cast<unsigned long long>(total));
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(allocator->AllocateAlignedZeroed(total, 16, kPoseTag));
    if (block == nullptr) return nullptr;
    auto* pose = new (block) ModelPose();
    pose->allocator = allocator;
    pose->blockSize = static_cast<std::uint32_t>(total);
    pose->jointCount = jointCount;
    pose->reference = source;
    unsigned char* at = block + sizeof(ModelPose);
    for (VectorSRT*& array : pose->joints) {
        array = reinterpret_cast<VectorSRT*>(at);
        at += jointBytes;
    }
    if (jointCount > 0) {
        std::memcpy(pose->joints[0], source, jointBytes);
        std::memcpy(pose->joints[1], source, jointBytes);
        std::memcpy(pose->joints[2], source, jointBytes);
    }
    pose->sectionBase = at;
    at += (sectionBytes + 15) & ~std::uint64_t{15};
    pose->animation = new (at) ModelLocalPose();
    pose->animation->local = pose->joints[0];
    pose->animation->flags = kPoseOwnedByModel;
    pose->animation->allocator = allocator;
    return pose;
}

void BindAnimationPose(ModelPose* pose) {
    if (pose == nullptr || pose->animation == nullptr) return;
    ModelLocalPose* view = pose->animation;
    view->model = pose->owner != nullptr ? static_cast<IPlaceable*>(pose->owner) : nullptr;
    if (pose->skeleton == nullptr) {
        view->skeleton = nullptr;
        return;
    }
    auto* header = new (reinterpret_cast<unsigned char*>(view) + sizeof(ModelLocalPose)) quon::SkeletonHeader();
    header->table = pose->skeleton;
    header->bindPose = pose->reference;
    view->skeleton = header;
}

void DestroyModelPose(ModelPose* pose) {
    if (pose == nullptr) return;
    jxgl::IMemoryAllocator* allocator = pose->allocator;
    if (pose->collisionShapeCopies != nullptr) allocator->Free(pose->collisionShapeCopies);
    ReleasePoseSections(pose);
    if (pose->animation != nullptr) pose->animation->~ModelLocalPose();
    pose->~ModelPose();
    allocator->Free(pose);
}

void EvaluatePose(ModelPose* pose, bool useCount, bool useRoot) {
    if (pose == nullptr || pose->jointCount <= 0) return;
    std::int32_t count = pose->jointCount;
    if (!useCount && pose->skeleton != nullptr) {
        const auto* header = reinterpret_cast<const jxgl::SkeletonHeader*>(pose->skeleton);
        count = std::min(count, static_cast<std::int32_t>((header->flags >> 1) & 0x7FFFu) + 1);
    }
    const VectorSRT root = RootOf(pose, useRoot);
    const VectorSRT* local = pose->LocalJoints();
    VectorSRT* world = pose->NextWorld();
    // Parents come first and were checked below their children when the pose was made.
    for (std::int32_t j = 0; j < count; ++j) {
        const std::int32_t parent = ParentOf(local[j]);
        Compose(parent >= 0 && parent < j ? world[parent] : root, local[j], &world[j]);
    }
    pose->flags ^= ModelPose::kFlipBit;
}

bool ComputeBoneWorld(const ModelPose* pose, std::int32_t bone, VectorSRT* out) {
    if (pose == nullptr || bone < 0 || bone >= pose->jointCount) return false;
    std::int32_t chain[kMaxBoneAncestors];
    std::uint32_t depth = 0;
    for (std::int32_t j = bone; j >= 0 && depth < kMaxBoneAncestors; ++depth) {
        chain[depth] = j;
        const std::int32_t parent = ParentOf(pose->LocalJoints()[j]);
        j = parent < j ? parent : -1;  // never up or sideways
    }
    VectorSRT world = RootOf(pose, true);
    while (depth > 0) {
        const std::int32_t j = chain[--depth];
        VectorSRT local = pose->LocalJoints()[j];
        if (pose->reference != nullptr && IsUnitBone(pose->owner, j)) local.position = pose->reference[j].position;
        Compose(world, local, &world);
    }
    *out = world;
    return true;
}

std::uint32_t GetBoneMatrices(const ModelPose* pose, std::int32_t first, std::int32_t last, jxgl::S_FLOAT_MATRIX44* out) {
    if (pose == nullptr || first < 0) return 0;
    const std::int32_t end = std::min(last, pose->jointCount - 1);
    const VectorSRT* world = pose->CurrentWorld();
    std::uint32_t written = 0;
    for (std::int32_t j = first; j <= end; ++j, ++written) {
        const VectorSRT& w = world[j];
        const float x = w.rotation.x, y = w.rotation.y, z = w.rotation.z, r = w.rotation.w;
        jxgl::S_FLOAT_MATRIX44& m = out[written];
        m.r[0] = jxgl::S_FLOAT_VECTOR4{(1 - 2 * (y * y + z * z)) * w.scale.x, 2 * (x * y + z * r) * w.scale.x,
                                       2 * (x * z - y * r) * w.scale.x, 0.0f};
        m.r[1] = jxgl::S_FLOAT_VECTOR4{2 * (x * y - z * r) * w.scale.y, (1 - 2 * (x * x + z * z)) * w.scale.y,
                                       2 * (y * z + x * r) * w.scale.y, 0.0f};
        m.r[2] = jxgl::S_FLOAT_VECTOR4{2 * (x * z + y * r) * w.scale.z, 2 * (y * z - x * r) * w.scale.z,
                                       (1 - 2 * (x * x + y * y)) * w.scale.z, 0.0f};
        m.r[3] = jxgl::S_FLOAT_VECTOR4{w.position.x, w.position.y, w.position.z, 1.0f};
    }
    return written;
}

std::uint32_t JointCountOf(const jxgl::CModelData& data) {
    const jxgl::MeshGroup* group =
        data.meshGroups != nullptr && data.meshGroups->groupCount > 0 ? data.meshGroups->Groups()[0] : nullptr;
    const std::int32_t count =
        group != nullptr && group->skeleton != nullptr ? static_cast<std::int16_t>(group->skeleton->jointCount) : 0;
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

bool BindModelPose(CModelPlaceable* model, const jxgl::CModelData& model_data, bool swing, std::uint32_t swingCount,
                   const ModelDisplaysetInstance* instance) {
    const jxgl::CModelData* data = &model_data;
    const SPoseSectionCounts counts = GetPoseSectionCounts(*data);
    const bool needsPose = (model->renderFlags & kRenderFlagPoseFromSource) != 0 ||
                           ((model->renderFlags & kRenderFlagRigid) == 0 && model->poseAlt == nullptr);
    const bool hasSimulation = data->clothNuno1 != nullptr || data->clothNuno2 != nullptr ||
                               data->clothNunv1 != nullptr || data->clothNuns1 != nullptr ||
                               data->clothNuno3 != nullptr || data->hairGroups != nullptr || data->softBody != nullptr;
    if (!needsPose && !hasSimulation) return true;
    const jxgl::MeshGroup* group =
        data->meshGroups != nullptr && data->meshGroups->groupCount > 0 ? data->meshGroups->Groups()[0] : nullptr;
    const std::int32_t jointCount =
        group != nullptr && group->skeleton != nullptr ? static_cast<std::int16_t>(group->skeleton->jointCount) : 0;
    const std::uint64_t dynamics = DynamicsContextSize(counts);
    const std::uint64_t softBody = SoftBodyBindingSize(counts, jointCount > 0 ? static_cast<std::uint32_t>(jointCount) : 0);
    const std::uint64_t character = CharacterCollisionSize(counts);
    const std::uint64_t swingBytes = swing ? SwingSetSize(swingCount) : 0;
    ModelPose* pose = CreateModelPose(model->allocator, group != nullptr ? group->joints : nullptr, jointCount,
                                      dynamics + swingBytes + softBody + character);
    if (pose == nullptr) return false;
    pose->owner = model;
    pose->skeleton = reinterpret_cast<const std::int16_t*>(group != nullptr ? group->skeleton : nullptr);
    pose->modelResource = data;
    BindAnimationPose(pose);
    InitPoseSections(pose, dynamics, swingBytes, softBody, character);
    model->pose = pose;
    EvaluatePose(pose, true, true);
    if (auto* context = static_cast<DynamicsContext*>(pose->dynamicsContext)) {
        if (!BuildDynamicsContext(context, *data, pose, model->allocator, dynamics)) {
            model->pose = nullptr;
            DestroyModelPose(pose);
            return false;
        }
        if (instance != nullptr) {
            InitDynamicsChains(context, instance->clothParamSoftly, instance->clothParamCount, instance->clothParamVivid,
                               instance->clothParamVividCount);
        } else {
            InitDynamicsChains(context, nullptr, 0, nullptr, 0);
        }
    }
    if (auto* softBodies = static_cast<SoftBodyBinding*>(pose->softBodyBinding)) {
        if (!BindSoftBodies(softBodies, *data, pose, model->allocator, softBody)) {
            model->pose = nullptr;
            DestroyModelPose(pose);
            return false;
        }
    }
    if (auto* swingSet = static_cast<SSwingSetSection*>(pose->swingSet)) InitSwingSet(swingSet, swingBytes, swingCount);
    StepModelDynamics(pose, nullptr, 0.0f);
    for (std::uint32_t i = 0; i < model->attachedDrawCount; ++i) model->attachedDraws[i]->poseAlt = pose;
    CopyCollisionShapes(pose, *data);
    if (pose->dynamicsContext != nullptr || pose->swingSet != nullptr || pose->softBodyBinding != nullptr) {
        model->lodDrawMask |= 1u;
    }
    return true;
}

bool LodLevelCarriesSimulation(CObjectRecord* level, CQuonSystem* system) {
    if (GetRecordResourceAt(level, kSwingResourcePosition) != nullptr) return true;
    const jxgl::CModelData* data = GetDisplaysetModelData(level, system);
    if (data == nullptr) return false;
    const SPoseSectionCounts counts = GetPoseSectionCounts(*data);
    return DynamicsContextSize(counts) != 0 || SoftBodyBindingSize(counts, JointCountOf(*data)) != 0 ||
           CharacterCollisionSize(counts) != 0;
}

namespace model_pose_binding {

// Bit k for each level k from 1 on that carries simulation.
std::uint32_t LodDrawBits(const LodModelDisplaysetInstance& group, CQuonSystem* system) {
    std::uint32_t bits = 0;
    for (std::uint32_t k = 1; k < group.childCount && k < 32; ++k) {
        if (LodLevelCarriesSimulation(group.Level(k), system)) bits |= 1u << k;
    }
    return bits;
}

} // namespace model_pose_binding

bool BindPoseAnimation(CModelPlaceable* model, CQuonSystem* system) {
    if (model->pose == nullptr || model->pose->animation == nullptr) return false;
    ModelLocalPose* pose = model->pose->animation;
    if (GetPoseLinkTree(pose) != nullptr) return true;
    ModelDisplaysetInstance* instance = GetModelDisplaysetInstance(GetPrimaryDisplayset(model), system);
    if (instance == nullptr) return false;
    return BindPoseToLinkTree(pose, instance->fbIkLinkTreeRecord);
}

bool BindModelAttachments(CModelPlaceable* model, CQuonSystem* system, CTaskContext*, CObjectRecord*) {
    CObjectRecord* displayset = model->displaysetRecord;
    const LodModelDisplaysetInstance* group = AsLodModelDisplayset(displayset);
    if (group != nullptr) {
        displayset = group->Level(0);
        model->renderFlags |= kRenderFlagLodDisplayset;
    }
    ModelDisplaysetInstance* instance = GetModelDisplaysetInstance(displayset, system);
    if (instance == nullptr) {
        // Every other displayset kind draws without a pose.
        model->renderFlags |= kRenderFlagNotModelDisplayset;
        model_pose_binding::FinishBinding(model, system);
        return true;
    }
    const auto* set = static_cast<const ModelRenderSet*>(instance->GetPrimaryResource(system));
    const jxgl::CModelData* data = set != nullptr ? set->model : nullptr;
    if ((instance->modelDisplaysetFlags & 0x80u) != 0) model->renderFlags |= kRenderFlagDisplaysetFlag7;
    if (data != nullptr) {
        CResourceHeader* swingEntry = GetRecordResourceAt(displayset, kSwingResourcePosition);
        const auto* swing =
            swingEntry != nullptr ? static_cast<const SSwingData*>(GetResourceIfReady(swingEntry, system)) : nullptr;
        const std::int32_t swings = swing != nullptr && swing->body != nullptr ? swing->body->chainCount : 0;
        if (!BindModelPose(model, *data, swing != nullptr, swings > 0 ? static_cast<std::uint32_t>(swings) : 0, instance)) {
            return false;
        }
        if (group != nullptr && model->pose != nullptr) model->lodDrawMask |= model_pose_binding::LodDrawBits(*group, system);
    }
    if (instance->fbIkLinkTreeRecord != nullptr) BindPoseAnimation(model, system);
    if (instance->physEntityTreeRecord != nullptr) {
        model->stateFlags |= 0x2000u;
    } else {
        model->stateFlags &= ~0x2000u;
    }
    BindBoundingCollisionShapes(model, instance);  // short of memory: the model goes without them
    if ((instance->modelDisplaysetFlags & 0x1u) != 0) model->renderFlags |= kRenderFlagUsesDisplaysetFlag0;
    model_pose_binding::FinishBinding(model, system);
    return true;
}

bool MakeNoEntryZone(CModelPlaceable* model, CQuonSystem*) {
    if (model->collisionOwner != nullptr) return true;
    jxgl::CCollisionSystem* collision = jxgl::GetCollisionSystem();
    if (collision == nullptr) return false;
    jxgl::Obb box;
    ComputeWorldBox(model, &box);
    const jxgl::Aabb bounds = jxgl::ObbComputeAabb(box);
    const float extent = std::max({bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y, bounds.max.z - bounds.min.z});
    jxgl::Cylinder cylinder;
    cylinder.centre = Vector4{(bounds.min.x + bounds.max.x) * 0.5f, (bounds.min.y + bounds.max.y) * 0.5f,
                              (bounds.min.z + bounds.max.z) * 0.5f, 1.0f};
    cylinder.axis = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    cylinder.radius = extent * 0.5f;
    cylinder.halfLength = extent * 0.5f;
    jxgl::CCollisionShape* shape = collision->CreateCylinderShape(cylinder);
    if (shape == nullptr) return false;
    void* memory = model->allocator->Allocate(sizeof(SNoEntryZone), kPoseTag);
    if (memory == nullptr) {
        shape->Release();
        return false;
    }
    auto* zone = new (memory) SNoEntryZone();
    zone->shape = shape;
    {
        jxgl::CSpinLockScope lock(shape->lock);
        shape->userOwner = zone;
    }
    model->collisionOwner = zone;
    return true;
}

void ReleaseNoEntryZone(CModelPlaceable* model) {
    auto* zone = static_cast<SNoEntryZone*>(model->collisionOwner);
    model->collisionOwner = nullptr;
    if (zone == nullptr) return;
    if (zone->shape != nullptr) zone->shape->Release();
    zone->~SNoEntryZone();
    model->allocator->Free(zone);
}

bool CopyCollisionShapes(ModelPose* pose, const jxgl::CModelData& data) {
    if (pose->collisionShapeCopies != nullptr) pose->allocator->Free(pose->collisionShapeCopies);
    pose->collisionShapeCopies = nullptr;
    pose->collisionShapeCopyCount = 0;
    if (data.collisionGroups == nullptr) return true;
    const jxgl::CollisionGroup* groups = data.collisionGroups->Groups();
    std::uint64_t count = 0;
    for (std::uint32_t g = 0; g < data.collisionGroups->groupCount; ++g) {
        if (groups[g].value > 2 && groups[g].shapes != nullptr) count += groups[g].shapeCount;
    }
    if (count == 0) return true;
    if (count > 0xFFFFFFFFull / 128) return false;
    auto* copies = static_cast<unsigned char*>(pose->allocator->AllocateAlignedZeroed(count * 128, 16, kPoseTag));
    if (copies == nullptr) return false;
    unsigned char* at = copies;
    for (std::uint32_t g = 0; g < data.collisionGroups->groupCount; ++g) {
        if (groups[g].value <= 2 || groups[g].shapes == nullptr) continue;
        for (std::uint32_t i = 0; i < groups[g].shapeCount; ++i, at += 128) {
            std::memcpy(at, &groups[g].value, sizeof(std::uint32_t));
            std::memcpy(at + 16, &groups[g].shapes[i], sizeof(jxgl::CollisionShape));
        }
    }
    pose->collisionShapeCopies = copies;
    pose->collisionShapeCopyCount = static_cast<std::uint32_t>(count);
    return true;
}

void ReleaseModelPose(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    model->poseAlt = nullptr;
    ModelPose* pose = model->pose;
    model->pose = nullptr;
    // Shape requests queued this frame hold their shape animations.
    if (pose != nullptr) ReleaseShapeRequests(pose->animation, context, system);
    if (pose != nullptr && pose->characterCollision != nullptr) {
        ReleaseCharacterCollision(static_cast<CharacterCollision*>(pose->characterCollision), context, system);
    }
    DestroyModelPose(pose);
}

} // namespace quon::impl_jxgl
