#pragma once
// The animation runtime as the animation data objects reach it. The data objects live with
// the object system's data types, but reading their blocks (checking the channel tables,
// sampling spline curves, key tables and G2A tracks), writing poses and queueing shape
// requests belong to the animation runtime above them; it installs these entries once at
// start-up (quon::InstallAnimationDataRuntime in engine/scene/anim). Until it does, every
// bind leaves an object not valid and nothing is sampled.
//
//   static const quon::SAnimationDataRuntime runtime{&Bind, &JointId, ...};
//   quon::SetAnimationDataRuntime(&runtime);

#include "engine/core/data/animation/animation_data_object.h"

#include <cstdint>

namespace quon {

/// What a successful bind found.
struct SAnimationDataBinding {
    std::uint32_t header = 0;  ///< the header word (valid bit set)
    float length = 0.0f;       ///< play length in seconds
    std::uint64_t size = 0;    ///< the block's byte size as checked
};

/// The entries the animation runtime provides (all required).
struct SAnimationDataRuntime {
    /// Checks `data` (`size` bytes; 0: as its own header says) in `encoding` for an object
    /// of `kind`; false when any part of it lies outside the block.
    bool (*bind)(impl_jxgl::EAnimationDataKind kind, impl_jxgl::EAnimationEncoding encoding, const void* data,
                 std::uint64_t size, SAnimationDataBinding* out);
    /// The joint id of a channel of a valid object; -1 past the count.
    std::int32_t (*channelJointId)(const impl_jxgl::CG1AAnimationDataObjectBase& object, std::uint32_t channel);
    /// Samples a model channel of a valid object; answers the SampleMask.
    std::uint32_t (*sampleModel)(const impl_jxgl::CG1AAnimationDataObjectBase& object, std::uint32_t channel,
                                 float time, ChannelSample* out);
    /// Samples a camera channel of a valid object; answers the SampleMask.
    std::uint32_t (*sampleCamera)(const impl_jxgl::CG1AAnimationDataObjectBase& object, std::uint32_t channel,
                                  float time, ChannelSample* out);
    /// Apply of the model class for a valid object.
    void (*applyModel)(impl_jxgl::CG1AModelAnimationDataObject& object, CTaskContext* context, ModelLocalPose* pose,
                       float weight, float time, bool runJointLinks, IApplyHook* hook, const void* extra);
    /// The shape set id of a valid shape object.
    std::int32_t (*shapeSetId)(const impl_jxgl::CG1AAnimationDataObjectBase& object);
    /// Shape values of channel i at `time` into `out` (room floats); answers the count written.
    std::uint32_t (*evaluateShape)(const impl_jxgl::CG1AAnimationDataObjectBase& object, float* out,
                                   std::uint32_t channel, float time, std::uint32_t room);
    /// Pushes a shape request onto the pose's list.
    void (*queueShape)(CTaskContext* context, ModelLocalPose* pose, float time, CObjectRecord* record);
};

/// Installs the runtime (null uninstalls); the table must outlive every data object.
void SetAnimationDataRuntime(const SAnimationDataRuntime* runtime);
/// The installed runtime, or null.
const SAnimationDataRuntime* GetAnimationDataRuntime();

} // namespace quon
