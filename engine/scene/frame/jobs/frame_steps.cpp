// The stage, event and sequence steps of the frame (see frame_steps.h).

#include "engine/scene/frame/jobs/frame_steps.h"

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/object/type_info.h"
#include "engine/core/system/profiling_scope.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/render_job.h"
#include "engine/core/task/task.h"
#include "engine/render/frame_view.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/scene/object/octree_placeable.h"
#include "engine/scene/placeable/placeable.h"
#include "engine/scene/setting/type_kind_tests.h"
#include "engine/scl/render/screen_layout_job_context.h"
#include "engine/script/code/script_parameter.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace quon {

namespace frame_steps {

constexpr float kViewTimeWrap = 3600.0f;
constexpr std::int32_t kLooping = 2147483647;

std::int32_t CallTimelineScript(CObjectRecord* timeline, CTask* task, CQuonSystem* system, std::int32_t frame,
                                CObjectRecord** objects, std::uint32_t count, bool flag, float time) {
    float decimal = 0.0f;
    return CallUpdateTimelineList(static_cast<const TimelineScript*>(timeline->instance), task, system, frame, objects,
                                  count, flag ? 1u : 0u, &decimal, time);
}

std::atomic<TimelineListRunner> g_runner{nullptr};

// A named object held for the length of one step.
class CHeld {
public:
    CHeld(CTask* task, CQuonSystem* system, std::uint32_t nameHash)
        : m_task(task), m_system(system),
          m_record(nameHash != 0 && system != nullptr ? AcquireNamedObject(task, system, nameHash) : nullptr) {}
    ~CHeld() {
        if (m_record != nullptr) ReleaseNamedObject(m_record, m_task, m_system);
    }
    CHeld(const CHeld&) = delete;
    CHeld& operator=(const CHeld&) = delete;
    CObjectRecord* Get() const { return m_record; }
    void* Instance() const { return m_record != nullptr ? m_record->instance : nullptr; }

private:
    CTask* m_task;
    CQuonSystem* m_system;
    CObjectRecord* m_record;
};

IListContainer* ListOf(const CObjectRecord* record) {
    return record != nullptr ? static_cast<IListContainer*>(record->instance) : nullptr;
}

CObjectRecord* Argument(CObjectRecord* const* arguments, std::uint32_t count, std::uint32_t index) {
    return arguments != nullptr && index < count ? arguments[index] : nullptr;
}

float WrapViewTime(float time) {
    while (time > kViewTimeWrap) time -= kViewTimeWrap;
    return time;
}

float AsFloat(std::uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

std::uint32_t AsWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// What a model-animation child walks: its list and the view step, and the screen-layout job
// context it hands the system first (none without a screen-layout system).
struct SAnimationWalk {
    IListContainer* lists[2] = {};
    float step = 0.0f;
    CQuonSystem* system = nullptr;
    jxgl::scl::ScreenLayoutJobContext* layoutContext = nullptr;
};

void UpdateAnimationLists(const void* context, std::uint32_t begin, std::uint32_t end, CTask*) {
    const auto* walk = static_cast<const SAnimationWalk*>(context);
    if (walk->layoutContext != nullptr) walk->layoutContext->SetSystem(walk->system);
    for (std::uint32_t k = begin; k < end; ++k) {
        IListContainer* list = walk->lists[k];
        const std::uint32_t count = list->Count();
        for (std::uint32_t i = 0; i < count; ++i) {
            CObjectRecord* entry = list->AtLocked(i);
            if (entry != nullptr && entry->instance != nullptr) {
                static_cast<IStageModelAnimation*>(entry->instance)->UpdateAnimation(walk->step);
            }
        }
    }
}

// The job context of the renderer's screen-layout system, or none.
jxgl::scl::ScreenLayoutJobContext* ScreenLayoutJobContextOf(CQuonSystem* system) {
    auto* source = dynamic_cast<jxgl::scl::IScreenLayoutJobContextSource*>(GetFrameRenderer(system));
    return source != nullptr ? source->GetScreenLayoutJobContext() : nullptr;
}

// The per-frame behaviour of one stage placeable: an octree walks the objects it indexes in
// the render parameters' region (its own UpdateBehavior when it offers no walk), any other
// placeable runs its own behaviour.
void UpdateStageBehaviour(CTask* task, CQuonSystem* system, CObjectRecord* member, bool isOctree,
                          CObjectRecord* renderParameters, float time) {
    auto* placeable = static_cast<IPlaceable*>(member->instance);
    if (isOctree) {
        if (auto* octree = dynamic_cast<IOctreePlaceable*>(placeable)) {
            octree->BehaviourWalk(task, system, renderParameters, time);
            return;
        }
    }
    placeable->UpdateBehavior(system, member, time);
}

// `record`'s instance as camera animation data: none unless its type is camera data.
impl_jxgl::CG1ACameraAnimationDataObject* CameraDataOf(const CObjectRecord* record, CQuonSystem* system) {
    if (record == nullptr || record->instance == nullptr || !IsCameraData(record->typeInfo, system)) return nullptr;
    return static_cast<impl_jxgl::CG1ACameraAnimationDataObject*>(record->instance);
}

// Whether `record` is among the first `count` entries of `list`.
bool IsAmongFirst(IListContainer* list, std::uint32_t count, const CObjectRecord* record) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (list->AtLocked(i) == record) return true;
    }
    return false;
}

} // namespace frame_steps


TimelineListRunner SetTimelineListRunner(TimelineListRunner runner) { return frame_steps::g_runner.exchange(runner); }

std::int32_t RunTimelineList(CObjectRecord* timeline, CTask* task, CQuonSystem* system, std::int32_t frame,
                             CObjectRecord** objects, std::uint32_t count, bool flag, float time) {
    if (timeline == nullptr || timeline->instance == nullptr) return frame;
    TimelineListRunner runner = frame_steps::g_runner.load();
    return (runner != nullptr ? runner : &frame_steps::CallTimelineScript)(timeline, task, system, frame, objects, count, flag,
                                                             time);
}

std::uint32_t SObjectField::Word(std::uint32_t offset) const {
    std::uint32_t word = 0;
    if (data != nullptr && offset <= size && size - offset >= sizeof(word)) std::memcpy(&word, data + offset, sizeof(word));
    return word;
}

void SObjectField::SetWord(std::uint32_t offset, std::uint32_t value) const {
    if (data != nullptr && offset <= size && size - offset >= sizeof(value)) std::memcpy(data + offset, &value, sizeof(value));
}

SObjectField FindObjectField(const CObjectRecord* record, std::uint32_t nameHash) {
    SObjectField field;
    if (record == nullptr) return field;
    const PropertyDescriptor* descriptor = record->FindPropertyByHash(nameHash);
    if (descriptor == nullptr) return field;
    field.data = static_cast<std::uint8_t*>(record->GetPropertyAddress(*descriptor));
    field.size = field.data != nullptr ? GetPropertyValueSize(descriptor->typeCode) : 0;
    return field;
}

void RunStageStep(CTask* task, CQuonSystem* system, const SFrameBlock& frame, CViewCamera* camera) {
    (void)camera;
    auto* view = frame.view != nullptr ? static_cast<CFrameView*>(frame.view->instance) : nullptr;
    const float stageTime = view != nullptr ? view->clock.time : 0.0f;
    const float viewStep = view != nullptr ? view->clock.step : 0.0f;
    CObjectRecord* const* arguments = frame.stageArguments;
    const std::uint32_t argumentCount = frame.stageArgumentCount;

    // 1. The stage context.
    frame_steps::CHeld parameters(task, system, frame.stageContainerParamsHash);
    frame_steps::CHeld timeline(task, system, frame.stageTimelinePlayCommandHash);
    frame_steps::CHeld animationParameters(task, system, frame.stageAnimParamListHash);
    const bool timelineOn = (FindObjectField(timeline.Get(), kFieldTimelineSwitch).Word(0) & 0xFFu) != 0;
    auto* octrees = frame.octreeManager != nullptr ? static_cast<IFrameOctreeManager*>(frame.octreeManager->instance)
                                                   : nullptr;
    IListContainer* octreeList = octrees != nullptr ? octrees->GetFirstList() : nullptr;
    const std::uint32_t octreeCount = octreeList != nullptr ? octreeList->Count() : 0;

    // 2. Model animation of arguments 5 and 6 on child tasks.
    frame_steps::SAnimationWalk animation;
    animation.step = viewStep;
    animation.system = system;
    std::uint32_t animated = 0;
    for (std::uint32_t index : {5u, 6u}) {
        if (IListContainer* list = frame_steps::ListOf(frame_steps::Argument(arguments, argumentCount, index))) animation.lists[animated++] = list;
    }
    if (animated != 0) {
        animation.layoutContext = frame_steps::ScreenLayoutJobContextOf(system);
        const std::uint32_t begins[2] = {0, 1}, ends[2] = {1, 2};
        RunParallelRangeSet(task, {&frame_steps::UpdateAnimationLists, &animation, 1}, begins, ends, animated);
    }

    // 3. frame_steps::Argument 2 joins argument 4's list.
    CObjectRecord* added = frame_steps::Argument(arguments, argumentCount, 2);
    if (IListContainer* list = frame_steps::ListOf(frame_steps::Argument(arguments, argumentCount, 4)); added != nullptr && list != nullptr) {
        list->AddObject(added);
    }

    // 4. The visible stages.
    const SObjectField count = FindObjectField(parameters.Get(), kFieldStageCount);
    const SObjectField visibility = FindObjectField(parameters.Get(), kFieldVisibility);
    const SObjectField placeables = FindObjectField(parameters.Get(), kFieldPlaceables);
    const SObjectField extras = FindObjectField(parameters.Get(), kFieldStageExtraList);
    const SObjectField switches = FindObjectField(parameters.Get(), kFieldStageSwitch);
    const SObjectField animationLists = FindObjectField(animationParameters.Get(), kFieldAnimationList);
    const SObjectField animationFallback = FindObjectField(animationParameters.Get(), kFieldAnimationListFallback);
    const auto stageCount = static_cast<std::int32_t>(count.Word(0));
    IListContainer* stagePlaceables = frame_steps::ListOf(frame_steps::Argument(arguments, argumentCount, 0));
    CObjectRecord* behaviourArgument = frame_steps::Argument(arguments, argumentCount, 1);
    IListContainer* behaviourList = frame_steps::ListOf(behaviourArgument);
    // The viewpoint of the stage octrees: the transform of the view's first camera.
    VectorSRT viewpoint;
    const bool hasViewpoint =
        view != nullptr && GetCameraRecordTransform(system, view->GetFirstCameraRecord(), &viewpoint);
    for (std::int32_t stage = 0; stage < stageCount; ++stage) {
        const std::uint32_t offset = static_cast<std::uint32_t>(stage) * 4u;
        // Past the end of the per-stage array the stage counts as hidden.
        if (offset >= visibility.size || visibility.Word(offset) == 0) continue;
        frame_steps::CHeld placeableList(task, system, placeables.Word(offset));
        frame_steps::CHeld switchObject(task, system, switches.Word(offset));
        frame_steps::CHeld extraList(task, system, extras.Word(offset));
        std::uint32_t animationHash = animationLists.Word(offset);
        if (animationHash == 0) animationHash = animationFallback.Word(offset);
        frame_steps::CHeld animationList(task, system, animationHash);
        const bool switchOn =
            static_cast<std::int32_t>(FindObjectField(switchObject.Get(), kFieldSwitchValue).Word(0)) > 0;

        // a. Stage model animation time.
        if (CObjectRecord* list = animationList.Get();
            timelineOn && list != nullptr && list->instance != nullptr && list->typeInfo != nullptr &&
            IsOrDerivesFromTypeHash(list->typeInfo, system, kListContainerTypeHash)) {
            CProfilingScope scope(system, kProfileColourStep, "StageModelAnim");
            IListContainer* members = frame_steps::ListOf(list);
            const std::uint32_t n = members->Count();
            for (std::uint32_t i = 0; i < n; ++i) {
                CObjectRecord* member = members->AtLocked(i);
                if (member != nullptr && member->instance != nullptr) {
                    static_cast<IStageModelAnimation*>(member->instance)->SetAnimationTime(stageTime);
                }
            }
        }
        // b. Stage placeables, octrees, placeable behaviour.
        if (IListContainer* members = frame_steps::ListOf(placeableList.Get()); members != nullptr && stagePlaceables != nullptr) {
            const std::uint32_t n = members->Count();
            for (std::uint32_t i = 0; i < n; ++i) {
                CObjectRecord* member = members->AtLocked(i);
                if (member == nullptr) continue;
                stagePlaceables->AddObject(member);
                if (member->typeInfo == nullptr || !IsOrDerivesFromTypeHash(member->typeInfo, system, kOctreePlaceableTypeHash)) {
                    continue;
                }
                if (octreeList != nullptr && !frame_steps::IsAmongFirst(octreeList, octreeCount, member)) {
                    octreeList->AddObject(member);
                }
                if (hasViewpoint && member->instance != nullptr) {
                    if (auto* octree = dynamic_cast<IOctreePlaceable*>(static_cast<IPlaceable*>(member->instance))) {
                        octree->UpdateViewpoint(system, viewpoint);
                    }
                }
            }
            if (timelineOn) {
                CProfilingScope scope(system, kProfileColourStep, "PlaceableBehavior");
                for (std::uint32_t i = 0; i < n; ++i) {
                    CObjectRecord* member = members->AtLocked(i);
                    if (member == nullptr || member->instance == nullptr) continue;
                    const bool isOctree = member->typeInfo != nullptr &&
                                          IsOrDerivesFromTypeHash(member->typeInfo, system, kOctreePlaceableTypeHash);
                    frame_steps::UpdateStageBehaviour(task, system, member, isOctree, behaviourArgument, stageTime);
                }
            }
        }
        // c. The stage's extra list joins argument 1's list.
        if (IListContainer* members = frame_steps::ListOf(extraList.Get()); members != nullptr && switchOn && behaviourList != nullptr) {
            const std::uint32_t n = members->Count();
            for (std::uint32_t i = 0; i < n; ++i) {
                if (CObjectRecord* member = members->AtLocked(i)) behaviourList->AddObject(member);
            }
        }
    }
}

void RunEventStep(CTask* task, CQuonSystem* system, const SFrameBlock& frame, CViewCamera* camera) {
    // 1. The command and its state.
    frame_steps::CHeld command(task, system, frame.eventPlayCommandHash);
    if (command.Get() == nullptr) return;
    auto* view = frame.view != nullptr ? static_cast<CFrameView*>(frame.view->instance) : nullptr;
    const auto* frameParam = frame.frameParam != nullptr ? static_cast<const FrameParam*>(frame.frameParam->instance)
                                                         : nullptr;
    SViewClock saved = view != nullptr ? view->clock : SViewClock{};
    const SObjectField state = FindObjectField(command.Get(), kFieldStageCount);
    std::int32_t words[8];
    for (std::uint32_t i = 0; i < 8; ++i) words[i] = static_cast<std::int32_t>(state.Word(i * 4));
    const SObjectField override = FindObjectField(command.Get(), kFieldEventOverride);
    if (override.data != nullptr) {
        words[2] = static_cast<std::int32_t>(override.Word(0));
        words[3] = static_cast<std::int32_t>(override.Word(4));
        words[7] = static_cast<std::int32_t>(override.Word(8));
    }
    // The camera data objects; the first learns whether the view camera is in mode 1 with bit 9.
    frame_steps::CHeld cameraData(task, system, static_cast<std::uint32_t>(words[3]));
    frame_steps::CHeld targetCameraData(task, system, static_cast<std::uint32_t>(words[7]));
    if (auto* data = frame_steps::CameraDataOf(cameraData.Get(), system)) {
        data->SetViewModeOne(camera != nullptr && camera->IsModeOneWithBit9());
    }
    const SObjectField parametersField = FindObjectField(command.Get(), kFieldParameters);
    const float time = frame_steps::AsFloat(parametersField.Word(0));
    const std::int32_t remaining = words[1];
    std::int32_t current = words[0];
    const std::int32_t loopStart = words[5], loopEnd = words[6];

    // 2. The object table: arguments 0..3, the command, arguments 5..9.
    CObjectRecord* table[10];
    for (std::uint32_t i = 0; i < 10; ++i) {
        table[i] = i == 4 ? command.Get() : frame_steps::Argument(frame.eventArguments, frame.eventArgumentCount, i);
    }

    // 3. Inactive commands end here.
    if (remaining <= 0) return;
    if (remaining > 1) current = std::max(current, loopStart);

    // 4. The sound listener follows the event.
    auto* sound =
        system != nullptr ? dynamic_cast<IEventSoundListener*>(system->GetSoundSceneManager()) : nullptr;
    if (sound != nullptr) {
        if (!sound->IsReady()) return;
        sound->StartEventListener(camera, words, remaining > 1);
    }

    // 5. View time control.
    if (view != nullptr) {
        if (time > 0.0f) {
            view->clock.time = saved.previous;
            view->clock.previous = saved.previous;
            view->clock.step = 0.0f;
        } else if (remaining > 1 && camera != nullptr && camera->IsPaused()) {
            view->clock.time = saved.time;
            view->clock.previous = saved.previous;
            view->clock.step = frameParam != nullptr ? frameParam->DeltaTime[0] : saved.step;
        }
        view->clock.time = frame_steps::WrapViewTime(view->clock.step + view->clock.previous);
    }

    // 6. The timeline.
    std::int32_t reached = current;
    {
        frame_steps::CHeld timeline(task, system, static_cast<std::uint32_t>(words[2]));
        reached = RunTimelineList(timeline.Get(), task, system, current, table, 10, words[4] != 0, time);
    }
    if (remaining > 1 && time <= 0.0f && current <= reached && reached < loopEnd) {
        state.SetWord(0, static_cast<std::uint32_t>(current + 1));
        state.SetWord(4, static_cast<std::uint32_t>(remaining - 1));
        state.SetWord(16, 0);
    } else {
        if (remaining > 1 && time <= 0.0f) {
            state.SetWord(0, static_cast<std::uint32_t>(loopStart));
            state.SetWord(4, static_cast<std::uint32_t>(frame_steps::kLooping));
        }
        state.SetWord(16, 0);
        if (view != nullptr) {
            view->clock.time = saved.time;
            view->clock.previous = saved.previous;
            view->clock.step = saved.step;
        }
    }
    if (time != 0.0f) parametersField.SetWord(0, frame_steps::AsWord(-time));

    // 7. The event cameras take their camera data.
    if (auto* data = frame_steps::CameraDataOf(cameraData.Get(), system)) {
        if (ICameraObject* eventCamera = GetCameraObject(table[1], system)) {
            eventCamera->ApplyCameraData(system, data);
            eventCamera->SetActiveFlag(true);
        }
    }
    if (auto* data = frame_steps::CameraDataOf(targetCameraData.Get(), system)) {
        if (ICameraObject* targetCamera = GetCameraObject(table[5], system)) targetCamera->ApplyCameraData(system, data);
    }

    // 8. The default listener again.
    if (sound != nullptr) sound->RestoreDefaultListener();
}

void RunSequenceStep(CTask* task, CQuonSystem* system, const SFrameBlock& frame) {
    frame_steps::CHeld command(task, system, frame.sequencePlayCommandHash);
    if (command.Get() == nullptr) return;
    std::uint32_t sequenceHash = FindObjectField(command.Get(), kFieldSequence).Word(0);
    if (sequenceHash == 0) sequenceHash = FindObjectField(command.Get(), kFieldSequenceFallback).Word(0);
    frame_steps::CHeld sequence(task, system, sequenceHash);
    auto* playback = static_cast<ISequencePlayback*>(sequence.Instance());
    const auto* view = frame.view != nullptr ? static_cast<const CFrameView*>(frame.view->instance) : nullptr;
    if (playback != nullptr && playback->IsActive()) playback->Advance(view != nullptr ? view->clock.step : 0.0);
}

} // namespace quon
