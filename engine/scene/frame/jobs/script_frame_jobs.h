#pragma once
// Frame jobs that run script code every frame (under TypeInfo::TaskNode::Util):
// EvaluateScript runs "EvaluateScript" of every script code object in the folders of a list
// container; UpdateObjectWithScript runs one script's "UpdateObjectWithScript" once for every
// object of a list container; UpdateWithScript runs one script's "UpdateWithScript" once per
// frame. The two list walks split over the workers past the parallel parameter's threshold.
// Each entry gets the node's argument objects as its last input; results are not examined.
//
//   quon::RegisterTypeInfo(system, quon::kEvaluateScriptTypeHash, quon::GetEvaluateScriptTypeInfo());

#include "engine/scene/frame/node/task_node_type_info.h"

#include <cstdint>

namespace quon {

/// TypeInfo::TaskNode::Util and the three job types.
inline constexpr std::uint32_t kUtilTaskNodeFolderTypeHash = 0x4AE68451u;
inline constexpr std::uint32_t kEvaluateScriptTypeHash = 0xD4430275u;
inline constexpr std::uint32_t kUpdateObjectWithScriptTypeHash = 0xBA8336AAu;
inline constexpr std::uint32_t kUpdateWithScriptTypeHash = 0xC42015CBu;

CTaskNodeTypeInfo* GetEvaluateScriptTypeInfo();
CTaskNodeTypeInfo* GetUpdateObjectWithScriptTypeInfo();
CTaskNodeTypeInfo* GetUpdateWithScriptTypeInfo();

} // namespace quon
