#pragma once
// The hand-over of per-frame render jobs between the frame work on the task scheduler and the
// renderer. Each frame, a frame task node makes the current render graph create a job for the
// frame serial (the building job); at the frame boundary (SwitchRenderGraph) the building job
// becomes the prepared job once a job cycle ends; the main loop kicks the prepared job to the
// renderer, which keeps it (the kept job) until the next kick replaces it.
//
//   quon::CRenderJobHandOver handOver(system);          // one per system and main loop
//   handOver.SwitchRenderGraph(nullptr, graphRecord);   // graph becomes current (a reference)
//   // frame task node, each frame:
//   handOver.SetBuildingFrame(task, graphRecord);        // job for the current frame serial
//   handOver.SwitchRenderGraph(task, nullptr);           // frame boundary: building -> prepared
//   // main loop, each turn, holding the renderer's render lock:
//   handOver.KickFrame(nullptr, true);                   // prepared -> kept, handed to the renderer
//
// Locking: the job fields, the current render graph and the serials are read and written
// only under bit 16 of the system's state word (the hand-over lock), and the moves of a kick
// also under bit 28. Bits 24 and 25 carry the frame pause the scheduler's frame boundary
// reads, bit 27 guards the scheduler pointer, bits 29 and 30 a rebuild request. A scheduler
// task that waits for a lock runs other tasks (its task context); plain threads spin and back
// off.

#include "engine/core/system/quon_system.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CTaskContext;
class CTaskScheduler;
struct CObjectRecord;
class IRenderJobSource;
class IRenderJob;
class ITaskCallbackHandler;

/// What the main loop and the hand-over ask of the renderer beyond CRendererBase. The
/// application's renderer derives from this class; the system holds it as its CRendererBase.
/// The request flag word (bit 0 rebuild requested, bit 1 reset requested) behaves as the
/// renderer base does; the other defaults are the base's answers.
class CFrameRendererBase : public CRendererBase {
public:
    /// Operation 2: releases the renderer's retained per-frame objects.
    virtual void ReleaseFrameObjects(CQuonSystem* system) { (void)system; }
    /// Operation 3: whether the renderer is still busy with the last kicked frame.
    virtual bool IsBusy() { return true; }
    /// Operation 13: whether a job can be kicked at all.
    virtual bool CanKick() { return true; }
    /// Operation 14: whether the main loop pumps the renderer after each frame step.
    virtual bool WantsFlushAfterFrame() { return true; }
    /// Operation 18: the current render graph changed.
    virtual void OnRenderGraphSwitched() {}
    /// Operation 19: one poll per main-loop turn.
    virtual void Poll(CQuonSystem* system) { (void)system; }
    /// Operation 20: frame notification; sets the reset request.
    virtual void OnFrameNotification() { m_requests.fetch_or(kResetRequest, std::memory_order_acq_rel); }
    /// Operation 21: takes (clears and answers) the rebuild request.
    virtual bool TakeRebuildRequest() {
        return (m_requests.fetch_and(~kRebuildRequest, std::memory_order_acq_rel) & kRebuildRequest) != 0;
    }
    /// Operation 22: takes the reset request; a taken reset also asks for a rebuild.
    virtual bool TakeResetRequest();
    /// Hands a job to the renderer: `source` is the render graph instance it comes from (or
    /// none), `serial` the frame it was built for, `job` the kept job (may be none). Answers
    /// whether the renderer took it.
    virtual bool KickRenderJob(CQuonSystem* system, IRenderJobSource* source, std::uint8_t serial, IRenderJob* job,
                               bool flag) = 0;

    /// The application's task callback handler, or none.
    ITaskCallbackHandler* GetTaskCallbackHandler() const { return m_taskCallbackHandler; }
    void SetTaskCallbackHandler(ITaskCallbackHandler* handler) { m_taskCallbackHandler = handler; }
    /// The particle system's wind member: present when the renderer answers non-null (the
    /// frame graph then installs the wind callback).
    virtual void* GetWindMember() { return nullptr; }
    /// Hands a screen-layout object's payload to the renderer's screen-layout system; false
    /// when the renderer has none.
    virtual bool RebindScreenLayout(CQuonSystem* system, void* payload) {
        (void)system, (void)payload;
        return false;
    }

    /// Asks for a renderer rebuild at the next main-loop turn (a display change).
    void RequestRebuild() { m_requests.fetch_or(kRebuildRequest, std::memory_order_acq_rel); }
    std::uint32_t GetRequestFlags() const { return m_requests.load(std::memory_order_acquire); }

    static constexpr std::uint32_t kRebuildRequest = 1u;
    static constexpr std::uint32_t kResetRequest = 2u;

protected:
    ~CFrameRendererBase() = default;

private:
    // Written by any thread (display changes, frame notifications), taken by the main loop.
    std::atomic<std::uint32_t> m_requests{0};
    ITaskCallbackHandler* m_taskCallbackHandler = nullptr;
};

/// The frame renderer of `system` (none when it has none or another kind).
CFrameRendererBase* GetFrameRenderer(CQuonSystem* system);

/// A per-frame render job, made by a render graph instance for one frame serial.
class IRenderJob {
public:
    /// Operation 1: gives the job back (its memory goes where the source took it from).
    virtual void Release(CTaskContext* context, CQuonSystem* system) = 0;
    /// Operation 2: the frame serial the job was built for.
    virtual std::uint8_t GetSerial() = 0;
    /// Operation 3: the renderer has taken the job.
    virtual void MarkTaken() = 0;
    /// Operation 6: drops what the job recorded (a reset frame).
    virtual void Reset() = 0;
    /// Operation 7: whether the renderer still uses what the job refers to.
    virtual bool IsStillInUse(std::uint8_t serial, bool cycleEnd) = 0;

protected:
    ~IRenderJob() = default;
};

/// The render graph instance's side of the hand-over.
class IRenderJobSource {
public:
    /// Makes the job of frame `serial`; none when it cannot.
    virtual IRenderJob* CreateJob(CTaskContext* context, CQuonSystem* system, std::uint8_t serial) = 0;
    /// Prepares the instance for a device reset before the next kick.
    virtual void PrepareReset() {}
    /// The instance became the current render graph.
    virtual void OnBecameCurrent() {}
    /// Registers the instance's profiler counters (render profiling on).
    virtual void RegisterProfilerCounters(CQuonSystem* system) { (void)system; }

protected:
    ~IRenderJobSource() = default;
};

/// How the hand-over and the main loop reach render graph records.
struct SRenderGraphRecordOps {
    /// Creates the render graph object of a render graph file hash (one reference); none on failure.
    CObjectRecord* (*create)(CQuonSystem* system, std::uint32_t fileHash) = nullptr;
    /// One set-up step; true once ready (or its set-up failed).
    bool (*proceedSetup)(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) = nullptr;
    /// Whether the record has an instance (false: its set-up failed).
    bool (*hasInstance)(CObjectRecord* record) = nullptr;
    /// The instance as a job source, or none when it makes no jobs.
    IRenderJobSource* (*getJobSource)(CObjectRecord* record) = nullptr;
    /// Adds one reference and one user.
    void (*addReference)(CObjectRecord* record) = nullptr;
    /// Releases one reference and one user (through the handle chain when it has one).
    void (*release)(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) = nullptr;
};

/// Installs the record operations (null: back to the object-record ones); answers the previous
/// ones (null when the defaults were in force).
const SRenderGraphRecordOps* SetRenderGraphRecordOps(const SRenderGraphRecordOps* ops);
/// The record operations in force.
const SRenderGraphRecordOps* GetRenderGraphRecordOps();

/// The hand-over (see the file comment).
class CRenderJobHandOver {
public:
    /// Frame request bits (RequestFrame).
    static constexpr std::uint32_t kFrameNotify = 1u;  ///< renderer frame notification at the boundary
    static constexpr std::uint32_t kFrameReset = 2u;   ///< reset the building job at the cycle end
    /// Hand-over word bit 0: a boundary waits for the renderer to take the prepared job.
    static constexpr std::uint32_t kWaitingForTake = 1u;

    /// Hands over the jobs of `system`'s frames.
    explicit CRenderJobHandOver(CQuonSystem& system);
    ~CRenderJobHandOver();
    CRenderJobHandOver(const CRenderJobHandOver&) = delete;
    CRenderJobHandOver& operator=(const CRenderJobHandOver&) = delete;

    /// Hands the prepared job (or the kept one again) to the renderer; `source` overrides the
    /// current render graph's instance. False when there is no renderer, or nothing new and
    /// the renderer is busy.
    bool KickFrame(IRenderJobSource* source, bool flag);
    /// The frame boundary of the render side: makes `graph` current when given, moves the
    /// frame serial on and, at a job cycle end, makes the building job the prepared one.
    void SwitchRenderGraph(CTaskContext* context, CObjectRecord* graph);
    /// Releases the building job and has `graph`'s instance make the job of the current frame
    /// serial, which becomes the building job; answers it (none when it makes none).
    IRenderJob* SetBuildingFrame(CTaskContext* context, CObjectRecord* graph);
    /// Asks the scheduler to park its workers at the next frame boundary.
    void RequestFramePause();
    /// Whether the pause is asked for and the scheduler is parked. Also true once the scheduler
    /// has left running (a quit or the graph's end), so no wait on it can outlive the graph.
    bool IsFramePauseReached();
    /// Withdraws the pause and waits until the scheduler is no longer parked.
    void LiftFramePause();
    /// Moves the jobs as a kick does (the prepared job becomes the kept one) without handing
    /// anything to the renderer; answers whether a job is kept now.
    bool MoveJobsToKept();
    /// Releases the kept job.
    void ReleaseKeptFrame();
    /// The current render graph with one reference added (the caller releases it), or none.
    CObjectRecord* AcquireCurrentRenderGraph();
    /// Under the hand-over lock: releases the kept job and the current render graph.
    void ReleaseCurrentRenderGraph();

    /// The scheduler the pause waits on (under state bit 27); none outside the loop.
    void SetScheduler(CTaskScheduler* scheduler);
    /// Sets frame request bits (kFrameNotify, kFrameReset) acted on at the next boundary.
    void RequestFrame(std::uint32_t bits) { m_frameRequests.fetch_or(bits, std::memory_order_acq_rel); }
    /// The frame request bits not yet acted on.
    std::uint32_t GetFrameRequests() const { return m_frameRequests.load(std::memory_order_acquire); }
    /// Frames per job cycle (at least 1).
    void SetFramesPerJobCycle(std::uint8_t frames);
    /// The system's configuration flags, which the run's render profiling (bit 29) is read
    /// from; the setter writes the system's.
    void SetConfigFlags(std::uint32_t flags) { m_system.SetConfigFlags(flags); }
    std::uint32_t GetConfigFlags() const { return m_system.GetConfigFlags(); }

    // Views for the loop and for tests; each reads under the hand-over lock.
    IRenderJob* GetBuildingJob();
    IRenderJob* GetPreparedJob();
    IRenderJob* GetKeptJob();
    CObjectRecord* GetCurrentRenderGraph();
    std::uint8_t GetBuiltSerial();
    std::uint8_t GetKickedSerial();
    std::uint32_t GetHandOverWord() const { return m_handOver.load(std::memory_order_acquire); }

private:
    // Step 2 of a kick, with bits 16 and 28 held: the prepared job becomes the kept one (or
    // the kept one stays when it was built for the built serial). Answers whether the kept
    // job is new; `source` and `serial` receive the current graph's instance and serial.
    bool MoveJobsForKick(IRenderJobSource** source, std::uint8_t* serial);
    // A field read under the hand-over lock.
    template <typename T>
    T ReadLocked(const T& field);
    void LockHandOver(CTaskContext* context);
    void UnlockHandOver();
    void ReleaseJob(IRenderJob*& job, CTaskContext* context);
    // Whether the loop's scheduler (bit 27) is set and has left the loop state.
    bool SchedulerLeftRunning();

    CQuonSystem& m_system;
    std::atomic<std::uint32_t>& m_state;
    // Guarded by state bit 16 (and 28 for the kick moves).
    CObjectRecord* m_currentGraph = nullptr;
    IRenderJob* m_building = nullptr;
    IRenderJob* m_prepared = nullptr;
    IRenderJob* m_kept = nullptr;
    std::uint8_t m_builtSerial = 1;
    std::uint8_t m_kickedSerial = 0;
    std::uint8_t m_framesPerJobCycle = 1;
    std::uint8_t m_cycleCounter = 0;
    // Guarded by state bit 27.
    CTaskScheduler* m_scheduler = nullptr;
    std::atomic<std::uint32_t> m_handOver{0};
    std::atomic<std::uint32_t> m_frameRequests{0};
};

} // namespace quon
