// The game's worker loop and its hand-off flags (worker_slot.h).

#include "engine/core/thread/worker_slot.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "platform/os/sync/event.h"
#include "platform/os/thread/waitable.h"

namespace jxgl {
namespace {

// The slot's lock, or the global lock of the services when it has none.
platform::os::CriticalSection* WorkerSlotSection(SWorkerSlot& slot) {
    if (slot.lock != nullptr) return &slot.lock->GetCriticalSection();
    CCoreServices* services = EngineServices();
    return services != nullptr ? &services->GetGlobalLock() : nullptr;
}

// Pause between two looks of a watching waiter.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

uint32_t WorkerSlotLoop(CThread* thread, void* data) {
    auto* slot = static_cast<SWorkerSlot*>(data);
    // stop: acquire pairs with the release store in StopWorkerThread, so a stop seen here
    // also shows everything the stopper wrote before it.
    while (slot->stop.load(std::memory_order_acquire) == 0) {
        if (slot->step != nullptr) slot->step(slot->stepArgument);
        SetWorkerSlotFlag(*slot, true);
        thread->WakeEvent().Wait(platform::os::INFINITE);
    }
    return 0;
}

void SetWorkerSlotFlag(SWorkerSlot& slot, bool value) {
    platform::os::CriticalSection* section = WorkerSlotSection(slot);
    if (section != nullptr) section->Enter();
    slot.ready = value ? 1 : 0;
    if (section != nullptr) section->Leave();
    if (!value) return;
    // Sequentially consistent with the waiter's count and signal read: either this reads the
    // waiter's count and wakes it, or the waiter's look at the flag comes after the setting.
    slot.readySignal.fetch_add(1, std::memory_order_seq_cst);
    if (slot.readyWaiters.load(std::memory_order_seq_cst) != 0) slot.readySignal.notify_all();
}

bool GetWorkerSlotFlag(SWorkerSlot& slot) {
    platform::os::CriticalSection* section = WorkerSlotSection(slot);
    if (section != nullptr) section->Enter();
    const bool ready = slot.ready != 0;
    if (section != nullptr) section->Leave();
    return ready;
}

void StartWorkerSlotStep(SWorkerSlot& slot) {
    SetWorkerSlotFlag(slot, false);
    if (slot.thread != nullptr) {
        slot.thread->Wake();
        return;
    }
    // No thread (never made, or already stopped): the step runs here, so a waiter never hangs.
    if (slot.step != nullptr) slot.step(slot.stepArgument);
    SetWorkerSlotFlag(slot, true);
}

void WaitWorkerSlotReady(SWorkerSlot& slot) {
    // A short step ends within microseconds: a watch first, which costs less than a sleep and
    // a wake, then asleep until the worker sets the flag.
    for (uint32_t look = 0; look < kWorkerSlotSpinChecks; ++look) {
        if (GetWorkerSlotFlag(slot)) return;
        SpinPause();
    }
    slot.readyWaiters.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        const uint32_t signal = slot.readySignal.load(std::memory_order_seq_cst);
        if (GetWorkerSlotFlag(slot)) break;
        slot.readySignal.wait(signal, std::memory_order_seq_cst);
    }
    slot.readyWaiters.fetch_sub(1, std::memory_order_seq_cst);
}

void StopWorkerThread(SWorkerSlot& slot) {
    if (slot.thread == nullptr) return;
    WaitWorkerSlotReady(slot);
    slot.stop.store(1, std::memory_order_release);
    slot.thread->Wake();
    slot.thread->Join();
    slot.thread->Release();
    slot.thread = nullptr;
    if (slot.lock != nullptr) {
        slot.lock->Release();
        slot.lock = nullptr;
    }
}

} // namespace jxgl
