// The animation runtime behind the animation data objects (see animation_data_runtime.h).

#include "engine/scene/anim/animation_data_runtime.h"

#include "engine/core/data/animation/animation_data_runtime.h"
#include "engine/scene/anim/g1a_spline_data.h"
#include "engine/scene/anim/g2a_file.h"
#include "engine/scene/anim/joint_links.h"
#include "engine/scene/anim/key_table_data.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/pose_kernels.h"
#include "engine/scene/anim/shape_requests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quon {

namespace animation_data_runtime {

using impl_jxgl::CG1AAnimationDataObjectBase;
using impl_jxgl::EAnimationDataKind;
using impl_jxgl::EAnimationEncoding;

// The header word of a G2A or key-table block of c channels.
std::uint32_t CountWord(std::uint32_t c) { return (c << 16) | ((c - 1) & 0x7FFFu) | 0x80008000u; }

G1ASplineData SplineOf(const CG1AAnimationDataObjectBase& object) {
    G1ASplineData spline;
    spline.AttachChecked(object.GetData(), object.GetDataSize());
    return spline;
}

KeyTableData KeyTableOf(const CG1AAnimationDataObjectBase& object) {
    KeyTableData table;
    table.AttachChecked(object.GetData(), object.GetDataSize());
    return table;
}

const jxgl::SG2AHeader& G2AOf(const CG1AAnimationDataObjectBase& object) {
    return *static_cast<const jxgl::SG2AHeader*>(object.GetData());
}

bool SkipsTranslation(const CG1AAnimationDataObjectBase& object) {
    return (object.GetFlags() & impl_jxgl::kAnimationSkipTranslation) != 0;
}

bool Bind(EAnimationDataKind /*kind*/, EAnimationEncoding encoding, const void* data, std::uint64_t size,
          SAnimationDataBinding* out) {
    switch (encoding) {
    case EAnimationEncoding::Spline: {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (size == 0) {
            // A loaded G1A file: its size field (16-byte units) was checked by the reader.
            std::uint32_t units = 0;
            std::memcpy(&units, bytes + 8, 4);
            size = std::uint64_t{units} * 16;
        }
        G1ASplineData spline;
        if (!spline.Bind(data, size) || spline.GetChannelCount() > 0x7FFFu) return false;
        float duration = 0.0f;
        std::memcpy(&duration, bytes + 16, 4);
        out->length = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
        out->header = (spline.GetChannelCount() << 16) | (spline.GetJointRange() & 0x7FFFu) |
                      impl_jxgl::kAnimationHeaderValid | (spline.GetDataFlag() ? impl_jxgl::kAnimationHeaderDataFlag : 0u);
        out->size = size;
        return true;
    }
    case EAnimationEncoding::KeyTable: {
        KeyTableData table;
        if (!table.Bind(data, size)) return false;
        out->length = table.GetLength();
        out->header = CountWord(table.GetChannelCount());
        out->size = table.GetSize();
        return true;
    }
    case EAnimationEncoding::G2A: {
        // A header that the G2A parser built and checked.
        const auto& header = *static_cast<const jxgl::SG2AHeader*>(data);
        if (header.channelCount > 0x7FFFu) return false;
        const float length = header.rate > 0.0f ? static_cast<float>(header.lastFrame) / header.rate : 0.0f;
        out->length = std::isfinite(length) ? length : 0.0f;
        out->header = CountWord(header.channelCount);
        out->size = sizeof(jxgl::SG2AHeader);
        return true;
    }
    }
    return false;
}

std::int32_t ChannelJointId(const CG1AAnimationDataObjectBase& object, std::uint32_t channel) {
    switch (object.GetEncoding()) {
    case EAnimationEncoding::Spline: return SplineOf(object).GetChannelJointId(channel);
    case EAnimationEncoding::KeyTable: return KeyTableOf(object).GetChannelJointId(channel);
    case EAnimationEncoding::G2A: return jxgl::G2AChannelJointId(G2AOf(object), channel);
    }
    return -1;
}

std::uint32_t SampleModel(const CG1AAnimationDataObjectBase& object, std::uint32_t channel, float time,
                          ChannelSample* out) {
    const bool skip = SkipsTranslation(object);
    switch (object.GetEncoding()) {
    case EAnimationEncoding::Spline: return SplineOf(object).SampleChannel(channel, time, skip, out);
    case EAnimationEncoding::KeyTable: return KeyTableOf(object).SampleChannel(channel, time, skip, out);
    case EAnimationEncoding::G2A: {
        const jxgl::SG2AHeader& header = G2AOf(object);
        return jxgl::G2ASampleChannel(header, channel, jxgl::G2APosition(header, time), skip, out);
    }
    }
    return 0;
}

std::uint32_t SampleCamera(const CG1AAnimationDataObjectBase& object, std::uint32_t channel, float time,
                           ChannelSample* out) {
    return SplineOf(object).SampleCameraChannel(channel, time, out);
}

bool RootModeOf(const CG1AAnimationDataObjectBase& object) {
    switch (object.GetEncoding()) {
    case EAnimationEncoding::Spline: return SplineOf(object).GetRootMode();
    case EAnimationEncoding::KeyTable: return KeyTableOf(object).GetRootMode();
    case EAnimationEncoding::G2A: return G2AOf(object).shapeFlag == 1;
    }
    return false;
}

void ApplyModel(impl_jxgl::CG1AModelAnimationDataObject& object, CTaskContext* context, ModelLocalPose* pose,
                float weight, float time, bool runJointLinks, IApplyHook* hook, const void* extra) {
    if (!(weight >= 1.0f)) {
        // Below 1 (or NaN, which blends nothing): the override blend toward the sampled pose.
        const std::uint8_t options = runJointLinks ? 1u : 0u;
        BlendDataOverride(context, pose, &object, time, std::isnan(weight) ? 0.0f : weight, nullptr, &options, hook, -1,
                          -1, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
        return;
    }
    if (pose->skeleton == nullptr || pose->local == nullptr) return;
    const float t = ClampAnimationTime(object.length, time);
    const std::uint32_t channels = object.GetChannelCount(t);
    pose->rootMotionMode = RootModeOf(object);
    // The joint mask: `extra` points to a pointer to one bit per pose index.
    const std::uint8_t* mask = extra != nullptr ? *static_cast<const std::uint8_t* const*>(extra) : nullptr;
    for (std::uint32_t i = 0; i < channels; ++i) {
        const std::int32_t d = pose->skeleton->PoseIndexOf(object.GetChannelJointId(i, t));
        if (d < 0) continue;
        if (mask != nullptr && (mask[d / 8] & (1u << (d % 8))) != 0) continue;
        ChannelSample sample;
        const std::uint32_t parts = object.SampleChannel(i, t, &sample);
        const VectorSRT& bind = pose->skeleton->bindPose[d];
        VectorSRT& joint = pose->local[d];
        joint.rotation = (parts & kSampleHasRotation) != 0
                             ? Quaternion{sample.rotation[0], sample.rotation[1], sample.rotation[2], sample.rotation[3]}
                             : bind.rotation;
        joint.scale = (parts & kSampleHasScale) != 0 ? Vector4{sample.scale[0], sample.scale[1], sample.scale[2], bind.scale.w}
                                                     : bind.scale;
        joint.position = (parts & kSampleHasTranslation) != 0
                             ? Vector4{sample.translation[0], sample.translation[1], sample.translation[2], 1.0f}
                             : bind.position;
    }
    if (runJointLinks) RunPoseJointLinks(context, pose);
    if (hook != nullptr) hook->AfterWrite(context, pose);
}

std::int32_t ShapeSetId(const CG1AAnimationDataObjectBase& object) {
    switch (object.GetEncoding()) {
    case EAnimationEncoding::Spline: return SplineOf(object).GetShapeSetId();
    case EAnimationEncoding::KeyTable: return KeyTableOf(object).GetShapeSetId();
    case EAnimationEncoding::G2A: return G2AOf(object).shapeValueCount;
    }
    return -1;
}

std::uint32_t EvaluateShape(const CG1AAnimationDataObjectBase& object, float* out, std::uint32_t channel, float time,
                            std::uint32_t room) {
    switch (object.GetEncoding()) {
    case EAnimationEncoding::Spline: {
        if (room < 1) return 0;
        const G1ASplineData spline = SplineOf(object);
        if (spline.GetChannelKind(channel) == 401) out[0] = spline.EvaluateCurve(channel, 0, time);
        return 1;
    }
    case EAnimationEncoding::KeyTable: {
        if (room <= 2) return 0;
        const KeyTableData table = KeyTableOf(object);
        for (std::uint32_t k = 0; k < 3; ++k) out[k] = table.EvaluateCurve(channel, k, time);
        return 3;
    }
    case EAnimationEncoding::G2A: {
        if (room <= 2) return 0;
        const jxgl::SG2AHeader& header = G2AOf(object);
        out[0] = out[1] = out[2] = 0.0f;  // a channel without tracks gives zeros
        jxgl::G2ASampleFirstTrack(header, out, channel, jxgl::G2APosition(header, time));
        return 3;
    }
    }
    return 0;
}

void QueueShape(CTaskContext* context, ModelLocalPose* pose, float time, CObjectRecord* record) {
    AddShapeAnimationRequest(pose, context, record, time);
}

const SAnimationDataRuntime kRuntime{&Bind,       &ChannelJointId, &SampleModel,   &SampleCamera,
                                     &ApplyModel, &ShapeSetId,     &EvaluateShape, &QueueShape};

} // namespace animation_data_runtime

void InstallAnimationDataRuntime() { SetAnimationDataRuntime(&animation_data_runtime::kRuntime); }

} // namespace quon
