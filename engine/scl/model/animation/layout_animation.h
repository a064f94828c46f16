#pragma once
// CLayoutAnimation: a playable instance of a layout animation, and the file animation that
// plays a definition read from a layout file.
//
// The state word holds the play mode (once, loop, time-driven), whether Apply is due, whether
// the end frame was reached, and, from bit 7 up, the channel enables the file animation hands
// to the panes of its target groups. A layout owns its animation instances; the animation id
// callers use is the index in the layout's animation array.

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/base/layout_memory.h"
#include "engine/scl/model/pane/pane.h"

#include <cstdint>

namespace jxgl::scl {

class CLayoutAnimationData;

/// The playable animation base.
class CLayoutAnimation : public jxgl::CResource {
public:
    /// State bits.
    enum : uint32_t {
        kPlayOnce = 0x1,
        kPlayLoop = 0x2,
        kTimeDriven = 0x4,
        kFrameChanged = 0x8,
        kEndReached = 0x10,
        kExactFrame = 0x20,
        kFinished = 0x40,
        kChannelShift = 7,  ///< channel enables occupy bits 7..23
    };

    /// Drops the definition and the allocator.
    ~CLayoutAnimation() override;
    /// Destroys the object and returns it to its pool.
    void OnFinalRelease() override;
    /// Pushes the current frame into the panes.
    virtual void Apply() = 0;
    /// Back to the cleared values: kind -1, speed 1, no step, no data.
    virtual void Clear();

    // --- playback --------------------------------------------------------------------------
    /// Starts playing (mode 0 once, 1 loop) at speed 1 unless already playing; `rewind` goes
    /// back to the start. Applies the frame at once.
    void Play(int32_t mode, bool rewind) { PlayWithSpeed(mode, 1.0f, rewind); }
    /// Play at `speed`; rewinding a backward animation goes to the end frame.
    void PlayWithSpeed(int32_t mode, float playSpeed, bool rewind);
    /// Seeks to `frame` for the next Apply; without `clamp` Apply shows it unclamped.
    void SetFrame(float frame, bool clamp);
    /// Stops playing; the end and finished marks stay.
    void Stop() { state &= ~(kPlayOnce | kPlayLoop | kTimeDriven | kFrameChanged); }
    /// One update step of `dt` seconds (once: hold the bound for a step, then finish; loop:
    /// wrap through [start, end + 1)); fires the frame events passed.
    void Step(float dt);
    bool IsPlaying() const { return (state & (kPlayOnce | kPlayLoop)) != 0; }
    bool IsFrameEnd() const { return (state & kEndReached) != 0; }

    /// The definition played, or null.
    CLayoutAnimationData* Data() const { return m_data; }
    int32_t Kind() const { return m_kind; }

    uint32_t state = 0;
    float currentFrame = 0.0f;
    float fixedStep = 0.0f;
    float startFrame = 0.0f;
    float endFrame = 0.0f;
    float speed = 1.0f;

protected:
    CLayoutAnimation(SLayoutMemory* pool, int32_t poolMode, CAllocatorHandle* allocator);
    void FireFrameEvents(float from, float to);

    int32_t m_kind = -1;
    SLayoutMemory* m_pool = nullptr;
    int32_t m_poolMode = 0;
    CAllocatorHandle* m_allocator = nullptr;  ///< counted
    CLayoutAnimationData* m_data = nullptr;   ///< counted
};

/// The animation made from a layout-file definition (kind 2).
class CLayoutFileAnimation final : public CLayoutAnimation {
public:
    /// When a frame change is due: the frame (as it stands with the exact-frame bit, else held
    /// in start..end) goes to ApplyAnimationBindings of every pane of every target group.
    void Apply() override;
    void Clear() override;

    /// The enable mask the state word's channel bits and the sub-element range give.
    SAnimationEnableMask EnableMask() const;

    int16_t firstSubElement = 0;
    int16_t lastSubElement = 9999;

private:
    friend CLayoutAnimation* CreateLayoutAnimation(SLayoutMemory*, CAllocatorHandle*, CLayoutAnimationData*);
    using CLayoutAnimation::CLayoutAnimation;
};

/// Receives frame events: animation, code, frame offset, value, user data, payload, 20.
using LayoutFrameEventHook = void (*)(CLayoutAnimation* animation, int32_t code, uint32_t frameOffset,
                                      uint32_t value, void* userData, const uint8_t* payload, uint32_t payloadSize);
/// Installs the process-wide frame-event hook for the layout about to be stepped (null
/// function: no events). CLayout::AdvanceLayoutAnimations clears it when its step ends.
void SetLayoutFrameEventHook(LayoutFrameEventHook hook, void* userData);
/// The hook in force and its user data.
LayoutFrameEventHook LayoutFrameEventHookFunction();
void* LayoutFrameEventHookUserData();

/// The channel-enable state bits a definition asks for (already shifted to bit 7 up).
uint32_t ChannelEnablesOf(const CLayoutAnimationData& data);

/// A file animation with one reference built in `pool`, holding references on `data` and
/// `allocator`, with the frames, channel enables and sub-element range of `data`; null when
/// the pool has no room or there is no definition.
CLayoutAnimation* CreateLayoutAnimation(SLayoutMemory* pool, CAllocatorHandle* allocator, CLayoutAnimationData* data);

/// Builds animation instances from definitions in one memory source.
struct SLayoutAnimationFactory {
    SLayoutMemory* memory = nullptr;
    CAllocatorHandle* allocator = nullptr;  ///< counted

    void Init(SLayoutMemory* source, CAllocatorHandle* handle);
    CLayoutAnimation* CreateAnimationInstance(CLayoutAnimationData* data) const {
        return CreateLayoutAnimation(memory, allocator, data);
    }
    void Release();
};

} // namespace jxgl::scl
