#pragma once
// RegisterWindByOctreeManager: each frame gathers the wind placeables inside the view
// frustum into the wind grid of the view's wind octree manager and installs the particle
// system's wind callback over that grid. The winds come from the octrees the manager lists
// (a box query over the frame's wind box) and from the node's list container; point, spot and
// area winds each need their bit in the render context's camera record flags.
//
//   quon::CWindOctreeManager winds(256);          // the view's; view.windOctreeManager = &winds
//   quon::RegisterTypeInfo(system, quon::kRegisterWindByOctreeManagerTypeHash,
//                          quon::GetRegisterWindByOctreeManagerTypeInfo());
//
// The grid keeps its winds (and their references) until the next execution empties it; the
// manager uninstalls the wind callback when it goes away.

#include "engine/scene/frame/node/task_node_type_info.h"
#include "engine/scene/frame/wind/wind_grid.h"

#include <cstdint>

namespace quon {

inline constexpr std::uint32_t kRegisterWindByOctreeManagerTypeHash = 0xF048026Cu;
/// TypeInfo::Object::3D::Placeable::Wind (its kinds' hashes are in type_kind_tests.h).
inline constexpr std::uint32_t kWindTypeHash = 0xA79D582Fu;
/// Camera record flag bits that let each wind kind in.
inline constexpr std::uint32_t kCameraPointWinds = 0x200u;
inline constexpr std::uint32_t kCameraSpotWinds = 0x400u;
inline constexpr std::uint32_t kCameraAreaWinds = 0x2000u;

/// An octree of the wind octree manager: the records whose bounds meet a box.
class IWindOctree {
public:
    /// Records whose bounds meet [min, max] (query flag 0x10000) into `out`, at most `max`;
    /// answers how many.
    virtual std::uint32_t QueryBox(const jxgl::S_FLOAT_VECTOR4& min, const jxgl::S_FLOAT_VECTOR4& max,
                                   std::uint32_t flags, CObjectRecord** out, std::uint32_t maxCount) = 0;

protected:
    ~IWindOctree() = default;
};

/// What a wind placeable offers beside its placeable operations: its grid mask value.
class IWindMaskSource {
public:
    /// The grid mask value (-1: the wind stays out of the grid).
    virtual std::int32_t GetWindGridMask() = 0;

protected:
    ~IWindMaskSource() = default;
};

/// The view's wind octree manager: its octrees, its wind grid and the count of this frame's
/// winds.
class CWindOctreeManager {
public:
    explicit CWindOctreeManager(std::uint16_t capacity, std::uint32_t nodeCount = CWindGrid::kNodeCount);
    /// Uninstalls the wind callback over this grid when it is still installed.
    ~CWindOctreeManager();
    CWindOctreeManager(const CWindOctreeManager&) = delete;
    CWindOctreeManager& operator=(const CWindOctreeManager&) = delete;

    CWindGrid grid;
    IWindOctree* const* octrees = nullptr;
    std::uint32_t octreeCount = 0;
    std::uint32_t windCount = 0;
};

/// The wind callback over a manager's grid (context: the CWindOctreeManager): true when a
/// wind's expanded box holds the position (the wind itself is the particles' to evaluate).
bool SampleWindGrid(void* context, CQuonSystem* system, const float position[3], float out[3]);

CTaskNodeTypeInfo* GetRegisterWindByOctreeManagerTypeInfo();

} // namespace quon
