#pragma once
// The validating null GPU device: the headless backend of the GPU device interface.
//
// Resources are CPU bytes (one byte array per subresource) that maps, updates and copies
// really read and write; a write-discard map hands out bytes filled with 0xCD so code that
// relies on old contents shows up. Draws and dispatches are checked against the bound
// pipeline (a program of the needed stages, a topology, an input layout for a vertex
// program with inputs, patch lists only with hull and domain programs) and logged; refused
// ones are counted and logged with their reason. Deferred contexts keep their own state
// and log; a finished command list carries the log, draw count and ended queries to the
// immediate context that executes it. Queries complete on a simulated timeline: every End
// on the immediate context (direct or through a command list) gets the next tick, and the
// GPU has finished a tick once `completionLag` GetData polls have passed since it was
// submitted (0: at once). Creation calls can be made to fail (the Nth from now), and the
// device can be lost.
//
//   auto* device = platform::gpu::NullGpuDevice::Create();
//   device->FailCreationAt(2);            // the second creation from now fails
//   ...
//   EXPECT_EQ(device->CallLog().back(), "Draw 3 0");
//   device->Release();

#include "platform/gpu/gpu_device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gpu {

class NullGpuDevice : public IGpuDevice {
public:
    /// A new device with one reference; its immediate context exists from the start.
    static NullGpuDevice* Create();

    // --- fault injection ----------------------------------------------------------------
    /// The `nth` creation call from now (1 = the next) fails with `hr`; 0 cancels.
    virtual void FailCreationAt(uint32_t nth, HResult hr = E_OUTOFMEMORY) = 0;
    /// Every later call that can fail answers kErrorDeviceRemoved.
    virtual void LoseDevice() = 0;
    /// Creation calls made so far (failed ones included).
    virtual uint32_t CreationCalls() const = 0;
    /// The device's memory for buffer and texture storage (1 GiB at creation): a creation
    /// that would pass it beside the resources alive answers E_OUTOFMEMORY.
    virtual void SetStorageMemory(uint64_t bytes) = 0;

    /// What the display answers: the compositor's refresh rate and the closest mode's
    /// (a denominator of 0 makes that query fail). Both fail at creation.
    virtual void SetDisplayTiming(uint32_t compositionNumerator, uint32_t compositionDenominator,
                                  uint32_t modeNumerator, uint32_t modeDenominator) = 0;

    /// What the display's mode list answers: `answer` and, when it succeeds, `modes` (of any
    /// format; the query keeps those of the asked format). kErrorNotCurrentlyAvailable at
    /// creation.
    virtual void SetDisplayModes(HResult answer, std::vector<DisplayModeDesc> modes) = 0;

    /// Whether exclusive full screen can be had (true at creation): when not, a swap chain
    /// made for full screen and a switch to full screen answer kErrorNotCurrentlyAvailable.
    virtual void SetFullscreenAvailable(bool available) = 0;

    // --- what the device saw ------------------------------------------------------------
    /// Every call in order, one line each ("Draw 3 0", "Map buffer WriteDiscard", ...).
    virtual std::vector<std::string> CallLog() const = 0;
    virtual void ClearCallLog() = 0;
    /// Turns the call log on or off (on at creation).
    virtual void SetCallLogEnabled(bool on) = 0;
    /// Draws and dispatches executed on the immediate context.
    virtual uint32_t ExecutedDraws() const = 0;
    /// Calls refused by validation, with their reasons.
    virtual std::vector<std::string> Errors() const = 0;
    /// Objects alive (created and not yet deleted), the immediate context not counted.
    virtual int32_t LiveObjects() const = 0;
    /// Presents of every swap chain.
    virtual uint32_t PresentCount() const = 0;

    // --- simulated timeline -------------------------------------------------------------
    /// GetData polls after which a submitted tick counts as finished.
    virtual void SetCompletionLag(uint32_t polls) = 0;
    /// Ticks submitted so far (one per End on the immediate context).
    virtual uint64_t SubmittedTicks() const = 0;

    // --- resource bytes -----------------------------------------------------------------
    /// The bytes of a subresource of a buffer or texture made by a null device (null when
    /// out of range). For tests that check what reached a resource.
    static std::vector<uint8_t>* Bytes(GpuObject* resource, uint32_t subresource);
    /// The elements a null input layout was made from (null for another object).
    static const std::vector<InputElementDesc>* LayoutElements(GpuInputLayout* layout);
    /// The reflection a null program was made from (null for another object).
    static const struct ShaderReflection* Reflection(GpuShader* shader);
};

} // namespace platform::gpu
