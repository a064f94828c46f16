#pragma once
// Named threads: every long-lived thread of the program comes from CreateNamedThread. The
// thread is made parked, gets its priority from a seven-entry table by index and its name,
// and then waits on its wake event before running its entry, so the creator can finish the
// data the thread will use first. The same auto-reset event later wakes the thread.
//
//   CThread* thread = jxgl::CreateNamedThread(services, &Worker, &context, 131072, 4, 0,
//                                             "jxSortGroupUnit");
//   if (thread == nullptr) return false;
//   ...                       // finish setting up `context`
//   thread->Wake();           // opens the start gate
//   ...
//   uint32_t code = thread->Join();
//   thread->Release();

#include "engine/core/services/resource_base.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::os {
class Event;
class Thread;
}

namespace jxgl {

class CCoreServices;
class CThread;

/// A thread's entry: runs with its thread object and the creator's user data; the result is
/// the thread's exit code.
using ThreadEntryFunction = uint32_t (*)(CThread* thread, void* userData);

/// Thread priorities (Windows levels) by priority index 0..6.
inline constexpr int32_t kThreadPriorities[7] = {-15, -2, -1, 0, 1, 2, 15};
/// Largest stack a named thread gets; larger requests are lowered to it (nothing in the
/// program asks for more than a few hundred KiB).
inline constexpr uint32_t kMaxThreadStackSize = 64u << 20;
/// Exit code Join answers when the thread's own code cannot be read.
inline constexpr uint32_t kThreadStillActive = 259;

/// A reference-counted thread made by CreateNamedThread. The count is 1 for the creator at
/// return; the running thread holds one more until its entry has returned.
class CThread final : public COsObject {
public:
    /// Waits without time-out for the thread to end; answers its entry's result, or
    /// kThreadStillActive when it cannot be read (a thread joining itself). One joiner.
    uint32_t Join();
    /// Sets the wake event: opens the start gate the first time, wakes the thread later.
    void Wake();
    /// The auto-reset wake event, for the thread itself to wait on.
    platform::os::Event& WakeEvent() { return *m_wakeEvent; }

    /// The system thread id.
    uint32_t GetThreadId() const { return m_threadId; }
    /// Whether the thread was given a name.
    bool HasName() const { return m_hasName != 0; }
    /// The full name as given ("" for an unnamed thread).
    const char* GetName() const;
    /// The user data handed to the entry.
    void* GetUserData() const { return m_userData; }
    /// The priority applied (one of kThreadPriorities).
    int32_t GetPriority() const { return m_priority; }
    /// The stack size the thread really got, in bytes.
    std::size_t GetStackSize() const;

    /// Hands the object back to the core services (CCoreServices::FreeThreadObject).
    void OnFinalRelease() override;

private:
    friend CThread* CreateNamedThread(CCoreServices*, ThreadEntryFunction, void*, uint32_t, int32_t,
                                      int32_t, const char*);
    friend class CCoreServices;
    struct Access;

    CThread() = default;
    ~CThread() override;

    uint32_t m_threadId = 0;
    std::unique_ptr<platform::os::Thread> m_handle;
    std::unique_ptr<platform::os::Event> m_wakeEvent;
    uint32_t m_hasName = 0;
    void* m_userData = nullptr;
    ThreadEntryFunction m_entry = nullptr;
    int32_t m_priority = 0;
    // The name (NUL-terminated) follows the object in the same allocation.
};

/// Makes a thread parked at its start gate (see the file comment). `priorityIndex` 0..6
/// selects kThreadPriorities; an index outside the table is clamped to it and a stack request
/// above kMaxThreadStackSize lowered to it, both logged. `preferredProcessor` is accepted
/// and has no effect. Null (nothing left behind) when the services are missing or the
/// memory, the event or the thread cannot be had.
CThread* CreateNamedThread(CCoreServices* services, ThreadEntryFunction entry, void* userData,
                           uint32_t stackSize, int32_t priorityIndex, int32_t preferredProcessor,
                           const char* name);

} // namespace jxgl

using jxgl::CThread;
using jxgl::CreateNamedThread;
