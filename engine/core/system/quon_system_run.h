#pragma once
// The engine's main loop. The application hands its main thread to it once start-up is done;
// it creates the frame's task graph and render graph objects, starts the task scheduler on
// the task graph and then turns until the scheduler's state word leaves running (the graph
// finished, or the application's quit wrote 0 into it):
//
//   quon::SMainLoopParams params = quon::MakeApplicationLoopParams(processors);
//   system.Run(params);                  // the system's own loop; returns when the graph has finished
//   system.MainLoop().Quit();            // from any thread: ends the run at its next turn
//
// Each turn lets the renderer poll, rebuilds the renderer when it asks (pausing the frame
// graph at a frame boundary), kicks the prepared render job when the renderer can take it
// and its render lock is free, and after a kick or 16 turns without one runs the frame step.
// A turn that kicked nothing sleeps 1 ms. The frame graph itself runs on the scheduler's
// workers without waiting for the loop; its nodes reach the render side through HandOver().
//
// Threads: Run, RebuildRenderer and the kicks run on the calling (main) thread only.

#include "engine/core/task/render_job.h"
#include "engine/core/task/task_scheduler.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CQuonSystem;
class CResourceServiceTask;
struct CObjectRecord;

/// Name of the object whose type rebuilds the objects that own renderer resources.
inline constexpr std::uint32_t kRendererResourceOwnerName = 0xE1B6A687u;
/// Turns without a kick after which the loop runs a frame step anyway.
inline constexpr std::uint32_t kIdleTurnsPerFrameStep = 16;

/// A type whose objects own renderer resources: the rebuild calls it for the object named
/// kRendererResourceOwnerName while the frame graph is paused.
class IRendererResourceOwnerType {
public:
    virtual void RebuildRendererResources(CObjectRecord* record, CQuonSystem* system) = 0;

protected:
    ~IRendererResourceOwnerType() = default;
};

/// The frame callback: called with the system after every frame step.
class IFrameCallback {
public:
    virtual void OnFrameStep(CQuonSystem* system) = 0;

protected:
    ~IFrameCallback() = default;
};

/// The frame kick: where the loop's frame step hands pending resource work. With a resource
/// worker index of 0 or more the work goes to the resource service task on the scheduler's
/// kick worker; otherwise (the application's -1), or when the task cannot be made, a pending
/// request or release wakes the resource scheduler thread.
class CFrameKick {
public:
    /// Starts the record for the started `scheduler`. The service task comes from the
    /// scheduler's arena (tasks must lie near their workers), not from `allocator`, which the
    /// record only keeps.
    void Init(CQuonSystem* system, CTaskScheduler* scheduler, jxgl::IMemoryAllocator* allocator,
              std::int32_t resourceWorkerIndex, std::uint32_t kickWorker);
    /// One frame step: queues the service task when work is pending and wakes a worker, or
    /// wakes the resource scheduler thread. Counts the steps.
    void RunFrame(CTaskScheduler* scheduler, CQuonSystem* system);
    /// Ends the record: tears the service task down once no run of it is under way.
    void Stop();

    std::uint64_t GetFrameSteps() const { return m_frameSteps.load(std::memory_order_relaxed); }
    std::uint32_t GetKickWorker() const { return m_kickWorker; }
    jxgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }
    /// Whether the record holds a resource service task.
    bool HasServiceTask() const { return m_service.load(std::memory_order_acquire) != nullptr; }

private:
    std::atomic<std::uint64_t> m_frameSteps{0};
    std::atomic<CResourceServiceTask*> m_service{nullptr};
    CTaskScheduler* m_scheduler = nullptr;  // the service task's
    jxgl::IMemoryAllocator* m_allocator = nullptr;
    std::uint32_t m_kickWorker = 0;
    std::int32_t m_resourceWorker = -1;
};

/// What Run takes.
struct SMainLoopParams {
    std::uint32_t taskGraphHash = 0xBD13A52Eu;    ///< value of the task graph object's first property
    std::uint32_t renderGraphHash = 0x4C54A89Cu;  ///< value of the render graph object's first property
    STaskSchedulerParams scheduler;
    bool taskProfiling = false;    ///< per-node timing slots of the task graph (configuration bit 28)
    bool renderProfiling = false;  ///< configuration bit 29
    std::int32_t resourceWorkerIndex = -1;
    std::int32_t basePriority = 0;
    IFrameCallback* frameCallback = nullptr;
    /// Memory of the scheduler's workers and tasks (null: the system's main allocator).
    jxgl::IMemoryAllocator* schedulerAllocator = nullptr;
    /// Creates the task graph object (one reference); null: CQuonSystem::CreateTaskGraphObject.
    CObjectRecord* (*createTaskGraph)(CQuonSystem* system, std::uint32_t fileHash) = nullptr;
};

/// The application's run parameters: max(1, min(processors - 1, 16)) workers, 512 KiB stacks.
SMainLoopParams MakeApplicationLoopParams(std::uint32_t processors);

/// The main loop (see the file comment).
class CMainLoop {
public:
    explicit CMainLoop(CQuonSystem& system);
    CMainLoop(const CMainLoop&) = delete;
    CMainLoop& operator=(const CMainLoop&) = delete;

    /// Runs the loop; returns when the frame graph has finished, at once in the wrong phase
    /// (registry open, packages not built, already running) or without a frame renderer.
    void Run(const SMainLoopParams& params);
    /// Rebuilds the renderer's resources with the frame graph paused at a frame boundary.
    void RebuildRenderer();
    /// The application's quit: writes 0 into the running scheduler's state word, so the loop
    /// ends after its turn and the graph at its next frame boundary. Any thread; nothing when
    /// no loop runs.
    void Quit();

    /// The render-job hand-over the frame nodes and the renderer use.
    CRenderJobHandOver& HandOver() { return m_handOver; }
    /// The frame kick (its frame-step count).
    const CFrameKick& FrameKick() const { return m_frameKick; }
    /// Whether the calling thread of Run is inside the turning loop.
    bool IsTurning() const { return m_turning.load(std::memory_order_acquire); }

private:
    void Turn(std::uint32_t& idleTurns, IFrameCallback* callback);
    void Teardown(std::uint32_t savedConfig);
    void FrameStep();

    CQuonSystem& m_system;
    CRenderJobHandOver m_handOver;
    CFrameKick m_frameKick;
    CFrameRendererBase* m_renderer = nullptr;  // the system's renderer as Run found it
    CTaskScheduler* m_scheduler = nullptr;     // the run's scheduler; written under state bit 27
    std::atomic<bool> m_turning{false};
};

} // namespace quon
