#pragma once
// The full-body IK link tree: a chosen subset of a pose's joints become links, each hanging
// from its parent link by one IK joint, so that a solver can turn DOF velocities into new local
// transforms of the pose. A tree can also be a subtree of another: it shares the parent's pose,
// links and joints and solves only the links below one chosen link.
//
//   jxgl::CFbIkLinkTree* tree = jxgl::CFbIkLinkTree::Create(allocator);
//   if (tree->Build(pose, linkJoints, linkCount, params, jointDescs)) {
//       tree->ProjectPoseOntoJoints();
//       tree->CaptureRestPose(animated);                  // every frame
//       tree->ReserveTaskRows(rows);  /* fill Jacobian and right-hand side */
//       tree->SolveAndIntegrate();
//   }
//   tree->Release();
//
// Links and joints live in two reference-counted blocks shared with subtrees; per-link and
// per-DOF arrays live in one block per tree. Link 0 is the root link with a free joint (six
// DOFs: translation x, y, z, then rotation x, y, z). A tree is used from one thread at a time;
// SolveOnWorker runs the same solve on the tree's own worker thread, made on first use, under
// the mutex the tree shares with its parent chain.

#include "engine/core/base/float_vector4.h"
#include "engine/core/services/resource_base.h"
#include "engine/scene/ik/ik_joint.h"
#include "engine/scene/ik/ik_matrix.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::os {
class Event;
class Mutex;
}

namespace jxgl {

class CPose;
class CThread;
class IMemoryAllocator;
class CFbIkLinkTree;

/// The tree parameters handed to the build (from a LinkTree object's properties).
struct FbIkLinkTreeParams {
    float linearVelocityLimit = 0.0f;   ///< 0 or less: unlimited
    float angularVelocityLimit = 0.0f;  ///< radians per second
    float rootRotationStiffness = 1.0f;
    float rootTranslationStiffness[3] = {1.0f, 1.0f, 1.0f};
    float poseGain = 1.0f;
    S_FLOAT_VECTOR4 rootJointPosition{0, 0, 0, 0};
    S_FLOAT_VECTOR4 rootJointOrientation{0, 0, 0, 1};
};

/// A reference-counted block of memory from an allocator (links and joints live in two).
class IkMemoryBlock final : public CResource {
public:
    /// A block of `size` bytes, 16-byte aligned and zeroed, holding one reference; null on failure.
    static IkMemoryBlock* Create(IMemoryAllocator* allocator, size_t size);
    void OnFinalRelease() override;
    void* Memory() const { return m_memory; }
    size_t Size() const { return m_size; }

private:
    IkMemoryBlock() = default;
    IMemoryAllocator* m_allocator = nullptr;
    void* m_memory = nullptr;
    size_t m_size = 0;
};

/// One link: a pose joint that the solver moves as a rigid body.
class CFbIkLink {
public:
    virtual ~CFbIkLink() = default;
    /// Bytes this link takes in a link block.
    virtual size_t GetObjectSize() const { return sizeof(CFbIkLink); }

    /// The parent link, or null for the root link.
    CFbIkLink* GetParentLink() const;
    /// Whether this link's pose joint lies below the pose joint of `link` (false for -1).
    bool IsBelowLink(int32_t link) const;
    /// The link joint's global transform and its pose parent's (identity without a parent),
    /// both brought up to date.
    void GetGlobals(FbIkGlobal* child, FbIkGlobal* parent) const;

    IMemoryAllocator* allocator = nullptr;
    CFbIkLinkTree* tree = nullptr;
    CFbIkJoint* joint = nullptr;
    int32_t linkIndex = 0;
    int32_t parentLinkIndex = -1;
    int32_t poseJoint = 0;
    uint8_t restHold = 0;  ///< drive the joint fully back to its rest rotation
};

/// The kinematic link tree (see the file comment).
class CFbIkLinkTree : public CResource {
public:
    /// An empty tree from `allocator` holding one reference; null when it cannot be allocated.
    static CFbIkLinkTree* Create(IMemoryAllocator* allocator);

    /// Builds the tree over `pose`: `linkJoints` holds `linkCount` pose joint indices (link 0 the
    /// root link), `descs` linkCount - 1 joint descriptions in any order. Refused (false, the
    /// tree left empty) when the link joints are not strictly increasing pose joints below the
    /// root link's joint, when a link has no description or two, a description names no link,
    /// a kind is unknown, a DOF weight or stiffness is not positive, or memory runs out.
    bool Build(CPose* pose, const int32_t* linkJoints, int32_t linkCount, const FbIkLinkTreeParams& params,
               const FbIkJointDesc* descs);
    /// A new tree solving the links of this tree at and below `rootLink`; null when the link is
    /// out of range, this tree is empty or memory runs out.
    CFbIkLinkTree* CreateSubtree(int32_t rootLink);
    /// Drops links, joints, arrays, pose and parent: the tree is empty again.
    void ReleaseContents();

    /// Snaps each link onto its joint's constraint (hinge and universal joints).
    virtual void ProjectPoseOntoJoints();
    /// Copies the non-link joints' locals from `source` and stores each joint's rest rotation
    /// (the source's parent-to-child rotation).
    void CaptureRestPose(CPose* source);
    /// Integrates the velocity result into the pose's local transforms, last link first.
    virtual void IntegrateIntoPose();
    /// Makes room for `rows` task rows (Jacobian rows and right-hand side), zeroed.
    virtual bool ReserveTaskRows(int32_t rows);
    /// Drops the task rows.
    virtual void ClearTaskRows();
    /// Solves the task rows for DOF velocities (weighted, damped least squares).
    virtual bool SolveDofVelocities();
    /// False without task rows; else SolveDofVelocities, then IntegrateIntoPose when it succeeded
    /// and integrate-after-solve is set.
    bool SolveAndIntegrate();
    /// The worker's iteration: SolveAndIntegrate under the parent chain's mutex.
    virtual bool WorkerEntry();
    /// Runs WorkerEntry on the tree's worker thread (made on the first call) and waits for it;
    /// false when the worker cannot be started.
    bool SolveOnWorker();

    virtual const char* GetClassName() const { return "CFbIkLinkTree"; }
    virtual int32_t GetTreeKind() const { return 1; }
    virtual int32_t GetMomentumRowCount() const { return 0; }

    /// Pose, parent tree (null for a full tree), links.
    CPose* GetPose() const { return m_pose; }
    CFbIkLinkTree* GetParentTree() const { return m_parent; }
    int32_t GetLinkCount() const { return m_linkCount; }
    /// Link `i`, or null outside the tree or for a link outside a subtree.
    CFbIkLink* GetLink(int32_t i) const { return i >= 0 && i < m_linkCount ? m_links[i] : nullptr; }
    /// The link of pose joint `j`: -1 for no link, -2 outside a subtree.
    int32_t GetPoseJointLink(int32_t j) const;
    /// First DOF of link `i` (-1 outside a subtree).
    int32_t GetFirstDof(int32_t i) const { return m_firstDof[i]; }
    int32_t GetDofCount() const { return m_dofCount; }
    int32_t GetEnabledDofCount() const { return m_enabledDofCount; }
    float* DofWeights() { return m_dofWeights; }
    uint8_t* DofEnabled() { return m_dofEnabled; }
    int32_t GetSubtreeRootLink() const { return m_subtreeRoot; }
    float GetInverseLongestDistance() const { return m_inverseLongest; }
    float GetPoseGain() const { return m_poseGain; }
    float GetDampingScale() const { return m_dampingScale; }
    IkMatrix& Jacobian() { return m_jacobian; }
    IkMatrix& RightHandSide() { return m_rhs; }
    IkMatrix& Velocities() { return m_velocity; }
    IkMatrix& BiasVelocities() { return m_bias; }
    IkMatrix& EffectiveWeights() { return m_effectiveWeights; }

    void OnFinalRelease() override;

    // Settings callers write directly (see the file comment).
    int32_t iterationCount = 1;
    float timeStep = 1.0f / 60.0f;
    float limitTimeStep = 1.0f / 60.0f;
    uint8_t addLimitCorrections = 1;
    uint8_t limitsOff = 0;
    uint8_t pullTowardsRest = 1;
    uint8_t keepRootRotationBias = 1;
    uint8_t integrateAfterSolve = 1;
    int32_t solverMode = 1;  ///< 1 LU, 0 warm-started SOR
    float linearVelocityLimit = 0.0f;
    float angularVelocityLimit = 0.0f;
    float rootRotationStiffness = 1.0f;
    float rootTranslationStiffness[3] = {1.0f, 1.0f, 1.0f};

protected:
    explicit CFbIkLinkTree(IMemoryAllocator* allocator);
    ~CFbIkLinkTree() override;

    /// Allocates the matrices for the DOF count: 0, or -1 on failure.
    virtual int32_t AllocateMatrices();
    /// Lowers the inverse longest distance by link `link`'s distance to its parent link.
    virtual void AccountLinkDistance(int32_t link, int32_t parentLink);
    /// Called when the pose changed under the tree.
    virtual void OnPoseChanged() {}
    /// Constructs a link in `memory` (GetLinkObjectSize bytes).
    virtual CFbIkLink* CreateLink(void* memory);
    virtual size_t GetLinkObjectSize() const { return (sizeof(CFbIkLink) + 15) & ~size_t(15); }

private:
    bool AllocateArrays(int32_t linkCount, int32_t jointCount, int32_t dofCount);
    bool BuildContents(const int32_t* linkJoints, const FbIkLinkTreeParams& params, const FbIkJointDesc* descs);
    bool StartWorker();
    void StopWorker();
    static uint32_t WorkerThread(CThread* thread, void* tree);

    IMemoryAllocator* m_allocator;
    CFbIkLinkTree* m_parent = nullptr;
    CPose* m_pose = nullptr;
    IkMemoryBlock* m_linkBlock = nullptr;
    IkMemoryBlock* m_jointBlock = nullptr;
    int32_t m_dofCount = 0;
    int32_t m_enabledDofCount = 0;
    int32_t m_linkCount = 0;
    int32_t m_poseJointCount = 0;
    int32_t m_subtreeRoot = 0;
    float m_inverseLongest = 1e20f;
    float m_dampingScale = 30.0f;
    float m_poseGain = 1.0f;
    void* m_arrays = nullptr;
    CFbIkLink** m_links = nullptr;
    int32_t* m_firstDof = nullptr;
    int32_t* m_poseJointLink = nullptr;
    float* m_dofWeights = nullptr;
    uint8_t* m_dofEnabled = nullptr;
    IkMatrix m_jacobian;
    IkMatrix m_rhs;
    IkMatrix m_velocity;
    IkMatrix m_bias;
    IkMatrix m_effectiveWeights;
    IkMatrix m_previous;

    // The worker (made on the first SolveOnWorker) and the mutex the parent chain shares.
    std::unique_ptr<platform::os::Mutex> m_mutex;
    std::unique_ptr<platform::os::Event> m_done;
    CThread* m_worker = nullptr;
    std::atomic<uint32_t> m_stopRequest{0};  // exchanged only; the thread reads it after its wake
    bool m_workerResult = false;
};

} // namespace jxgl
