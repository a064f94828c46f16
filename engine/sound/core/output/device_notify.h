#pragma once
// The device watch: the flag a default-device change raises (from the platform engine's hook),
// the sticky output-lost flag folded from it, the listeners told when the output comes and
// goes, and the one-producer one-consumer mailbox of the bus callback.
//
//   Jxsl2DeviceNotify notify;
//   engine->SetDefaultDeviceChangedHook(Jxsl2DeviceNotify::DefaultDeviceChangedHook, &notify);
//   if (notify.IsOutputLost(running)) ...  // rebuild the output
#include "engine/sound/core/os_layer.h"
#include "engine/sound/core/shared_routines.h"

#include <atomic>
#include <cstdint>

namespace quon {

/// A device listener: told when the output is ready and when it goes away.
class IJxsl2DeviceListener {
public:
    virtual void OnOutputReady() = 0;
    virtual void OnOutputLost() = 0;
    IJxsl2DeviceListener* nextListener = nullptr;

protected:
    ~IJxsl2DeviceListener() = default;
};

/// {callback, context} of the user's bus callback.
struct Jxsl2BusCallbackRecord {
    void (*function)(void* manager, std::uint32_t busId, void* context) = nullptr;
    void* context = nullptr;
};

struct Jxsl2DeviceNotify {
    /// Flow 0 (render) and role 0 (console) raise the default-device-changed flag.
    void OnDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role);
    /// The platform engine's hook: a change of the default render device.
    static void DefaultDeviceChangedHook(void* self);
    /// Clears the flags and sets the speaker layout from the configuration (2 or 4 channels:
    /// layout 0, 6: layout 1, 8: layout 2). Always 0.
    std::int32_t SetUpDeviceWatch(const std::byte* data, std::uint32_t size, Jxsl2SpeakerAngles& angles);
    /// Folds the change flag (and an engine that does not run) into the sticky output-lost flag.
    bool IsOutputLost(bool engineRunning);

    bool AddListener(IJxsl2DeviceListener* listener);
    bool RemoveListener(IJxsl2DeviceListener* listener);
    void NotifyReady();
    void NotifyLost();

    /// Producer (under the API lock): posts a record; the previous posted one becomes free.
    void PostBusCallback(const Jxsl2BusCallbackRecord& record);
    /// Consumer (the audio thread): the posted record, left posted.
    Jxsl2BusCallbackRecord ReadBusCallback();

    std::atomic<std::uint32_t> defaultDeviceChanged{0};
    std::uint8_t outputLost = 0;
    Jxsl2CriticalSectionLock deviceLock;
    IJxsl2DeviceListener* listeners = nullptr; // guarded by deviceLock
    Jxsl2BusCallbackRecord records[2];
    std::atomic<Jxsl2BusCallbackRecord*> posted{&records[0]};
    std::atomic<Jxsl2BusCallbackRecord*> freeRecord{&records[1]};
};

} // namespace quon
