// ApplicationCallback, UpdatePlaceable and UpdateLevelEvent (see frame_jobs.h).

#include "engine/scene/frame/jobs/frame_jobs.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/trigonometry.h"
#include "engine/core/math/vector_math.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/system/profiling_scope.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/render_job.h"
#include "engine/core/task/task_callback_handler.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/scene/camera/camera_object.h"
#include "engine/scene/frame/jobs/frame_steps.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/scene/frame/jobs/script_frame_jobs.h"
#include "engine/scene/placeable/placeable.h"
#include "engine/scene/setting/standard_manager.h"
#include "engine/input/input_pad.h"
#include "engine/scene/setting/type_kind_tests.h"
#include "engine/script/code/script_parameter.h"

#include <cmath>
#include <cstring>

namespace quon {

namespace frame_jobs {

constexpr STaskNodeProperty kApplicationCallbackProperties[] = {
    {"Timing", kTaskNodeU32, E_NodeScalar},
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeScalar},
};
constexpr STaskNodeProperty kSimpleCameraProperties[] = {
    {"UserInterfaceManagerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"CameraObjectNameHash", kTaskNodeU32, E_NodeReference},
};
constexpr STaskNodeProperty kUpdatePlaceableProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"FrameParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"RegisterListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
};
constexpr STaskNodeProperty kUpdateLevelEventProperties[] = {
    {"ParallelParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ListContainerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
};

class CApplicationCallbackTaskNode final : public CTaskNodeBase {
public:
    explicit CApplicationCallbackTaskNode(const STaskNodeCreation& creation)
        : CTaskNodeBase(creation), m_timing(creation.Scalar<std::uint32_t>(0)) {}

    void Run(CTaskGraphTask* task) override {
        CQuonSystem* system = SystemFor(task);
        CFrameRendererBase* renderer = GetFrameRenderer(system);
        ITaskCallbackHandler* handler = renderer != nullptr ? renderer->GetTaskCallbackHandler() : nullptr;
        if (handler == nullptr) return;
        if (m_timing != 0) {
            handler->ExecuteTimed(task, system, m_timing);
            return;
        }
        if (m_view == nullptr) m_view = AcquireNamedObject(task, system, kApplicationCallbackViewNameHash);
        CProfilingScope scope(system, kProfileColourCallback, "ExecuteOnPreBeginRegisterLight");
        handler->ExecuteOnPreBeginRegisterLight(task, system, &m_view);
    }
    void ReleaseOwn(CTaskContext* context, CQuonSystem* system) override {
        if (m_view != nullptr) ReleaseNamedObject(m_view, context, system);
        m_view = nullptr;
    }

private:
    std::uint32_t m_timing;
    CObjectRecord* m_view = nullptr;  // taken on first use, kept until release
};

constexpr float kTurn = 6.2831855f;
constexpr float kDegree = 0.017453292f;
constexpr std::int32_t kToggleButton = 6;

// A raw axis inside [low, high] reads 0; a complemented axis outside reads -v - 1.
std::int32_t DeadZone(std::int32_t value, std::int32_t low, std::int32_t high, bool complement) {
    if (value >= low && value <= high) return 0;
    return complement ? ~value : value;
}

class CSimpleCameraManipulateTaskNode final : public CTaskNodeBase {
public:
    explicit CSimpleCameraManipulateTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}

    void Run(CTaskGraphTask* task) override {
        const auto* input = static_cast<const CStandardManager*>(Instance(0));
        auto* placeable = static_cast<IPlaceable*>(Instance(1));
        auto* camera = dynamic_cast<ICameraObject*>(placeable);
        jxgl::CInputPad* pad = input != nullptr ? input->GetPad(0) : nullptr;
        if (pad == nullptr || camera == nullptr) return;
        const bool connected = pad->IsConnected();
        // The toggle flips once per press: the button is down now and was up before.
        if (connected && pad->State().buttons[kToggleButton] != 0 && pad->PreviousState().buttons[kToggleButton] == 0) {
            m_flags ^= 1u;
        }
        if ((m_flags & 1u) != 0) return;
        const jxgl::SPadState none{};
        const jxgl::SPadState& state = connected ? pad->State() : none;
        const std::int32_t lx = DeadZone(state.x, jxgl::kPadThresholdXLow, jxgl::kPadThresholdXHigh, false);
        const std::int32_t lz = DeadZone(state.z, jxgl::kPadThresholdXLow, jxgl::kPadThresholdXHigh, false);
        const std::int32_t ly = DeadZone(state.y, jxgl::kPadThresholdYLow, jxgl::kPadThresholdYHigh, true);
        const std::int32_t lrz = DeadZone(state.rz, jxgl::kPadThresholdYLow, jxgl::kPadThresholdYHigh, true);

        jxgl::S_FLOAT_VECTOR4 rotation{0, 0, 0, 1};
        placeable->GetWorldRotation(&rotation);
        jxgl::S_FLOAT_MATRIX44 basis;
        jxgl::MatrixFromQuaternion(&basis, &rotation);
        const jxgl::S_FLOAT_VECTOR4 forwardNow = basis.r[2];
        const float clampedY = std::fmax(-1.0f, std::fmin(1.0f, forwardNow.y));
        float pitch = std::asin(clampedY) + static_cast<float>(lrz) * kDegree * 0.01f;
        float yaw = std::atan2(forwardNow.x, forwardNow.z) - static_cast<float>(lz) * kDegree * 0.01f;
        pitch = ReduceFreeCameraAngle(pitch);
        yaw = ReduceFreeCameraAngle(yaw);

        float sp, cp, sy, cy;
        jxgl::SinCosApprox(pitch, &sp, &cp);
        jxgl::SinCosApprox(yaw, &sy, &cy);
        jxgl::S_FLOAT_VECTOR4 forward{cp * sy, sp, cp * cy, 0.0f};
        jxgl::NormalizeVector3KeepW(&forward, &forward);
        jxgl::S_FLOAT_VECTOR4 up{-sp * sy, cp, -sp * cy, 0.0f};
        jxgl::NormalizeVector3KeepW(&up, &up);
        jxgl::S_FLOAT_VECTOR4 side, square;
        jxgl::CrossProduct3(&side, &up, &forward);
        jxgl::CrossProduct3(&square, &forward, &side);
        jxgl::NormalizeVector3KeepW(&up, &square);
        jxgl::S_FLOAT_MATRIX44 built;
        jxgl::BuildBasisFromDirection(&built, &forward, &up);
        jxgl::S_FLOAT_VECTOR4 turned;
        jxgl::QuaternionFromMatrix(&turned, &built);
        placeable->SetWorldRotation(turned);

        const jxgl::S_FLOAT_VECTOR4 move{static_cast<float>(lx) * -0.002f, 0.0f, static_cast<float>(ly) * 0.002f, 0.0f};
        jxgl::S_FLOAT_VECTOR4 offset;
        jxgl::RotateVectorByQuaternion(&offset, &turned, &move);
        placeable->AddWorldPosition(offset);
        camera->CommitChanges(SystemFor(task));
    }

private:
    std::uint32_t m_flags = 0;  // bit 0: switched off
};

// What an UpdatePlaceable walk needs (on the job's stack, read by its children).
struct SPlaceableWalk {
    CArrayListContainerObject* list = nullptr;
    IListContainer* registerList = nullptr;
    CQuonSystem* system = nullptr;
    std::uint32_t frameRate = 0;
    float step = 0.0f;
};

void AdvanceEffects(const void* context, std::uint32_t begin, std::uint32_t end, CTask* task) {
    const auto* walk = static_cast<const SPlaceableWalk*>(context);
    for (std::uint32_t i = begin; i < end; ++i) {
        CObjectRecord* record = walk->list->AtLocked(i);
        if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
            !IsOrDerivesFromTypeHash(record->typeInfo, walk->system, kEffectWorldPQTypeHash)) {
            continue;
        }
        auto* effect = static_cast<IEffectPlayback*>(record->instance);
        if (effect->HasLiveEmitter() && effect->IsPlaying()) {
            std::int32_t frame = 0;
            float time = 0.0f;
            effect->GetPlayState(&frame, &time);
            effect->Advance(walk->system, walk->frameRate, frame + 1,
                            time + static_cast<float>(walk->frameRate) * walk->step, record);
            walk->registerList->AddObject(record);
        } else {
            // The effect's own reference, then the list's (the slot empties; no shifting).
            record->ReleaseResolved(task, walk->system);
            walk->list->ReleaseAt(task, walk->system, i);
        }
    }
}

class CUpdatePlaceableTaskNode final : public CTaskNodeBase {
public:
    explicit CUpdatePlaceableTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}

    void Run(CTaskGraphTask* task) override {
        const auto* parallel = static_cast<const ParallelParam*>(Instance(0));
        const auto* frame = static_cast<const FrameParam*>(Instance(1));
        auto* list = dynamic_cast<CArrayListContainerObject*>(static_cast<IListContainer*>(Instance(2)));
        auto* registerList = static_cast<IListContainer*>(Instance(3));
        if (parallel == nullptr || frame == nullptr || list == nullptr || registerList == nullptr) return;
        const std::uint32_t count = list->Count();
        if (count == 0) return;
        SPlaceableWalk walk;
        walk.list = list;
        walk.registerList = registerList;
        walk.system = SystemFor(task);
        walk.frameRate = frame->FramePerSecond;
        walk.step = frame->DeltaTime[0];
        RunParallelRange(task, {&AdvanceEffects, &walk, parallel->ParallelUnitNum}, count);
        list->Compact(task, walk.system);
    }
    void ReleaseOwn(CTaskContext* context, CQuonSystem* system) override {
        // The effects' own references the list still holds go back with the node.
        auto* list = static_cast<IListContainer*>(Instance(2));
        if (list == nullptr) return;
        const std::uint32_t count = list->Count();
        for (std::uint32_t i = 0; i < count; ++i) {
            CObjectRecord* record = list->AtLocked(i);
            if (record != nullptr && record->instance != nullptr) record->ReleaseResolved(context, system);
        }
    }
};

class CUpdateLevelEventTaskNode final : public CTaskNodeBase {
public:
    explicit CUpdateLevelEventTaskNode(const STaskNodeCreation& creation) : CTaskNodeBase(creation) {}

    void Run(CTaskGraphTask* task) override {
        auto* list = dynamic_cast<CArrayListContainerObject*>(static_cast<IListContainer*>(Instance(2)));
        if (list == nullptr) return;
        CQuonSystem* system = SystemFor(task);
        const std::uint32_t count = list->Count();
        std::uint32_t removed = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t index = i - removed;
            CObjectRecord* event = list->AtLocked(index);
            if (event == nullptr || event->instance == nullptr) continue;
            const SObjectField state = FindObjectField(event, kLevelEventStateField);
            const SObjectField timelineName = FindObjectField(event, kLevelEventTimelineField);
            const SObjectField transform = FindObjectField(event, kLevelEventTransformField);
            WriteTransform(static_cast<IPlaceable*>(event->instance), transform);

            CObjectRecord* timeline = AcquireNamedObject(task, system, timelineName.Word(0));
            if (timeline == nullptr) continue;
            if (timeline->instance == nullptr) {
                ReleaseNamedObject(timeline, task, system);
                return;
            }
            if (ArrayCount() >= 8) {
                CObjectRecord* table[8];
                for (std::uint32_t a = 0; a < 8; ++a) table[a] = a == 4 ? event : ArrayEntry(a);
                const auto frame = static_cast<std::int32_t>(state.Word(0));
                const std::int32_t reached =
                    RunTimelineList(timeline, task, system, frame, table, 8, state.Word(16) != 0, 0.0f);
                if (reached < frame) {
                    state.SetWord(0, 0);
                    list->RemoveAt(task, system, index);
                    ++removed;
                } else {
                    state.SetWord(0, static_cast<std::uint32_t>(frame + 1));
                }
            }
            ReleaseNamedObject(timeline, task, system);
        }
    }

private:
    // Scale (w 0), rotation and position (w 1) into the 48-byte transform field.
    static void WriteTransform(IPlaceable* placeable, const SObjectField& field) {
        if (field.data == nullptr || field.size < 48) return;
        Vector4 scale{0.0f, 0.0f, 0.0f, 0.0f}, position{0.0f, 0.0f, 0.0f, 0.0f};
        Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
        placeable->GetWorldScale(&scale);
        placeable->GetWorldRotation(&rotation);
        placeable->GetWorldPosition(&position);
        scale.w = 0.0f;
        position.w = 1.0f;
        std::memcpy(field.data, &scale, 16);
        std::memcpy(field.data + 16, &rotation, 16);
        std::memcpy(field.data + 32, &position, 16);
    }
};

} // namespace frame_jobs


CTaskNodeTypeInfo* GetApplicationCallbackTypeInfo() {
    static TTaskNodeTypeInfo<frame_jobs::CApplicationCallbackTaskNode> s_type(
        "ApplicationCallback", kApplicationCallbackTypeHash, kUtilTaskNodeFolderTypeHash, frame_jobs::kApplicationCallbackProperties);
    return &s_type;
}

float ReduceFreeCameraAngle(float angle) {
    if (!std::isfinite(angle)) return 0.0f;
    // Whole turns at once: repeated subtraction would never end for an angle so large that
    // subtracting a turn leaves it unchanged.
    if (angle > frame_jobs::kTurn || angle < -frame_jobs::kTurn) angle = std::fmod(angle, frame_jobs::kTurn);
    return angle;
}

CTaskNodeTypeInfo* GetSimpleCameraManipulateTypeInfo() {
    static TTaskNodeTypeInfo<frame_jobs::CSimpleCameraManipulateTaskNode> s_type(
        "SimpleCameraManipulate", kSimpleCameraManipulateTypeHash, kUtilTaskNodeFolderTypeHash,
        frame_jobs::kSimpleCameraProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetUpdatePlaceableTypeInfo() {
    static TTaskNodeTypeInfo<frame_jobs::CUpdatePlaceableTaskNode> s_type("UpdatePlaceable", kUpdatePlaceableTypeHash,
                                                             kUtilTaskNodeFolderTypeHash, frame_jobs::kUpdatePlaceableProperties);
    return &s_type;
}

CTaskNodeTypeInfo* GetUpdateLevelEventTypeInfo() {
    static TTaskNodeTypeInfo<frame_jobs::CUpdateLevelEventTaskNode> s_type(
        "UpdateLevelEvent", kUpdateLevelEventTypeHash, kUtilTaskNodeFolderTypeHash, frame_jobs::kUpdateLevelEventProperties);
    return &s_type;
}

} // namespace quon
