// Threads over pthreads. The new thread names itself, applies its priority and reports
// that it is parked before Create returns, so a creator sees a fully set-up thread. The
// state shared by the Thread object and the running thread is reference-counted: either
// side may go first (a detached thread outlives its object).

#include "platform/os/thread/thread.h"

#include "platform/base/log.h"
#include "platform/os/system/fault_injection.h"
#include "platform/os/thread/waitable.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::os {

namespace thread {

// Windows levels -15, -2, -1, 0, 1, 2, 15 as nice offsets. Idle goes to the bottom of the
// nice range; the rest are small steps so that "highest" does not starve the desktop.
constexpr int kNiceOffsets[kThreadPriorityCount] = {19, 2, 1, 0, -1, -2, -5};

enum class Gate { Closed, Open, Cancelled };

/// Signalled once, when the thread's entry has returned; never reset.
class ThreadExitSignal final : public WaitableObject {
public:
    void Signal() {
        StateLock lock;
        m_exited = true;
        WakeWaitersLocked();
    }

private:
    bool IsSignalledLocked(std::uint32_t) override { return m_exited; }
    void AcquireLocked(std::uint32_t) override {}

    bool m_exited = false; // guarded by the wait lock
};

std::string Describe(const std::string& name) { return name.empty() ? "(unnamed)" : name; }

void ApplyNice(pid_t tid, int index, const std::string& name) {
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (processNice == -1 && errno != 0) return;
    int nice = processNice + NiceOffsetForPriorityIndex(index);
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0) {
        // Raising priority needs a privilege most users lack; the thread runs at the
        // process's priority instead.
        Log(LogLevel::Info, "thread " + Describe(name) + ": nice " + std::to_string(nice) +
                                " refused: " + std::strerror(errno));
    }
}

} // namespace thread

using namespace thread;

/// What the Thread object and the running thread share.
struct ThreadState {
    std::function<std::uint32_t()> entry;
    std::string name;
    std::string systemName;
    std::size_t stackSize = 0;
    int priorityIndex = kThreadPriorityNormal;
    pthread_t handle{};

    std::mutex gateLock;
    std::condition_variable gateChanged;
    Gate gate = Gate::Closed; // guarded by gateLock
    bool parked = false;      // guarded by gateLock
    pid_t tid = 0;            // written before parked is set, read after

    std::uint32_t exitCode = STILL_ACTIVE; // written before the exit signal, read after join
    ThreadExitSignal exitSignal;
};

namespace thread {

void* ThreadMain(void* argument) {
    std::shared_ptr<ThreadState> state;
    {
        auto* handoff = static_cast<std::shared_ptr<ThreadState>*>(argument);
        state = std::move(*handoff);
        delete handoff;
    }
    if (!state->systemName.empty()) pthread_setname_np(pthread_self(), state->systemName.c_str());

    Gate gate;
    {
        std::unique_lock<std::mutex> lock(state->gateLock);
        state->tid = static_cast<pid_t>(syscall(SYS_gettid));
        ApplyNice(state->tid, state->priorityIndex, state->name);
        state->parked = true;
        state->gateChanged.notify_all();
        state->gateChanged.wait(lock, [&] { return state->gate != Gate::Closed; });
        gate = state->gate;
    }
    if (gate == Gate::Open) state->exitCode = state->entry();
    // Whatever the entry captured is released on its own thread, as soon as it is done.
    state->entry = nullptr;
    state->exitSignal.Signal();
    return nullptr;
}

} // namespace thread

using namespace thread;

std::unique_ptr<Thread> Thread::Create(ThreadDef def) {
    const std::string label = Describe(def.name);
    if (!def.entry) {
        Log(LogLevel::Error, "thread " + label + " refused: no entry");
        return nullptr;
    }
    if (ConsumeInjectedCreationFailure(OsObjectKind::Thread)) {
        Log(LogLevel::Warning, "thread " + label + " creation failed (injected)");
        return nullptr;
    }
    if (def.priorityIndex < 0 || def.priorityIndex >= kThreadPriorityCount) {
        Log(LogLevel::Warning, "thread " + label + ": priority index " +
                                   std::to_string(def.priorityIndex) + " out of range, normal used");
        def.priorityIndex = kThreadPriorityNormal;
    }

    auto state = std::make_shared<ThreadState>();
    state->entry = std::move(def.entry);
    state->name = std::move(def.name);
    state->systemName = MakeSystemThreadName(state->name);
    state->priorityIndex = def.priorityIndex;

    // Requests are Windows commit sizes, far below what Linux code paths need.
    std::size_t stack = def.stackSize < kMinimumThreadStackSize ? kMinimumThreadStackSize : def.stackSize;
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    stack = (stack + pageSize - 1) / pageSize * pageSize;
    state->stackSize = stack;

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        Log(LogLevel::Error, "thread " + label + " creation failed: attributes");
        return nullptr;
    }
    int error = pthread_attr_setstacksize(&attributes, stack);
    if (error == 0) {
        auto* handoff = new std::shared_ptr<ThreadState>(state);
        error = pthread_create(&state->handle, &attributes, ThreadMain, handoff);
        if (error != 0) delete handoff;
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        Log(LogLevel::Error, "thread " + label + " creation failed: " + std::strerror(error));
        return nullptr;
    }

    {
        std::unique_lock<std::mutex> lock(state->gateLock);
        state->gateChanged.wait(lock, [&] { return state->parked; });
    }
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::Thread(std::shared_ptr<ThreadState> state) : m_state(std::move(state)) {}

Thread::~Thread() {
    if (m_joined) return;
    if (!m_started) {
        Join();
        return;
    }
    pthread_detach(m_state->handle);
}

bool Thread::Start() {
    std::lock_guard<std::mutex> lock(m_state->gateLock);
    if (m_started || m_joined) return false;
    m_started = true;
    m_state->gate = Gate::Open;
    m_state->gateChanged.notify_all();
    return true;
}

std::uint32_t Thread::Join() {
    if (m_joined) return m_exitCode;
    if (pthread_equal(pthread_self(), m_state->handle)) {
        Log(LogLevel::Error, "thread " + Describe(m_state->name) + " refused to join itself");
        return STILL_ACTIVE;
    }
    if (!m_started) {
        std::lock_guard<std::mutex> lock(m_state->gateLock);
        m_state->gate = Gate::Cancelled;
        m_state->gateChanged.notify_all();
    }
    pthread_join(m_state->handle, nullptr);
    m_joined = true;
    m_exitCode = m_state->exitCode;
    return m_exitCode;
}

std::uint32_t Thread::WaitForExit(std::uint32_t timeoutMs) {
    return WaitForSingleObject(m_state->exitSignal, timeoutMs);
}

WaitableObject& Thread::ExitSignal() { return m_state->exitSignal; }

bool Thread::SetPriorityIndex(int index) {
    if (index < 0 || index >= kThreadPriorityCount) {
        Log(LogLevel::Error, "thread " + Describe(m_state->name) + ": priority index " +
                                 std::to_string(index) + " refused");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_state->gateLock);
    m_state->priorityIndex = index;
    ApplyNice(m_state->tid, index, m_state->name);
    return true;
}

std::uint32_t Thread::Id() const { return static_cast<std::uint32_t>(m_state->tid); }
const std::string& Thread::Name() const { return m_state->name; }
const std::string& Thread::SystemName() const { return m_state->systemName; }
std::size_t Thread::StackSize() const { return m_state->stackSize; }

std::uint32_t GetCurrentThreadId() {
    thread_local const std::uint32_t id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    return id;
}

std::string MakeSystemThreadName(std::string_view fullName) {
    if (fullName.size() <= kSystemThreadNameLength) return std::string(fullName);
    // Keep the trailing number whole, so workers "...12" and "...13" stay apart.
    std::size_t digits = 0;
    while (digits < fullName.size() && digits < kSystemThreadNameLength - 1 &&
           fullName[fullName.size() - 1 - digits] >= '0' && fullName[fullName.size() - 1 - digits] <= '9') {
        ++digits;
    }
    std::size_t head = kSystemThreadNameLength - digits;
    // Back off to a character boundary: never leave half a UTF-8 sequence.
    while (head > 0 && (static_cast<unsigned char>(fullName[head]) & 0xC0) == 0x80) --head;
    std::string name(fullName.substr(0, head));
    name.append(fullName.substr(fullName.size() - digits));
    return name;
}

int NiceOffsetForPriorityIndex(int index) {
    if (index < 0 || index >= kThreadPriorityCount) return 0;
    return kNiceOffsets[index];
}

} // namespace platform::os
