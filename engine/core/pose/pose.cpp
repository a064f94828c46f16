// jxgl::CPose and the skeleton loader. The five joint arrays share one 16-byte aligned block
// in the order global transforms, local transforms, global-dirty flags, local-dirty flags,
// parent indices (108 bytes a joint, the block rounded up to 16).

#include "engine/core/pose/pose.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/system/quon_system.h"

#include <cmath>
#include <cstring>
#include <new>

namespace jxgl {

namespace pose_detail {

constexpr SAllocTag kPoseTag{kPoseRequester, 0, nullptr};
constexpr SAllocTag kSkeletonScratchTag{12393, 0, nullptr};
/// Scratch bytes the skeleton loader keeps on the stack per buffer.
constexpr size_t kStackScratchBytes = 16384;

/// Scratch memory on the stack up to kStackScratchBytes, else from an allocator.
class Scratch {
public:
    Scratch(size_t bytes, IMemoryAllocator* heap) {
        if (bytes <= kStackScratchBytes) {
            m_data = m_stack;
        } else if (heap != nullptr) {
            m_heap = heap;
            m_data = heap->AllocateAligned(bytes, 16, kSkeletonScratchTag);
        }
    }
    ~Scratch() {
        if (m_heap != nullptr) m_heap->Free(m_data);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    void* Data() const { return m_data; }
    bool FromHeap() const { return m_heap != nullptr; }

private:
    alignas(16) unsigned char m_stack[kStackScratchBytes];
    void* m_data = nullptr;
    IMemoryAllocator* m_heap = nullptr;
};

template <class T>
T ReadAt(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof(T));
    return value;
}

} // namespace pose_detail

using namespace pose_detail;

CPose* CPose::Create(int32_t jointCount, IMemoryAllocator* allocator) {
    if (allocator == nullptr) {
        CCoreServices* services = EngineServices();
        if (services == nullptr) return nullptr;
        allocator = services->GetAllocator();
    }
    if (allocator == nullptr || jointCount < 1) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CPose), alignof(CPose), kPoseTag);
    if (memory == nullptr) return nullptr;
    CPose* pose = new (memory) CPose();
    pose->m_allocator = allocator;
    const uint64_t bytes = (kPoseBytesPerJoint * static_cast<uint64_t>(jointCount) + 15) & ~uint64_t{15};
    auto* block = static_cast<unsigned char*>(allocator->AllocateAlignedZeroed(bytes, 16, kPoseTag));
    if (block == nullptr) {
        pose->~CPose();
        allocator->Free(memory);
        return nullptr;
    }
    const size_t n = static_cast<size_t>(jointCount);
    pose->m_globals = reinterpret_cast<JointTransform*>(block);
    pose->m_locals = pose->m_globals + n;
    pose->m_globalDirty = reinterpret_cast<uint32_t*>(pose->m_locals + n);
    pose->m_localDirty = pose->m_globalDirty + n;
    pose->m_parents = reinterpret_cast<int32_t*>(pose->m_localDirty + n);
    pose->m_parents[0] = -1;
    pose->m_jointCount = jointCount;
    pose->m_refCount = 1;
    return pose;
}

CPose::~CPose() {
    if (m_globals != nullptr) m_allocator->Free(m_globals);
    m_globals = m_locals = nullptr;
    m_globalDirty = m_localDirty = nullptr;
    m_parents = nullptr;
    m_jointCount = 0;
}

void CPose::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    this->~CPose();
    allocator->Free(this);
}

void CPose::UpdateJointGlobal(int32_t joint) {
    if (joint < 0 || joint >= m_jointCount || m_globalDirty[joint] == 0) return;
    if (joint == 0) {
        m_globals[0] = m_locals[0];
    } else {
        // Parents lie below their children (checked where the list is set), so this walk
        // toward the root ends after at most `joint` steps.
        const JointTransform* parent = GetJointGlobal(m_parents[joint]);
        ComposeTransforms(&m_globals[joint], parent, &m_locals[joint]);
    }
    m_globalDirty[joint] = 0;
}

const JointTransform* CPose::GetJointGlobal(int32_t joint) {
    if (joint < 0 || joint >= m_jointCount) return nullptr;
    UpdateJointGlobal(joint);
    return &m_globals[joint];
}

void CPose::UpdateJointLocal(int32_t joint) {
    if (joint < 0 || joint >= m_jointCount || m_localDirty[joint] == 0) return;
    m_locals[joint] = m_globals[joint];
    if (joint > 0) {
        const int32_t parent = m_parents[joint];
        UpdateJointGlobal(parent);
        MakeTransformRelative(&m_locals[joint], &m_globals[parent]);
    }
    m_localDirty[joint] = 0;
}

const JointTransform* CPose::GetJointLocal(int32_t joint) {
    if (joint < 0 || joint >= m_jointCount) return nullptr;
    UpdateJointLocal(joint);
    return &m_locals[joint];
}

void CPose::SettleLocalsBelow(int32_t joint) {
    // Parents precede their children, so one pass in index order settles every descendant
    // after its parent, while the globals it reads are still the old ones.
    for (int32_t k = joint + 1; k < m_jointCount; ++k) {
        if (!IsBelow(k, joint)) continue;
        if (m_localDirty[k] != 0) UpdateJointLocal(k);
    }
}

void CPose::MarkGlobalsBelow(int32_t joint) {
    for (int32_t k = joint + 1; k < m_jointCount; ++k)
        if (IsBelow(k, joint)) m_globalDirty[k] = 1;
}

bool CPose::IsBelow(int32_t k, int32_t ancestor) const {
    for (int32_t p = m_parents[k]; k > 0; k = p, p = m_parents[k]) {
        if (p == ancestor) return true;
        if (p < ancestor) return false;
    }
    return false;
}

void CPose::SetJointLocal(int32_t joint, const JointTransform& transform) {
    if (joint < 0 || joint >= m_jointCount) return;
    SettleLocalsBelow(joint);
    m_locals[joint] = transform;
    m_localDirty[joint] = 0;
    m_globalDirty[joint] = 1;
    MarkGlobalsBelow(joint);
}

void CPose::SetJointGlobal(int32_t joint, const JointTransform& transform) {
    if (joint < 0 || joint >= m_jointCount) return;
    SettleLocalsBelow(joint);
    // The joint's own local is recomputed from this global and its parent's when asked for.
    m_globals[joint] = transform;
    m_globalDirty[joint] = 0;
    m_localDirty[joint] = joint > 0 ? 1 : 0;
    if (joint == 0) m_locals[0] = transform;
    MarkGlobalsBelow(joint);
}

void CPose::SetJointGlobalRotation(int32_t joint, const S_FLOAT_VECTOR4& rotation) {
    if (joint < 0 || joint >= m_jointCount) return;
    JointTransform t = *GetJointGlobal(joint);
    const float length =
        std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
    t.rotation = length >= 1.1920929e-05f
                     ? S_FLOAT_VECTOR4{rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length}
                     : rotation;
    SetJointGlobal(joint, t);
}

bool CPose::IsValidParentList(const int32_t* parents, int32_t count) {
    for (int32_t i = 1; i < count; ++i) {
        if (parents[i] < 0 || parents[i] >= i) return false;
    }
    return true;
}

bool CPose::SetTransforms(const JointTransform* source, const int32_t* parents, bool global) {
    if (parents != nullptr && !IsValidParentList(parents, m_jointCount)) return false;
    const size_t n = static_cast<size_t>(m_jointCount);
    std::memcpy(global ? m_globals : m_locals, source, n * sizeof(JointTransform));
    for (size_t i = 0; i < n; ++i) {
        m_globalDirty[i] = global ? 0 : 1;
        m_localDirty[i] = global ? 1 : 0;
    }
    m_localDirty[0] = 0;
    if (parents != nullptr) std::memcpy(m_parents, parents, n * sizeof(int32_t));
    return true;
}

bool CPose::CopyFrom(const CPose& other) {
    if (other.m_jointCount != m_jointCount) return false;
    if (&other == this) return true;
    const size_t n = static_cast<size_t>(m_jointCount);
    std::memcpy(m_globals, other.m_globals, n * sizeof(JointTransform));
    std::memcpy(m_locals, other.m_locals, n * sizeof(JointTransform));
    std::memcpy(m_globalDirty, other.m_globalDirty, n * sizeof(uint32_t));
    std::memcpy(m_localDirty, other.m_localDirty, n * sizeof(uint32_t));
    std::memcpy(m_parents, other.m_parents, n * sizeof(int32_t));
    return true;
}

bool SetPoseFromSkeleton(quon::CTaskContext* /*context*/, quon::CQuonSystem* system, const SSkeletonSource& skeleton,
                         CPose* pose) {
    if (pose == nullptr || skeleton.header == nullptr || skeleton.joints == nullptr ||
        skeleton.bindTransforms == nullptr) {
        return false;
    }
    const int32_t count = ReadAt<int16_t>(skeleton.header, 4);
    // The copy covers the pose's joint count: a skeleton of another size would read past its
    // own records or leave joints of the pose stale.
    if (count < 1 || count != pose->GetJointCount()) return false;
    const size_t n = static_cast<size_t>(count);
    IMemoryAllocator* heap = system != nullptr ? system->GetSecondAllocator() : nullptr;
    Scratch transformScratch(n * sizeof(JointTransform), heap);
    Scratch parentScratch(n * sizeof(int32_t), heap);
    auto* transforms = static_cast<JointTransform*>(transformScratch.Data());
    auto* parents = static_cast<int32_t*>(parentScratch.Data());
    if (transforms == nullptr || parents == nullptr) return false;

    for (size_t i = 0; i < n; ++i) {
        parents[i] = ReadAt<int32_t>(skeleton.joints, i * 48 + 12);
        const size_t bind = i * 48;
        JointTransform& t = transforms[i];
        t.scale = {ReadAt<float>(skeleton.bindTransforms, bind + 0), ReadAt<float>(skeleton.bindTransforms, bind + 4),
                   ReadAt<float>(skeleton.bindTransforms, bind + 8), 1.0f};
        t.rotation = {ReadAt<float>(skeleton.bindTransforms, bind + 16),
                      ReadAt<float>(skeleton.bindTransforms, bind + 20),
                      ReadAt<float>(skeleton.bindTransforms, bind + 24),
                      ReadAt<float>(skeleton.bindTransforms, bind + 28)};
        t.position = {ReadAt<float>(skeleton.bindTransforms, bind + 32),
                      ReadAt<float>(skeleton.bindTransforms, bind + 36),
                      ReadAt<float>(skeleton.bindTransforms, bind + 40), 0.0f};
    }
    if (!CPose::IsValidParentList(parents, count)) return false;

    std::memcpy(pose->m_locals, transforms, n * sizeof(JointTransform));
    for (size_t i = 0; i < n; ++i) {
        pose->m_globalDirty[i] = 1;
        pose->m_localDirty[i] = 0;
    }
    std::memcpy(pose->m_parents, parents, n * sizeof(int32_t));
    return true;
}

} // namespace jxgl
