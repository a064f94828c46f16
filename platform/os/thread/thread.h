#pragma once
// OS threads as the engine's thread factory expects them: created suspended behind a start
// gate, with a stack of at least 1 MiB, a priority index, and a name the debugger sees; joined
// for their 32-bit exit code. The caller finishes setting up the thread's data, then Start()s it.
//
//   platform::os::ThreadDef def;
//   def.entry = [&] { return RunWorker(); };
//   def.stackSize = 131072;                 // a Windows commit size; raised to 1 MiB
//   def.priorityIndex = 4;                  // above normal
//   def.name = "jxSortGroupUnit";
//   std::unique_ptr<platform::os::Thread> thread = platform::os::Thread::Create(std::move(def));
//   if (!thread) return false;
//   thread->Start();
//   uint32_t code = thread->Join();
//
// Priority indices 0..6 stand for the Windows levels idle, lowest, below normal, normal,
// above normal, highest, time critical. They map to per-thread nice values relative to the
// process, never to a real-time policy; a nice value the system refuses is ignored.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::os {

class WaitableObject;
struct ThreadState;

/// Exit code reported when a thread's own code is not available (it never ran).
inline constexpr std::uint32_t STILL_ACTIVE = 259;
/// The smallest stack a thread gets, whatever it asks for.
inline constexpr std::size_t kMinimumThreadStackSize = std::size_t{1} << 20;
/// Number of priority indices (0..6).
inline constexpr int kThreadPriorityCount = 7;
/// The priority index of normal threads.
inline constexpr int kThreadPriorityNormal = 3;
/// Longest name the OS keeps for a thread, in bytes without the terminator.
inline constexpr std::size_t kSystemThreadNameLength = 15;

/// How to make a thread.
struct ThreadDef {
    /// Runs on the new thread once it is started; its result is the exit code.
    std::function<std::uint32_t()> entry;
    /// Requested stack size in bytes (raised to kMinimumThreadStackSize).
    std::size_t stackSize = 0;
    /// 0..6 (see the file comment); others are treated as normal.
    int priorityIndex = kThreadPriorityNormal;
    /// Full name; empty for an unnamed thread.
    std::string name;
};

/// A thread made by Create, parked at its start gate until Start.
class Thread {
public:
    /// A new thread, already named and prioritised, waiting at its start gate; null when the
    /// thread cannot be made (no entry, the system refuses, an injected failure).
    static std::unique_ptr<Thread> Create(ThreadDef def);

    /// A running thread is detached and runs on; a never-started thread is ended without
    /// running its entry.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Opens the start gate so the entry runs; false when already started.
    bool Start();
    /// Waits for the thread to end and returns the entry's result. A thread never started is
    /// ended without running its entry and answers STILL_ACTIVE, as does a thread joining
    /// itself. Later calls answer the same code.
    std::uint32_t Join();
    /// Waits up to `timeoutMs` for the thread to end: WAIT_OBJECT_0 or WAIT_TIMEOUT.
    std::uint32_t WaitForExit(std::uint32_t timeoutMs);
    /// The object signalled when the thread ends, for WaitForMultipleObjects.
    WaitableObject& ExitSignal();

    /// Sets the priority index (0..6); false, leaving the priority as it is, for others.
    bool SetPriorityIndex(int index);

    /// System thread id (the id shown by debuggers and `top -H`).
    std::uint32_t Id() const;
    /// The full name given at creation.
    const std::string& Name() const;
    /// The at most 15-byte name handed to the OS.
    const std::string& SystemName() const;
    /// The stack size the thread really got.
    std::size_t StackSize() const;

private:
    explicit Thread(std::shared_ptr<ThreadState> state);

    std::shared_ptr<ThreadState> m_state;
    bool m_started = false;
    bool m_joined = false;
    std::uint32_t m_exitCode = STILL_ACTIVE;
};

/// Id of the calling thread (never 0).
std::uint32_t GetCurrentThreadId();

/// The OS form of a thread name: at most 15 bytes, cut in the middle so that a trailing
/// number survives ("QUONTaskScheduler12" -> "QUONTaskSched12"), never inside a UTF-8
/// character.
std::string MakeSystemThreadName(std::string_view fullName);

/// The nice value offset, relative to the process, for a priority index (normal for others).
int NiceOffsetForPriorityIndex(int index);

} // namespace platform::os
