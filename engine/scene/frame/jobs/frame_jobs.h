#pragma once
// Frame jobs of the folder TypeInfo::TaskNode::Util beside FrameSync and the script jobs:
// ApplicationCallback hands the frame to the application's task callback handler (the
// renderer holds it), SimpleCameraManipulate turns a camera into a free camera steered by
// pad 0 (button 6 switches it off and on), UpdatePlaceable advances the effect placeables of a list that play by
// themselves and moves those still playing to a register list, and UpdateLevelEvent runs the
// timeline of every level event object of a list, removing the events that ended.
//
//   quon::RegisterTypeInfo(system, quon::kApplicationCallbackTypeHash, quon::GetApplicationCallbackTypeInfo());
//
// An effect placeable's instance offers IEffectPlayback; a level event's instance is a
// placeable (its transform is written into the event's transform field every frame); the free
// camera is a camera object (a placeable with the camera operations, camera_object.h).

#include "engine/scene/frame/node/task_node_type_info.h"

#include <cstdint>

namespace quon {

inline constexpr std::uint32_t kApplicationCallbackTypeHash = 0x56930C1Cu;
inline constexpr std::uint32_t kSimpleCameraManipulateTypeHash = 0x61594302u;
inline constexpr std::uint32_t kUpdatePlaceableTypeHash = 0x90A2B799u;
inline constexpr std::uint32_t kUpdateLevelEventTypeHash = 0x44079ED0u;
/// The view ApplicationCallback hands the handler (looked up by this name).
inline constexpr std::uint32_t kApplicationCallbackViewNameHash = 0x175E5FDBu;
/// Field hashes of a level event: the timeline state, the timeline list name, the transform.
inline constexpr std::uint32_t kLevelEventStateField = 0x91A41AD2u;
inline constexpr std::uint32_t kLevelEventTimelineField = 0x37A3E452u;
inline constexpr std::uint32_t kLevelEventTransformField = 0x5C24DB04u;

/// What an effect placeable offers UpdatePlaceable.
class IEffectPlayback {
public:
    /// An emitter of the effect is alive.
    virtual bool HasLiveEmitter() = 0;
    /// Frames are left, or the effect loops.
    virtual bool IsPlaying() = 0;
    /// The current frame and time.
    virtual void GetPlayState(std::int32_t* frame, float* time) = 0;
    /// Advances to `frame` and `time` at `frameRate`.
    virtual void Advance(CQuonSystem* system, std::uint32_t frameRate, std::int32_t frame, float time,
                         CObjectRecord* record) = 0;

protected:
    ~IEffectPlayback() = default;
};

/// An angle brought into [-2 pi, 2 pi] by whole turns; 0 for an angle that is not finite.
float ReduceFreeCameraAngle(float angle);

CTaskNodeTypeInfo* GetApplicationCallbackTypeInfo();
CTaskNodeTypeInfo* GetSimpleCameraManipulateTypeInfo();
CTaskNodeTypeInfo* GetUpdatePlaceableTypeInfo();
CTaskNodeTypeInfo* GetUpdateLevelEventTypeInfo();

} // namespace quon
