#include "engine/sound/core/output/device_notify.h"

#include "engine/sound/core/bank/bank_queries.h"
#include "engine/sound/core/bank/resource_format.h"

namespace quon {

void Jxsl2DeviceNotify::OnDefaultDeviceChanged(std::uint32_t flow, std::uint32_t role) {
    // Release: the flag is read by the polling threads.
    if (flow == 0 && role == 0) defaultDeviceChanged.store(1, std::memory_order_release);
}

void Jxsl2DeviceNotify::DefaultDeviceChangedHook(void* self) {
    static_cast<Jxsl2DeviceNotify*>(self)->OnDefaultDeviceChanged(0, 0);
}

std::int32_t Jxsl2DeviceNotify::SetUpDeviceWatch(const std::byte* data, std::uint32_t size, Jxsl2SpeakerAngles& angles) {
    outputLost = 0;
    defaultDeviceChanged.store(0, std::memory_order_release);
    if (Jxsl2ValidateBank(data, size) == nullptr) return 0;
    const std::byte* config = FindChunk(data, size, jxsr::kConfiguration, nullptr);
    if (config == nullptr || Jxsl2ReadU32(config + 4) < 96) return 0;
    switch (Jxsl2ReadU32(config + 8)) {
    case 2: case 4: SetSpeakerLayout(angles, 0); break;
    case 6: SetSpeakerLayout(angles, 1); break;
    case 8: SetSpeakerLayout(angles, 2); break;
    default: break;
    }
    return 0;
}

bool Jxsl2DeviceNotify::IsOutputLost(bool engineRunning) {
    if (defaultDeviceChanged.load(std::memory_order_acquire) != 0 || !engineRunning) outputLost = 1;
    return outputLost != 0;
}

bool Jxsl2DeviceNotify::AddListener(IJxsl2DeviceListener* listener) {
    if (listener == nullptr) return false;
    Jxsl2Locked held(deviceLock);
    IJxsl2DeviceListener** at = &listeners;
    for (; *at != nullptr; at = &(*at)->nextListener) {
        if (*at == listener) return false;
    }
    listener->nextListener = nullptr;
    *at = listener;
    return true;
}

bool Jxsl2DeviceNotify::RemoveListener(IJxsl2DeviceListener* listener) {
    if (listener == nullptr) return false;
    Jxsl2Locked held(deviceLock);
    for (IJxsl2DeviceListener** at = &listeners; *at != nullptr; at = &(*at)->nextListener) {
        if (*at == listener) {
            *at = listener->nextListener;
            listener->nextListener = nullptr;
            return true;
        }
    }
    return false;
}

void Jxsl2DeviceNotify::NotifyReady() {
    Jxsl2Locked held(deviceLock);
    for (IJxsl2DeviceListener* l = listeners; l != nullptr; l = l->nextListener) l->OnOutputReady();
}

void Jxsl2DeviceNotify::NotifyLost() {
    Jxsl2Locked held(deviceLock);
    for (IJxsl2DeviceListener* l = listeners; l != nullptr; l = l->nextListener) l->OnOutputLost();
}

void Jxsl2DeviceNotify::PostBusCallback(const Jxsl2BusCallbackRecord& record) {
    // Acquire/release on the slots: the record's fields travel with the pointer.
    Jxsl2BusCallbackRecord* slot = freeRecord.exchange(nullptr, std::memory_order_acquire);
    while (slot == nullptr) {
        Jxsl2Sleep(0);
        slot = freeRecord.exchange(nullptr, std::memory_order_acquire);
    }
    *slot = record;
    Jxsl2BusCallbackRecord* old = posted.exchange(slot, std::memory_order_acq_rel);
    if (old != nullptr) freeRecord.store(old, std::memory_order_release);
}

Jxsl2BusCallbackRecord Jxsl2DeviceNotify::ReadBusCallback() {
    Jxsl2BusCallbackRecord* record = posted.exchange(nullptr, std::memory_order_acq_rel);
    if (record == nullptr) return {};
    const Jxsl2BusCallbackRecord copy = *record;
    Jxsl2BusCallbackRecord* expected = nullptr;
    if (!posted.compare_exchange_strong(expected, record, std::memory_order_acq_rel)) {
        freeRecord.store(record, std::memory_order_release);
    }
    return copy;
}

} // namespace quon
