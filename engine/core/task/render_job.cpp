// The render-job hand-over between the frame work and the renderer (see render_job.h).

#include "engine/core/task/render_job.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/base/task_context.h"
#include "engine/core/task/task_scheduler.h"

namespace quon {

namespace {

const SRenderGraphRecordOps kObjectRecordOps{
    [](CQuonSystem* system, std::uint32_t fileHash) { return system->CreateRenderGraphObject(nullptr, fileHash); },
    [](CObjectRecord* record, CTaskContext* context, CQuonSystem* system) {
        return record->ProceedSetup(context, system);
    },
    [](CObjectRecord* record) { return record->instance != nullptr; },
    // The render graph object makes no jobs of its own yet: its frames are not handed over.
    [](CObjectRecord*) -> IRenderJobSource* { return nullptr; },
    [](CObjectRecord* record) { record->AddRef(); },
    [](CObjectRecord* record, CTaskContext* context, CQuonSystem* system) { record->ReleaseResolved(context, system); },
};

// Installed by tests; read by every hand-over. Acquire/release so the table a test filled is
// seen whole by the workers that read the pointer.
std::atomic<const SRenderGraphRecordOps*> g_renderGraphOps{nullptr};

void AcquireLock(std::atomic<std::uint32_t>& word, std::uint32_t mask, CTaskContext* context) {
    if (context != nullptr) AcquireBitLockHelping(word, mask, context);
    else AcquireBitLock(word, mask);
}

} // namespace

const SRenderGraphRecordOps* SetRenderGraphRecordOps(const SRenderGraphRecordOps* ops) {
    return g_renderGraphOps.exchange(ops, std::memory_order_acq_rel);
}

const SRenderGraphRecordOps* GetRenderGraphRecordOps() {
    const SRenderGraphRecordOps* ops = g_renderGraphOps.load(std::memory_order_acquire);
    return ops != nullptr ? ops : &kObjectRecordOps;
}

bool CFrameRendererBase::TakeResetRequest() {
    std::uint32_t flags = m_requests.load(std::memory_order_acquire);
    do {
        if ((flags & kResetRequest) == 0) return false;
    } while (!m_requests.compare_exchange_weak(flags, (flags & ~kResetRequest) | kRebuildRequest,
                                               std::memory_order_acq_rel));
    return true;
}

CRenderJobHandOver::CRenderJobHandOver(CQuonSystem& system)
    : m_system(system), m_state(system.StateWord()) {}

CRenderJobHandOver::~CRenderJobHandOver() {
    if (m_currentGraph != nullptr || m_building != nullptr || m_prepared != nullptr || m_kept != nullptr) {
        ReleaseCurrentRenderGraph();
    }
}

void CRenderJobHandOver::LockHandOver(CTaskContext* context) { AcquireLock(m_state, kStateFrameHandOverLock, context); }

void CRenderJobHandOver::UnlockHandOver() { ReleaseBitLock(m_state, kStateFrameHandOverLock); }

void CRenderJobHandOver::ReleaseJob(IRenderJob*& job, CTaskContext* context) {
    if (job != nullptr) job->Release(context, &m_system);
    job = nullptr;
}

CFrameRendererBase* GetFrameRenderer(CQuonSystem* system) {
    return system != nullptr ? dynamic_cast<CFrameRendererBase*>(system->GetRenderer()) : nullptr;
}

static CFrameRendererBase* FrameRenderer(CQuonSystem& system) {
    return dynamic_cast<CFrameRendererBase*>(system.GetRenderer());
}

bool CRenderJobHandOver::MoveJobsForKick(IRenderJobSource** source, std::uint8_t* serial) {
    *source = GetRenderGraphRecordOps()->getJobSource(m_currentGraph);
    m_kickedSerial = m_builtSerial;
    *serial = m_builtSerial;
    bool fresh = true;
    if (m_prepared != nullptr) {
        m_prepared->MarkTaken();
        ReleaseJob(m_kept, nullptr);
        m_kept = m_prepared;
    } else if (m_kept != nullptr && m_kept->GetSerial() == m_builtSerial) {
        fresh = false;  // the same job goes again
    } else {
        ReleaseJob(m_kept, nullptr);
    }
    m_prepared = nullptr;
    return fresh;
}

bool CRenderJobHandOver::KickFrame(IRenderJobSource* source, bool flag) {
    CFrameRendererBase* renderer = FrameRenderer(m_system);
    if (renderer == nullptr) return false;
    IRenderJobSource* current = nullptr;
    std::uint8_t serial = 0;
    IRenderJob* job = nullptr;
    bool fresh = false;
    AcquireBitLock(m_state, kStateFrameHandOverLock | kStateKickLock);
    if (m_currentGraph != nullptr) {
        fresh = MoveJobsForKick(&current, &serial);
        job = m_kept;
    }
    ReleaseBitLock(m_state, kStateFrameHandOverLock | kStateKickLock);

    if (!fresh && renderer->IsBusy()) return false;
    const bool reset = renderer->TakeResetRequest();
    if (reset && current != nullptr) current->PrepareReset();
    renderer->Flush(reset);
    return renderer->KickRenderJob(&m_system, source != nullptr ? source : current, serial, job, flag);
}

void CRenderJobHandOver::SwitchRenderGraph(CTaskContext* context, CObjectRecord* graph) {
    const SRenderGraphRecordOps* ops = GetRenderGraphRecordOps();
    CFrameRendererBase* renderer = FrameRenderer(m_system);
    bool switched = false;
    bool isCurrent = false;
    if (graph != nullptr) {
        LockHandOver(context);
        isCurrent = graph == m_currentGraph;
        UnlockHandOver();
    }
    if (graph != nullptr && !isCurrent) {
        ops->addReference(graph);
        while (!ops->proceedSetup(graph, context, &m_system)) {
            if (context != nullptr) {
                std::uint8_t wake = 1;
                context->HelpWhileWaiting(&wake, false);
            } else {
                YieldThread();
            }
        }
        if (IRenderJobSource* source = ops->getJobSource(graph)) source->OnBecameCurrent();
        if (renderer != nullptr) renderer->OnRenderGraphSwitched();
        switched = true;
    }

    LockHandOver(context);
    const std::uint8_t serial = m_system.GetFrameSerial();
    CObjectRecord* old = nullptr;
    // The current graph given again keeps its one reference: only a switch swaps and releases.
    if (switched) {
        old = m_currentGraph;
        m_currentGraph = graph;
    }
    const bool reset = (m_frameRequests.fetch_and(~kFrameReset, std::memory_order_acq_rel) & kFrameReset) != 0;
    bool cycleEnd = false;
    if (++m_cycleCounter >= m_framesPerJobCycle) {
        cycleEnd = true;
        m_cycleCounter = 0;
    }
    m_system.AdvanceFrameSerial();

    if (cycleEnd) {
        m_builtSerial = serial;
        if (m_prepared != nullptr && m_prepared->IsStillInUse(serial, true)) {
            // The renderer has not taken the last prepared job yet: wait for the kick, a rebuild
            // request, or the end of the run (nobody would kick any more).
            m_handOver.fetch_or(kWaitingForTake, std::memory_order_acq_rel);
            while (m_prepared != nullptr && (m_state.load(std::memory_order_acquire) & kStateRebuildRequested) == 0) {
                UnlockHandOver();
                const bool ending = (m_state.load(std::memory_order_acquire) & kStateStopping) != 0 ||
                                    SchedulerLeftRunning();
                if (context != nullptr) {
                    std::uint8_t wake = 1;
                    context->HelpWhileWaiting(&wake, false);
                } else {
                    YieldThread();
                }
                LockHandOver(context);
                if (ending) break;
            }
            m_handOver.fetch_and(~kWaitingForTake, std::memory_order_acq_rel);
        }
        if (reset && m_building != nullptr) m_building->Reset();
        ReleaseJob(m_prepared, context);
        m_prepared = m_building;
    } else {
        ReleaseJob(m_building, context);
    }
    m_building = nullptr;

    if ((m_frameRequests.fetch_and(~kFrameNotify, std::memory_order_acq_rel) & kFrameNotify) != 0 &&
        renderer != nullptr) {
        renderer->OnFrameNotification();
    }
    if ((m_state.load(std::memory_order_acquire) & kStateRebuildRequested) != 0) {
        AcquireLock(m_state, kStateKickLock, context);
        if (m_currentGraph != nullptr) {
            IRenderJobSource* source = nullptr;
            std::uint8_t kicked = 0;
            MoveJobsForKick(&source, &kicked);
        }
        ReleaseBitLock(m_state, kStateKickLock);
        ReleaseJob(m_kept, context);
        if ((m_state.load(std::memory_order_acquire) & kStateRebuildPause) != 0) RequestFramePause();
        m_state.fetch_and(~(kStateRebuildRequested | kStateRebuildPause), std::memory_order_acq_rel);
    }
    UnlockHandOver();

    if (old != nullptr) ops->release(old, context, &m_system);
    if (switched && (GetConfigFlags() & kConfigRenderProfiling) != 0) {
        if (IRenderJobSource* source = ops->getJobSource(graph)) source->RegisterProfilerCounters(&m_system);
    }
}

IRenderJob* CRenderJobHandOver::SetBuildingFrame(CTaskContext* context, CObjectRecord* graph) {
    IRenderJobSource* source = graph != nullptr ? GetRenderGraphRecordOps()->getJobSource(graph) : nullptr;
    LockHandOver(context);
    ReleaseJob(m_building, context);
    if (source != nullptr) m_building = source->CreateJob(context, &m_system, m_system.GetFrameSerial());
    IRenderJob* job = m_building;
    UnlockHandOver();
    return job;
}

void CRenderJobHandOver::RequestFramePause() {
    AcquireBitLock(m_state, kStatePauseLock);
    m_state.fetch_or(kStatePauseRequested, std::memory_order_seq_cst);
    ReleaseBitLock(m_state, kStatePauseLock);
}

bool CRenderJobHandOver::SchedulerLeftRunning() {
    AcquireBitLock(m_state, kStateSchedulerLock);
    const bool left = m_scheduler != nullptr && !CTaskScheduler::IsLoopState(m_scheduler->GetState());
    ReleaseBitLock(m_state, kStateSchedulerLock);
    return left;
}

bool CRenderJobHandOver::IsFramePauseReached() {
    AcquireBitLock(m_state, kStatePauseLock);
    const bool requested = (m_state.load(std::memory_order_seq_cst) & kStatePauseRequested) != 0;
    AcquireBitLock(m_state, kStateSchedulerLock);
    const std::uint32_t scheduler = m_scheduler != nullptr ? m_scheduler->GetState() : 0;
    const bool present = m_scheduler != nullptr;
    ReleaseBitLock(m_state, kStateSchedulerLock);
    ReleaseBitLock(m_state, kStatePauseLock);
    // A scheduler that has left running never parks (and its graph no longer asks for the
    // pause): a wait for it would not end.
    if (present && !CTaskScheduler::IsLoopState(scheduler)) return true;
    return requested && (!present || (scheduler & kSchedulerPaused) != 0);
}

void CRenderJobHandOver::LiftFramePause() {
    AcquireBitLock(m_state, kStatePauseLock);
    m_state.fetch_and(~kStatePauseRequested, std::memory_order_seq_cst);
    for (;;) {
        AcquireBitLock(m_state, kStateSchedulerLock);
        const bool paused = m_scheduler != nullptr && (m_scheduler->GetState() & kSchedulerPaused) != 0;
        ReleaseBitLock(m_state, kStateSchedulerLock);
        if (!paused) break;
        YieldThread();
    }
    ReleaseBitLock(m_state, kStatePauseLock);
}

bool CRenderJobHandOver::MoveJobsToKept() {
    AcquireBitLock(m_state, kStateFrameHandOverLock | kStateKickLock);
    if (m_currentGraph != nullptr) {
        IRenderJobSource* source = nullptr;
        std::uint8_t serial = 0;
        MoveJobsForKick(&source, &serial);
    }
    const bool kept = m_kept != nullptr;
    ReleaseBitLock(m_state, kStateFrameHandOverLock | kStateKickLock);
    return kept;
}

void CRenderJobHandOver::ReleaseKeptFrame() {
    LockHandOver(nullptr);
    ReleaseJob(m_kept, nullptr);
    UnlockHandOver();
}

CObjectRecord* CRenderJobHandOver::AcquireCurrentRenderGraph() {
    LockHandOver(nullptr);
    CObjectRecord* graph = m_currentGraph;
    if (graph != nullptr) GetRenderGraphRecordOps()->addReference(graph);
    UnlockHandOver();
    return graph;
}

void CRenderJobHandOver::ReleaseCurrentRenderGraph() {
    LockHandOver(nullptr);
    ReleaseJob(m_kept, nullptr);
    ReleaseJob(m_prepared, nullptr);
    ReleaseJob(m_building, nullptr);
    CObjectRecord* graph = m_currentGraph;
    m_currentGraph = nullptr;
    UnlockHandOver();
    if (graph != nullptr) GetRenderGraphRecordOps()->release(graph, nullptr, &m_system);
}

void CRenderJobHandOver::SetScheduler(CTaskScheduler* scheduler) {
    AcquireBitLock(m_state, kStateSchedulerLock);
    m_scheduler = scheduler;
    ReleaseBitLock(m_state, kStateSchedulerLock);
}

void CRenderJobHandOver::SetFramesPerJobCycle(std::uint8_t frames) {
    LockHandOver(nullptr);
    m_framesPerJobCycle = frames == 0 ? 1 : frames;
    m_cycleCounter = 0;
    UnlockHandOver();
}

template <typename T>
T CRenderJobHandOver::ReadLocked(const T& field) {
    LockHandOver(nullptr);
    const T value = field;
    UnlockHandOver();
    return value;
}

IRenderJob* CRenderJobHandOver::GetBuildingJob() { return ReadLocked(m_building); }
IRenderJob* CRenderJobHandOver::GetPreparedJob() { return ReadLocked(m_prepared); }
IRenderJob* CRenderJobHandOver::GetKeptJob() { return ReadLocked(m_kept); }
CObjectRecord* CRenderJobHandOver::GetCurrentRenderGraph() { return ReadLocked(m_currentGraph); }
std::uint8_t CRenderJobHandOver::GetBuiltSerial() { return ReadLocked(m_builtSerial); }
std::uint8_t CRenderJobHandOver::GetKickedSerial() { return ReadLocked(m_kickedSerial); }

} // namespace quon
