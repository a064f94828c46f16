// The named-thread factory and the start routine every factory thread runs.
//
// The running thread's own reference is taken before the thread is released, not by the
// thread once it runs: a creator that releases its object at once must not free it under a
// thread that has yet to start.

#include "engine/core/thread/named_thread.h"

#include "engine/core/services/core_services.h"
#include "platform/base/log.h"
#include "platform/os/sync/event.h"
#include "platform/os/thread/thread.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>

namespace jxgl {

struct CThread::Access {
    // The start routine of every factory thread: the OS thread was named and prioritised
    // when it was made; here it waits at the start gate, runs the entry and drops its
    // reference (which frees the object when the creator has released it already).
    static uint32_t ThreadEntry(CThread* thread) {
        thread->m_wakeEvent->Wait(platform::os::INFINITE);
        const uint32_t result = thread->m_entry(thread, thread->m_userData);
        thread->Release();
        return result;
    }
};

namespace {

void LogThread(platform::LogLevel level, const char* name, const std::string& text) {
    platform::Log(level, std::string("thread ") + (name != nullptr ? name : "(unnamed)") + ": " + text);
}

} // namespace

CThread* CreateNamedThread(CCoreServices* services, ThreadEntryFunction entry, void* userData,
                           uint32_t stackSize, int32_t priorityIndex, int32_t /*preferredProcessor*/,
                           const char* name) {
    if (services == nullptr || entry == nullptr) {
        LogThread(platform::LogLevel::Error, name, services == nullptr ? "refused: no core services"
                                                                       : "refused: no entry");
        return nullptr;
    }
    constexpr int32_t kLastIndex = static_cast<int32_t>(std::size(kThreadPriorities)) - 1;
    if (priorityIndex < 0 || priorityIndex > kLastIndex) {
        const int32_t clamped = priorityIndex < 0 ? 0 : kLastIndex;
        LogThread(platform::LogLevel::Warning, name, "priority index " + std::to_string(priorityIndex) +
                                                         " outside 0.." + std::to_string(kLastIndex) +
                                                         ", " + std::to_string(clamped) + " used");
        priorityIndex = clamped;
    }
    if (stackSize > kMaxThreadStackSize) {
        LogThread(platform::LogLevel::Warning, name, "stack of " + std::to_string(stackSize) +
                                                         " bytes lowered to " + std::to_string(kMaxThreadStackSize));
        stackSize = kMaxThreadStackSize;
    }

    const std::size_t nameLength = name != nullptr ? std::strlen(name) + 1 : 0;
    IMemoryAllocator* allocator = services->GetAllocator();
    void* memory = allocator->AllocateAlignedZeroed(sizeof(CThread) + nameLength, alignof(CThread),
                                                    CCoreServices::kAllocTag);
    if (memory == nullptr) {
        LogThread(platform::LogLevel::Error, name, "no memory for the thread object");
        return nullptr;
    }
    auto* thread = new (memory) CThread();
    thread->m_entry = entry;
    thread->m_userData = userData;

    thread->m_wakeEvent = platform::os::Event::Create(platform::os::EventReset::Auto, false);
    if (thread->m_wakeEvent == nullptr) {
        LogThread(platform::LogLevel::Error, name, "the wake event could not be made");
        thread->~CThread();
        allocator->Free(memory);
        return nullptr;
    }
    if (name != nullptr) std::memcpy(reinterpret_cast<char*>(thread + 1), name, nameLength);
    thread->m_hasName = name != nullptr ? 1 : 0;
    thread->m_priority = kThreadPriorities[priorityIndex];

    platform::os::ThreadDef def;
    def.entry = [thread] { return CThread::Access::ThreadEntry(thread); };
    def.stackSize = stackSize;
    def.priorityIndex = priorityIndex;
    if (name != nullptr) def.name = name;
    thread->m_handle = platform::os::Thread::Create(std::move(def));
    if (thread->m_handle == nullptr) {
        LogThread(platform::LogLevel::Error, name, "the thread could not be made");
        thread->~CThread();
        allocator->Free(memory);
        return nullptr;
    }
    thread->m_threadId = thread->m_handle->Id();
    thread->InitRefCount(2);  // the creator's and the running thread's
    thread->m_handle->Start();
    return thread;
}

CThread::~CThread() = default;

uint32_t CThread::Join() {
    return m_handle != nullptr ? m_handle->Join() : kThreadStillActive;
}

void CThread::Wake() { m_wakeEvent->Set(); }

const char* CThread::GetName() const {
    return m_hasName != 0 ? reinterpret_cast<const char*>(this + 1) : "";
}

std::size_t CThread::GetStackSize() const { return m_handle != nullptr ? m_handle->StackSize() : 0; }

void CThread::OnFinalRelease() {
    CCoreServices* services = EngineServices();
    if (services == nullptr) {
        platform::Log(platform::LogLevel::Error, "thread object released after the core services; memory left");
        m_wakeEvent.reset();
        m_handle.reset();
        return;
    }
    services->FreeThreadObject(this);
}

void CCoreServices::FreeThreadObject(CThread* thread) {
    if (thread == nullptr) return;
    thread->m_wakeEvent.reset();
    thread->m_handle.reset();  // a thread still running (or freeing itself) is detached
    thread->~CThread();
    m_allocator->Free(thread);
}

} // namespace jxgl
