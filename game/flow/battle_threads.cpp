// The battle processing threads (battle_threads.h).

#include "game/flow/battle_threads.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"

namespace battle_threads {

// Written by the battle state's update on the main thread, read by stages on other threads.
std::atomic<float> g_frameStep{0.0f};

constexpr uint32_t kCreationOrder[kBattleSlotCount] = {0, 1, 2, 8, 4, 3, 5, 9, 10, 6, 7, 11};

} // namespace battle_threads

const char* const kBattleThreadNames[kBattleSlotCount] = {
    "jxBP_DrawIndependent", "jxBP_ViewUpdate",  "jxBP_UnitCtrlSystem", "jxBP_BattleUISound",
    "jxBP_ActPreCollision", "jxBP_ActEffect",   "jxBP_ActUpdateFrame", "jxBP_ActRegister",
    "jxBP_Stage",           "jxBP_EffectUpdate", "jxBP_EffectRegister", "jxBP_PhysicsFrame",
};

void SetBattleFrameStep(float seconds) { battle_threads::g_frameStep.store(seconds, std::memory_order_relaxed); }
float GetBattleFrameStep() { return battle_threads::g_frameStep.load(std::memory_order_relaxed); }

CBattleThreads::CBattleThreads() {
    for (SStage& stage : m_slots) {
        stage.worker.step = &CBattleThreads::RunStage;
        stage.worker.stepArgument = &stage;
        stage.worker.ready = 1;
    }
}

void CBattleThreads::SetBody(uint32_t slot, BattleStageFunction body, void* context) {
    if (slot >= kBattleSlotCount) return;
    m_slots[slot].body = body;
    m_slots[slot].context = context;
}

void CBattleThreads::Start(jxgl::CCoreServices* services) {
    for (uint32_t slot : battle_threads::kCreationOrder) {
        SWorkerSlot& worker = m_slots[slot].worker;
        if (worker.thread != nullptr) continue;
        worker.step = &CBattleThreads::RunStage;
        worker.stepArgument = &m_slots[slot];
        worker.ready = 1;
        worker.stop.store(0, std::memory_order_relaxed);
        if (services == nullptr) continue;
        if (worker.lock == nullptr) worker.lock = jxgl::CreateLockObject(services);
        if (worker.lock == nullptr) continue;
        worker.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &worker, 131072, 4, 0,
                                                kBattleThreadNames[slot]);
    }
}

void CBattleThreads::Kick(uint32_t slot, float frameStep) {
    if (slot >= kBattleSlotCount) return;
    // The step is stored before the kick; the kick's lock and event publish it to the worker.
    m_slots[slot].frameStep.store(frameStep, std::memory_order_relaxed);
    jxgl::StartWorkerSlotStep(m_slots[slot].worker);
}

void CBattleThreads::Wait(uint32_t slot) {
    if (slot < kBattleSlotCount) jxgl::WaitWorkerSlotReady(m_slots[slot].worker);
}

bool CBattleThreads::IsIdle(uint32_t slot) {
    return slot >= kBattleSlotCount || jxgl::GetWorkerSlotFlag(m_slots[slot].worker);
}

void CBattleThreads::StopAll() {
    for (uint32_t slot = kBattleSlotCount; slot > 0; --slot) {
        SWorkerSlot& worker = m_slots[slot - 1].worker;
        jxgl::StopWorkerThread(worker);
        if (worker.lock != nullptr) {
            worker.lock->Release();
            worker.lock = nullptr;
        }
    }
}

void CBattleThreads::RunStage(void* argument) {
    auto* stage = static_cast<SStage*>(argument);
    if (stage->body != nullptr) stage->body(stage->context, stage->frameStep.load(std::memory_order_relaxed));
    stage->runs.fetch_add(1, std::memory_order_release);
}
