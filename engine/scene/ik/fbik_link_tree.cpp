// The full-body IK link tree; see fbik_link_tree.h.

#include "engine/scene/ik/fbik_link_tree.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/pose/pose.h"
#include "engine/core/services/core_services.h"
#include "engine/core/thread/named_thread.h"
#include "engine/scene/ik/ik_vector.h"
#include "platform/os/sync/event.h"
#include "platform/os/sync/mutex.h"
#include "platform/os/thread/waitable.h"

#include <cmath>
#include <cstring>
#include <new>

namespace jxgl {

namespace fbik_link_tree {

constexpr SAllocTag kTag{18, 0, nullptr};
using namespace ik_vector;
constexpr float kSmall = kIkSmall;

size_t Round16(size_t bytes) { return (bytes + 15) & ~size_t(15); }

FbIkGlobal GlobalOf(CPose* pose, int32_t joint) {
    if (joint < 0) return {{0, 0, 0, 0}, {0, 0, 0, 1}};
    const JointTransform* t = pose->GetJointGlobal(joint);
    return {t->position, t->rotation};
}

} // namespace fbik_link_tree

namespace flt = fbik_link_tree;

// --- memory block -------------------------------------------------------------------------------

IkMemoryBlock* IkMemoryBlock::Create(IMemoryAllocator* allocator, size_t size) {
    if (allocator == nullptr) return nullptr;
    void* self = allocator->AllocateAligned(sizeof(IkMemoryBlock), alignof(IkMemoryBlock), flt::kTag);
    if (self == nullptr) return nullptr;
    void* memory = allocator->AllocateAlignedZeroed(size > 0 ? size : 16, 16, flt::kTag);
    if (memory == nullptr) {
        allocator->Free(self);
        return nullptr;
    }
    auto* block = new (self) IkMemoryBlock();
    block->m_allocator = allocator;
    block->m_memory = memory;
    block->m_size = size;
    block->IncrementRefCount();
    return block;
}

void IkMemoryBlock::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    allocator->Free(m_memory);
    this->~IkMemoryBlock();
    allocator->Free(this);
}

// --- links --------------------------------------------------------------------------------------

CFbIkLink* CFbIkLink::GetParentLink() const { return parentLinkIndex < 0 ? nullptr : tree->GetLink(parentLinkIndex); }

bool CFbIkLink::IsBelowLink(int32_t link) const {
    if (link < 0 || link >= tree->GetLinkCount()) return false;
    CFbIkLink* other = tree->GetLink(link);
    if (other == nullptr) return false;
    const int32_t target = other->poseJoint;
    const int32_t* parents = tree->GetPose()->ParentIndices();
    for (int32_t j = poseJoint > 0 ? parents[poseJoint] : -1; j >= 0; j = j > 0 ? parents[j] : -1) {
        if (j == target) return true;
        if (j < target) return false;
    }
    return false;
}

void CFbIkLink::GetGlobals(FbIkGlobal* child, FbIkGlobal* parent) const {
    CPose* pose = tree->GetPose();
    *child = flt::GlobalOf(pose, poseJoint);
    *parent = flt::GlobalOf(pose, poseJoint > 0 ? pose->ParentIndices()[poseJoint] : -1);
}

// --- tree ---------------------------------------------------------------------------------------

CFbIkLinkTree::CFbIkLinkTree(IMemoryAllocator* allocator)
    : m_allocator(allocator), m_jacobian(allocator), m_rhs(allocator), m_velocity(allocator), m_bias(allocator),
      m_effectiveWeights(allocator), m_previous(allocator) {}

CFbIkLinkTree::~CFbIkLinkTree() {
    StopWorker();
    ReleaseContents();
}

CFbIkLinkTree* CFbIkLinkTree::Create(IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CFbIkLinkTree), alignof(CFbIkLinkTree), flt::kTag);
    if (memory == nullptr) return nullptr;
    auto* tree = new (memory) CFbIkLinkTree(allocator);
    tree->IncrementRefCount();
    return tree;
}

void CFbIkLinkTree::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CFbIkLinkTree();
    allocator->Free(this);
}

void CFbIkLinkTree::ReleaseContents() {
    if (m_linkBlock != nullptr) m_linkBlock->Release();
    if (m_jointBlock != nullptr) m_jointBlock->Release();
    m_linkBlock = m_jointBlock = nullptr;
    if (m_arrays != nullptr) m_allocator->Free(m_arrays);
    m_arrays = nullptr;
    m_links = nullptr;
    m_firstDof = m_poseJointLink = nullptr;
    m_dofWeights = nullptr;
    m_dofEnabled = nullptr;
    m_linkCount = m_dofCount = m_enabledDofCount = m_poseJointCount = 0;
    if (m_pose != nullptr) m_pose->Release();
    m_pose = nullptr;
    if (m_parent != nullptr) m_parent->Release();
    m_parent = nullptr;
}

int32_t CFbIkLinkTree::GetPoseJointLink(int32_t j) const {
    return j >= 0 && j < m_poseJointCount ? m_poseJointLink[j] : -1;
}

bool CFbIkLinkTree::AllocateArrays(int32_t linkCount, int32_t jointCount, int32_t dofCount) {
    const size_t links = flt::Round16(sizeof(CFbIkLink*) * size_t(linkCount));
    const size_t first = flt::Round16(sizeof(int32_t) * size_t(linkCount));
    const size_t map = flt::Round16(sizeof(int32_t) * size_t(jointCount));
    const size_t weights = flt::Round16(sizeof(float) * size_t(dofCount));
    const size_t flags = flt::Round16(size_t(dofCount));
    auto* bytes = static_cast<unsigned char*>(
        m_allocator->AllocateAlignedZeroed(links + first + map + weights + flags, 16, flt::kTag));
    if (bytes == nullptr) return false;
    m_arrays = bytes;
    m_links = reinterpret_cast<CFbIkLink**>(bytes);
    m_firstDof = reinterpret_cast<int32_t*>(bytes + links);
    m_poseJointLink = reinterpret_cast<int32_t*>(bytes + links + first);
    m_dofWeights = reinterpret_cast<float*>(bytes + links + first + map);
    m_dofEnabled = bytes + links + first + map + weights;
    m_poseJointCount = jointCount;
    return true;
}

CFbIkLink* CFbIkLinkTree::CreateLink(void* memory) { return new (memory) CFbIkLink(); }

int32_t CFbIkLinkTree::AllocateMatrices() {
    const bool ok = m_jacobian.Allocate(0, m_dofCount, 0) && m_rhs.Allocate(0, 1, 0) &&
                    m_velocity.Allocate(m_dofCount, 1, 0) && m_bias.Allocate(m_dofCount, 1, 0) &&
                    m_effectiveWeights.Allocate(m_dofCount, 1, 0) && m_previous.Allocate(0, 1, 0);
    return ok ? 0 : -1;
}

void CFbIkLinkTree::AccountLinkDistance(int32_t link, int32_t parentLink) {
    if (parentLink < 0) return;
    const JointTransform* a = m_pose->GetJointGlobal(m_links[link]->poseJoint);
    const JointTransform* b = m_pose->GetJointGlobal(m_links[parentLink]->poseJoint);
    const float dx = a->position.x - b->position.x, dy = a->position.y - b->position.y,
                dz = a->position.z - b->position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d >= flt::kSmall && m_inverseLongest > 1.0f / d) m_inverseLongest = 1.0f / d;
}

bool CFbIkLinkTree::Build(CPose* pose, const int32_t* linkJoints, int32_t linkCount, const FbIkLinkTreeParams& params,
                          const FbIkJointDesc* descs) {
    if (pose == nullptr) return false;
    pose->IncrementRefCount();
    ReleaseContents();
    m_pose = pose;
    m_linkCount = linkCount;
    if (linkCount < 1 || linkJoints == nullptr || (linkCount > 1 && descs == nullptr) ||
        !BuildContents(linkJoints, params, descs)) {
        ReleaseContents();
        return false;
    }
    return true;
}

bool CFbIkLinkTree::BuildContents(const int32_t* linkJoints, const FbIkLinkTreeParams& params,
                                  const FbIkJointDesc* descs) {
    const int32_t linkCount = m_linkCount;
    const int32_t jointCount = m_pose->GetJointCount();
    const int32_t* parents = m_pose->ParentIndices();
    linearVelocityLimit = params.linearVelocityLimit;
    angularVelocityLimit = params.angularVelocityLimit;
    rootRotationStiffness = params.rootRotationStiffness;
    for (int k = 0; k < 3; ++k) rootTranslationStiffness[k] = params.rootTranslationStiffness[k];
    m_poseGain = params.poseGain;
    m_dampingScale = 30.0f;
    m_inverseLongest = 1e20f;
    if (!(rootRotationStiffness > 0.0f) || !(rootTranslationStiffness[0] > 0.0f) ||
        !(rootTranslationStiffness[1] > 0.0f) || !(rootTranslationStiffness[2] > 0.0f))
        return false;

    // Link order: strictly increasing pose joints inside the pose, each non-root link's joint
    // below the root link's joint (so every link but the root finds a parent link).
    for (int32_t i = 0; i < linkCount; ++i) {
        const int32_t j = linkJoints[i];
        if (j < 0 || j >= jointCount || (i > 0 && j <= linkJoints[i - 1])) return false;
        if (i > 0) {
            int32_t a = j;
            while (a > linkJoints[0]) a = parents[a];
            if (a != linkJoints[0]) return false;
        }
    }
    // Descriptions: one per non-root link, by link index.
    const FbIkJointDesc** descOf = nullptr;
    if (linkCount > 1) {
        descOf = static_cast<const FbIkJointDesc**>(
            m_allocator->AllocateZeroed(sizeof(FbIkJointDesc*) * size_t(linkCount), flt::kTag));
        if (descOf == nullptr) return false;
    }
    struct DescTable {
        IMemoryAllocator* allocator;
        const FbIkJointDesc** table;
        ~DescTable() {
            if (table != nullptr) allocator->Free(table);
        }
    } descTable{m_allocator, descOf};
    int32_t dofCount = 6;
    size_t jointBytes = FbIkJointObjectSize(kFbIkFree);
    for (int32_t d = 0; d + 1 < linkCount; ++d) {
        const FbIkJointDesc& desc = descs[d];
        const size_t size = FbIkJointObjectSize(desc.kind);
        if (desc.linkIndex < 1 || desc.linkIndex >= linkCount || descOf[desc.linkIndex] != nullptr || size == 0 ||
            desc.kind == kFbIkFree || !(desc.dofWeight > 0.0f))
            return false;
        descOf[desc.linkIndex] = &desc;
        dofCount += desc.kind == kFbIkHinge ? 1 : desc.kind == kFbIkUniversal ? 2 : 3;
        jointBytes += size;
    }

    // Blocks and arrays.
    m_jointBlock = IkMemoryBlock::Create(m_allocator, jointBytes);
    m_linkBlock = IkMemoryBlock::Create(m_allocator, GetLinkObjectSize() * size_t(linkCount));
    if (m_jointBlock == nullptr || m_linkBlock == nullptr || !AllocateArrays(linkCount, jointCount, dofCount))
        return false;
    m_dofCount = dofCount;
    m_enabledDofCount = dofCount;
    for (int32_t j = 0; j < jointCount; ++j) m_poseJointLink[j] = -1;
    for (int32_t i = 0; i < linkCount; ++i) m_poseJointLink[linkJoints[i]] = i;
    for (int32_t k = 0; k < dofCount; ++k) m_dofEnabled[k] = 1;

    auto* jointMemory = static_cast<unsigned char*>(m_jointBlock->Memory());
    auto* linkMemory = static_cast<unsigned char*>(m_linkBlock->Memory());
    int32_t firstDof = 0;
    for (int32_t i = 0; i < linkCount; ++i) {
        const int32_t j = linkJoints[i];
        m_firstDof[i] = firstDof;
        int32_t parentLink = -1;
        for (int32_t a = j > 0 ? parents[j] : -1; a >= 0 && i > 0; a = a > 0 ? parents[a] : -1) {
            if (m_poseJointLink[a] >= 0) {
                parentLink = m_poseJointLink[a];
                break;
            }
            if (a == 0) break;
        }
        FbIkJointDesc rootDesc;
        const FbIkJointDesc* desc = descOf != nullptr ? descOf[i] : nullptr;
        int32_t posePa = j > 0 ? parents[j] : -1;
        if (i == 0) {
            rootDesc.kind = kFbIkFree;
            rootDesc.linkIndex = 0;
            rootDesc.position = params.rootJointPosition;
            rootDesc.baseOrientation = {0, 0, 0, 1};
            rootDesc.jointOrientation = params.rootJointOrientation;
            rootDesc.dofWeight = rootRotationStiffness;
            desc = &rootDesc;
            posePa = 0;
        }
        CFbIkJoint* joint =
            CreateFbIkJointAt(jointMemory, *desc, flt::GlobalOf(m_pose, j), flt::GlobalOf(m_pose, posePa));
        if (joint == nullptr) return false;
        jointMemory += FbIkJointObjectSize(desc->kind);
        CFbIkLink* link = CreateLink(linkMemory);
        link->allocator = m_allocator;
        link->tree = this;
        link->joint = joint;
        link->linkIndex = i;
        link->parentLinkIndex = parentLink;
        link->poseJoint = j;
        link->restHold = 0;
        linkMemory += GetLinkObjectSize();
        m_links[i] = link;
        const float weight = i == 0 ? rootRotationStiffness : desc->dofWeight;
        const int32_t dofs = joint->GetDofCount();
        for (int32_t k = 0; k < dofs; ++k) m_dofWeights[firstDof + k] = weight;
        AccountLinkDistance(i, parentLink);
        firstDof += dofs;
    }
    m_subtreeRoot = 0;
    for (int k = 0; k < 3; ++k) m_dofWeights[k] = rootTranslationStiffness[k];
    return AllocateMatrices() == 0;
}

CFbIkLinkTree* CFbIkLinkTree::CreateSubtree(int32_t rootLink) {
    if (rootLink < 0 || rootLink >= m_linkCount || m_links[rootLink] == nullptr) return nullptr;
    CFbIkLinkTree* sub = Create(m_allocator);
    if (sub == nullptr) return nullptr;
    IncrementRefCount();
    m_pose->IncrementRefCount();
    m_linkBlock->IncrementRefCount();
    m_jointBlock->IncrementRefCount();
    sub->ReleaseContents();
    sub->m_parent = this;
    sub->m_pose = m_pose;
    sub->m_linkBlock = m_linkBlock;
    sub->m_jointBlock = m_jointBlock;
    sub->linearVelocityLimit = linearVelocityLimit;
    sub->angularVelocityLimit = angularVelocityLimit;
    sub->rootRotationStiffness = rootRotationStiffness;
    for (int k = 0; k < 3; ++k) sub->rootTranslationStiffness[k] = rootTranslationStiffness[k];
    sub->timeStep = timeStep;
    sub->m_inverseLongest = m_inverseLongest;
    sub->m_poseGain = 1.5f * m_poseGain;
    sub->m_dampingScale = 2.0f * m_dampingScale;
    sub->m_subtreeRoot = rootLink;
    sub->m_linkCount = m_linkCount;

    const CFbIkLink* root = m_links[rootLink];
    const auto member = [&](int32_t i) {
        return m_links[i] != nullptr && (i == rootLink || m_links[i]->IsBelowLink(rootLink));
    };
    int32_t dofCount = 0;
    for (int32_t i = 0; i < m_linkCount; ++i)
        if (member(i)) dofCount += m_links[i]->joint->GetDofCount();
    const int32_t jointCount = m_pose->GetJointCount();
    if (!sub->AllocateArrays(m_linkCount, jointCount, dofCount)) {
        sub->Release();
        return nullptr;
    }
    const int32_t* parents = m_pose->ParentIndices();
    for (int32_t j = 0; j < jointCount; ++j) {
        int32_t a = j;
        while (a > root->poseJoint) a = parents[a];
        sub->m_poseJointLink[j] = a == root->poseJoint ? m_poseJointLink[j] : -2;
    }
    int32_t first = 0;
    for (int32_t i = 0; i < m_linkCount; ++i) {
        if (!member(i)) {
            sub->m_links[i] = nullptr;
            sub->m_firstDof[i] = -1;
            continue;
        }
        sub->m_links[i] = m_links[i];
        sub->m_firstDof[i] = first;
        const int32_t dofs = m_links[i]->joint->GetDofCount();
        for (int32_t k = 0; k < dofs; ++k) sub->m_dofWeights[first + k] = m_dofWeights[m_firstDof[i] + k];
        first += dofs;
    }
    sub->m_dofCount = dofCount;
    sub->m_enabledDofCount = dofCount;
    for (int32_t k = 0; k < dofCount; ++k) sub->m_dofEnabled[k] = 1;
    if (sub->AllocateMatrices() != 0) {
        sub->Release();
        return nullptr;
    }
    return sub;
}

void CFbIkLinkTree::ProjectPoseOntoJoints() {
    for (int32_t i = 0; i < m_linkCount; ++i) {
        const CFbIkLink* link = m_links[i];
        if (link == nullptr || link->joint == nullptr) continue;
        FbIkGlobal child, parent;
        link->GetGlobals(&child, &parent);
        flt::V correction;
        if (!link->joint->ProjectOntoConstraint(child.rotation, parent.rotation, &correction)) continue;
        m_pose->SetJointGlobalRotation(link->poseJoint, flt::Multiply(correction, child.rotation));
    }
}

void CFbIkLinkTree::CaptureRestPose(CPose* source) {
    if (source == nullptr || m_pose == nullptr || source->GetJointCount() != m_pose->GetJointCount()) return;
    for (int32_t j = 1; j < m_poseJointCount; ++j)
        if (m_poseJointLink[j] == -1) m_pose->SetJointLocal(j, *source->GetJointLocal(j));
    const int32_t* parents = source->ParentIndices();
    for (int32_t i = 0; i < m_linkCount; ++i) {
        CFbIkLink* link = m_links[i];
        if (link == nullptr) continue;
        const FbIkGlobal child = flt::GlobalOf(source, link->poseJoint);
        const FbIkGlobal parent = flt::GlobalOf(source, link->poseJoint > 0 ? parents[link->poseJoint] : -1);
        link->joint->restRotation = flt::Multiply(flt::Conjugate(parent.rotation), child.rotation);
        link->joint->restValid = 1;
    }
}

void CFbIkLinkTree::IntegrateIntoPose() {
    const float dt = timeStep;
    for (int32_t i = m_linkCount - 1; i >= 0; --i) {
        CFbIkLink* link = m_links[i];
        if (link == nullptr || m_firstDof[i] < 0) continue;
        const JointTransform local = *m_pose->GetJointLocal(link->poseJoint);
        flt::V v, w;
        bool linearFlag = false, angularFlag = false;
        link->joint->GetLinkVelocities(local.rotation, m_velocity.Data() + m_firstDof[i], &v, &w, &linearFlag,
                                       &angularFlag);
        JointTransform out = local;
        const float wl = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        flt::V increment{0, 0, 0, 1};
        if (wl > flt::kSmall) {
            const float half = 0.5f * wl * dt;
            const float s = std::sin(half) / wl;
            increment = {w.x * s, w.y * s, w.z * s, std::cos(half)};
        }
        const flt::V r = flt::NormaliseQuaternion(flt::Multiply(increment, local.rotation));
        const flt::V a{link->joint->anchor.x, link->joint->anchor.y, link->joint->anchor.z, 0.0f};
        if (angularFlag) {
            const flt::V sa{local.scale.x * a.x, local.scale.y * a.y, local.scale.z * a.z, 0.0f};
            const flt::V ra = flt::Rotate(r, sa);
            const flt::V back = flt::Rotate(increment, flt::Rotate(r, a));
            out.position = {local.position.x + ra.x + v.x * dt - back.x, local.position.y + ra.y + v.y * dt - back.y,
                            local.position.z + ra.z + v.z * dt - back.z, 0.0f};
        } else {
            out.position = {local.position.x + v.x * dt, local.position.y + v.y * dt, local.position.z + v.z * dt, 0.0f};
        }
        out.rotation = r;
        flt::V correction;
        if (link->joint->IntegrationCorrection(out.rotation, &correction))
            out.rotation = flt::NormaliseQuaternion(flt::Multiply(correction, out.rotation));
        m_pose->LocalTransforms()[link->poseJoint] = out;
        m_pose->LocalDirtyFlags()[link->poseJoint] = 0;
        m_pose->GlobalDirtyFlags()[link->poseJoint] = 1;
    }
    for (int32_t j = 0; j < m_poseJointCount; ++j) m_pose->GlobalDirtyFlags()[j] = 1;
    OnPoseChanged();
}

bool CFbIkLinkTree::ReserveTaskRows(int32_t rows) {
    if (rows < 0 || !m_jacobian.Resize(rows, m_dofCount) || !m_rhs.Resize(rows, 1)) return false;
    for (int32_t k = 0; k < rows * m_dofCount; ++k) m_jacobian.Data()[k] = 0.0f;
    for (int32_t k = 0; k < rows; ++k) m_rhs.Data()[k] = 0.0f;
    return true;
}

void CFbIkLinkTree::ClearTaskRows() {
    m_jacobian.Resize(0, m_dofCount);
    m_rhs.Resize(0, 1);
}

bool CFbIkLinkTree::SolveDofVelocities() {
    IkSolveSettings settings;
    settings.dampingScale = m_dampingScale;
    settings.solverMode = solverMode;
    settings.previousSolution = &m_previous;
    return SolveWeightedDampedLeastSquares(settings, m_jacobian, m_dofWeights, m_dofEnabled, m_enabledDofCount, m_rhs,
                                           m_velocity.Data());
}

bool CFbIkLinkTree::SolveAndIntegrate() {
    if (m_jacobian.Rows() == 0) return false;
    const bool solved = SolveDofVelocities();
    if (solved && integrateAfterSolve != 0) IntegrateIntoPose();
    return solved;
}

bool CFbIkLinkTree::WorkerEntry() {
    CFbIkLinkTree* owner = m_parent != nullptr ? m_parent : this;
    platform::os::Mutex* mutex = owner->m_mutex.get();
    if (mutex != nullptr) mutex->Lock(platform::os::INFINITE);
    const bool result = SolveAndIntegrate();
    if (mutex != nullptr) mutex->Release();
    return result;
}

uint32_t CFbIkLinkTree::WorkerThread(CThread* thread, void* self) {
    auto* tree = static_cast<CFbIkLinkTree*>(self);
    for (;;) {
        uint32_t expected = 1;
        if (tree->m_stopRequest.compare_exchange_strong(expected, 0)) return 1;
        tree->m_workerResult = tree->WorkerEntry();
        tree->m_done->Set();
        thread->WakeEvent().Wait(platform::os::INFINITE);
    }
}

bool CFbIkLinkTree::StartWorker() {
    if (m_worker != nullptr) return true;
    // The mutex a subtree's worker takes is its parent's: make that one too.
    CFbIkLinkTree* owner = m_parent != nullptr ? m_parent : this;
    if (owner->m_mutex == nullptr) owner->m_mutex = platform::os::Mutex::Create(false);
    m_done = platform::os::Event::Create(platform::os::EventReset::Manual, true);
    if (owner->m_mutex == nullptr || m_done == nullptr) return false;
    m_stopRequest.store(0);
    // Stack and priority as the tree asks: 65535 bytes (the layer gives at least its minimum),
    // normal priority (index 3 of the table).
    m_worker = CreateNamedThread(EngineServices(), &CFbIkLinkTree::WorkerThread, this, 65535, 3, 0, "jxFbIkLinkTree");
    return m_worker != nullptr;
}

void CFbIkLinkTree::StopWorker() {
    if (m_worker != nullptr) {
        m_stopRequest.store(1);
        if (m_done != nullptr) m_done->Reset();
        m_worker->Wake();
        m_worker->Join();
        m_worker->Release();
        m_worker = nullptr;
    }
    m_done.reset();
    m_mutex.reset();
}

bool CFbIkLinkTree::SolveOnWorker() {
    // The first call opens the thread's start gate, which runs one iteration at once.
    if (!StartWorker()) return false;
    m_done->Reset();
    m_worker->Wake();
    m_done->Wait(platform::os::INFINITE);
    return m_workerResult;
}

} // namespace jxgl
