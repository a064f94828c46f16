// The pose driver's wind phase, wind table index and bone pair ratios.

#include "engine/scene/model_placeable/pose/model_pose_driver.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model_placeable/object/placeable/model_attached_lists.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"
#include "engine/scene/model_placeable/pose/model_operations.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"

#include <cstring>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quon::impl_jxgl {

namespace {

// Every draw advances the one state by compare-exchange, so two workers never draw the same
// step; relaxed is enough, the state guards nothing else.
std::atomic<std::uint32_t> g_windPhaseState{1};

constexpr float kBonePairEpsilon = 1.1920929e-05f;

} // namespace

float DrawWindPhase() {
    std::uint32_t state = g_windPhaseState.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = state * 69069u + 1u;
    } while (!g_windPhaseState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<float>(next >> 16) / 65535.0f;
}

void ResetWindPhaseGenerator(std::uint32_t seed) { g_windPhaseState.store(seed, std::memory_order_relaxed); }

std::uint32_t WindTableIndex(float phase, std::uint32_t frameCounter) {
    const float frames = std::floor(phase * 60.0f);
    const std::uint32_t step = !(frames > 0.0f) ? 0u : frames >= 300.0f ? 300u : static_cast<std::uint32_t>(frames);
    return static_cast<std::uint32_t>((std::uint64_t{step} + frameCounter) * 3 % (3ull * kWindTableVectors));
}

float BonePairRatio(float distance, float nearDistance, float farDistance) {
    const float range = std::max(farDistance - nearDistance, kBonePairEpsilon);
    return 1.0f - std::clamp((distance - nearDistance) / range, 0.0f, 1.0f);
}

namespace model_pose_driver {

// A point of bone `id`'s space placed by the bone's current world record.
Vector4 PlaceInBone(const ModelPose* pose, std::int32_t id, const float point[3]) {
    const auto* skeleton = reinterpret_cast<const jxgl::SkeletonHeader*>(pose->skeleton);
    std::int32_t joint = -1;
    if (skeleton != nullptr && id >= 0 && id < skeleton->indexCountA) joint = skeleton->Indices()[id];
    const Vector4 p{point[0], point[1], point[2], 0.0f};
    if (joint < 0 || joint >= pose->jointCount) return p;
    const VectorSRT& w = pose->CurrentWorld()[joint];
    const Vector4 scaled{p.x * w.scale.x, p.y * w.scale.y, p.z * w.scale.z, 0.0f};
    Vector4 turned;
    jxgl::RotateVectorByQuaternion(&turned, &w.rotation, &scaled);
    return Vector4{turned.x + w.position.x, turned.y + w.position.y, turned.z + w.position.z, 0.0f};
}

} // namespace model_pose_driver

std::uint32_t ComputeBonePairRatios(CModelPlaceable* model, const SBonePairRecord* records, std::uint32_t count,
                                    std::uint32_t maxCount, float* out, bool* physicsUpdated) {
    if (physicsUpdated != nullptr) *physicsUpdated = false;
    const ModelPose* pose = model->pose != nullptr ? model->pose : model->poseAlt;
    if (pose == nullptr || records == nullptr) return 0;
    const std::uint32_t n = std::min(maxCount, count);
    for (std::uint32_t i = 0; i < n; ++i) {
        const SBonePairRecord& r = records[i];
        const Vector4 a = model_pose_driver::PlaceInBone(pose, r.boneA, r.pointA);
        const Vector4 b = model_pose_driver::PlaceInBone(pose, r.boneB, r.pointB);
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        out[i] = BonePairRatio(std::sqrt(dx * dx + dy * dy + dz * dz), r.nearDistance, r.farDistance);
    }
    return n;
}

void DrivePose(CModelPlaceable* model, CQuonSystem*, const SPoseDriveView& view, CModelPlaceable* source,
               std::uint32_t mode, std::uint32_t, bool runDynamics, float wind[3]) {
    wind[0] = wind[1] = wind[2] = 0.0f;
    ModelPose* pose = model->pose;
    if (model->physicsEntityList != nullptr || (pose != nullptr && (pose->flags & kPoseFlagFrozen) != 0)) {
        model->dynamicFlag |= kDynamicFlagDriven;
        return;
    }
    if (pose != nullptr) {
        const bool useRoot = (pose->flags & kPoseFlagUseRoot) != 0;
        ModelPose* from = source != nullptr ? source->pose : nullptr;
        if (source == nullptr || from == nullptr) {
            EvaluatePose(pose, true, useRoot);
        } else if ((model->renderFlags & kRenderFlagPoseFromSource) != 0) {
            const std::int32_t first = CopyPoseBones(pose, from);
            if (first >= 0) {
                const VectorSRT& w = from->CurrentWorld()[first];
                std::memcpy(model->worldPosition, &w.position, 3 * sizeof(float));
                std::memcpy(model->worldRotation, &w.rotation, 4 * sizeof(float));
                std::memcpy(model->worldScale, &w.scale, 3 * sizeof(float));
            }
            EvaluatePose(pose, true, useRoot);
        } else {
            const std::int32_t n = std::min(pose->jointCount, from->jointCount);
            if (n > 0) std::memcpy(pose->CurrentWorld(), from->CurrentWorld(), static_cast<std::size_t>(n) * sizeof(VectorSRT));
        }
    }
    if (model->windAngleB != kWindAngleUnset) {
        if ((model->windFlags & kWindFlagAngles) != 0) {
            const Vector4 d = DirectionFromAngles(model->windAngleA, model->windAngleB);
            wind[0] = d.x;
            wind[1] = d.y;
            wind[2] = d.z;
        }
    } else {
        if ((view.flags & SPoseDriveView::kNewWindPhase) != 0 && view.hasCamera) {
            model->windPhase = DrawWindPhase() * view.windPeriod;
        }
        if ((model->windFlags & kWindFlagTable) != 0 && view.windTable != nullptr) {
            const std::uint32_t at = WindTableIndex(model->windPhase, view.frameCounter);
            wind[0] = view.windTable[at];
            wind[1] = view.windTable[at + 1];
            wind[2] = view.windTable[at + 2];
        }
    }
    if ((mode & 0x41u) == 0) wind[0] = wind[1] = wind[2] = 0.0f;
    if (runDynamics && pose != nullptr) {
        const float vector[4] = {wind[0], wind[1], wind[2], 0.0f};
        SDynamicsView dynamicsView;
        dynamicsView.windFactor = view.windFactor;
        dynamicsView.windField = view.windField;
        UpdateModelDynamics(model, nullptr, &dynamicsView, pose, view.dynamicsStep, vector);
    }
    model->dynamicFlag |= kDynamicFlagDriven;
}

} // namespace quon::impl_jxgl
