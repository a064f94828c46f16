// Cloth chains, their shared workspace and the collision blob objects (cloth_chain.h).

#include "engine/physics/cloth/cloth_chain.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/spin_lock_scope.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace jxgl {

namespace cloth_chain {

constexpr SAllocTag kChainTag{0x3069, 0, nullptr};

// Holds the chain's lock for one scope when the chain has one.
class CChainLock {
public:
    explicit CChainLock(CClothChain* chain) : m_chain(chain->hasLock ? chain : nullptr) {
        if (m_chain != nullptr) AcquireSpinLock(m_chain->lockWord);
    }
    ~CChainLock() {
        if (m_chain != nullptr) ReleaseSpinLock(m_chain->lockWord);
    }
    CChainLock(const CChainLock&) = delete;
    CChainLock& operator=(const CChainLock&) = delete;

private:
    CClothChain* m_chain;
};

// A copy of `count` elements of `bytes` each from `from` (null when there are none); false
// when memory is short.
template <class T>
bool CopyArray(IMemoryAllocator* allocator, const void* from, std::uint64_t count, std::uint64_t bytes, T** out) {
    *out = nullptr;
    if (from == nullptr || count == 0) return true;
    void* to = allocator->AllocateAligned(count * bytes, 16, kChainTag);
    if (to == nullptr) return false;
    std::memcpy(to, from, count * bytes);
    *out = static_cast<T*>(to);
    return true;
}

void FreeCopies(CClothChain* chain) {
    IMemoryAllocator* allocator = chain->allocator;
    if (chain->points != nullptr) allocator->Free(chain->points);
    if (chain->pointRecords != nullptr) allocator->Free(chain->pointRecords);
    if (chain->nodes != nullptr) allocator->Free(chain->nodes);
    chain->points = nullptr;
    chain->pointRecords = nullptr;
    chain->nodes = nullptr;
    chain->pointCount = chain->pointRecordCount = 0;
}

// Takes the source's points, point records and ponytail nodes.
bool TakeSource(CClothChain* chain, const SClothChainSource& source) {
    chain->record = source.record;
    chain->rootJointId = source.rootJointId;
    chain->group = source.group;
    chain->nodeCount = source.nodeCount;
    if (source.mutualCollision) chain->flags |= kChainFlagMutual;
    if (!CopyArray(chain->allocator, source.points, source.pointCount, 16, &chain->points) ||
        !CopyArray(chain->allocator, source.records, source.recordCount, sizeof(SClothPointRecord), &chain->pointRecords)) {
        return false;
    }
    chain->pointCount = chain->points != nullptr ? source.pointCount : 0;
    chain->pointRecordCount = chain->pointRecords != nullptr ? source.recordCount : 0;
    if (chain->kind == kChainPonytail && source.nodeCount > 0 && source.nodeJointIds != nullptr) {
        const std::uint64_t bytes = std::uint64_t{source.nodeCount} * sizeof(SPonytailNode);
        chain->nodes = static_cast<SPonytailNode*>(chain->allocator->AllocateAlignedZeroed(bytes, 16, kChainTag));
        if (chain->nodes == nullptr) return false;
        const auto* ids = reinterpret_cast<const std::uint8_t*>(source.nodeJointIds);
        for (std::uint32_t i = 0; i < source.nodeCount; ++i) {
            SPonytailNode& node = chain->nodes[i];
            for (int k = 0; k < 4; ++k) node.matrix[k][k] = 1.0f;
            std::memcpy(&node.jointId, ids + std::uint64_t{i} * source.nodeStride, sizeof(node.jointId));
        }
    }
    return true;
}

} // namespace cloth_chain

using cloth_chain::CChainLock;

SClothSharedWorkspace* CreateSharedWorkspace(std::uint32_t capacity, IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateZeroed(sizeof(SClothSharedWorkspace), cloth_chain::kChainTag);
    if (memory == nullptr) return nullptr;
    auto* workspace = new (memory) SClothSharedWorkspace();
    workspace->allocator = allocator;
    workspace->capacity = capacity;
    if (capacity > 0) {
        workspace->entries = static_cast<void**>(allocator->AllocateZeroed(sizeof(void*) * capacity, cloth_chain::kChainTag));
        if (workspace->entries == nullptr) {
            workspace->~SClothSharedWorkspace();
            allocator->Free(memory);
            return nullptr;
        }
    }
    return workspace;
}

void AddSharedWorkspaceReference(SClothSharedWorkspace* workspace) {
    if (workspace != nullptr) workspace->references.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSharedWorkspace(SClothSharedWorkspace* workspace) {
    if (workspace == nullptr || workspace->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    IMemoryAllocator* allocator = workspace->allocator;
    if (workspace->entries != nullptr) allocator->Free(workspace->entries);
    workspace->~SClothSharedWorkspace();
    allocator->Free(workspace);
}

void CClothChain::SetActive(bool on) {
    CChainLock lock(this);
    if (!on) {
        flags |= kChainFlagInactive;
        return;
    }
    const bool wasInactive = (flags & kChainFlagInactive) != 0;
    flags &= ~kChainFlagInactive;
    if (wasInactive && (flags & kChainFlagHeld) == 0) {
        resetPending = true;
        ++restartCount;
    }
}

void CClothChain::SetBound() {
    CChainLock lock(this);
    flags |= kChainFlagBound;
}

void CClothChain::RequestReset() {
    CChainLock lock(this);
    if (kind == kChainBoneCloth) {
        ++restartCount;
        return;
    }
    resetPending = true;
}

bool CClothChain::AttachCollisionSet(void* set) {
    CChainLock lock(this);
    for (std::uint32_t i = 0; i < collisionSetCount; ++i) {
        if (collisionSets[i] == set) return true;
    }
    if (set == nullptr || collisionSetCount >= kMaxChainCollisionSets) return false;
    collisionSets[collisionSetCount++] = set;
    return true;
}

bool CClothChain::DetachCollisionSet(void* set) {
    CChainLock lock(this);
    for (std::uint32_t i = 0; i < collisionSetCount; ++i) {
        if (collisionSets[i] != set) continue;
        for (std::uint32_t k = i + 1; k < collisionSetCount; ++k) collisionSets[k - 1] = collisionSets[k];
        collisionSets[--collisionSetCount] = nullptr;
        return true;
    }
    return false;
}

void CClothChain::SetWind(const float value[4]) {
    wind[0] = value[0];
    wind[1] = value[1];
    wind[2] = value[2];
    wind[3] = kind == kChainBoneCloth ? value[3] : 0.0f;
}

void CClothChain::InstallWindQuery(ClothWindQuery query, void* context) {
    CChainLock lock(this);
    windQuery = query;
    windQueryContext = query != nullptr ? context : nullptr;
    std::uint32_t& word = kind == kChainBoneCloth ? boneClothFlags : flags;
    const std::uint32_t bit = kind == kChainBoneCloth ? kBoneClothFlagWindQuery : kChainFlagWindQuery;
    word = query != nullptr ? word | bit : word & ~bit;
}

void CClothChain::ApplyForce(const float value[3]) {
    CChainLock lock(this);
    for (int k = 0; k < 3; ++k) force[k] += value[k];
    ++forceCount;
}

void CClothChain::SetSharedWorkspace(SClothSharedWorkspace* shared) {
    AddSharedWorkspaceReference(shared);
    ReleaseSharedWorkspace(workspace);
    workspace = shared;
}

bool CClothChain::Step(float seconds) {
    CChainLock lock(this);
    if (!CanStep()) return false;
    resetPending = false;
    force[0] = force[1] = force[2] = 0.0f;
    lastStep = seconds;
    lastStepParameter = timeScaledParameter;
    ++stepCount;
    return true;
}

CClothChain* CreateClothChain(EClothChainKind kind, const SClothChainSource& source, IMemoryAllocator* allocator,
                              IModelAttachment* attachment) {
    if (allocator == nullptr || kind >= kChainKindCount) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CClothChain), alignof(CClothChain), cloth_chain::kChainTag);
    if (memory == nullptr) return nullptr;
    auto* chain = new (memory) CClothChain();
    chain->kind = kind;
    chain->allocator = allocator;
    chain->attachment = attachment;
    if (kind != kChainBoneCloth && !cloth_chain::TakeSource(chain, source)) {
        ReleaseClothChain(chain);
        return nullptr;
    }
    return chain;
}

bool InitBoneClothChain(CClothChain* chain, const SClothChainSource& source, IModelAttachment* attachment) {
    if (chain == nullptr || chain->kind != kChainBoneCloth) return false;
    chain->attachment = attachment;
    cloth_chain::FreeCopies(chain);
    return cloth_chain::TakeSource(chain, source);
}

void ReleaseClothChain(CClothChain* chain) {
    if (chain == nullptr) return;
    IMemoryAllocator* allocator = chain->allocator;
    cloth_chain::FreeCopies(chain);
    ReleaseSharedWorkspace(chain->workspace);
    chain->~CClothChain();
    allocator->Free(chain);
}

void CopyChainState(CClothChain* to, const CClothChain& from) {
    if (to == nullptr || to == &from || to->kind != from.kind) return;
    CChainLock lock(to);
    const std::uint32_t points = std::min(to->pointCount, from.pointCount);
    if (points > 0) std::memcpy(to->points, from.points, sizeof(float) * 4 * points);
    if (to->kind != kChainPonytail || to->nodes == nullptr || from.nodes == nullptr) return;
    const std::uint32_t nodes = std::min(to->nodeCount, from.nodeCount);
    for (std::uint32_t i = 0; i < nodes; ++i) {
        std::memcpy(&to->nodes[i], &from.nodes[i], offsetof(SPonytailNode, vectors) + sizeof(float) * 4 * 5);
    }
}

void ScaleClothPoints(CClothChain* chain, float scale) {
    if (chain == nullptr) return;
    CChainLock lock(chain);
    for (std::uint32_t i = 0; i < chain->pointCount; ++i) {
        for (int k = 0; k < 3; ++k) chain->points[4 * i + k] *= scale;
    }
    for (std::uint32_t i = 0; i < chain->pointRecordCount; ++i) {
        SClothPointRecord& r = chain->pointRecords[i];
        for (int k = 0; k < 3; ++k) {
            r.position[k] *= scale;
            r.offset[k] *= scale;
        }
    }
}

SCollisionBlobObject* CreateCollisionBlobObject(IMemoryAllocator* allocator, const void* blob, IModelAttachment* attachment) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateZeroed(sizeof(SCollisionBlobObject), cloth_chain::kChainTag);
    if (memory == nullptr) return nullptr;
    auto* object = new (memory) SCollisionBlobObject();
    object->blob = blob;
    object->attachment = attachment;
    object->allocator = allocator;
    return object;
}

void ReleaseCollisionBlobObject(SCollisionBlobObject* object) {
    if (object == nullptr) return;
    IMemoryAllocator* allocator = object->allocator;
    object->~SCollisionBlobObject();
    allocator->Free(object);
}

} // namespace jxgl
