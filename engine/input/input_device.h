#pragma once
// What the three device kinds share: the creation context, the process-wide device lists
// (at most 16 live devices per kind, each taking the lowest free slot number 0..15, changed
// only under the core services' global lock), and the base of a device object.
//
//   SInputContext context{window, input.get(), 0, true};
//   CInputPad* pad = CreateInputPad(context);     // reference count 1, or null
//   UpdateInputPad(pad);                          // once per frame
//   pad->Release();                               // the last release destroys it

#include "engine/core/services/resource_base.h"
#include "platform/input/input_system.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jxgl {

/// Given at creation: the window for the cooperative level, the input system, and whether
/// the devices-by-identity interface is used (false: pads read game pads by user index).
struct SInputContext {
    void* window = nullptr;
    platform::input::IInputSystem* system = nullptr;
    uint32_t cooperativeFlags = 0;
    bool directInput = true;
};

/// Most live devices of one kind.
inline constexpr int32_t kMaxInputDevices = 16;

class CInputDevice;

/// A device list: head, live count, mask of used slot numbers.
struct SInputDeviceList {
    CInputDevice* head = nullptr;
    int32_t count = 0;
    uint16_t slotMask = 0;
};

/// The base of pads, mice and keyboards: the OS-object count, the device, its identity and
/// the list links. The final release unacquires and closes the device, unlinks it, frees its
/// slot and its memory, under the global lock.
class CInputDevice : public COsObject {
public:
    /// The slot number (the player index towards the game).
    int32_t GetSlot() const { return m_slot; }
    /// The device's identity.
    const platform::input::DeviceIdentity& GetIdentity() const { return m_identity; }
    void OnFinalRelease() override;

    /// Whether a device of the list already has this instance identity (global lock held).
    static bool IsInstanceOpen(const SInputDeviceList& list, const std::array<uint8_t, 16>& instance);
    /// `size` zeroed bytes from the core services' allocator (tag {3, 0}), or null.
    static void* Allocate(std::size_t size);
    /// Destroys a device that was never linked (creation failed after allocation).
    static void Discard(CInputDevice* device);
    /// Makes a device of the first attached device of `kind` that is not yet in `list` and
    /// opens: `make(memory, identity)` constructs it (answering the object) in memory from
    /// Allocate; then it is linked and acquired. Null when none is left or the list is full.
    /// The caller holds the global lock.
    template <typename Make>
    static CInputDevice* CreateFromSystem(SInputDeviceList& list, platform::input::IInputSystem* system,
                                          platform::input::DeviceKind kind, std::size_t size, Make&& make);

protected:
    CInputDevice(SInputDeviceList& list, platform::input::IInputSystem* system) : m_list(list), m_system(system) {}
    ~CInputDevice() override = default;
    /// Links the device into its list with the lowest free slot and count 1, then acquires
    /// it; false when the list is full (the caller destroys it). Global lock held.
    bool Link(uint64_t device, const platform::input::DeviceIdentity& identity);
    /// Extra clean-up of a kind, under the global lock, before the slot is freed.
    virtual void OnDestroy() {}

    SInputDeviceList& m_list;
    platform::input::IInputSystem* m_system;
    uint64_t m_device = 0;  ///< the system's device id; 0 for a game pad by user index
    platform::input::DeviceIdentity m_identity;
    CInputDevice* m_prev = nullptr;
    CInputDevice* m_next = nullptr;
    int32_t m_slot = -1;
};

template <typename Make>
CInputDevice* CInputDevice::CreateFromSystem(SInputDeviceList& list, platform::input::IInputSystem* system,
                                             platform::input::DeviceKind kind, std::size_t size, Make&& make) {
    if (list.count >= kMaxInputDevices) return nullptr;
    std::vector<platform::input::DeviceIdentity> found;
    system->EnumerateDevices(kind, found);
    for (const auto& identity : found) {
        if (IsInstanceOpen(list, identity.instance)) continue;
        const uint64_t device = system->OpenDevice(identity.instance);
        if (device == 0) continue;
        void* memory = Allocate(size);
        CInputDevice* object = memory != nullptr ? make(memory, identity) : nullptr;
        if (object != nullptr && object->Link(device, identity)) return object;
        system->CloseDevice(device);
        if (object != nullptr) Discard(object);
        return nullptr;
    }
    return nullptr;
}

} // namespace jxgl
