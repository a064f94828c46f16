#pragma once
// The view registration nodes of the frame graph (folder TypeInfo::TaskNode::View::3D, and
// CommitToNextRender under TypeInfo::TaskNode::View): each frame a view's lights are
// registered (BeginRegisterLight, RegisterLightByListContainer), then its placeables
// (EndRegisterLightAndBeginRegisterPrimitive, RegisterScenePlaceableByListContainer), then the
// view starts its render job (EndRegisterPrimitive) and the frame's render work goes to the
// renderer (CommitToNextRender). Placeable registration can run sorted: the placeables are
// ordered by their sort key (the draw time they reported, largest first) and dealt out to one
// bucket per worker in turn, so the most expensive ones spread evenly.
//
//   quon::RegisterTypeInfo(system, quon::kBeginRegisterLightTypeHash, quon::GetBeginRegisterLightTypeInfo());
//
// The view record's instance is a CFrameView (engine/render/frame_view.h); a light's instance
// offers IViewLight, a placeable's is an IPlaceable.

#include "engine/scene/frame/node/task_node_type_info.h"

#include <cstdint>

namespace quon {

inline constexpr std::uint32_t kView3DTaskNodeFolderTypeHash = 0xB9CF87A5u;  ///< TypeInfo::TaskNode::View::3D
inline constexpr std::uint32_t kViewTaskNodeFolderTypeHash = 0x5F57BCB4u;    ///< TypeInfo::TaskNode::View
inline constexpr std::uint32_t kBeginRegisterLightTypeHash = 0xAE91CA0Fu;
inline constexpr std::uint32_t kRegisterLightByListContainerTypeHash = 0x7DC268BEu;
inline constexpr std::uint32_t kEndRegisterLightAndBeginRegisterPrimitiveTypeHash = 0x0296E56Bu;
inline constexpr std::uint32_t kRegisterScenePlaceableByListContainerTypeHash = 0x8B983E31u;
inline constexpr std::uint32_t kEndRegisterPrimitiveTypeHash = 0x80D359AEu;
inline constexpr std::uint32_t kCommitToNextRenderTypeHash = 0x30340FAFu;

/// Light list slots of BeginRegisterLight.
inline constexpr std::uint32_t kLightListSlots = 16;

/// How sorted registration deals K entries to B buckets: bucket b receives the sorted entries
/// b, b + B, b + 2B, ... laid out bucket after bucket; answers B (min(K, workers), at least 1
/// when K > 0) and writes each bucket's first position into `starts` (B + 1 entries).
std::uint32_t DealSortedBuckets(std::uint32_t entryCount, std::uint32_t workers, std::uint32_t* order,
                                std::uint32_t* starts);

CTaskNodeTypeInfo* GetBeginRegisterLightTypeInfo();
CTaskNodeTypeInfo* GetRegisterLightByListContainerTypeInfo();
CTaskNodeTypeInfo* GetEndRegisterLightAndBeginRegisterPrimitiveTypeInfo();
CTaskNodeTypeInfo* GetRegisterScenePlaceableByListContainerTypeInfo();
CTaskNodeTypeInfo* GetEndRegisterPrimitiveTypeInfo();
CTaskNodeTypeInfo* GetCommitToNextRenderTypeInfo();

} // namespace quon
