// The engine's main loop and the renderer rebuild (see quon_system_run.h).

#include "engine/core/system/quon_system_run.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/database/database_chain.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_scheduler_service.h"
#include "engine/core/memory/shared_memory_allocator.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/object/type_info.h"
#include "platform/base/log.h"

namespace quon {

namespace {

// Backing allocator of the main allocator the graph objects come from.
constexpr std::uint32_t kGraphAllocatorIndex = 15;
// Bounds of the teardown waits, in 1 ms turns: the resource scheduler's last wake and a
// graph-end request left in the state word.
constexpr std::uint32_t kResourceDrainTurns = 5000;
constexpr std::uint32_t kEndRequestWaitTurns = 100;
// Tries (1 ms apart) of the rebuild's wait for a fresh kept job.
constexpr std::uint32_t kRebuildKeptJobTries = 1000;

void Sleep1ms() { SleepMicroseconds(1000); }

void SetLoopScheduler(std::atomic<std::uint32_t>& state, CTaskScheduler** slot, CTaskScheduler* scheduler) {
    AcquireBitLock(state, kStateSchedulerLock);
    *slot = scheduler;
    ReleaseBitLock(state, kStateSchedulerLock);
}

} // namespace

void CFrameKick::Init(CQuonSystem* system, CTaskScheduler* scheduler, jxgl::IMemoryAllocator* allocator,
                      std::int32_t resourceWorkerIndex, std::uint32_t kickWorker) {
    m_allocator = allocator;
    m_kickWorker = kickWorker;
    m_resourceWorker = resourceWorkerIndex;
    m_scheduler = scheduler;
    if (resourceWorkerIndex < 0 || scheduler == nullptr) return;
    CResourceServiceTask* service =
        CreateResourceServiceTask(system, scheduler, scheduler->GetAllocator(), kickWorker);
    if (service == nullptr) {
        platform::Log(platform::LogLevel::Warning,
                      "frame kick: no resource service task; frame steps wake the resource scheduler");
    }
    m_service.store(service, std::memory_order_release);
}

void CFrameKick::RunFrame(CTaskScheduler* scheduler, CQuonSystem* system) {
    m_frameSteps.fetch_add(1, std::memory_order_relaxed);
    CResourceServiceTask* service = m_service.load(std::memory_order_acquire);
    // A service task belongs to the scheduler it was made on; any other step wakes the thread.
    KickResourceService(system, scheduler, scheduler == m_scheduler ? service : nullptr);
}

void CFrameKick::Stop() {
    CResourceServiceTask* service = m_service.exchange(nullptr, std::memory_order_acq_rel);
    if (service != nullptr && !DestroyResourceServiceTask(service, m_scheduler)) {
        platform::Log(platform::LogLevel::Warning, "frame kick: the resource service task did not finish; left");
    }
    m_scheduler = nullptr;
}

SMainLoopParams MakeApplicationLoopParams(std::uint32_t processors) {
    SMainLoopParams params;
    params.scheduler.workerCount = ApplicationTaskWorkerCount(processors);
    params.scheduler.stackSize = 512 * 1024;
    return params;
}

CMainLoop::CMainLoop(CQuonSystem& system) : m_system(system), m_handOver(system) {}

void CMainLoop::FrameStep() { m_frameKick.RunFrame(m_scheduler, &m_system); }

void CMainLoop::Run(const SMainLoopParams& params) {
    std::atomic<std::uint32_t>& state = m_system.StateWord();
    CFrameRendererBase* renderer = dynamic_cast<CFrameRendererBase*>(m_system.GetRenderer());
    m_renderer = renderer;

    // 1. The phase: registry closed, resource table built, not running, a frame renderer.
    const std::uint32_t before = state.fetch_or(kStateMainLoopEntered, std::memory_order_acq_rel);
    if ((before & (kStatePackagesOpen | kStateRegistrationOpen | kStateRunning)) != 0 || renderer == nullptr) {
        if ((before & kStateRunning) == 0) state.fetch_and(~kStateMainLoopEntered, std::memory_order_acq_rel);
        return;
    }

    // 2. Databases still loading finish first.
    if (CDatabaseChain* chain = m_system.GetDatabaseChain()) {
        while (!chain->PollDatabaseLoading(nullptr)) YieldThread();
    }

    // 3.-6. The graph objects, from backing allocator 15 when the main allocator is shared.
    auto* shared = dynamic_cast<ISharedMemoryAllocator*>(m_system.GetMainAllocator());
    if (shared != nullptr) shared->PushAllocatorIndex(kGraphAllocatorIndex);
    auto popAllocator = [shared] {
        if (shared != nullptr) shared->PopAllocatorIndex();
    };
    const STaskGraphRecordOps* taskOps = GetTaskGraphRecordOps();
    const SRenderGraphRecordOps* renderOps = GetRenderGraphRecordOps();
    CObjectRecord* taskGraph = params.createTaskGraph != nullptr
                                   ? params.createTaskGraph(&m_system, params.taskGraphHash)
                                   : m_system.CreateTaskGraphObject(nullptr, params.taskGraphHash);
    if (taskGraph == nullptr) {
        platform::Log(platform::LogLevel::Error, "main loop: the task graph object cannot be created");
        m_system.ReleaseRunState();
        popAllocator();
        return;
    }
    CObjectRecord* renderGraph = renderOps->create(&m_system, params.renderGraphHash);
    if (renderGraph == nullptr) {
        platform::Log(platform::LogLevel::Error, "main loop: the render graph object cannot be created");
        taskOps->release(taskGraph, &m_system);
        m_system.ReleaseRunState();
        popAllocator();
        return;
    }
    while (!renderOps->proceedSetup(renderGraph, nullptr, &m_system)) YieldThread();
    if (!renderOps->hasInstance(renderGraph)) {
        platform::Log(platform::LogLevel::Error, "main loop: the render graph's set-up failed");
        renderOps->release(renderGraph, nullptr, &m_system);
        taskOps->release(taskGraph, &m_system);
        m_system.ReleaseRunState();
        popAllocator();
        return;
    }

    // 7. Running, with the run's configuration flags.
    popAllocator();
    const std::uint32_t savedConfig = m_system.GetConfigFlags();
    std::uint32_t config = savedConfig;
    if (params.renderProfiling) config |= kConfigRenderProfiling;
    if (params.taskProfiling) config |= kConfigTaskProfiling;
    m_system.SetConfigFlags(config);
    state.fetch_or(kStateRunning, std::memory_order_acq_rel);

    // 8.-10. The scheduler, the current render graph, the frame callback.
    CTaskScheduler scheduler;
    scheduler.SetSystemStateWord(&state);
    m_handOver.SetScheduler(&scheduler);
    SetLoopScheduler(state, &m_scheduler, &scheduler);
    m_handOver.SwitchRenderGraph(nullptr, renderGraph);
    renderOps->release(renderGraph, nullptr, &m_system);  // the hand-over holds it as current
    IFrameCallback* callback = params.frameCallback;

    // 11. Start, then turn while the scheduler's state reads running and not finished. A
    // started scheduler holds the creation reference in its pending slot; on any failure it
    // stays with the loop, which releases it.
    jxgl::IMemoryAllocator* allocator =
        params.schedulerAllocator != nullptr ? params.schedulerAllocator : m_system.GetMainAllocator();
    const bool started = allocator != nullptr &&
                         scheduler.Start(&m_system, allocator, taskGraph, params.scheduler, params.basePriority);
    if (!started) taskOps->release(taskGraph, &m_system);
    if (started) {
        const std::uint32_t workers = scheduler.GetWorkerCount();
        m_frameKick.Init(&m_system, &scheduler, m_system.GetFrameKickAllocator(), params.resourceWorkerIndex,
                         workers > 0 ? workers - 1 : 0);
        m_turning.store(true, std::memory_order_release);
        std::uint32_t idleTurns = 0;
        while (CTaskScheduler::IsLoopState(scheduler.GetState())) Turn(idleTurns, callback);
        m_turning.store(false, std::memory_order_release);
        m_frameKick.Stop();
        scheduler.Stop();
        SetLoopScheduler(state, &m_scheduler, nullptr);
    } else {
        platform::Log(platform::LogLevel::Error, "main loop: the task scheduler cannot start");
    }
    Teardown(savedConfig);
}

void CMainLoop::Turn(std::uint32_t& idleTurns, IFrameCallback* callback) {
    CFrameRendererBase* renderer = m_renderer;
    renderer->Poll(&m_system);
    if (renderer->TakeRebuildRequest()) {
        RebuildRenderer();
        m_system.StateWord().fetch_and(~kStateDisplayResetPending, std::memory_order_acq_rel);
    }
    bool idle = true;
    bool kicked = false;
    if (renderer->CanKick() && renderer->TryLockRender()) {
        kicked = m_handOver.KickFrame(nullptr, true);
        renderer->UnlockRender();
        idle = !kicked;
    }
    if (kicked || idleTurns >= kIdleTurnsPerFrameStep) {
        FrameStep();
        if (renderer->WantsFlushAfterFrame()) m_system.PumpRenderer(false);
        if (callback != nullptr) callback->OnFrameStep(&m_system);
        idleTurns = 0;
    }
    ++idleTurns;
    if (idle) Sleep1ms();
}

void CMainLoop::RebuildRenderer() {
    std::atomic<std::uint32_t>& state = m_system.StateWord();
    // 1.-2. The next frame boundary takes the jobs back and asks the scheduler to park.
    state.fetch_or(kStateRebuildRequested | kStateRebuildPause, std::memory_order_acq_rel);
    while (!m_handOver.IsFramePauseReached()) {
        FrameStep();
        Sleep1ms();
    }
    // 3. The objects that own renderer resources rebuild them while no frame runs.
    if (CObjectHandle* handle = m_system.FindObject(nullptr, kRendererResourceOwnerName)) {
        CObjectRecord* record = GetHandleTarget(handle);
        if (record != nullptr && record->instance != nullptr) {
            if (auto* owner = dynamic_cast<IRendererResourceOwnerType*>(record->typeInfo)) {
                owner->RebuildRendererResources(record, &m_system);
            }
        }
        ReleaseObjectHandle(handle, nullptr, &m_system);
    }
    // 4.-5. Resume, and wait for a fresh job to be kept so the next kick has one.
    m_handOver.LiftFramePause();
    if (m_renderer == nullptr || !m_renderer->CanKick()) return;
    for (std::uint32_t tries = 0; !m_handOver.MoveJobsToKept(); ++tries) {
        // A graph that makes no jobs, or one that has ended, never brings one.
        if (tries >= kRebuildKeptJobTries || m_scheduler == nullptr ||
            !CTaskScheduler::IsLoopState(m_scheduler->GetState())) {
            break;
        }
        Sleep1ms();
    }
}

void CMainLoop::Quit() {
    std::atomic<std::uint32_t>& state = m_system.StateWord();
    AcquireBitLock(state, kStateSchedulerLock);
    if (m_scheduler != nullptr) m_scheduler->StateWord().store(0, std::memory_order_seq_cst);
    ReleaseBitLock(state, kStateSchedulerLock);
}

void CMainLoop::Teardown(std::uint32_t savedConfig) {
    std::atomic<std::uint32_t>& state = m_system.StateWord();
    SetLoopScheduler(state, &m_scheduler, nullptr);
    // 13. Last resource work: wake the resource scheduler while it has some (bounded: a
    // scheduler thread that never runs must not hold the teardown).
    for (std::uint32_t turns = 0; turns < kResourceDrainTurns && m_system.GetResourceManager().KickScheduler();
         ++turns) {
        m_system.PumpRenderer(true);
        Sleep1ms();
    }
    m_system.PumpRenderer(true);

    // 14.-16. Stopping: one last cycle end, then the jobs and the render graph go.
    state.fetch_or(kStateStopping, std::memory_order_acq_rel);
    m_handOver.SetFramesPerJobCycle(1);
    m_handOver.SwitchRenderGraph(nullptr, nullptr);
    m_handOver.ReleaseCurrentRenderGraph();

    // 17.-18.
    if (m_renderer != nullptr) m_renderer->ReleaseFrameObjects(&m_system);
    if (CSoundSceneManagerBase* sound = m_system.GetSoundSceneManager()) sound->OnMainLoopEnded(&m_system);
    state.fetch_and(~kStateStopping, std::memory_order_acq_rel);
    m_handOver.SetScheduler(nullptr);
    // A rebuild cut short by the end of the graph leaves its pause request behind; the next
    // run's graph must not park at its first boundary.
    m_handOver.LiftFramePause();
    state.fetch_and(~kStateRunning, std::memory_order_acq_rel);

    // 19. A graph-end request still set was served by the graph's end; give it time to be
    // withdrawn, then withdraw it so the next run's graph does not end at once.
    std::uint32_t turns = 0;
    while ((state.load(std::memory_order_acquire) & kSystemStateEndGraph) != 0 && turns++ < kEndRequestWaitTurns) {
        Sleep1ms();
    }
    if ((state.fetch_and(~kSystemStateEndGraph, std::memory_order_acq_rel) & kSystemStateEndGraph) != 0) {
        platform::Log(platform::LogLevel::Warning, "main loop: a graph-end request was left set; cleared");
    }

    // 20.
    m_system.PumpRenderer(true);
    m_system.SetConfigFlags(savedConfig);
    m_system.ReleaseRunState();
}

} // namespace quon
