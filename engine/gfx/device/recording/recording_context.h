#pragma once
// jxgl::CRecordingContext: a context that records commands instead of sending them.
//
// Recorders append command words at the write cursor of one buffer; FlushCommands closes
// the words since the last hand-over into a segment and queues it in a ring; the
// dispatcher thread "SynergisticDispatcherTask" takes segments and replays them word by
// word through the opcode table onto the replay context. A segment that ends a command
// list leaves a pending entry that the presenting thread executes in order (ExecutePending).
// Stream markers and fences let any thread wait for recorded work.
//
// Threads: one recording thread (writes the buffer, advances the ring's write count,
// appends pending entries); the dispatcher (advances the read count, fills payload slots,
// overwrites marker words); waiters (read marker words and payloads).
//
//   device.RecordCommand(...);            // recorders write words
//   device.FlushCommands(true);           // hand them over, closing the list
//   device.ExecutePending(count, true, nullptr);

#include "engine/gfx/device/context/graphics_context.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::os {
class Semaphore;
class Thread;
}
namespace platform::gpu {
class GpuCommandList;
}

namespace jxgl {

class CGpuResource;

/// Kinds of pending entries (work for the immediate context, in order).
enum class E_PendingKind : uint32_t {
    CommandList = 0, FenceEnd = 1, TimestampEnd = 2, PerfEventBegin = 3, PerfEventEnd = 4,
    StatisticsBegin = 5, StatisticsEnd = 6,
};

/// A payload that says "nothing to execute".
inline constexpr uint64_t kPendingNothing = ~uint64_t{0};

/// One queued segment.
struct RingEntry {
    const uint32_t* begin = nullptr;
    const uint32_t* end = nullptr;
    CGraphicsContext* replayContext = nullptr;
    std::atomic<uint64_t>* payloadSlot = nullptr;  ///< the pending entry's payload, or null
};

/// One piece of work for the immediate context. The payload is written once by the
/// dispatcher (command lists) or at append time (the others) and read by ExecutePending.
struct PendingEntry {
    E_PendingKind kind = E_PendingKind::CommandList;
    std::atomic<uint64_t> payload{0};
};

/// Replays the words [begin, end) onto a context through the opcode table; answers false
/// (stopping there) at an opcode outside 0..105 or a command that runs past the end.
bool ReplayCommands(CGraphicsContext& context, uint32_t* begin, uint32_t* end);

class CRecordingContext : public CGraphicsContext {
public:
    CRecordingContext();
    ~CRecordingContext() override;

    bool Init(const ContextConfig& config, IMemoryAllocator* allocator, CLockObject* lock) override;
    bool CreateResources(const ContextResourceConfig& config, CGraphicsDevice* device, uint32_t frameCount) override;
    void ReleaseResources() override;
    bool AllocConstantShadow(uint32_t stage, uint32_t slot, uint32_t keepBytes, uint32_t newSize) override;

    // --- recording ------------------------------------------------------------------------
    /// Room for `words` more words before the low-water mark forces a hand-over; callers of
    /// variable-size commands check it and flush first.
    bool HasRoomFor(uint32_t words) const;
    /// Makes room for a command of `words` words (a low-water hand-over when needed); false
    /// when even an empty buffer would not hold it before the low-water mark.
    bool EnsureRoom(uint32_t words);
    /// Appends a command's words, handing the stream over first when they would pass the
    /// low-water mark.
    void Write(const uint32_t* words, uint32_t count);
    void Write(uint32_t word) { Write(&word, 1); }
    void Write64(uint64_t value) {
        const uint32_t words[2] = {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
        Write(words, 2);
    }
    /// Appends a whole command, flushing first when it would pass the low-water mark;
    /// false (nothing written) for a command longer than the low-water margin.
    bool RecordCommand(const uint32_t* words, uint32_t count);

    /// Hands the words since the last hand-over to the dispatcher; with closeList the
    /// segment also ends the current command list.
    void FlushCommands(bool closeList);
    /// Starts a frame's stream (at start-up and after present).
    void ResetCommandStream(uint32_t frame);
    /// Executes pending entries executed..upTo-1; reports the ticks spent waiting.
    void ExecutePending(int32_t upTo, bool endOfFrame, uint64_t* waitTicks);
    /// Entries appended this frame.
    uint32_t PendingCount() const { return m_pendingCount; }
    uint32_t PendingExecuted() const { return m_pendingExecuted; }

    // --- markers and fences ---------------------------------------------------------------
    uint64_t InsertStreamMarker();
    bool IsStreamMarkerPassed(uint64_t handle) const;
    bool PollStreamMarker(uint64_t handle);
    void WaitStreamMarker(uint64_t handle);
    uint64_t InsertFence();
    bool IsFencePassed(uint64_t handle);
    bool PollFence(uint64_t handle, bool flushContext);
    void WaitFence(uint64_t handle);
    /// The pool of fences in use (advanced once per frame by the frame timing).
    void SetTimestampFrame(uint32_t frame) { m_timestampFrame = frame; }
    uint32_t TimestampFrame() const { return m_timestampFrame; }

    // --- objects that outlive their commands -----------------------------------------------
    /// Keeps `object`, whose last reference went, until the dispatcher has replayed every
    /// command recorded so far (the caller has already recorded letting go of it), handing
    /// those commands over now; false, keeping nothing, while no stream runs.
    bool RetireAfterReplay(CGpuResource* object);
    /// Destroys the kept objects the replay has passed (all of them once the dispatcher is
    /// stopped).
    void CollectRetired();
    size_t RetiredCount() const { return m_retired.size(); }

    // --- inspection -----------------------------------------------------------------------
    CGraphicsContext* ReplayContext() const { return m_replayContext; }
    const uint32_t* BufferStart() const { return m_buffer; }
    const uint32_t* WriteCursor() const { return m_writeCursor; }
    uint32_t FlushCount() const { return m_flushCount; }
    uint32_t WrapCount() const { return m_wrapCount; }
    uint32_t RingFullWaits() const { return m_ringFullWaits; }
    uint32_t CommandListsThisFrame() const { return m_commandListsThisFrame; }
    uint32_t Generation() const { return m_generation; }
    /// True while the dispatcher thread runs.
    bool HasDispatcher() const { return m_dispatcher != nullptr; }
    /// Holds the dispatcher before it replays the next segment (tests of a full ring).
    void PauseDispatcher(bool paused) { m_dispatcherPaused.store(paused, std::memory_order_release); }

protected:
    /// The first execution of a frame on the immediate context (context lock held).
    virtual void OnExecuteFrameBegin() {}
    /// The frame's last execution (context lock held).
    virtual void OnExecuteFrameEnd() {}
    /// Creates the replay context (a deferred context of the GPU device).
    virtual CGraphicsContext* CreateReplayContext(const ContextResourceConfig& config);
    void StopDispatcher();
    /// Appends words without the low-water check (markers and list openings, which the
    /// low-water margin always has room for).
    void WriteRaw(const uint32_t* words, uint32_t count);
    uint32_t DispatcherMain();
    PendingEntry* AppendPending(E_PendingKind kind, uint64_t payload);

    std::unique_ptr<platform::os::Thread> m_dispatcher;
    std::unique_ptr<platform::os::Semaphore> m_semaphore;
    CGraphicsContext* m_replayContext = nullptr;
    ContextConfig m_fullConfig;
    ContextResourceConfig m_streamConfig;

    uint32_t* m_buffer = nullptr;
    uint32_t* m_bufferEnd = nullptr;
    uint32_t* m_writeCursor = nullptr;
    uint32_t* m_segmentStart = nullptr;
    uint32_t* m_listStart = nullptr;
    int32_t m_flushCountdown = 0;
    bool m_forceLowWater = false;
    uint32_t m_frameIndex = 0;
    uint32_t m_generation = 0;

    RingEntry* m_ring = nullptr;
    uint32_t m_ringSize = 0;
    /// Written by the recording thread after the entry is filled (release); read by the
    /// dispatcher (acquire), so the dispatcher sees the entry and the words it points at.
    std::atomic<uint32_t> m_ringWrite{0};
    /// Written by the dispatcher after it has replayed an entry (release); read by the
    /// recording thread (acquire) before it reuses the entry.
    std::atomic<uint32_t> m_ringRead{0};
    std::atomic<bool> m_dispatcherPaused{false};

    PendingEntry* m_pending = nullptr;
    uint32_t m_pendingCapacity = 0;
    uint32_t m_pendingCount = 0;
    uint32_t m_pendingExecuted = 0;

    platform::gpu::GpuQuery** m_fenceQueries = nullptr;  // frames x fencesPerFrame
    uint64_t* m_fenceMarkers = nullptr;
    uint32_t* m_fenceCounts = nullptr;
    uint32_t m_timestampFrame = 0;

    /// Objects kept until the ring's read count reaches `ring` (recording thread only).
    struct SRetired {
        CGpuResource* object;
        uint32_t ring;
    };
    std::vector<SRetired> m_retired;

    uint32_t m_flushCount = 0, m_wrapCount = 0, m_ringFullWaits = 0, m_commandListsThisFrame = 0;
    uint64_t m_bytesUsed = 0;
};

} // namespace jxgl
