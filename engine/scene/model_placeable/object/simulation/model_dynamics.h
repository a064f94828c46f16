#pragma once
// A model's dynamics context: the section of its pose block that owns every simulated chain
// made from the model data's cloth lists (cloth, ponytail, verlet, skinned cloth, second cloth,
// bone cloth), the objects of its collision blobs and the hair strand set. Built once when
// the pose is bound; stepped each frame by the pose driver with the scene's wind; released
// with the pose.
//
//   auto* dynamics = static_cast<DynamicsContext*>(pose->dynamicsContext);
//   if (!BuildDynamicsContext(dynamics, data, pose, allocator, sectionBytes)) fail();
//   InitDynamicsChains(dynamics, softly, softlyCount, vivid, vividCount);   // active states from usage
//   UpdateModelDynamics(model, nullptr, &view, pose, 1.0f / 60.0f, wind);
//   ReleaseDynamicsContext(dynamics);
//
// The chain pointer lists and the per-index usage flags lie in the section right behind the
// context, each list rounded up to 4 entries; the section size the pose block reserved for
// them is checked before anything is laid out.

#include "engine/physics/cloth/cloth_chain.h"
#include "engine/scene/placeable/model_attachment.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class CModelData;
class IMemoryAllocator;
struct SkeletonHeader;
} // namespace jxgl

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct ModelPose;

namespace impl_jxgl {

class CModelPlaceable;

/// Kind bits of `usageFlags` entries and of `kindMask`.
inline constexpr std::uint32_t kDynamicsKindCloth = 0x01u;
inline constexpr std::uint32_t kDynamicsKindPonytail = 0x02u;
inline constexpr std::uint32_t kDynamicsKindVerlet = 0x04u;
inline constexpr std::uint32_t kDynamicsKindVerletPonytail = 0x08u;  ///< switchable; no chain has it
inline constexpr std::uint32_t kDynamicsKindSkinnedCloth = 0x10u;
inline constexpr std::uint32_t kDynamicsKindCloth2 = 0x20u;
inline constexpr std::uint32_t kDynamicsKindBoneCloth = 0x40u;

/// Bits of DynamicsContext::contextFlags.
inline constexpr std::uint32_t kDynamicsResourceLinks = 0x1u;
inline constexpr std::uint32_t kDynamicsBuilt = 0x2u;
inline constexpr std::uint32_t kDynamicsMutualCollision = 0x4u;
inline constexpr std::uint32_t kDynamicsParallelBoneCloth = 0x8u;

/// Bone-cloth node total from which (with two chains or more) bone cloth runs as tasks.
inline constexpr std::uint32_t kParallelBoneClothNodes = 600;
/// Spins a step waits for the context's step lock before it drops the frame.
inline constexpr std::uint32_t kDynamicsStepLockSpins = 65536;

/// The chains' view of the pose: node matrices from the pose's current joint records, a
/// node id mapped through the skeleton's index table (top bit masked off).
class CPoseJointAttachment final : public jxgl::IModelAttachment {
public:
    void GetMatrix(std::uint32_t node, jxgl::S_FLOAT_MATRIX44* out) override;
    void GetInverseMatrix(std::uint32_t node, jxgl::S_FLOAT_MATRIX44* out) override;
    void GetTransformedMatrix(std::uint32_t node, jxgl::S_FLOAT_MATRIX44* out, const jxgl::S_FLOAT_MATRIX44* m) override;
    ModelPose* pose = nullptr;
};

/// The hair strand set of a model with hair groups: the groups and the collision sets
/// attached to them.
struct SHairStrandSet {
    std::uint32_t groupCount = 0;
    void* collisionSets[jxgl::kMaxChainCollisionSets] = {};
    std::uint32_t collisionSetCount = 0;
    jxgl::IMemoryAllocator* allocator = nullptr;
};

/// The dynamics context (the start of the pose's dynamics section).
struct DynamicsContext {
    jxgl::CClothChain** chains[jxgl::kChainKindCount] = {};  ///< by EClothChainKind
    std::uint32_t counts[jxgl::kChainKindCount] = {};
    jxgl::SCollisionBlobObject** blobObjects = nullptr;
    std::uint32_t blobCount = 0;
    std::uint32_t usageCount = 0;
    std::uint32_t* usageFlags = nullptr;   ///< one entry per chain index
    std::uint32_t kindMask = 0xFFFFFFFFu;
    std::uint32_t contextFlags = 0;
    std::int32_t index = -1;
    float hairDistance = -1.0f;
    std::atomic<std::uint32_t> stepLock{0};
    std::uint32_t stepCount = 0;           ///< steps that took the lock
    jxgl::SClothSharedWorkspace* workspace = nullptr;
    SHairStrandSet* hair = nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;
    ModelPose* pose = nullptr;
    CPoseJointAttachment attachment;

    std::uint32_t Count(jxgl::EClothChainKind kind) const { return counts[kind]; }
    /// Chain `i` of `kind`, null past the count.
    jxgl::CClothChain* Chain(jxgl::EClothChainKind kind, std::uint32_t i) const {
        return i < counts[kind] ? chains[kind][i] : nullptr;
    }
};
static_assert(sizeof(DynamicsContext) <= 208, "the context fits the smallest dynamics section");

/// Builds the chains of `data` into `context` (which lies at the start of a pose section of
/// `sectionBytes`): lists laid out behind the context, usage flags computed, chains made in
/// kind order (every chain but the ponytails marked bound), the collision blob objects, the
/// hair strand set, and the shared workspace for second-cloth and bone-cloth chains. The first
/// creation that fails stops the build: everything made is released and false returned. A
/// cloth list whose entries are smaller than its kind's record is refused the same way.
bool BuildDynamicsContext(DynamicsContext* context, const jxgl::CModelData& data, ModelPose* pose,
                          jxgl::IMemoryAllocator* allocator, std::uint64_t sectionBytes);
/// Fills `usageFlags` from the meshes of the first mesh group (see model_dynamics.cpp).
void ChainUsageFlags(DynamicsContext* context, const jxgl::CModelData& data);
/// Switches every chain on or off by its index's usage bit and gives the cloth, verlet and
/// skinned-cloth chains their softness (softly[i] x 10) and vividness (vivid[i] x 1000); entries
/// at or past an array's own count count as 0.
void InitDynamicsChains(DynamicsContext* context, const float* softly, std::uint32_t softlyCount, const float* vivid,
                        std::uint32_t vividCount);
/// Releases every chain, blob object, the hair set and the workspace; the context is empty.
void ReleaseDynamicsContext(DynamicsContext* context);
/// Asks every chain to restart from its rest state.
void ResetAllChains(DynamicsContext* context);

/// Attaches a collision set: to cloth, verlet, skinned-cloth and second-cloth chain i for
/// every i of `chainIds`, to ponytail and bone-cloth chain o for every o of `ponytailIds`, and
/// to the hair set for every hair group index of `hairIds`; indices past a list are skipped.
void AttachCollisionSet(DynamicsContext* context, void* set, const std::uint32_t* chainIds, std::uint32_t chainCount,
                        const std::uint32_t* ponytailIds, std::uint32_t ponytailCount, const std::uint32_t* hairIds,
                        std::uint32_t hairCount);
/// Removes a collision set from every chain and from the hair set.
void DetachCollisionSet(DynamicsContext* context, void* set);

/// When a skeleton is bound: the context steps again unless a chain in use (its index's usage
/// bit for its kind) has a root joint id the skeleton's index table lacks; then the whole
/// context stops stepping. Answers whether it steps.
bool ValidateDynamicsForSkeleton(DynamicsContext* context, const jxgl::SkeletonHeader* skeleton);
/// A joint id is valid when it is below the skeleton's index table size and its entry is not
/// negative.
bool SkeletonHasJoint(const jxgl::SkeletonHeader* skeleton, std::int32_t id);

/// The wind vector to every chain (w = 0 except bone cloth).
void SetWindAll(DynamicsContext* context, const float wind[4]);
/// The wind vector to every chain of one kind (w = 0 except bone cloth).
void SetKindWind(DynamicsContext* context, jxgl::EClothChainKind kind, const float wind[4]);
/// The wind vector to the chains of one kind whose group is `group`.
void SetKindGroupWind(DynamicsContext* context, jxgl::EClothChainKind kind, std::uint32_t group, const float wind[4]);
/// Copies the simulation state of `source`'s chains into `context`'s, kind by kind and chain by
/// chain while both contexts have the chain.
void CopyChainStates(DynamicsContext* context, const DynamicsContext* source);
/// Installs a wind query into every chain (null removes it).
void InstallWindQuery(DynamicsContext* context, jxgl::ClothWindQuery query, void* queryContext);

/// One step of the context (only once built): takes the step lock (a step that cannot take
/// it within kDynamicsStepLockSpins is dropped), divides each chain's time-scaled parameter by
/// step x 60 for a step shorter than 1/60, updates the blob objects and steps the chains in
/// kind order; the ponytails step whatever `kindMask` says and write their nodes into the
/// pose's current joint records. False when the step was skipped.
bool StepDynamicsContext(DynamicsContext* context, CTaskContext* task, float step, ModelPose* pose);
/// The pose's simulations for one frame step: `catchUpTime` turns into extra substeps (and
/// goes back to 0), each substep steps the soft bodies, then the dynamics context. Answers the
/// substeps run.
std::uint32_t StepModelDynamics(ModelPose* pose, CTaskContext* task, float step);

/// A wind field the simulations may read (a view's wind) and feed forces into.
class IDynamicsWindField {
public:
    virtual ~IDynamicsWindField() = default;
    /// The wind at a position; false when there is none.
    virtual bool WindAt(const float position[4], float out[4]) = 0;
    /// A force fed to the field at `time`.
    virtual void AddForce(const float force[3], std::uint32_t targetId, float time) = 0;
};

/// The context a wind query reads: a field and the factor its wind is scaled by.
struct SDynamicsWindQuery {
    IDynamicsWindField* field = nullptr;
    float scale = 0.0f;
};
/// `out` = the field's wind at `position` x the query's scale, or zero without one.
void QueryWindForDynamics(void* query, const float position[4], float out[4]);

/// One queued external force.
struct SQueuedForce {
    float force[3];
    std::uint32_t targetId;
    std::uint8_t flags;     ///< bit 0: only chains whose group is targetId
    std::uint8_t reserved[3];
};
static_assert(sizeof(SQueuedForce) == 20, "queued forces are 20 bytes");
/// Bit of the caller's flags to ApplyQueuedForces: hand the forces over (else zero forces).
inline constexpr std::uint32_t kForceFlagApply = 0x8u;
/// Kinds of the force queue.
inline constexpr std::uint32_t kForceKinds = 8;
/// A model's queue of external forces per simulation kind (its `rigBuffers`).
struct SForceQueue {
    std::uint32_t currentKind = 0;
    struct Row {
        SQueuedForce* entries = nullptr;
        std::uint32_t count = 0;
        std::uint32_t capacity = 0;
    } rows[kForceKinds];
    jxgl::IMemoryAllocator* allocator = nullptr;
};
/// The model's force queue (`rigBuffers`), made on first use; null when memory is short. The
/// model's destroy frees it.
SForceQueue* EnsureForceQueue(CModelPlaceable* model);
/// Appends a force to row `kind` (grown by 16); false when memory is short or the kind is out
/// of range.
bool QueueForce(SForceQueue* queue, std::uint32_t kind, const SQueuedForce& force);
/// Frees the rows.
void ReleaseForceQueue(SForceQueue* queue);
/// Hands every row but the current one to its kind's chains of `dynamics` (0 cloth, 1 verlet,
/// 2 skinned cloth, 3 ponytail, 6 second cloth, 7 bone cloth; 4 and 5 none), zero forces unless
/// `flags` has kForceFlagApply; feeds the current row to `windField` at `time`; every row is
/// emptied. Without a context the other rows are only emptied.
void ApplyQueuedForces(SForceQueue* queue, DynamicsContext* dynamics, IDynamicsWindField* windField, float time,
                       std::uint32_t flags);

/// What the per-frame dynamics update reads of the view it runs for.
struct SDynamicsView {
    float windFactor = 1.0f;                  ///< the view's wind record factor for the model
    IDynamicsWindField* windField = nullptr;  ///< the view's wind
};
/// Bit of `windFlags`: the view's wind field applies through the wind query.
inline constexpr std::uint32_t kWindFlagField = 0x2u;
/// One frame of the model's simulations: the step (the pose's one-shot override when set),
/// the wind scaled by the view's factor and `windPowerScaler` (zero unless `windFlags` bit 0 or
/// 2) to every chain, the queued forces, the view's wind query installed for the step, the
/// step, then `windPowerScaler` back to 1 and `windAngleB` to unset.
void UpdateModelDynamics(CModelPlaceable* model, CTaskContext* task, const SDynamicsView* view, ModelPose* pose,
                         float frameStep, const float wind[4]);

/// A tree wind object as the models that name it drive it.
class ITreeWind {
public:
    /// Applies the wind parameters of view item data `viewData` (`entries` values) at `index`.
    virtual void Apply(const float* viewData, std::uint32_t entries, std::uint32_t index, float value) = 0;

protected:
    ~ITreeWind() = default;
};
/// The tree wind interface of a record, or null; installed by the tree wind object's type.
using TreeWindAccess = ITreeWind* (*)(CObjectRecord* record);
/// Installs the access (null: no record answers); returns the one it replaces.
TreeWindAccess SetTreeWindAccess(TreeWindAccess access);
/// With a `treeWindHash`: the named object is taken into `treeWindRecord` on first use (one
/// reference, given back by the destroy) and, when the view item has more than 8 entries,
/// gets the item's wind parameters. Answers whether they were applied.
bool ApplyTreeWind(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, const float* viewData,
                   std::uint32_t entries, std::uint32_t index, float value);

/// Scales the points of every chain of the model's dynamics context.
void ScaleModelClothPoints(CModelPlaceable* model, float scale);

} // namespace impl_jxgl
} // namespace quon
