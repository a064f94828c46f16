// Named threads: the start gate, the exit code, names, priorities and stack clamping, the
// references the thread holds, and creation failures leaving nothing behind.

#include "engine/core/thread/named_thread.h"

#include "platform/os/sync/event.h"
#include "platform/os/system/fault_injection.h"
#include "platform/os/system/time.h"
#include "platform/os/thread/thread.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace named_thread_test {

namespace {

using jxgl::CThread;

struct Probe {
    std::atomic<int> runs{0};
    std::atomic<CThread*> self{nullptr};
    std::atomic<int32_t> countWhileRunning{0};
    std::atomic<uint32_t> systemId{0};
    uint32_t result = 0;
};

uint32_t Record(CThread* thread, void* data) {
    auto* probe = static_cast<Probe*>(data);
    probe->self.store(thread);
    probe->countWhileRunning.store(thread->GetRefCount());
    probe->systemId.store(platform::os::GetCurrentThreadId());
    probe->runs.fetch_add(1);
    return probe->result;
}

// Waits (bounded) until `done` answers true.
template <typename Done>
bool WaitUntil(Done done) {
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        platform::os::Sleep(1);
    }
    return done();
}

TEST(NamedThread, EntryWaitsForTheWakeEventThenJoinGivesItsResult) {
    test::ServicesInBlock services;
    Probe probe;
    probe.result = 1234;
    CThread* thread = jxgl::CreateNamedThread(services.Get(), &Record, &probe, 65536, 3, 0, "jxCheckBundle");
    ASSERT_NE(thread, nullptr);
    platform::os::Sleep(50);
    EXPECT_EQ(probe.runs.load(), 0) << "the entry ran before the start gate opened";

    thread->Wake();
    EXPECT_EQ(thread->Join(), 1234u);
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.self.load(), thread);
    EXPECT_EQ(probe.countWhileRunning.load(), 2) << "the running thread holds its own reference";
    EXPECT_EQ(probe.systemId.load(), thread->GetThreadId());
    EXPECT_EQ(thread->GetRefCount(), 1);
    EXPECT_EQ(thread->Release(), 0);
}

TEST(NamedThread, JoinAnswersEveryExitCode) {
    test::ServicesInBlock services;
    for (uint32_t code : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
        Probe probe;
        probe.result = code;
        CThread* thread = jxgl::CreateNamedThread(services.Get(), &Record, &probe, 0, 3, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        thread->Wake();
        EXPECT_EQ(thread->Join(), code);
        thread->Release();
    }
}

TEST(NamedThread, TheNameIsKeptWholeAndANullNameGivesNone) {
    test::ServicesInBlock services;
    Probe probe;
    const char* kLong = "jxWORKTHREADMGR::12";  // longer than the OS keeps
    CThread* named = jxgl::CreateNamedThread(services.Get(), &Record, &probe, 131072, 4, 0, kLong);
    CThread* unnamed = jxgl::CreateNamedThread(services.Get(), &Record, &probe, 131072, 4, 0, nullptr);
    ASSERT_NE(named, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(named->HasName());
    EXPECT_STREQ(named->GetName(), kLong);
    EXPECT_FALSE(unnamed->HasName());
    EXPECT_STREQ(unnamed->GetName(), "");
    for (CThread* thread : {named, unnamed}) {
        thread->Wake();
        thread->Join();
        thread->Release();
    }
}

TEST(NamedThread, PriorityIndexSelectsTheTableAndOutsideIndicesAreClamped) {
    test::ServicesInBlock services;
    const struct {
        int32_t index;
        int32_t priority;
    } cases[] = {{0, -15}, {1, -2}, {2, -1}, {3, 0}, {4, 1}, {5, 2}, {6, 15}, {-1, -15}, {-100, -15}, {7, 15}, {1000, 15}};
    for (const auto& c : cases) {
        Probe probe;
        CThread* thread = jxgl::CreateNamedThread(services.Get(), &Record, &probe, 32768, c.index, 0, "prio");
        ASSERT_NE(thread, nullptr) << c.index;
        EXPECT_EQ(thread->GetPriority(), c.priority) << c.index;
        thread->Wake();
        thread->Join();
        thread->Release();
    }
}

TEST(NamedThread, StackRequestsAreRaisedToTheMinimumAndLoweredToTheMaximum) {
    test::ServicesInBlock services;
    const struct {
        uint32_t request;
        std::size_t atLeast;
        std::size_t atMost;
    } cases[] = {{0, platform::os::kMinimumThreadStackSize, platform::os::kMinimumThreadStackSize},
                 {2048, platform::os::kMinimumThreadStackSize, platform::os::kMinimumThreadStackSize},
                 {8u << 20, 8u << 20, 8u << 20},
                 {0xFFFFFFFFu, jxgl::kMaxThreadStackSize, jxgl::kMaxThreadStackSize}};
    for (const auto& c : cases) {
        Probe probe;
        CThread* thread = jxgl::CreateNamedThread(services.Get(), &Record, &probe, c.request, 3, 0, nullptr);
        ASSERT_NE(thread, nullptr) << c.request;
        EXPECT_GE(thread->GetStackSize(), c.atLeast) << c.request;
        EXPECT_LE(thread->GetStackSize(), c.atMost) << c.request;
        thread->Wake();
        thread->Join();
        thread->Release();
    }
}

TEST(NamedThread, CreationFailuresLeaveNothingBehind) {
    test::ServicesInBlock services;
    const uint64_t usedBefore = services.Allocator().GetUsedSize();
    Probe probe;
    for (platform::os::OsObjectKind kind : {platform::os::OsObjectKind::Event, platform::os::OsObjectKind::Thread}) {
        platform::os::InjectCreationFailures(kind, 1);
        EXPECT_EQ(jxgl::CreateNamedThread(services.Get(), &Record, &probe, 0, 3, 0, "failing"), nullptr);
        EXPECT_EQ(services.Allocator().GetUsedSize(), usedBefore);
    }
    EXPECT_EQ(jxgl::CreateNamedThread(nullptr, &Record, &probe, 0, 3, 0, "no services"), nullptr);
    EXPECT_EQ(jxgl::CreateNamedThread(services.Get(), nullptr, &probe, 0, 3, 0, "no entry"), nullptr);
    EXPECT_EQ(probe.runs.load(), 0);
}

TEST(NamedThreadConcurrency, ACreatorMayReleaseBeforeTheThreadRuns) {
    test::ServicesInBlock services;
    const uint64_t usedBefore = services.Allocator().GetUsedSize();
    Probe probe;
    CThread* thread = jxgl::CreateNamedThread(services.Get(), &Record, &probe, 0, 3, 0, "jxFileReader");
    ASSERT_NE(thread, nullptr);
    // The thread's own reference keeps the object (and its wake event) alive.
    EXPECT_EQ(thread->Release(), 1);
    thread->Wake();
    EXPECT_TRUE(WaitUntil([&] { return services.Allocator().GetUsedSize() == usedBefore; }))
        << "the thread frees its object once its entry returns";
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(NamedThreadConcurrency, WakeEventWakesTheRunningThreadLater) {
    test::ServicesInBlock services;
    struct Ping {
        std::atomic<int> started{0};
        std::atomic<int> pings{0};
    } ping;
    auto entry = [](CThread* thread, void* data) -> uint32_t {
        auto* p = static_cast<Ping*>(data);
        p->started.store(1);
        for (int i = 0; i < 3; ++i) {
            thread->WakeEvent().Wait(platform::os::INFINITE);
            p->pings.fetch_add(1);
        }
        return 3;
    };
    CThread* thread = jxgl::CreateNamedThread(services.Get(), entry, &ping, 0, 3, 0, "ResourceAsyncProcessor");
    ASSERT_NE(thread, nullptr);
    thread->Wake();  // the start gate
    // Two signals before one wait would merge into one: let the gate take its signal first.
    ASSERT_TRUE(WaitUntil([&] { return ping.started.load() == 1; }));
    for (int i = 1; i <= 3; ++i) {
        thread->Wake();
        EXPECT_TRUE(WaitUntil([&] { return ping.pings.load() == i; })) << i;
    }
    EXPECT_EQ(thread->Join(), 3u);
    thread->Release();
}

} // namespace

}  // namespace named_thread_test
