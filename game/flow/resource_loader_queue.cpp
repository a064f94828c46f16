// The resource loader queue and its worker (resource_loader_queue.h).

#include "game/flow/resource_loader_queue.h"

#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "game/flow/resource_loader_base.h"

bool CResourceLoaderQueue::Start(jxgl::CCoreServices* services) {
    m_slot.step = &CResourceLoaderQueue::RunLoaders;
    m_slot.stepArgument = this;
    if (m_slot.thread != nullptr) return true;
    if (m_slot.lock == nullptr) m_slot.lock = jxgl::CreateLockObject(services);
    if (m_slot.lock == nullptr) return false;
    m_slot.ready = 1;
    m_slot.stop.store(0, std::memory_order_relaxed);
    m_slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &m_slot, 131072, 3, 0,
                                            "ResourceAsyncProcessor");
    return m_slot.thread != nullptr;
}

void CResourceLoaderQueue::Stop() {
    jxgl::StopWorkerThread(m_slot);
    if (m_slot.lock != nullptr) {
        m_slot.lock->Release();
        m_slot.lock = nullptr;
    }
}

bool CResourceLoaderQueue::PushLoader(IResourceLoaderBase* loader) {
    if (loader == nullptr || !IsIdle() || m_count >= kCapacity) return false;
    m_loaders[m_count++] = loader;
    return true;
}

void CResourceLoaderQueue::Kick() {
    m_slot.step = &CResourceLoaderQueue::RunLoaders;
    m_slot.stepArgument = this;
    jxgl::StartWorkerSlotStep(m_slot);
}

bool CResourceLoaderQueue::WaitLoaderQueue() {
    jxgl::WaitWorkerSlotReady(m_slot);
    return true;
}

void CResourceLoaderQueue::RunLoaders(void* argument) {
    auto* queue = static_cast<CResourceLoaderQueue*>(argument);
    // Without the object system nothing can load: the list is kept for a later run.
    if (GetResourceLoaderSystem() == nullptr) return;
    for (uint32_t i = 0; i < queue->m_count; ++i) queue->m_loaders[i]->LoadRegistered();
    queue->m_count = 0;
}
