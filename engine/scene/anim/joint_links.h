#pragma once
// The joint link pass of mirrored playback: pairs of linked joints are swapped (each joint in
// at most one pair) and single links applied, through a visitor that knows what swapping and
// linking do to the two joints. The root (pose index 0) never takes part.
//
//   MirrorVisitor visitor(pose);
//   quon::RunJointLinks(context, &visitor);

#include <cstdint>

namespace quon {

class CTaskContext;
class IJointLinkTable;
struct ModelLocalPose;

/// What the pass asks of the pose's owner.
class IJointLinkVisitor {
public:
    virtual ~IJointLinkVisitor() = default;
    /// The pose the pass works on.
    virtual ModelLocalPose* GetPose() = 0;
    /// Copies (swaps) the linked pair of pose indices f and h.
    virtual void CopyJointPair(std::int32_t f, std::int32_t h, std::uint32_t parameter) = 0;
    /// Applies one link of kind 0..2 to pose index l; parameter 0..3.
    virtual void ApplyLink(std::int32_t l, std::uint32_t kind, std::uint32_t parameter) = 0;
};

/// Runs the pass; nothing when the pose has no model or the model no link table.
void RunJointLinks(CTaskContext* context, IJointLinkVisitor* visitor);
/// Runs the pass over `pose` with its model's link table doing the copies and links (what
/// the players run after writing a pose for mirrored playback).
void RunPoseJointLinks(CTaskContext* context, ModelLocalPose* pose);

} // namespace quon
