#pragma once
// What the animation apply paths use on an animation target besides the blend weights: the
// pose-target adapter (the target's model and skeleton, and the swap and mirror of its joint
// records), the joint transform sources that hand a joint's transform to a matrix walk, and
// the items queued on a target.
//
//   jxgl::PoseTargetAdapter adapter(pose);
//   adapter.MirrorJointRecord(index, 0, 1);
//
//   jxgl::SingleJointTransformSource source(entry);      // the entry's translation w: joint id
//   S_FLOAT_MATRIX44 global;
//   if (source.TransformOf(id, &global, parentGlobal)) { ... }

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"

#include <cstdint>

namespace quon {
struct ModelLocalPose;
struct SkeletonHeader;
}

namespace jxgl {

/// The adapter over one animation target (a model's local pose).
class PoseTargetAdapter {
public:
    explicit PoseTargetAdapter(quon::ModelLocalPose* target) : m_target(target) {}
    virtual ~PoseTargetAdapter() = default;
    /// The target's model when the target belongs to one (flag bit 1), else null.
    virtual void* ModelPlaceable() const;
    /// The target's skeleton, or null.
    virtual const quon::SkeletonHeader* Skeleton() const;
    /// SwapJointRecords on two pose indices; false (nothing changed) when either lies outside
    /// the skeleton or the target has no joint records.
    virtual bool SwapJointRecords(int32_t i, int32_t j);
    /// MirrorJointRecord on one pose index; false (nothing changed) when it lies outside.
    virtual bool MirrorJointRecord(int32_t joint, int32_t plane, int32_t mode);

private:
    bool HasJoint(int32_t index) const;
    quon::ModelLocalPose* m_target;
};

/// One joint's transform as a source holds it; the translation's w carries the joint id
/// (its 32 bits, read as a signed integer).
struct JointTransformEntry {
    S_FLOAT_VECTOR4 translation;
    S_FLOAT_VECTOR4 rotation;  ///< quaternion x, y, z, w
    S_FLOAT_VECTOR4 scale;
};

/// The joint id stored in an entry's translation w.
int32_t JointTransformEntryId(const JointTransformEntry& entry);
/// Stores `id` in the entry's translation w.
void SetJointTransformEntryId(JointTransformEntry& entry, int32_t id);

/// A source of joint transforms.
class JointTransformSource {
public:
    virtual ~JointTransformSource() = default;
    /// When the source holds joint `id`: out = parent × M, M composed from the entry's
    /// translation, rotation and scale, and true; otherwise out is untouched and false.
    virtual bool TransformOf(int32_t id, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& parent) const = 0;
};

/// The single form: one entry.
class SingleJointTransformSource final : public JointTransformSource {
public:
    explicit SingleJointTransformSource(const JointTransformEntry& entry) : m_entry(entry) {}
    bool TransformOf(int32_t id, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& parent) const override;

private:
    JointTransformEntry m_entry;
};

/// The list form: the first entry whose id matches answers.
class JointTransformSourceList final : public JointTransformSource {
public:
    JointTransformSourceList(const JointTransformEntry* entries, uint32_t count) : m_entries(entries), m_count(count) {}
    bool TransformOf(int32_t id, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44& parent) const override;

private:
    const JointTransformEntry* m_entries;
    uint32_t m_count;
};

/// The instance a kind-A queued item refers to.
class ITargetItemSource {
public:
    virtual ~ITargetItemSource() = default;
    /// Answers the item queued with `time`; `argument` is the caller's.
    virtual uint32_t AnswerQueuedItem(float time, void* argument) = 0;
};

/// An item queued on an animation target; the queue links items newest first.
class TargetQueuedItem {
public:
    virtual ~TargetQueuedItem() = default;
    /// Kind A: the low byte of its source's answer (0 without a source); kind B: its value.
    virtual uint32_t Evaluate(void* argument) = 0;
    TargetQueuedItem* next = nullptr;
};

/// Kind A: a source and a time.
class TargetSourceItem final : public TargetQueuedItem {
public:
    TargetSourceItem(ITargetItemSource* source, float time) : m_source(source), m_time(time) {}
    uint32_t Evaluate(void* argument) override;

private:
    ITargetItemSource* m_source;
    float m_time;
};

/// Kind B: one 32-bit value.
class TargetValueItem final : public TargetQueuedItem {
public:
    explicit TargetValueItem(uint32_t value) : m_value(value) {}
    uint32_t Evaluate(void*) override { return m_value; }

private:
    uint32_t m_value;
};

/// The items queued on one target; the caller owns the items.
struct TargetItemQueue {
    TargetQueuedItem* head = nullptr;
    /// Puts the item in front (a null item is ignored).
    void Push(TargetQueuedItem* item);
    /// Takes the newest item off, or null.
    TargetQueuedItem* Pop();
};

} // namespace jxgl
