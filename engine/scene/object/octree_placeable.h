#pragma once
// What an "Octree" placeable offers the frame's stage step beside the placeable operations:
// the viewpoint it measures distances from (the transform of a view's first camera) and its
// behaviour walk, which runs the per-frame behaviour of the objects it indexes inside the
// render parameters' region. Found on an octree's placeable by its dynamic type; an octree
// without it gets its own UpdateBehavior instead of the walk.
//
//   if (auto* octree = dynamic_cast<quon::IOctreePlaceable*>(placeable)) octree->UpdateViewpoint(system, srt);

#include "engine/scene/placeable/vector_srt.h"

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

class IOctreePlaceable {
public:
    /// Takes `viewpoint` (scale, rotation, position of a camera) as the octree's viewpoint.
    virtual void UpdateViewpoint(CQuonSystem* system, const VectorSRT& viewpoint) = 0;
    /// The behaviour walk over the indexed objects in `renderParameters`' region at `time`.
    virtual void BehaviourWalk(CTaskContext* task, CQuonSystem* system, CObjectRecord* renderParameters, float time) = 0;

protected:
    ~IOctreePlaceable() = default;
};

} // namespace quon
