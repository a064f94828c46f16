// The pose-target adapter, joint transform sources and queued target items; see pose_target.h.

#include "engine/scene/ik/pose_target.h"

#include "engine/core/math/matrix_math.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/ik/blend_space.h"

#include <cstring>

namespace jxgl {

namespace pose_target {

static_assert(sizeof(JointRecord) == sizeof(quon::VectorSRT), "a joint record is a pose entry");

JointRecord ToRecord(const quon::VectorSRT& srt) {
    JointRecord r;
    std::memcpy(&r, &srt, sizeof(r));
    return r;
}

void FromRecord(quon::VectorSRT& srt, const JointRecord& r) { std::memcpy(&srt, &r, sizeof(r)); }

bool Compose(const JointTransformEntry& e, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& parent) {
    const S_FLOAT_VECTOR4 t{e.translation.x, e.translation.y, e.translation.z, 1.0f};
    S_FLOAT_MATRIX44 m;
    MatrixFromScaleRotationTranslation(&m, &e.scale, &e.rotation, &t);
    *out = MultiplyMatrix4x4(parent, m);
    return true;
}

} // namespace pose_target

void* PoseTargetAdapter::ModelPlaceable() const {
    if (m_target == nullptr || (m_target->flags & quon::kPoseOwnedByModel) == 0) return nullptr;
    return m_target->model;
}

const quon::SkeletonHeader* PoseTargetAdapter::Skeleton() const {
    return m_target != nullptr ? m_target->skeleton : nullptr;
}

bool PoseTargetAdapter::HasJoint(int32_t index) const {
    if (m_target == nullptr || m_target->local == nullptr || m_target->skeleton == nullptr) return false;
    return index >= 0 && index < m_target->skeleton->JointCount();
}

bool PoseTargetAdapter::SwapJointRecords(int32_t i, int32_t j) {
    if (!HasJoint(i) || !HasJoint(j)) return false;
    JointRecord pair[2] = {pose_target::ToRecord(m_target->local[i]), pose_target::ToRecord(m_target->local[j])};
    jxgl::SwapJointRecords(pair, 0, 1);
    pose_target::FromRecord(m_target->local[i], pair[0]);
    pose_target::FromRecord(m_target->local[j], pair[1]);
    return true;
}

bool PoseTargetAdapter::MirrorJointRecord(int32_t joint, int32_t plane, int32_t mode) {
    if (!HasJoint(joint)) return false;
    JointRecord r = pose_target::ToRecord(m_target->local[joint]);
    jxgl::MirrorJointRecord(r, plane, mode);
    pose_target::FromRecord(m_target->local[joint], r);
    return true;
}

int32_t JointTransformEntryId(const JointTransformEntry& entry) {
    int32_t id;
    std::memcpy(&id, &entry.translation.w, sizeof(id));
    return id;
}

void SetJointTransformEntryId(JointTransformEntry& entry, int32_t id) {
    std::memcpy(&entry.translation.w, &id, sizeof(id));
}

bool SingleJointTransformSource::TransformOf(int32_t id, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& parent) const {
    if (out == nullptr || JointTransformEntryId(m_entry) != id) return false;
    return pose_target::Compose(m_entry, out, parent);
}

bool JointTransformSourceList::TransformOf(int32_t id, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& parent) const {
    if (out == nullptr || m_entries == nullptr) return false;
    for (uint32_t k = 0; k < m_count; ++k) {
        if (JointTransformEntryId(m_entries[k]) == id) return pose_target::Compose(m_entries[k], out, parent);
    }
    return false;
}

uint32_t TargetSourceItem::Evaluate(void* argument) {
    if (m_source == nullptr) return 0;
    return m_source->AnswerQueuedItem(m_time, argument) & 0xFFu;
}

void TargetItemQueue::Push(TargetQueuedItem* item) {
    if (item == nullptr) return;
    item->next = head;
    head = item;
}

TargetQueuedItem* TargetItemQueue::Pop() {
    TargetQueuedItem* item = head;
    if (item != nullptr) {
        head = item->next;
        item->next = nullptr;
    }
    return item;
}

} // namespace jxgl
