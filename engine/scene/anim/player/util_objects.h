#pragma once
// The animation utility objects beside the players: MotionGraph (a script blends the pose)
// with its blend-weight helpers, FootStamp, GeneralFBIKController, Visualizer, Face,
// FaceData, FullbodyIK and LinkTree. The last five hold what their properties give; the
// solvers and face programs that read them come with the IK and face runtimes.
//
//   float w[3];
//   const float positions[3] = {0, 1, 2};
//   quon::ComputeBlendWeights1D(positions, 3, 1.5f, w);   // {0, 0.5, 0.5}

#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/anim/player/dataless_animation.h"
#include "engine/scene/anim/player/animation_type_info.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace quon {

struct CObjectRecord;
class CQuonSystem;

/// Blend weights of n one-dimensional sample positions at x; false when the two nearest
/// positions coincide (the case is left to the caller).
bool ComputeBlendWeights1D(const float* positions, std::uint32_t n, float x, float* weights);
/// One point (four floats each) equal to the query in all four components gets weight 1;
/// false when none does (n = 1 always answers weight 1).
bool FindExactPoint2D(const float* points, std::uint32_t n, const float* query, float* weights);
/// Two-dimensional blend weights: the exact-point cases first, then mode 0 (polar) or 1
/// (Cartesian) over the first two components; false for any other mode, for n = 0, or when
/// the query lies outside every band.
bool ComputeBlendWeights2D(const float* points, std::uint32_t n, const float* query, float* weights, int mode);

/// Name hash of the property of a MotionGraph's own record that receives the play time (f32)
/// before its script runs.
inline constexpr std::uint32_t kMotionGraphTimeProperty = 0xA7009A3Fu;

/// What runs a motion graph's script (installed by the script layer at start-up,
/// InstallAnimationScriptCallIns): the system, the script code record, the player's own
/// record; answers whether it ran.
using MotionGraphCallIn = bool (*)(CTaskContext* context, CQuonSystem* system, CObjectRecord* code,
                                   CObjectRecord* self);
/// Installs the call-in (null: motion graphs run nothing).
void SetMotionGraphCallIn(MotionGraphCallIn callIn);

/// A player whose logic is a script.
class CMotionGraphAnimationPlayerObject final : public TDatalessAnimation<0xFFFFFFFFu> {
public:
    static constexpr std::uint32_t kSetupSteps = 1;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CMotionGraphAnimationPlayerObject(CObjectRecord* self, void*) : self(self) {}
    /// The script code is required; a model of another type is released at once.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    /// Writes the time into the own record's time property and runs the script; nothing
    /// without script code, model, or instances.
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;

    CObjectRecord* code = nullptr;
    CObjectRecord* model = nullptr;
    CObjectRecord* self = nullptr;  ///< not counted
    CQuonSystem* m_system = nullptr;  ///< the system the player was made in
};

/// Foot contact stamps: stamp 0 absolute, every later stamp as the step from the one before.
class CFootStampObject final {
public:
    struct SStamp {
        float time = 0.0f;
        float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CFootStampObject(CObjectRecord*, void* extra) : stamps(static_cast<SStamp*>(extra)) {}
    /// Fewer than two stamp times are refused.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    SStamp* stamps = nullptr;
    float state[4] = {0.0f, 0.0f, 0.0f, 0.0f};  ///< per-frame state of the reader
    std::uint32_t count = 0;
    std::uint32_t kind = 2;
};

/// The general full-body IK controller's parameters.
class CGeneralFBIKControllerObject final {
public:
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CGeneralFBIKControllerObject(CObjectRecord*, void*) {}
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    std::uint32_t flags = 0;
    std::uint32_t iterations = 1;
    float momentumGain = 0.0f;
    float footOnGroundGain = 0.0f;
    float footOnGroundScaleHeight = 0.0f;
    float footToHeel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float footToToe[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

/// The debug visualizer: the head of its debug value list (empty at creation).
class CVisualizerObject final {
public:
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues&) { return 0; }
    CVisualizerObject(CObjectRecord*, void*) {}
    const char* Create(CTaskContext*, CQuonSystem*, const SAnimationValues&) { return nullptr; }
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    void* head = nullptr;
};

/// Face data: a copy of its "ByteCode" stream.
class CFaceDataObject final {
public:
    static constexpr std::uint32_t kSetupSteps = 0;
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CFaceDataObject(CObjectRecord*, void* extra) : bytes(static_cast<std::uint8_t*>(extra)) {}
    /// An absent or empty stream is refused.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext*, CQuonSystem*, std::uint32_t*, std::uint8_t*) { return true; }
    void ReleaseReferences(CTaskContext*, CQuonSystem*) {}

    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
};

/// A face program over a FaceData object; writes nothing until the face runtime comes.
class CFaceAnimationPlayerObject final : public TDatalessAnimation<0> {
public:
    static constexpr std::uint32_t kSetupSteps = 1;
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CFaceAnimationPlayerObject(CObjectRecord*, void* extra) : program(static_cast<std::uint8_t*>(extra)) {}
    /// The FaceData object and a non-empty "ByteCode" are required.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    void Apply(CTaskContext*, ModelLocalPose*, float, float, float, std::int32_t, bool, IApplyHook*,
               const void*) override {}

    CObjectRecord* faceData = nullptr;
    std::uint8_t* program = nullptr;
    std::uint32_t programSize = 0;
};

/// Full-body IK: a base animation, an optional weight curve and per-link curves, and the
/// relative-retaining joint pair. Applying it plays the base; the solve belongs to the
/// model's IK controller.
class CFullbodyIKAnimationPlayerObject final : public TDatalessAnimation<0> {
public:
    static constexpr std::uint32_t kSetupSteps = 2;
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CFullbodyIKAnimationPlayerObject(CObjectRecord*, void* extra) : m_extra(extra) {}
    /// The base and every per-link curve are required; the three per-link arrays must be
    /// present with one length.
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    /// Step 0 waits for every reference; step 1 checks them and takes the base's length.
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    /// The base's data flag (1 without one).
    bool GetDataFlag() override;
    /// The base onto `first`'s animation target, its rig, then its update.
    bool ApplyPair(IRenderJob* job, CQuonSystem* system, RenderContext* owner, CObjectRecord* first,
                   CObjectRecord* second, const std::uint32_t* flags, float time, bool applyRig) override;
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;

    CObjectRecord* base = nullptr;
    CObjectRecord* curve = nullptr;
    std::int32_t retainingParent = -1;
    std::int32_t retainingChild = -1;
    std::uint32_t linkCount = 0;
    CObjectRecord** linkCurves = nullptr;
    std::uint32_t* linkIds = nullptr;
    std::uint32_t* constraintFlags = nullptr;
    std::uint8_t resetAtFrame0 = 1;

private:
    void* m_extra = nullptr;
    IModelAnimationDataObject* m_base = nullptr;
};

/// A link tree's description: the links' object ids (at least two) and its optional
/// physics scene and general controller; the tree itself is built by the IK runtime.
class CLinkTreeObject final {
public:
    static constexpr std::uint32_t kSetupSteps = 1;
    static std::size_t ExtraBytes(const SAnimationValues& values);
    CLinkTreeObject(CObjectRecord*, void* extra) : objectIds(static_cast<std::uint32_t*>(extra)) {}
    const char* Create(CTaskContext* context, CQuonSystem* system, const SAnimationValues& values);
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint32_t* step, std::uint8_t* failed);
    void ReleaseReferences(CTaskContext* context, CQuonSystem* system);

    std::uint32_t type = 0;
    std::uint32_t linkCount = 0;
    std::uint32_t* objectIds = nullptr;
    CObjectRecord* physicsScene = nullptr;
    CObjectRecord* generalController = nullptr;
};

/// Binds a model's pose to the LinkTree of `linkTree` (its full-body IK links) when the record
/// is a LinkTree with an instance that lists links; false otherwise (the pose keeps what it
/// had).
bool BindPoseToLinkTree(ModelLocalPose* pose, const CObjectRecord* linkTree);
/// The LinkTree a pose is bound to, or null.
const CLinkTreeObject* GetPoseLinkTree(const ModelLocalPose* pose);

} // namespace quon
