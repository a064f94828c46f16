#pragma once
// The local pose an animation writes into: one VectorSRT per pose index, read against the
// model's skeleton header. The skeleton header is a table of signed 16-bit values: entry 2
// the joint count, entry 3 the size of the joint-id map, and from entry 6 the map itself
// (entry 6 + id is the pose index of joint id `id`, negative when the model lacks it); the
// bind pose lies beside it, one VectorSRT per pose index.
//
//   quon::SkeletonHeader skeleton{table, bindPose};
//   std::int32_t index = skeleton.PoseIndexOf(jointId);   // -1: skip this channel

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

/// The model's skeleton: the 16-bit table and the bind pose beside it.
struct SkeletonHeader {
    const std::int16_t* table = nullptr;
    const VectorSRT* bindPose = nullptr;

    /// Entry 2: the number of joints (pose indices).
    std::int32_t JointCount() const { return table != nullptr ? table[2] : 0; }
    /// Entry 3: the size of the joint-id map.
    std::int32_t MapSize() const { return table != nullptr ? table[3] : 0; }
    /// The pose index of `jointId`, or -1 when the id lies outside the map, the model has no
    /// such joint, or the map names an index beyond the joint count.
    std::int32_t PoseIndexOf(std::int32_t jointId) const {
        if (jointId < 0 || jointId >= MapSize()) return -1;
        const std::int32_t index = table[6 + jointId];
        return index >= 0 && index < JointCount() ? index : -1;
    }
};

class IJointLinkTable;
struct ShapeRequestNode;

/// Pose flag bit 1: the pose belongs to a model.
inline constexpr std::uint32_t kPoseOwnedByModel = 0x2u;
/// Pose option bit 0: mirrored playback (players run the joint link pass).
inline constexpr std::uint32_t kPoseMirrored = 0x1u;

/// A model's local pose (or a scratch pose made from one).
struct ModelLocalPose {
    const SkeletonHeader* skeleton = nullptr;
    void* modelData = nullptr;         ///< a pointer the model provides (may be null)
    VectorSRT* local = nullptr;        ///< one per pose index
    void* spare[2] = {};               ///< the inline array in a scratch pose
    void* model = nullptr;             ///< the model the pose belongs to (may be null)
    IJointLinkTable* linkTable = nullptr;  ///< the model's joint link table, or null
    void* evaluationState = nullptr;
    void* frameRecord = nullptr;
    void* fbikContext = nullptr;       ///< the LinkTree the pose is bound to (BindPoseToLinkTree)
    void* linkState = nullptr;         ///< per-link dynamic state (copied into scratch poses)
    void* motionState = nullptr;       ///< the uniformly accelerated player's state
    std::uint32_t flags = 0;           ///< kPoseOwnedByModel
    std::uint32_t options = 0;         ///< kPoseMirrored
    float spareFloat = -1.0f;
    /// The frame a sequence last played, floor(time × 60 + 0.5) (saturated; -1 before any).
    std::int32_t currentFrame = -1;
    /// Root-motion mode of the model data last applied whole (G1A byte 13 bit 6, the key
    /// table's root mode 1, or the G2A shape flag).
    bool rootMotionMode = false;
    /// Blend-shape requests queued this frame (newest first); ReleaseShapeRequests empties it.
    ShapeRequestNode* shapeRequests = nullptr;
    /// Where scratch poses made from this pose come from (the model's frame allocator).
    jxgl::IMemoryAllocator* allocator = nullptr;
};

/// The joint link table of a model: which joint mirrors which.
class IJointLinkTable {
public:
    virtual ~IJointLinkTable() = default;
    /// The link of `jointId`: the linked joint id (-1 none), its kind and a parameter.
    virtual void GetLink(std::int32_t jointId, std::int32_t* linkedJoint, std::uint32_t* kind,
                         std::uint32_t* parameter) = 0;
    /// What copying a linked pair (pose indices f and h) does to `pose`; nothing by default.
    virtual void CopyJointPair(ModelLocalPose* /*pose*/, std::int32_t /*f*/, std::int32_t /*h*/,
                               std::uint32_t /*parameter*/) {}
    /// What one link of kind 0..2 does to pose index l of `pose`; nothing by default.
    virtual void ApplyLink(ModelLocalPose* /*pose*/, std::int32_t /*l*/, std::uint32_t /*kind*/,
                           std::uint32_t /*parameter*/) {}
};

} // namespace quon
