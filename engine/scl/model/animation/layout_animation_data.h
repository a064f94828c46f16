#pragma once
// CLayoutAnimationData: one animation definition of a layout file.
//
// A definition names the pane groups it drives (targets), its frame range, its channel
// flags and the frame events it raises. Playable instances (CLayoutAnimation) point at one.
// Like pane groups, definitions live in the layout's memory source and keep their arrays in
// one fixed block unless they were made growable.

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/layout_array.h"
#include "engine/scl/base/layout_fixed_storage.h"
#include "engine/scl/base/layout_memory.h"

#include <cstdint>

namespace jxgl::scl {

class CLayout;
class CPaneGroup;

/// An event raised when playback passes a frame.
struct SLayoutFrameEvent {
    uint32_t frameOffset = 0;  ///< frames after the definition's start frame
    uint8_t payload[20] = {};
    uint32_t value = 0;
    int8_t code = 0;
};

/// An animation definition carved from a layout's memory source.
class CLayoutAnimationData final : public jxgl::CResource {
public:
    /// Longest name a fixed-storage definition holds.
    static constexpr uint32_t kMaxFixedName = 40;
    /// Flag bit: the arrays grow on their own.
    static constexpr uint32_t kGrowableFlag = 1u << 13;

    ~CLayoutAnimationData() override;
    /// Runs the destructor and returns the object to its memory source.
    void OnFinalRelease() override;

    /// Stores the name; in fixed storage a name over 40 characters leaves the old one.
    void SetName(const char* text);
    /// Room for `targets` target groups and `events` frame events (and the name).
    void Reserve(CAllocatorHandle* handle, uint32_t targets, uint32_t events);
    /// Back to the defaults: every flag bit 0..11, frames 0, sub-elements 0..9999, code 1;
    /// targets, events and name emptied.
    void Reset();
    /// Reset, then the storage goes back and the layout is forgotten.
    void ReleaseStorage();

    /// Adds a target group with a reference of its own; false when there is no room.
    bool AddTarget(CPaneGroup* group);
    /// Adds a frame event; false when there is no room.
    bool AddFrameEvent(const SLayoutFrameEvent& event) { return m_events.Push(event); }

    const char* Name() const;
    uint16_t NameLength() const { return m_nameLength; }
    uint32_t TargetCount() const { return m_targets.Count(); }
    CPaneGroup* Target(uint32_t index) const { return index < m_targets.Count() ? m_targets[index] : nullptr; }
    uint32_t EventCount() const { return m_events.Count(); }
    const SLayoutFrameEvent& Event(uint32_t index) const { return m_events[index]; }

    uint32_t channelWord = 0x7F;  ///< the seven channel enables
    uint16_t startFrame = 0;
    uint16_t endFrame = 0;
    uint32_t flags = 0;           ///< bits 0..11 from the file; bit 13 growable
    int32_t animationCode = 1;
    int16_t firstSubElement = 0;
    int16_t lastSubElement = 9999;

    CLayout* Layout() const { return m_layout; }

private:
    friend CLayoutAnimationData* CreateAnimationData(SLayoutMemory*, CLayout*, bool);
    CLayoutAnimationData() = default;
    bool Growable() const { return (flags & kGrowableFlag) != 0; }

    CLayoutArray<char> m_name;
    CLayoutArray<CPaneGroup*> m_targets;
    CLayoutArray<SLayoutFrameEvent> m_events;
    SLayoutMemory* m_memory = nullptr;
    int32_t m_memoryMode = 0;
    CLayout* m_layout = nullptr;
    uint16_t m_nameLength = 0;
    SLayoutFixedBlock m_block;
};

/// A definition with one reference carved from `memory`; null when it has no room.
CLayoutAnimationData* CreateAnimationData(SLayoutMemory* memory, CLayout* layout, bool growable);

} // namespace jxgl::scl
