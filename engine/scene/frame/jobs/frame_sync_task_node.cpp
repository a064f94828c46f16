// The frame synchronisation job (see frame_sync_task_node.h).

#include "engine/scene/frame/jobs/frame_sync_task_node.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/services/core_services.h"
#include "engine/core/system/profiling_scope.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/core/task/render_job.h"
#include "engine/core/task/stack_object.h"
#include "engine/core/task/task_callback_handler.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/render/frame_view.h"
#include "engine/scene/frame/jobs/script_frame_jobs.h"
#include "engine/scene/frame/wind/particle_wind_hook.h"
#include "engine/scene/setting/standard_manager.h"
#include "engine/script/code/script_parameter.h"
#include "platform/base/clock.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <cstring>

namespace quon {

namespace frame_sync_task_node {

constexpr SAllocTag kNodeTag{12393, 0, nullptr};

constexpr STaskNodeProperty kProperties[] = {
    {"Flag", kTaskNodeU8, E_NodeScalar},
    {"UserInterfaceManagerObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"FrameParamObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ViewObjectNameHash", kTaskNodeU32, E_NodeReference},
    {"ClearListContainerObjectNameHashArray", kTaskNodeU32x8, E_NodeScalar},
    {"EventPlayCommandObjectNameHash", kTaskNodeU32, E_NodeScalar},
    {"EventArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
    {"ObjectStackObjectNameHash", kTaskNodeU32, E_NodeOptionalReference},
    {"GMLOArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
    {"ClearListContainerForOfsRenderObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
    {"ClearListContainerForTerrainDeformObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
    {"OctreeManagerObjectNameHash", kTaskNodeU32, E_NodeOptionalReference},
    {"SequencePlayCommandObjectNameHash", kTaskNodeU32, E_NodeScalar},
    {"StagesArgumentObjectNameHashArray", kTaskNodeU32Array, E_NodeReferenceArray},
    {"StagesContainerParamsObjectNameHash", kTaskNodeU32, E_NodeScalar},
    {"StagesTimelinePlayCommandObjectNameHash", kTaskNodeU32, E_NodeScalar},
    {"StagesAnimParamListContainerObjectNameHash", kTaskNodeU32, E_NodeScalar},
};

enum : std::uint32_t {
    kFlag,
    kInputManager,
    kFrameParam,
    kView,
    kClearLists,
    kEventCommand,
    kEventArguments,
    kObjectStack,
    kGmloArguments,
    kOfsRenderLists,
    kTerrainDeformLists,
    kOctreeManager,
    kSequenceCommand,
    kStageArguments,
    kStageContainer,
    kStageTimeline,
    kStageAnimation,
};

constexpr std::uint32_t kFixedStageArguments[CFrameSyncTaskNode::kFixedStageArguments] = {
    0xE65D70AEu, 0x175E5FDBu, 0x015FFF5Du, 0xC82DD3AAu, 0xD6369FA6u, 0x07A37D0Fu, 0x4F1FB99Bu};

constexpr float kViewTimeWrap = 3600.0f;

std::atomic<const platform::Clock*> g_counterSource{nullptr};

// One u32 property value (`fallback` when absent).
std::uint32_t WordValue(const PropertyValueList* values, std::uint32_t index, std::uint32_t fallback) {
    const STaskNodeProperty& property = kProperties[index];
    const PropertyValue* value = FindPropertyValue(values, TypePathHash(property.name), E_PropertyUInt32);
    if (value == nullptr || value->data == nullptr || TypeCodeCount(value->typeCode) == 0) return fallback;
    std::uint32_t word;
    std::memcpy(&word, value->data, sizeof(word));
    return word;
}

// The hashes and count of an open-length array property (none and 0 when absent).
const std::uint32_t* ArrayValue(const PropertyValueList* values, std::uint32_t index, std::uint32_t* count) {
    const PropertyValue* value =
        FindPropertyValue(values, TypePathHash(kProperties[index].name), E_PropertyUInt32);
    *count = value != nullptr && value->data != nullptr ? TypeCodeCount(value->typeCode) : 0;
    return *count != 0 ? static_cast<const std::uint32_t*>(value->data) : nullptr;
}

void ReleaseRecord(CObjectRecord*& record, CTaskContext* context, CQuonSystem* system) {
    if (record != nullptr) ReleaseNamedObject(record, context, system);
    record = nullptr;
}

void ReleaseArray(CObjectRecord** records, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; records != nullptr && i < count; ++i) ReleaseRecord(records[i], context, system);
}

CQuonSystem* SystemOf(CTaskGraphTask* task) {
    return task != nullptr && task->scheduler != nullptr ? task->scheduler->GetSystem() : nullptr;
}

void ClearList(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
    if (record != nullptr && record->instance != nullptr) {
        static_cast<IListContainer*>(record->instance)->Clear(context, system);
    }
}

} // namespace frame_sync_task_node


void SetFrameCounterSource(const platform::Clock* clock) { frame_sync_task_node::g_counterSource.store(clock); }

std::uint64_t ReadFrameCounter() {
    if (const platform::Clock* clock = frame_sync_task_node::g_counterSource.load()) return clock->NowNanoseconds();
    return static_cast<std::uint64_t>(jxgl::GetTimeCounter());
}

std::uint64_t GetFrameCounterFrequency() {
    if (frame_sync_task_node::g_counterSource.load() != nullptr) return 1000000000u;
    const jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr && services->UsesPerformanceCounter()
               ? static_cast<std::uint64_t>(services->GetCounterFrequency())
               : 1000u;
}

void SFramePerformanceCounter::Add(std::uint64_t ticks) {
    std::lock_guard<std::mutex> hold(lock);
    const std::uint64_t position = count % 10;
    samples[position] = ticks;
    if (ticks > maximum) maximum = ticks;
    if (ticks < minimum) minimum = ticks;
    ++count;
    if (position == 0) {
        const std::uint64_t n = count < 10 ? count : 10;
        std::uint64_t sum = 0;
        for (std::uint64_t i = 0; i < n; ++i) sum += samples[i];
        average = sum / n;
    }
}

bool SampleFrameSyncWind(void* context, CQuonSystem* system, const float position[3], float out[3]) {
    const auto* wind = static_cast<const SFrameSyncWindContext*>(context);
    auto* view = wind != nullptr ? static_cast<CFrameView*>(wind->view) : nullptr;
    if (view == nullptr) return false;
    float local[3] = {};
    const bool contributed = view->GetLocalWind(system, local, position);
    const float* ring = view->windRing[0];
    for (int i = 0; i < 3; ++i) out[i] = (ring[i] + local[i]) * view->windScale;
    return contributed || ring[0] != 0.0f || ring[1] != 0.0f || ring[2] != 0.0f;
}

template <class Visit>
bool CFrameSyncTaskNode::VisitHeld(Visit&& visit) {
    for (CObjectRecord* record : {m_inputManager, m_objectStack, m_frameStepTarget, m_frame.frameParam, m_frame.view,
                                  m_frame.octreeManager, m_frame.screenLayout}) {
        if (!visit(record)) return false;
    }
    struct SArray {
        CObjectRecord* const* records;
        std::uint32_t count;
    };
    for (const SArray array : {SArray{m_frame.eventArguments, m_frame.eventArgumentCount},
                               SArray{m_frame.stageArguments, m_frame.stageArgumentCount},
                               SArray{m_gmloArguments, m_gmloCount}, SArray{m_ofsRenderLists, m_ofsRenderCount},
                               SArray{m_terrainDeformLists, m_terrainDeformCount},
                               SArray{m_clearLists, kClearSlots}}) {
        for (std::uint32_t i = 0; i < array.count; ++i) {
            if (!visit(array.records[i])) return false;
        }
    }
    return true;
}

bool CFrameSyncTaskNode::SetupStep(CTaskContext* context, CQuonSystem* system, std::uint8_t* missing) {
    bool ready = true;
    VisitHeld([&](CObjectRecord* record) {
        const int state = PollObjectSetup(record, context, system);
        if (state == 0) {
            ready = false;
            return false;
        }
        if (state < 0) {
            if (missing != nullptr) *missing = 1;
            return false;
        }
        return true;
    });
    return ready;
}

void CFrameSyncTaskNode::Release(CTaskContext* context, CQuonSystem* system) {
    // The wind callback points into this node: take it away first.
    UninstallParticleWindCallback(&m_wind);
    for (CObjectRecord** single : {&m_inputManager, &m_objectStack, &m_frameStepTarget, &m_frame.frameParam,
                                   &m_frame.view, &m_frame.octreeManager, &m_frame.screenLayout}) {
        frame_sync_task_node::ReleaseRecord(*single, context, system);
    }
    frame_sync_task_node::ReleaseArray(const_cast<CObjectRecord**>(m_frame.stageArguments), m_frame.stageArgumentCount, context, system);
    frame_sync_task_node::ReleaseArray(const_cast<CObjectRecord**>(m_frame.eventArguments), m_frame.eventArgumentCount, context, system);
    frame_sync_task_node::ReleaseArray(m_gmloArguments, m_gmloCount, context, system);
    frame_sync_task_node::ReleaseArray(m_ofsRenderLists, m_ofsRenderCount, context, system);
    frame_sync_task_node::ReleaseArray(m_terrainDeformLists, m_terrainDeformCount, context, system);
    frame_sync_task_node::ReleaseArray(m_clearLists, kClearSlots, context, system);
}

void CFrameSyncTaskNode::Run(CTaskGraphTask* task) {
    CQuonSystem* system = frame_sync_task_node::SystemOf(task);
    if (system == nullptr) system = m_system;
    auto* view = m_frame.view != nullptr ? static_cast<CFrameView*>(m_frame.view->instance) : nullptr;
    auto* frame = m_frame.frameParam != nullptr ? static_cast<FrameParam*>(m_frame.frameParam->instance) : nullptr;
    if (view == nullptr || frame == nullptr) return;

    // 1-2. Cameras.
    view->BeginCameraFrame(task, system);
    CViewCamera* camera = view->GetCamera();
    view->SetFirstEntryModeOne(camera != nullptr && camera->IsModeOneWithBit9());

    // 3. The render context's frame-rate override.
    std::uint32_t overrideRate = 0;
    if (view->GetFrameRateOverride(&overrideRate)) {
        if (m_savedFrameRate == 0) m_savedFrameRate = static_cast<std::int32_t>(frame->FramePerSecond);
        frame->FramePerSecond = overrideRate;
    } else if (m_savedFrameRate != 0) {
        frame->FramePerSecond = static_cast<std::uint32_t>(m_savedFrameRate);
    }

    // 4. The per-frame lists.
    // Every named slot: the lists sit at the positions of their hashes, so the first
    // m_clearCount slots would miss a list named after an unused slot.
    for (CObjectRecord* list : m_clearLists) frame_sync_task_node::ClearList(list, task, system);
    for (std::uint32_t i = 0; i < m_ofsRenderCount; ++i) {
        frame_sync_task_node::ClearList(m_ofsRenderLists[i], task, system);
    }
    for (std::uint32_t i = 0; i < m_terrainDeformCount; ++i) {
        frame_sync_task_node::ClearList(m_terrainDeformLists[i], task, system);
    }

    // 5. Pacing.
    const std::uint32_t rate = frame->FramePerSecond > 1 ? frame->FramePerSecond : 1;
    const std::uint64_t frequency = GetFrameCounterFrequency();
    const std::uint64_t ticksPerFrame = frequency / rate;
    for (int i = 2; i > 0; --i) {
        frame->ClockCount[i] = frame->ClockCount[i - 1];
        frame->DeltaTime[i] = frame->DeltaTime[i - 1];
        frame->DeltaTimeReal[i] = frame->DeltaTimeReal[i - 1];
    }
    const std::uint64_t last = frame->ClockCount[0];
    const std::uint64_t before = ReadFrameCounter();
    std::uint64_t now = before;
    // The first frame (no start counter yet) does not wait.
    {
        CProfilingScope scope(system, kProfileColourSync, "Sync");
        while (last != 0 && now > last && now - last < ticksPerFrame) {
            if (task != nullptr) {
                std::uint8_t wake = 0;
                task->HelpWhileWaiting(&wake, false);
            }
            now = ReadFrameCounter();
        }
    }

    // 6. Timing.
    frame->ClockCount[0] = now;
    frame->DeltaTimeReal[0] = static_cast<float>(static_cast<double>(before - last) / static_cast<double>(frequency));
    float step = 0.0f;
    if (view->GetRenderContextStep(&step)) {
        frame->DeltaTime[0] = step;
    } else if ((m_flag & 1u) != 0) {
        frame->DeltaTime[0] = static_cast<float>(1.0 / static_cast<double>(rate));
    } else {
        frame->DeltaTime[0] = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(frequency));
    }

    // 7. The frame-step target.
    if (m_frameStepTarget != nullptr && m_frameStepTarget->instance != nullptr) {
        std::memcpy(static_cast<std::uint8_t*>(m_frameStepTarget->instance) + 16, &frame->DeltaTime[0], sizeof(float));
    }

    // 8. The view clock.
    if (camera != nullptr && camera->IsPaused()) {
        frame->DeltaTime[0] = 0.0f;
    }
    float time = view->clock.time + frame->DeltaTime[0];
    while (time > frame_sync_task_node::kViewTimeWrap) time -= frame_sync_task_node::kViewTimeWrap;
    view->clock.previous = view->clock.time;
    view->clock.time = time;
    view->clock.step = frame->DeltaTime[0];
    view->clock.rate = 1.0f;

    // 9. The sound scene.
    if (CSoundSceneManagerBase* sound = system != nullptr ? system->GetSoundSceneManager() : nullptr) {
        sound->Update(task, system, frame->DeltaTime[0]);
    }

    // 10. The busy time of every frame after the first.
    if (last != 0) m_performance.Add(before - last);

    // 11. Input.
    if (m_inputManager != nullptr && m_inputManager->instance != nullptr) {
        static_cast<CStandardManager*>(m_inputManager->instance)->Update();
    }

    // 12. The object stack's top entry.
    if (m_objectStack != nullptr && m_objectStack->instance != nullptr) {
        CObjectRecord* top = static_cast<CStackObject*>(m_objectStack->instance)->Top();
        if (CObjectRecord* child = top != nullptr ? top->linked : nullptr) {
            while (!child->ProceedSetup(task, system)) {
                std::uint8_t wake = 0;
                if (task != nullptr) task->HelpWhileWaiting(&wake, false);
            }
            if (child->instance != nullptr) {
                static_cast<IFrameStackEntry*>(child->instance)
                    ->RunFrame(task, system, top, rate, m_gmloArguments, m_gmloCount | 0x01000000u);
            }
        }
    }

    // 13. The update holder.
    if (CObjectRecord* holder = AcquireNamedObject(task, system, kFrameUpdateHolderNameHash)) {
        if (holder->instance != nullptr) {
            if (IFrameUpdateMember* member = static_cast<IFrameUpdateHolder*>(holder->instance)->GetUpdateMember()) {
                member->UpdateFrame(task, system);
            }
        }
        ReleaseNamedObject(holder, task, system);
    }

    // 14. The octree manager's members.
    if (m_frame.octreeManager != nullptr && m_frame.octreeManager->instance != nullptr) {
        static_cast<IFrameOctreeManager*>(m_frame.octreeManager->instance)->UpdateMembers(task, system);
    }

    // 15. The wind hook over the view.
    CFrameRendererBase* renderer = GetFrameRenderer(system);
    if (renderer != nullptr && renderer->GetWindMember() != nullptr) {
        m_wind.system = system;
        m_wind.view = view;
        InstallParticleWindCallback(&SampleFrameSyncWind, &m_wind);
    }

    // 16. The camera controller.
    if (camera != nullptr && camera->HasController()) {
        CProfilingScope scope(system, kProfileColourCallback, "ExecuteOnBeginTaskGraph");
        camera->ExecuteOnBeginTaskGraph(task, system, &m_frame);
    }

    // 17. The screen-layout object.
    ITaskCallbackHandler* handler = renderer != nullptr ? renderer->GetTaskCallbackHandler() : nullptr;
    if (handler != nullptr) {
        CObjectRecord* layout = nullptr;
        handler->GetScreenLayoutObject(system, &layout, camera);
        if (layout != nullptr && layout != m_frame.screenLayout && layout->instance != nullptr &&
            renderer->RebindScreenLayout(system, layout->instance)) {
            frame_sync_task_node::ReleaseRecord(m_frame.screenLayout, task, system);
            layout->AddRef();
            m_frame.screenLayout = layout;
        }
    }

    // 18. The stage, event and sequence steps.
    {
        CProfilingScope scope(system, kProfileColourStep, "Field");
        RunStageStep(task, system, m_frame, camera);
    }
    {
        CProfilingScope scope(system, kProfileColourStep, "Event");
        RunEventStep(task, system, m_frame, camera);
    }
    {
        CProfilingScope scope(system, kProfileColourStep, "Sequence");
        RunSequenceStep(task, system, m_frame);
    }
}

/// FrameSync's type info: creation of its several lists and defaults.
class CFrameSyncTypeInfo final : public CTaskNodeTypeInfo {
public:
    CFrameSyncTypeInfo()
        : CTaskNodeTypeInfo("FrameSync", kFrameSyncTypeHash, kUtilTaskNodeFolderTypeHash, frame_sync_task_node::kProperties) {}

    ITaskNode* CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                          std::uint32_t memoryKind) override;
    void DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) override;

protected:
    std::size_t NodeSize() const override { return sizeof(CFrameSyncTaskNode); }
    CTaskNodeBase* ConstructNode(void*, const STaskNodeCreation&) override { return nullptr; }
};

ITaskNode* CFrameSyncTypeInfo::CreateNode(CTaskContext* context, CQuonSystem* system, const PropertyValueList* values,
                                          std::uint32_t memoryKind) {
    CFrameSyncTaskNode local;
    local.m_memoryKind = memoryKind;
    // 1. Scalars, with the node's own defaults.
    if (const PropertyValue* flag = FindPropertyValue(values, TypePathHash(frame_sync_task_node::kProperties[frame_sync_task_node::kFlag].name), E_PropertyUInt8);
        flag != nullptr && flag->data != nullptr && TypeCodeCount(flag->typeCode) != 0) {
        local.m_flag = *static_cast<const std::uint8_t*>(flag->data);
    }
    std::uint32_t clearHashes[CFrameSyncTaskNode::kClearSlots] = {};
    if (const PropertyValue* clear =
            FindPropertyValue(values, TypePathHash(frame_sync_task_node::kProperties[frame_sync_task_node::kClearLists].name), E_PropertyUInt32);
        clear != nullptr && clear->data != nullptr) {
        const std::uint32_t n = TypeCodeCount(clear->typeCode) < 8 ? TypeCodeCount(clear->typeCode) : 8;
        std::memcpy(clearHashes, clear->data, n * sizeof(std::uint32_t));
    }
    SFrameBlock& frame = local.m_frame;
    frame.eventPlayCommandHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kEventCommand, 0);
    frame.sequencePlayCommandHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kSequenceCommand, 0xCF52B07Bu);
    frame.stageContainerParamsHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kStageContainer, 0x7376A8BEu);
    frame.stageTimelinePlayCommandHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kStageTimeline, 0x32C4084Du);
    frame.stageAnimParamListHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kStageAnimation, 0xB2B70EF8u);
    const std::uint32_t stackHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kObjectStack, 0);
    const std::uint32_t octreeHash = frame_sync_task_node::WordValue(values, frame_sync_task_node::kOctreeManager, 0x764E80FFu);

    bool ok = true;
    // 2. Required objects.
    struct SRequired {
        std::uint32_t index;
        CObjectRecord** out;
    };
    for (const SRequired required : {SRequired{frame_sync_task_node::kInputManager, &local.m_inputManager},
                                     SRequired{frame_sync_task_node::kFrameParam, &frame.frameParam}, SRequired{frame_sync_task_node::kView, &frame.view}}) {
        const std::uint32_t hash = frame_sync_task_node::WordValue(values, required.index, 0);
        *required.out = hash != 0 ? AcquireNamedObject(context, system, hash) : nullptr;
        if (*required.out == nullptr) {
            jxgl::DebugPrintf("task node FrameSync: object 0x%08x of %s is missing\n", hash,
                              frame_sync_task_node::kProperties[required.index].name);
            ok = false;
            break;
        }
    }
    // 3. Clear lists at the positions of their hashes.
    for (std::uint32_t i = 0; ok && i < CFrameSyncTaskNode::kClearSlots; ++i) {
        if (clearHashes[i] == 0) continue;
        local.m_clearLists[i] = AcquireNamedObject(context, system, clearHashes[i]);
        if (local.m_clearLists[i] == nullptr) ok = false;
        ++local.m_clearCount;
    }
    // 4-5. The object stack (must exist when named), the step target and the octree manager.
    if (ok && stackHash != 0) {
        local.m_objectStack = AcquireNamedObject(context, system, stackHash);
        ok = local.m_objectStack != nullptr;
    }
    if (ok) {
        local.m_frameStepTarget = AcquireNamedObject(context, system, kFrameStepTargetNameHash);
        frame.octreeManager = octreeHash != 0 ? AcquireNamedObject(context, system, octreeHash) : nullptr;
    }

    // 6. The node with its five arrays behind it.
    std::uint32_t counts[5] = {};
    const std::uint32_t* hashes[5] = {frame_sync_task_node::ArrayValue(values, frame_sync_task_node::kStageArguments, &counts[0]),
                                      frame_sync_task_node::ArrayValue(values, frame_sync_task_node::kEventArguments, &counts[1]),
                                      frame_sync_task_node::ArrayValue(values, frame_sync_task_node::kGmloArguments, &counts[2]),
                                      frame_sync_task_node::ArrayValue(values, frame_sync_task_node::kOfsRenderLists, &counts[3]),
                                      frame_sync_task_node::ArrayValue(values, frame_sync_task_node::kTerrainDeformLists, &counts[4])};
    if (counts[0] == 0) {
        hashes[0] = frame_sync_task_node::kFixedStageArguments;
        counts[0] = CFrameSyncTaskNode::kFixedStageArguments;
    }
    std::size_t total = 0;
    for (std::uint32_t count : counts) total += count;
    jxgl::IMemoryAllocator* allocator = ok ? GetTypeAllocatorOfKind(this, system, memoryKind) : nullptr;
    const std::size_t nodeSize = (sizeof(CFrameSyncTaskNode) + 7u) & ~std::size_t{7};
    void* memory = allocator != nullptr ? allocator->Allocate(nodeSize + total * sizeof(CObjectRecord*), frame_sync_task_node::kNodeTag)
                                        : nullptr;
    if (ok && memory == nullptr) jxgl::DebugPrintf("task node FrameSync: no memory for the node\n");
    auto* node = memory != nullptr ? ::new (memory) CFrameSyncTaskNode() : nullptr;
    if (node == nullptr) {
        local.Release(context, system);
        return nullptr;
    }
    // Move what was taken into the node; `local` keeps nothing.
    node->m_memoryKind = memoryKind;
    node->m_system = system;
    node->m_flag = local.m_flag;
    node->m_inputManager = std::exchange(local.m_inputManager, nullptr);
    node->m_objectStack = std::exchange(local.m_objectStack, nullptr);
    node->m_frameStepTarget = std::exchange(local.m_frameStepTarget, nullptr);
    for (std::uint32_t i = 0; i < CFrameSyncTaskNode::kClearSlots; ++i) {
        node->m_clearLists[i] = std::exchange(local.m_clearLists[i], nullptr);
    }
    node->m_clearCount = local.m_clearCount;
    node->m_frame = frame;
    frame.view = frame.frameParam = frame.octreeManager = nullptr;

    // 7. The arrays, in the order stage, event, GMLO, OfsRender, TerrainDeform.
    auto** slots = reinterpret_cast<CObjectRecord**>(static_cast<std::uint8_t*>(memory) + nodeSize);
    CObjectRecord** arrays[5];
    for (std::uint32_t a = 0; a < 5; ++a) {
        arrays[a] = counts[a] != 0 ? slots : nullptr;
        std::fill(slots, slots + counts[a], nullptr);
        slots += counts[a];
    }
    node->m_frame.stageArguments = arrays[0];
    node->m_frame.stageArgumentCount = counts[0];
    node->m_frame.eventArguments = arrays[1];
    node->m_frame.eventArgumentCount = counts[1];
    node->m_gmloArguments = arrays[2];
    node->m_gmloCount = counts[2];
    node->m_ofsRenderLists = arrays[3];
    node->m_ofsRenderCount = counts[3];
    node->m_terrainDeformLists = arrays[4];
    node->m_terrainDeformCount = counts[4];
    bool resolved = true;
    for (std::uint32_t a = 0; a < 5; ++a) {
        if (!ResolveTaskNodeObjects(hashes[a], counts[a], arrays[a], context, system)) resolved = false;
    }
    if (!resolved) {
        jxgl::DebugPrintf("task node FrameSync: an object of its lists has no instance\n");
        DestroyNode(context, system, node);
        return nullptr;
    }
    return node;
}

void CFrameSyncTypeInfo::DestroyNode(CTaskContext* context, CQuonSystem* system, ITaskNode* node) {
    auto* frameSync = static_cast<CFrameSyncTaskNode*>(node);
    if (frameSync == nullptr) return;
    frameSync->Release(context, system);
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, frameSync->m_memoryKind);
    frameSync->Destroy(1);
    frameSync->~CFrameSyncTaskNode();
    if (allocator != nullptr) allocator->Free(frameSync);
}

CTaskNodeTypeInfo* GetFrameSyncTypeInfo() {
    static CFrameSyncTypeInfo s_type;
    return &s_type;
}

} // namespace quon
