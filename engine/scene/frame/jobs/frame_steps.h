#pragma once
// The three data-driven steps that end the opening of every frame, run by the frame
// synchronisation job on its own worker in this order: the stage step (stage placeables,
// placeable behaviour and stage model animation), the event step (the event timeline with the
// view clock and the sound listener) and the sequence step (the current sequence). They read
// command and parameter objects the game data defines, found by name hash each frame and
// read field by field through the objects' property tables (field name hashes).
//
//   quon::RunStageStep(task, system, frame, camera);
//   quon::RunEventStep(task, system, frame, camera);
//   quon::RunSequenceStep(task, system, frame);
//
// Every read of a data field stays inside the field: a per-stage array shorter than the stage
// count ends the stage walk, a short command field reads as zero.

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTask;
class CViewCamera;
struct CObjectRecord;

/// What the frame job hands its steps (its frame block).
struct SFrameBlock {
    CObjectRecord* view = nullptr;
    CObjectRecord* frameParam = nullptr;
    CObjectRecord* octreeManager = nullptr;  ///< optional
    CObjectRecord* screenLayout = nullptr;   ///< the cached screen-layout record
    CObjectRecord* const* stageArguments = nullptr;
    CObjectRecord* const* eventArguments = nullptr;
    std::uint32_t stageArgumentCount = 0;
    std::uint32_t eventArgumentCount = 0;
    std::uint32_t stageContainerParamsHash = 0;
    std::uint32_t stageTimelinePlayCommandHash = 0;
    std::uint32_t stageAnimParamListHash = 0;
    std::uint32_t eventPlayCommandHash = 0;
    std::uint32_t sequencePlayCommandHash = 0;
};

/// Field name hashes of the data objects the steps read.
inline constexpr std::uint32_t kFieldStageCount = 0x91A41AD2u;       ///< also the event state
inline constexpr std::uint32_t kFieldVisibility = 0x1416EE72u;
inline constexpr std::uint32_t kFieldPlaceables = 0x51FEA812u;
inline constexpr std::uint32_t kFieldStageExtraList = 0x8F48B83Du;
inline constexpr std::uint32_t kFieldStageSwitch = 0x103338F0u;
inline constexpr std::uint32_t kFieldSwitchValue = 0x66FEA95Au;
inline constexpr std::uint32_t kFieldTimelineSwitch = 0xA06D34E6u;
inline constexpr std::uint32_t kFieldAnimationList = 0x05B5FEF5u;
inline constexpr std::uint32_t kFieldAnimationListFallback = 0x10D62046u;
inline constexpr std::uint32_t kFieldEventOverride = 0x5D680889u;
inline constexpr std::uint32_t kFieldParameters = 0xDADA994Au;
inline constexpr std::uint32_t kFieldSequence = 0x018CEBC8u;
inline constexpr std::uint32_t kFieldSequenceFallback = 0x1C637265u;
/// TypeInfo::Object::Container::List and TypeInfo::Object::3D::Placeable::Octree.
inline constexpr std::uint32_t kListContainerTypeHash = 0x3A683488u;
inline constexpr std::uint32_t kOctreePlaceableTypeHash = 0x2C012245u;

/// What a sequence object's instance offers the sequence step.
class ISequencePlayback {
public:
    virtual bool IsActive() = 0;
    /// Advances the sequence by `seconds`.
    virtual void Advance(double seconds) = 0;

protected:
    ~ISequencePlayback() = default;
};

/// What a sound scene manager offers the event step beside its frame update (found on the
/// system's sound scene manager by its dynamic type; a manager without it takes no part).
class IEventSoundListener {
public:
    /// Whether the scene is ready for the listener hand-over (read without a lock).
    virtual bool IsReady() = 0;
    /// Makes the event listener the active one and has it start (`follow` false) or follow
    /// the event; false when the scene has no event listener.
    virtual bool StartEventListener(void* camera, const std::int32_t* eventState, bool follow) = 0;
    /// Makes the default listener the active one again.
    virtual void RestoreDefaultListener() = 0;

protected:
    ~IEventSoundListener() = default;
};

/// What a stage model-animation object offers the stage step.
class IStageModelAnimation {
public:
    /// The stage's animation time (the view time) while the stage timeline runs.
    virtual void SetAnimationTime(float time) = 0;
    /// One frame of `step` seconds.
    virtual void UpdateAnimation(float step) = 0;

protected:
    ~IStageModelAnimation() = default;
};

/// What an octree manager object offers the frame job and the stage step.
class IFrameOctreeManager {
public:
    /// The first of its per-frame lists (stage octrees are added to it), or none.
    virtual class IListContainer* GetFirstList() = 0;
    /// The per-frame update of the two member objects it holds, in order.
    virtual void UpdateMembers(class CTaskContext* task, CQuonSystem* system) = 0;

protected:
    ~IFrameOctreeManager() = default;
};

/// Runs a timeline list object (its instance a timeline script) from `frame` with the object
/// table, the flag and the time; answers the frame it reached (`frame` when it cannot run).
using TimelineListRunner = std::int32_t (*)(CObjectRecord* timeline, CTask* task, CQuonSystem* system,
                                            std::int32_t frame, CObjectRecord** objects, std::uint32_t count,
                                            bool flag, float time);
/// Replaces the runner the event step and the level-event job use (none: the script call);
/// answers the previous one.
TimelineListRunner SetTimelineListRunner(TimelineListRunner runner);
/// Runs `timeline` through the runner in force.
std::int32_t RunTimelineList(CObjectRecord* timeline, CTask* task, CQuonSystem* system, std::int32_t frame,
                             CObjectRecord** objects, std::uint32_t count, bool flag, float time);

/// A data field of an object: its bytes (in the record or the instance) and their size.
struct SObjectField {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    /// The s32/u32/f32 at byte `offset`, or 0 when it lies past the field.
    std::uint32_t Word(std::uint32_t offset) const;
    void SetWord(std::uint32_t offset, std::uint32_t value) const;
};
/// The field named `nameHash` of `record` (empty when the record, its index or the field is
/// absent).
SObjectField FindObjectField(const CObjectRecord* record, std::uint32_t nameHash);

/// The stage step ("Field").
void RunStageStep(CTask* task, CQuonSystem* system, const SFrameBlock& frame, CViewCamera* camera);
/// The event step ("Event").
void RunEventStep(CTask* task, CQuonSystem* system, const SFrameBlock& frame, CViewCamera* camera);
/// The sequence step ("Sequence").
void RunSequenceStep(CTask* task, CQuonSystem* system, const SFrameBlock& frame);

} // namespace quon
