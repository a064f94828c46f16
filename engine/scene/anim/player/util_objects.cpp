// MotionGraph with its blend-weight helpers, FootStamp, GeneralFBIKController, Visualizer,
// Face, FaceData, FullbodyIK and LinkTree (see util_objects.h).

#include "engine/scene/anim/player/util_objects.h"

#include "engine/scene/anim/player/apply_pair.h"
#include "engine/scene/ik/blend_space.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/animation_types.h"
#include "engine/scene/anim/pose_application.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace quon {

namespace util_objects {

std::atomic<MotionGraphCallIn> g_motionGraphCallIn{nullptr};

// Waits for every record of `records`: 0 not yet, 1 all with instances, -1 one without.
int PollAll(std::initializer_list<CObjectRecord*> records, CTaskContext* context, CQuonSystem* system) {
    int result = 1;
    for (CObjectRecord* record : records) {
        const int state = PollAnimationReference(record, context, system);
        if (state == 0) return 0;
        if (state < 0) result = -1;
    }
    return result;
}

std::size_t Aligned(std::size_t bytes) { return (bytes + 15u) & ~std::size_t{15}; }

} // namespace util_objects

using namespace util_objects;

// --- blend weights ----------------------------------------------------------------------------

bool ComputeBlendWeights1D(const float* v, std::uint32_t n, float x, float* w) {
    if (n == 0) return false;
    std::fill(w, w + n, 0.0f);
    if (n == 1) {
        w[0] = 1.0f;
        return true;
    }
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (v[i] == x) {
            w[i] = 1.0f;
            return true;
        }
        if (v[i] < v[lowest]) lowest = i;
        if (v[i] > v[highest]) highest = i;
    }
    if (x < v[lowest]) {
        w[lowest] = 1.0f;
        return true;
    }
    if (x > v[highest]) {
        w[highest] = 1.0f;
        return true;
    }
    std::int32_t below = -1;
    std::int32_t above = -1;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (v[i] < x && (below < 0 || x - v[i] < x - v[below])) below = static_cast<std::int32_t>(i);
        if (v[i] > x && (above < 0 || v[i] - x < v[above] - x)) above = static_cast<std::int32_t>(i);
    }
    if (below < 0 || above < 0) return false;  // x is NaN
    const float span = v[above] - v[below];
    if (span == 0.0f) return false;
    w[below] = (span - (x - v[below])) / span;
    w[above] = (span - (v[above] - x)) / span;
    return true;
}

bool FindExactPoint2D(const float* points, std::uint32_t n, const float* query, float* weights) {
    if (n == 0) return false;
    std::fill(weights, weights + n, 0.0f);
    if (n == 1) {
        weights[0] = 1.0f;
        return true;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const float* p = points + 4 * i;
        if (p[0] == query[0] && p[1] == query[1] && p[2] == query[2] && p[3] == query[3]) {
            weights[i] = 1.0f;
            return true;
        }
    }
    return false;
}

bool ComputeBlendWeights2D(const float* points, std::uint32_t n, const float* query, float* weights, int mode) {
    if (FindExactPoint2D(points, n, query, weights)) return true;
    if (n == 0 || n > 0x7FFFFFFFu || (mode != jxgl::BlendSpacePolar && mode != jxgl::BlendSpaceCartesian)) return false;
    // The caller's floats need not be 16-byte aligned as the blend space's vectors are.
    std::vector<jxgl::S_FLOAT_VECTOR4> vectors(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        vectors[i] = {points[4 * i], points[4 * i + 1], points[4 * i + 2], points[4 * i + 3]};
    }
    return jxgl::ComputeBlendWeights(vectors.data(), static_cast<int>(n),
                                     jxgl::S_FLOAT_VECTOR4{query[0], query[1], query[2], query[3]}, weights, mode);
}

// --- MotionGraph ------------------------------------------------------------------------------

void SetMotionGraphCallIn(MotionGraphCallIn callIn) { g_motionGraphCallIn.store(callIn, std::memory_order_release); }

const char* CMotionGraphAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                      const SAnimationValues& values) {
    std::uint32_t codeHash = 0;
    std::uint32_t modelHash = 0;
    values.Read(0, &codeHash);
    values.Read(1, &modelHash);
    code = AcquireAnimationReference(context, system, codeHash);
    if (code == nullptr) return "the script code object is required";
    m_system = system;
    model = AcquireAnimationReference(context, system, modelHash);
    if (model != nullptr && !RecordIsOrDerivesFrom(model, system, kModelWorldPQTypeHash)) {
        ReleaseAnimationReference(&model, context, system);  // another type: not a model to drive
    }
    return nullptr;
}

bool CMotionGraphAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                                  std::uint8_t* failed) {
    const int state = PollAll({code, model}, context, system);
    if (state == 0) return false;
    if (state < 0) *failed = 1;
    *step = 1;
    return true;
}

void CMotionGraphAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    ReleaseAnimationReference(&code, context, system);
    ReleaseAnimationReference(&model, context, system);
}

void CMotionGraphAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose*, float, float time, float,
                                              std::int32_t, bool, IApplyHook*, const void*) {
    if (code == nullptr || model == nullptr || code->instance == nullptr || model->instance == nullptr) return;
    if (self != nullptr) {
        if (const PropertyDescriptor* property = self->FindPropertyByHash(kMotionGraphTimeProperty)) {
            if (TypeCodeElementType(property->typeCode) == E_PropertyFloat) {
                if (void* address = self->GetPropertyAddress(*property)) std::memcpy(address, &time, sizeof(time));
            }
        }
    }
    if (const MotionGraphCallIn callIn = g_motionGraphCallIn.load(std::memory_order_acquire)) {
        callIn(context, m_system, code, self);
    }
}

// --- FootStamp --------------------------------------------------------------------------------

std::size_t CFootStampObject::ExtraBytes(const SAnimationValues& values) {
    return values.Array<float>(0).size() * sizeof(SStamp);
}

const char* CFootStampObject::Create(CTaskContext*, CQuonSystem*, const SAnimationValues& values) {
    const std::span<const float> times = values.Array<float>(0);
    const std::span<const float> positions = values.Array<float>(1);
    if (times.size() < 2) return "a foot stamp needs at least two stamps";
    count = static_cast<std::uint32_t>(times.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        stamps[i] = SStamp{};
        stamps[i].time = times[i];
        if (3 * i + 2 < positions.size()) std::copy_n(positions.begin() + 3 * i, 3, stamps[i].position);
    }
    for (std::uint32_t i = count - 1; i >= 1; --i) {
        stamps[i].time -= stamps[i - 1].time;
        for (int k = 0; k < 4; ++k) stamps[i].position[k] -= stamps[i - 1].position[k];
    }
    stamps[0].time = 0.0f;
    return nullptr;
}

// --- GeneralFBIKController, FaceData, Face ---------------------------------------------------

const char* CGeneralFBIKControllerObject::Create(CTaskContext*, CQuonSystem*, const SAnimationValues& values) {
    values.Read(0, &flags);
    values.Read(1, &iterations);
    values.Read(2, &momentumGain);
    values.Read(3, &footOnGroundGain);
    values.Read(4, &footOnGroundScaleHeight);
    values.Read(5, &footToHeel);
    values.Read(6, &footToToe);
    return nullptr;
}

std::size_t CFaceDataObject::ExtraBytes(const SAnimationValues& values) { return values.Array<std::uint8_t>(0).size(); }

const char* CFaceDataObject::Create(CTaskContext*, CQuonSystem*, const SAnimationValues& values) {
    const std::span<const std::uint8_t> stream = values.Array<std::uint8_t>(0);
    if (stream.empty()) return "face data needs its \"ByteCode\"";
    std::memcpy(bytes, stream.data(), stream.size());
    size = static_cast<std::uint32_t>(stream.size());
    return nullptr;
}

std::size_t CFaceAnimationPlayerObject::ExtraBytes(const SAnimationValues& values) {
    return values.Array<std::uint8_t>(0).size();
}

const char* CFaceAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                               const SAnimationValues& values) {
    const std::span<const std::uint8_t> stream = values.Array<std::uint8_t>(0);
    if (stream.empty()) return "a face program needs its \"ByteCode\"";
    std::memcpy(program, stream.data(), stream.size());
    programSize = static_cast<std::uint32_t>(stream.size());
    std::uint32_t hash = 0;
    values.Read(1, &hash);
    faceData = AcquireAnimationReference(context, system, hash);
    return faceData == nullptr ? "the face data object is required" : nullptr;
}

bool CFaceAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                           std::uint8_t* failed) {
    const int state = PollAll({faceData}, context, system);
    if (state == 0) return false;
    if (state < 0) *failed = 1;
    *step = 1;
    return true;
}

void CFaceAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    ReleaseAnimationReference(&faceData, context, system);
}

// --- FullbodyIK -------------------------------------------------------------------------------

std::size_t CFullbodyIKAnimationPlayerObject::ExtraBytes(const SAnimationValues& values) {
    const std::size_t n = values.Array<std::uint32_t>(4).size();
    return Aligned(n * sizeof(CObjectRecord*)) + 2 * n * sizeof(std::uint32_t);
}

const char* CFullbodyIKAnimationPlayerObject::Create(CTaskContext* context, CQuonSystem* system,
                                                     const SAnimationValues& values) {
    bool hasCurves = false, hasIds = false, hasFlags = false;
    const std::span<const std::uint32_t> curves = values.Array<std::uint32_t>(4, &hasCurves);
    const std::span<const std::uint32_t> ids = values.Array<std::uint32_t>(5, &hasIds);
    const std::span<const std::uint32_t> constraint = values.Array<std::uint32_t>(6, &hasFlags);
    if (!hasCurves || !hasIds || !hasFlags || curves.size() != ids.size() || ids.size() != constraint.size()) {
        return "the three per-link arrays must be present with one length";
    }
    values.Read(2, &retainingParent);
    values.Read(3, &retainingChild);
    values.Read(7, &resetAtFrame0);
    std::uint32_t baseHash = 0, curveHash = 0;
    values.Read(0, &baseHash);
    values.Read(1, &curveHash);
    char* cursor = static_cast<char*>(m_extra);
    linkCurves = reinterpret_cast<CObjectRecord**>(cursor);
    linkIds = reinterpret_cast<std::uint32_t*>(cursor + Aligned(curves.size() * sizeof(CObjectRecord*)));
    constraintFlags = linkIds + ids.size();
    std::copy(ids.begin(), ids.end(), linkIds);
    std::copy(constraint.begin(), constraint.end(), constraintFlags);

    base = AcquireAnimationReference(context, system, baseHash);
    if (base == nullptr) return "the base animation is required";
    curve = AcquireAnimationReference(context, system, curveHash);
    if (!curves.empty() && !AcquireAnimationReferences(curves, linkCurves, context, system)) {
        return "a per-link curve names nothing";
    }
    linkCount = static_cast<std::uint32_t>(curves.size());
    return nullptr;
}

bool CFullbodyIKAnimationPlayerObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step,
                                                 std::uint8_t* failed) {
    if (*step == 0) {
        int state = PollAll({base, curve}, context, system);
        for (std::uint32_t i = 0; i < linkCount && state != 0; ++i) {
            const int link = PollAnimationReference(linkCurves[i], context, system);
            state = link == 0 ? 0 : std::min(state, link);
        }
        if (state == 0) return false;
        if (state < 0) {
            *failed = 1;
            return true;
        }
        *step = 1;
    }
    if (*step == 1) {
        m_base = GetModelAnimation(base, system);
        IModelAnimationDataObject* weight =
            curve != nullptr && RecordIsOrDerivesFrom(curve, system, kFCurveAnimationTypeHash)
                ? GetModelAnimation(curve, system)
                : nullptr;
        const bool ok = m_base != nullptr && m_base->IsValid(context, nullptr, 0.0f) &&
                        (curve == nullptr || (weight != nullptr && weight->IsValid(context, nullptr, 0.0f) &&
                                              weight->GetDataFlag() == m_base->GetDataFlag()));
        if (!ok) {
            m_base = nullptr;
            *failed = 1;
            return true;
        }
        length = m_base->length;
        *step = 2;
    }
    return true;
}

void CFullbodyIKAnimationPlayerObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    m_base = nullptr;
    ReleaseAnimationReference(&base, context, system);
    ReleaseAnimationReference(&curve, context, system);
    ReleaseAnimationReferences(linkCurves, linkCount, context, system);
    linkCount = 0;
}

bool CFullbodyIKAnimationPlayerObject::GetDataFlag() { return m_base == nullptr || m_base->GetDataFlag(); }

void CFullbodyIKAnimationPlayerObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time,
                                             float, std::int32_t, bool, IApplyHook*, const void* extra) {
    if (m_base == nullptr || !(weight > 0.0f)) return;
    MotionApplyRequest request;
    request.extra = extra;
    ApplyAnimationObject(m_base, context, pose, time, request, nullptr);
}

// --- LinkTree ---------------------------------------------------------------------------------

std::size_t CLinkTreeObject::ExtraBytes(const SAnimationValues& values) {
    return values.Array<std::uint32_t>(1).size() * sizeof(std::uint32_t);
}

const char* CLinkTreeObject::Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values) {
    const std::span<const std::uint32_t> ids = values.Array<std::uint32_t>(1);
    if (ids.size() < 2) return "a link tree needs at least two links";
    values.Read(0, &type);
    std::copy(ids.begin(), ids.end(), objectIds);
    linkCount = static_cast<std::uint32_t>(ids.size());
    std::uint32_t sceneHash = 0, controllerHash = 0;
    values.Read(11, &sceneHash);
    values.Read(22, &controllerHash);
    physicsScene = AcquireAnimationReference(context, system, sceneHash);
    generalController = AcquireAnimationReference(context, system, controllerHash);
    return nullptr;
}

bool CLinkTreeObject::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed) {
    const int state = PollAll({physicsScene, generalController}, context, system);
    if (state == 0) return false;
    if (state < 0) *failed = 1;
    *step = 1;
    return true;
}

void CLinkTreeObject::ReleaseReferences(CTaskContext* context, CQuonSystem* system) {
    ReleaseAnimationReference(&physicsScene, context, system);
    ReleaseAnimationReference(&generalController, context, system);
}

bool CFullbodyIKAnimationPlayerObject::ApplyPair(IRenderJob* job, CQuonSystem* system, RenderContext* owner,
                                                 CObjectRecord* first, CObjectRecord* /*second*/,
                                                 const std::uint32_t* flags, float time, bool applyRig) {
    const SPairPlay play{m_base, first};
    return PlayPair(job, system, owner, &play, 1, flags, time, applyRig);
}

bool BindPoseToLinkTree(ModelLocalPose* pose, const CObjectRecord* linkTree) {
    if (pose == nullptr || linkTree == nullptr || linkTree->instance == nullptr || linkTree->typeInfo == nullptr ||
        linkTree->typeInfo->GetHash() != kLinkTreeTypeHash) {
        return false;
    }
    auto* tree = static_cast<CLinkTreeObject*>(linkTree->instance);
    if (tree->linkCount == 0 || tree->objectIds == nullptr) return false;
    pose->fbikContext = tree;
    return true;
}

const CLinkTreeObject* GetPoseLinkTree(const ModelLocalPose* pose) {
    return pose != nullptr ? static_cast<const CLinkTreeObject*>(pose->fbikContext) : nullptr;
}

} // namespace quon
