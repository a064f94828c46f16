#pragma once
// FrameSync: the frame job that opens every frame of the frame task graph. It paces the
// frame to the frame parameter object's "FramePerSecond" while its worker runs other ready
// tasks, measures the frame into the frame parameter object (start counters, steps and busy
// times with two frames of history) and the view clock, clears the per-frame lists, updates
// input, the object stack's top entry, the octree manager and the sound scene, installs the
// particle wind callback over the view, lets the camera controller and the task callback
// handler react, and runs the stage, event and sequence steps (frame_steps.h).
//
//   quon::RegisterTypeInfo(system, quon::kFrameSyncTypeHash, quon::GetFrameSyncTypeInfo());
//   quon::SetFrameCounterSource(&virtualClock);   // tests: pace on a clock they drive
//
// Releasing the node uninstalls the wind callback it installed, so the particle system never
// samples a freed node.

#include "engine/scene/frame/jobs/frame_steps.h"
#include "engine/scene/frame/node/task_node_type_info.h"

#include <cstdint>
#include <mutex>

namespace platform {
class Clock;
}

namespace quon {

inline constexpr std::uint32_t kFrameSyncTypeHash = 0xAB5B4109u;
/// The object that receives the frame step in its fifth word.
inline constexpr std::uint32_t kFrameStepTargetNameHash = 0x7DC63959u;
/// The object whose update member runs every frame.
inline constexpr std::uint32_t kFrameUpdateHolderNameHash = 0x1EB0A3A7u;

/// Paces frames on `clock` (nanoseconds, 10^9 ticks per second) instead of the engine's time
/// counter; none restores the time counter.
void SetFrameCounterSource(const platform::Clock* clock);
/// The counter FrameSync reads now and its ticks per second.
std::uint64_t ReadFrameCounter();
std::uint64_t GetFrameCounterFrequency();

/// What an object stack's top entry's child offers FrameSync (its first operation).
class IFrameStackEntry {
public:
    virtual void RunFrame(CTaskContext* task, CQuonSystem* system, CObjectRecord* top, std::uint32_t frameRate,
                          CObjectRecord* const* arguments, std::uint32_t countAndFlags) = 0;

protected:
    ~IFrameStackEntry() = default;
};

/// What the object named kFrameUpdateHolderNameHash offers: its update member (none: nothing).
class IFrameUpdateHolder {
public:
    virtual class IFrameUpdateMember* GetUpdateMember() = 0;

protected:
    ~IFrameUpdateHolder() = default;
};
class IFrameUpdateMember {
public:
    virtual void UpdateFrame(CTaskContext* task, CQuonSystem* system) = 0;

protected:
    ~IFrameUpdateMember() = default;
};

/// The "TaskGraphCPU" counter: busy ticks of the frames after the first.
struct SFramePerformanceCounter {
    std::mutex lock;
    std::uint64_t samples[10] = {};
    std::uint64_t count = 0;
    std::uint64_t maximum = 0;
    std::uint64_t minimum = ~std::uint64_t{0};
    std::uint64_t average = 0;
    /// Stores a sample at position count mod 10; recomputes the average when that was 0.
    void Add(std::uint64_t ticks);
};

/// The wind hook context: the system and the view's instance.
struct SFrameSyncWindContext {
    CQuonSystem* system = nullptr;
    void* view = nullptr;
};

/// The node (fields after the task-node header, see the file comment).
class CFrameSyncTaskNode final : public ITaskNode {
public:
    static constexpr std::uint32_t kClearSlots = 8;
    static constexpr std::uint32_t kFixedStageArguments = 7;

    void Run(CTaskGraphTask* task) override;
    bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint8_t* missing) override;

    const SFrameBlock& GetFrameBlock() const { return m_frame; }
    /// The context the wind callback is installed with.
    const SFrameSyncWindContext* GetWindContext() const { return &m_wind; }
    std::uint32_t GetMemoryKind() const { return m_memoryKind; }
    std::int32_t GetSavedFrameRate() const { return m_savedFrameRate; }
    SFramePerformanceCounter& GetPerformanceCounter() { return m_performance; }

private:
    friend class CFrameSyncTypeInfo;
    // Calls `visit` on every held record in polling order (single references, then the
    // arrays, then the clear slots) until it answers false.
    template <class Visit>
    bool VisitHeld(Visit&& visit);
    void Release(CTaskContext* context, CQuonSystem* system);

    std::uint32_t m_memoryKind = 1;
    CQuonSystem* m_system = nullptr;  // the creation's, for runs outside the scheduler
    CObjectRecord* m_inputManager = nullptr;
    CObjectRecord* m_objectStack = nullptr;
    CObjectRecord* m_frameStepTarget = nullptr;
    CObjectRecord* m_clearLists[kClearSlots] = {};
    CObjectRecord** m_gmloArguments = nullptr;
    CObjectRecord** m_ofsRenderLists = nullptr;
    CObjectRecord** m_terrainDeformLists = nullptr;
    SFrameBlock m_frame;
    std::uint32_t m_clearCount = 0;
    std::uint32_t m_gmloCount = 0;
    std::uint32_t m_ofsRenderCount = 0;
    std::uint32_t m_terrainDeformCount = 0;
    std::int32_t m_savedFrameRate = 0;
    std::uint32_t m_flag = 0;
    SFrameSyncWindContext m_wind;
    SFramePerformanceCounter m_performance;
};

/// The FrameSync type info (built on first use).
CTaskNodeTypeInfo* GetFrameSyncTypeInfo();

/// The wind the FrameSync callback answers at `position` (context: SFrameSyncWindContext): the
/// view's wind ring at time 0 plus its local wind, scaled by its wind scale.
bool SampleFrameSyncWind(void* context, CQuonSystem* system, const float position[3], float out[3]);

} // namespace quon
