#pragma once
// Small task-node types of the frame graph: "Update" under Behavior (runs the attached child
// object of every element of a list, split across workers when the list is long), "Update"
// under Audio (advances the sound scene by the frame step), "Update" under AnimationPlayer
// (an empty node), "Test" under Audio (keeps stream-data objects and a sound bank
// referenced) and "Print" (writes a diagnostic line when the graph reaches it).
//
//   quon::RegisterTypeInfo(system, quon::kBehaviorUpdateTypeHash, quon::GetBehaviorUpdateTypeInfo());
//
// A behaviour child object is an instance deriving from IBehaviorUpdateObject; the element
// record's linked record is its child.

#include "engine/scene/frame/node/task_node_type_info.h"

#include <cstdint>

namespace quon {

struct CObjectRecord;

/// Type hashes of the node types and their folders.
inline constexpr std::uint32_t kTaskNodeFolderTypeHash = 0x8BAFD56Fu;          ///< TypeInfo::TaskNode
inline constexpr std::uint32_t kBehaviorTaskNodeFolderTypeHash = 0x789EF4E1u;  ///< ...::Behavior
inline constexpr std::uint32_t kBehaviorUpdateTypeHash = 0xE947EC4Au;
inline constexpr std::uint32_t kAudioTaskNodeFolderTypeHash = 0x6747E239u;     ///< ...::Audio
inline constexpr std::uint32_t kAudioUpdateTypeHash = 0xDE934B70u;
inline constexpr std::uint32_t kAudioTestTypeHash = 0xDFC6EFC7u;
inline constexpr std::uint32_t kAnimationPlayerFolderTypeHash = 0x1CA6CAAAu;   ///< ...::AnimationPlayer
inline constexpr std::uint32_t kAnimationPlayerUpdateTypeHash = 0xFCA55B21u;
inline constexpr std::uint32_t kPrintTypeHash = 0xF4C0F0C2u;                   ///< TypeInfo::TaskNode::Print

/// What a behaviour update hands every child: the node's argument objects.
struct SBehaviorArguments {
    CObjectRecord* const* objects = nullptr;
    std::uint32_t countAndFlags = 0;  ///< count | bit 24 (a script array of objects)
};

/// The instance interface of a behaviour child object (its first operation).
class IBehaviorUpdateObject {
public:
    /// One frame of the child of `element` (frame rate 0 when the frame step is 0).
    virtual void UpdateBehavior(CTaskContext* task, CQuonSystem* system, CObjectRecord* element,
                                std::uint32_t frameRate, const SBehaviorArguments* arguments) = 0;

protected:
    ~IBehaviorUpdateObject() = default;
};

CTaskNodeTypeInfo* GetBehaviorUpdateTypeInfo();
CTaskNodeTypeInfo* GetAudioUpdateTypeInfo();
CTaskNodeTypeInfo* GetAnimationPlayerUpdateTypeInfo();
CTaskNodeTypeInfo* GetAudioTestTypeInfo();
CTaskNodeTypeInfo* GetPrintTypeInfo();

/// The line Print writes for `name` (16 bytes, at most all of them), the depth and the owner
/// worker index (-1: none), into `out` (at least 96 bytes).
void FormatPrintLine(char* out, std::size_t size, const std::uint8_t* name, std::int32_t depth, std::int32_t owner);

} // namespace quon
