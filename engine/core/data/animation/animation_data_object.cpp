// Animation data objects (see animation_data_object.h) and the runtime entries they reach.

#include "engine/core/data/animation/animation_data_object.h"

#include "engine/core/data/animation/animation_data_runtime.h"

#include <atomic>

namespace quon {

namespace animation_data_object {

// Set once at start-up before objects bind; read by every object afterwards. Release on the
// store and acquire on the load make the table's contents visible with the pointer.
std::atomic<const SAnimationDataRuntime*> g_animationDataRuntime{nullptr};

std::uint32_t WithBindFlags(std::uint32_t flags, bool flagA, bool flagB) {
    flags &= ~(impl_jxgl::kAnimationFlagA | impl_jxgl::kAnimationFlagB);
    if (flagA) flags |= impl_jxgl::kAnimationFlagA;
    if (flagB) flags |= impl_jxgl::kAnimationFlagB;
    return flags;
}

} // namespace animation_data_object

using namespace animation_data_object;

void SetAnimationDataRuntime(const SAnimationDataRuntime* runtime) {
    g_animationDataRuntime.store(runtime, std::memory_order_release);
}

const SAnimationDataRuntime* GetAnimationDataRuntime() {
    return g_animationDataRuntime.load(std::memory_order_acquire);
}

namespace impl_jxgl {

void CG1AAnimationDataObjectBase::BindBlock(EAnimationDataKind kind, EAnimationEncoding encoding, const void* data,
                                            std::uint64_t size) {
    m_data = data;
    m_encoding = encoding;
    m_size = 0;
    m_length = 0.0f;
    m_header = kAnimationHeaderDataFlag;  // no block: data flag set, not valid
    if (data == nullptr) return;
    m_header = 0;
    const SAnimationDataRuntime* runtime = GetAnimationDataRuntime();
    SAnimationDataBinding binding;
    if (runtime == nullptr || !runtime->bind(kind, encoding, data, size, &binding)) return;
    m_header = binding.header;
    m_length = binding.length;
    m_size = binding.size;
}

void CG1AModelAnimationDataObject::Bind(const void* data, std::uint64_t size, bool flagA, bool flagB) {
    m_flags = WithBindFlags(m_flags, flagA, flagB);
    // Flag B (a key table) wins over flag A (G2A).
    const EAnimationEncoding encoding =
        flagB ? EAnimationEncoding::KeyTable : (flagA ? EAnimationEncoding::G2A : EAnimationEncoding::Spline);
    BindBlock(EAnimationDataKind::Model, encoding, data, size);
    length = m_length;
}

std::int32_t CG1AModelAnimationDataObject::GetChannelJointId(std::uint32_t channel, float) {
    if (!Valid() || channel >= ChannelCount()) return -1;
    return GetAnimationDataRuntime()->channelJointId(*this, channel);
}

std::uint32_t CG1AModelAnimationDataObject::SampleChannel(std::uint32_t channel, float time, ChannelSample* out) {
    if (!Valid() || channel >= ChannelCount()) return 0;
    return GetAnimationDataRuntime()->sampleModel(*this, channel, time, out);
}

void CG1AModelAnimationDataObject::Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time,
                                         float /*loopStart*/, std::int32_t /*loopCount*/, bool runJointLinks,
                                         IApplyHook* hook, const void* extra) {
    if (!Valid() || pose == nullptr) return;
    GetAnimationDataRuntime()->applyModel(*this, context, pose, weight, time, runJointLinks, hook, extra);
}

std::int32_t CG1ACameraAnimationDataObject::GetChannelJointId(std::uint32_t channel, float) {
    if (!Valid() || channel >= ChannelCount()) return -1;
    return GetAnimationDataRuntime()->channelJointId(*this, channel);
}

std::uint32_t CG1ACameraAnimationDataObject::SampleChannel(std::uint32_t channel, float time, ChannelSample* out) {
    if (!Valid() || channel >= ChannelCount()) return 0;
    return GetAnimationDataRuntime()->sampleCamera(*this, channel, time, out);
}

void CG1AShapeAnimationDataObject::Bind(const void* data, std::uint64_t size, bool flagA, bool flagB) {
    m_flags = WithBindFlags(m_flags, flagA, flagB);
    BindBlock(EAnimationDataKind::Shape, flagA ? EAnimationEncoding::G2A : EAnimationEncoding::Spline, data, size);
    length = m_length;
}

std::int32_t CG1AShapeAnimationDataObject::GetChannelJointId(std::uint32_t channel, float) {
    if (!Valid() || channel >= ChannelCount()) return -1;
    return GetAnimationDataRuntime()->channelJointId(*this, channel);
}

void CG1AShapeAnimationDataObject::QueueShapeEvaluation(CTaskContext* context, ModelLocalPose* pose, float time,
                                                        CObjectRecord* record) {
    if (!Valid() || pose == nullptr || record == nullptr) return;
    GetAnimationDataRuntime()->queueShape(context, pose, ClampAnimationTime(length, time), record);
}

std::int32_t CG1AShapeAnimationDataObject::GetShapeSetId() {
    if (!Valid()) return -1;
    return GetAnimationDataRuntime()->shapeSetId(*this);
}

std::uint32_t CG1AShapeAnimationDataObject::EvaluateShapeWeights(float* out, std::uint32_t channel, float time,
                                                                 std::uint32_t room) {
    if (!Valid() || out == nullptr || channel >= ChannelCount()) return 0;
    return GetAnimationDataRuntime()->evaluateShape(*this, out, channel, time, room);
}

} // namespace impl_jxgl
} // namespace quon
