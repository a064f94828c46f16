#pragma once
// The simulation sections of a model pose block and the states they start in: the dynamics
// context (cloth and chain dynamics), the swing set, the soft-body binding and the character
// collision. Each lies in the pose block behind the joint arrays; the header's pointer to an
// absent section stays null.
//
//   quon::impl_jxgl::InitPoseSections(pose, dynamicsBytes, swingBytes, softBodyBytes, characterBytes);
//   auto* dynamics = static_cast<quon::impl_jxgl::DynamicsContext*>(pose->dynamicsContext);

#include "engine/scene/model_placeable/object/simulation/model_character_collision.h"
#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"
#include "engine/scene/model_placeable/object/simulation/model_soft_body.h"
#include "engine/scene/model_placeable/object/simulation/model_swing_set.h"
#include "engine/scene/placeable/srt_model_attachment.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

struct ModelPose;

namespace impl_jxgl {

/// Places and starts the sections of the given sizes (0: absent) in `pose`'s section area, in
/// the order dynamics context, swing set, soft-body binding, character collision.
void InitPoseSections(ModelPose* pose, std::uint64_t dynamicsBytes, std::uint64_t swingBytes,
                      std::uint64_t softBodyBytes, std::uint64_t characterBytes);
/// Releases the dynamics context's chains and runs the section destructors (the block itself
/// is freed with the pose).
void ReleasePoseSections(ModelPose* pose);

} // namespace impl_jxgl
} // namespace quon
