// A model's soft-body binding (model_soft_body.h).

#include "engine/scene/model_placeable/object/simulation/model_soft_body.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"

#include <algorithm>
#include <cstring>

namespace quon::impl_jxgl {

namespace model_soft_body {

jxgl::S_FLOAT_MATRIX44 MatrixOf(const VectorSRT& r) {
    jxgl::S_FLOAT_MATRIX44 m;
    const Vector4 scale{r.scale.x, r.scale.y, r.scale.z, 0.0f};
    jxgl::MatrixFromScaleRotationTranslation(&m, &scale, &r.rotation, &r.position);
    return m;
}

std::int32_t ParentOf(const VectorSRT& r) {
    std::int32_t parent;
    std::memcpy(&parent, &r.scale.w, sizeof(parent));
    return parent;
}

} // namespace model_soft_body

using namespace model_soft_body;

bool BindSoftBodies(SoftBodyBinding* b, const jxgl::CModelData& data, ModelPose* pose, jxgl::IMemoryAllocator* allocator,
                    std::uint64_t sectionBytes) {
    ReleaseSoftBodyBinding(b);
    if (pose == nullptr || data.softBody == nullptr || data.softBody->meshes == nullptr) return false;
    const std::uint32_t joints = static_cast<std::uint32_t>(std::max(pose->jointCount, 0));
    const std::uint64_t words = (std::uint64_t{joints} + 31) / 32;
    const std::uint64_t matrixBytes = std::uint64_t{joints} * sizeof(jxgl::S_FLOAT_MATRIX44);
    if (sizeof(SoftBodyBinding) + 4 * words + 2 * matrixBytes > sectionBytes) return false;
    b->manager = jxgl::CreateSoftBodyManager(allocator, data.softBody->meshes->count);
    if (b->manager == nullptr) return false;
    b->allocator = allocator;
    b->pose = pose;
    b->manager->flags |= 0x1u | 0x2u | 0x4u;
    for (std::uint32_t e = 0; e < b->manager->EntityCount(); ++e) {
        jxgl::SSoftBodyEntity* entity = b->manager->Entity(e);
        entity->flags |= 0x2u | 0x100u;
        entity->timeStep = 1.0f / 60.0f;
        entity->value = 0.25f;
        entity->flagByte = 0;
    }
    b->jointCount = joints;
    std::fill(b->Bitmap(), b->Bitmap() + words, 0u);
    b->minJoint = 0xFFFFFFFFu;
    b->maxJoint = 0;
    for (std::uint32_t i = 0; i < b->manager->JointCount(); ++i) {
        const std::uint32_t j = b->manager->Joints()[i];
        if (j >= joints) continue;
        b->Bitmap()[j / 32] |= 1u << (j % 32);
        b->minJoint = std::min(b->minJoint, j);
        b->maxJoint = std::max(b->maxJoint, j);
    }
    auto* end = reinterpret_cast<std::uint8_t*>(b) + sectionBytes;
    b->bindMatrices = reinterpret_cast<jxgl::S_FLOAT_MATRIX44*>(end - matrixBytes);
    b->jointMatrices = reinterpret_cast<jxgl::S_FLOAT_MATRIX44*>(end - 2 * matrixBytes);
    const VectorSRT* reference = pose->reference != nullptr ? pose->reference : pose->LocalJoints();
    for (std::uint32_t j = 0; j < joints; ++j) {
        const std::int32_t parent = ParentOf(reference[j]);
        const jxgl::S_FLOAT_MATRIX44 local = MatrixOf(reference[j]);
        b->bindMatrices[j] = parent >= 0 && static_cast<std::uint32_t>(parent) < j
                                 ? jxgl::MultiplyMatrix4x4(local, b->bindMatrices[parent])
                                 : local;
        b->jointMatrices[j] = MatrixOf(pose->CurrentWorld()[j]);
    }
    b->manager->SetJointMatrices(b->jointMatrices, b->bindMatrices, true);
    b->softBodyFlags |= kSoftBodyEnabled;
    return true;
}

void StepSoftBodies(SoftBodyBinding* b, CTaskContext*, float step, ModelPose* pose, bool firstSubstep) {
    if (b == nullptr || b->manager == nullptr || (b->softBodyFlags & kSoftBodyEnabled) == 0 || pose == nullptr) return;
    jxgl::CSoftBodyManager* manager = b->manager;
    manager->BeginStep();
    for (std::uint32_t e = 0; e < manager->EntityCount(); ++e) {
        if (manager->Entity(e)->timeStep != step) manager->Entity(e)->timeStep = step;
    }
    if (firstSubstep && b->minJoint <= b->maxJoint) {
        for (std::uint32_t j = b->minJoint; j <= b->maxJoint && j < b->jointCount; ++j) {
            if ((b->Bitmap()[j / 32] >> (j % 32) & 1u) != 0) b->jointMatrices[j] = MatrixOf(pose->CurrentWorld()[j]);
        }
    }
    manager->SetJointMatrices(b->jointMatrices, b->bindMatrices, (b->softBodyFlags & (kSoftBodyReset | kSoftBodyOnePass)) != 0);
    manager->Solve();
    b->softBodyFlags &= ~kSoftBodyReset;
    manager->EndStep();  // the manager gives no bone outputs to write back yet
}

void RequestSoftBodyReset(SoftBodyBinding* b) {
    if (b != nullptr) b->softBodyFlags |= kSoftBodyReset;
}

bool ValidateSoftBodiesForSkeleton(SoftBodyBinding* b, const jxgl::SkeletonHeader* skeleton) {
    b->softBodyFlags |= kSoftBodyEnabled;
    for (std::uint32_t j = b->minJoint; j <= b->maxJoint && j < b->jointCount; ++j) {
        if ((b->Bitmap()[j / 32] >> (j % 32) & 1u) != 0 && !SkeletonHasJoint(skeleton, static_cast<std::int32_t>(j))) {
            b->softBodyFlags &= ~kSoftBodyEnabled;
            return false;
        }
    }
    return true;
}

void ReleaseSoftBodyBinding(SoftBodyBinding* b) {
    if (b == nullptr) return;
    b->jointMatrices = nullptr;
    b->bindMatrices = nullptr;
    jxgl::DestroySoftBodyManager(b->manager);
    b->manager = nullptr;
    b->softBodyFlags = 0;
    b->allocator = nullptr;
}

} // namespace quon::impl_jxgl
