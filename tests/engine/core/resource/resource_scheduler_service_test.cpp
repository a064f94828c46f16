// The worker variant of the resource service: the main loop's kick queues the parked service
// task, a worker loads and unloads, the task parks again, and teardown waits for a queued run.

#include "engine/core/resource/resource_scheduler_service.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream.h"
#include "platform/os/system/time.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/task_test_arena.h"
#include "tools/base/resource_package_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace resource_scheduler_service_test {

namespace {

using namespace quon;

const std::uint32_t kServiceTypeHash = TypePathHash("TypeInfo::TestServiceBytes");

// A resource type whose object is a copy of its payload.
class ServiceBytesType final : public IResourceTypeInfo {
public:
    std::atomic<int> loads{0};
    std::atomic<int> releases{0};

    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "TestServiceBytes";
        return out;
    }
    std::uint32_t GetHash() override { return kServiceTypeHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kRootTypeHash : 0; }
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override {
        auto* bytes = new std::vector<std::uint8_t>(request->unpackedSize);
        if (stream->ReadBytes(bytes->data(), 0, bytes->size()) != bytes->size()) {
            delete bytes;
            return nullptr;
        }
        loads.fetch_add(1);
        return bytes;
    }
    void Release(SResourceLoadRequest*, void* data) override {
        releases.fetch_add(1);
        delete static_cast<std::vector<std::uint8_t>*>(data);
    }
};

std::vector<std::uint8_t> Data(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed * 13 + i * 5);
    return v;
}

bool Eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::os::Sleep(1);
    }
    return true;
}

// Blocks the worker it runs on until released.
class CBlockerTask final : public CTask {
public:
    CBlockerTask(std::atomic<bool>* started, std::atomic<bool>* release) : m_started(started), m_release(release) {}
    CTask* Execute() override {
        m_started->store(true);
        while (!m_release->load()) platform::os::Sleep(1);
        return nullptr;
    }

private:
    std::atomic<bool>* m_started;
    std::atomic<bool>* m_release;
};

constexpr std::uint32_t kResources = 5;

// A built package of five resources, the main loop's running bit set (so references do not
// wake the scheduler thread) and a task scheduler of `workers` workers.
class ResourceServiceFixture {
public:
    explicit ResourceServiceFixture(std::uint32_t workers) {
        fixture.Register({&fixture.root, &type});
        tools::PackageSpec spec;
        for (std::uint32_t i = 0; i < kResources; ++i) {
            tools::ResourceSpec& r = spec.resources.emplace_back();
            r.nameHash = 0xA00 + i;
            r.typeHash = kServiceTypeHash;
            r.data = Data(2000 + 7000 * i, static_cast<std::uint8_t>(i));
            r.compression = i % 2 == 1 ? tools::Compression::ZlibChunks : tools::Compression::None;
        }
        files.files["main.rdb"] = tools::BuildPackage(spec);
        CResourceManager& manager = system->GetResourceManager();
        manager.SetObjectFiles(&files);
        built = manager.SetSources(system, 1, nullptr, nullptr, nullptr) && manager.AddPackage(system, "main.rdb", 0, 2) &&
                manager.Build(system, {});
        system->StateWord().fetch_or(kStateRunning);
        STaskSchedulerParams params;
        params.workerCount = workers;
        started = scheduler.Start(nullptr, arena.Get(), nullptr, params, 0);
    }
    ~ResourceServiceFixture() {
        scheduler.Stop();
        system->StateWord().fetch_and(~kStateRunning);
        system->Shutdown();
    }
    CResourceHeader* Entry(std::uint32_t i) { return system->FindResourceByHash(0xA00 + i); }
    const std::vector<std::uint8_t>* Ready(std::uint32_t i) {
        return static_cast<const std::vector<std::uint8_t>*>(GetResourceIfReady(Entry(i), system));
    }
    bool AllReady() {
        for (std::uint32_t i = 0; i < kResources; ++i)
            if (Ready(i) == nullptr) return false;
        return true;
    }
    // Keeps the only worker busy until `releaseBlocker` is set, so a queued task stays in its list.
    bool BlockTheWorker() {
        PushReadyTask(scheduler.GetWorker(0),
                      NewTaskNode<CBlockerTask>({nullptr, arena.Get(), kTaskCreateDetached}, &blockerStarted, &releaseBlocker));
        scheduler.WakeTopWorker();
        return Eventually([&] { return blockerStarted.load(); });
    }
    // Kicks once per "turn" until `done`.
    bool KickUntil(CResourceServiceTask* service, const std::function<bool()>& done) {
        return Eventually([&] {
            KickResourceService(system, &scheduler, service);
            return done();
        });
    }

    testing_support::CMemoryObjectFiles files;
    ServiceBytesType type;
    test::TaskArena arena;
    test::QuonSystemFixture fixture;
    CQuonSystem* system = fixture.system.get();
    CTaskScheduler scheduler;
    bool built = false;
    bool started = false;
    std::atomic<bool> blockerStarted{false};
    std::atomic<bool> releaseBlocker{false};
};

TEST(ResourceServiceThread, KicksQueueTheParkedTaskWhichLoadsAndUnloadsOnAWorker) {
    ResourceServiceFixture f(2);
    ASSERT_TRUE(f.built);
    ASSERT_TRUE(f.started);
    CResourceServiceTask* service = CreateResourceServiceTask(f.system, &f.scheduler, f.arena.Get(), 0);
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(service->IsParked());
    EXPECT_FALSE(KickResourceService(f.system, &f.scheduler, service));  // nothing pending, nothing in flight
    EXPECT_EQ(service->GetRuns(), 0u);

    for (std::uint32_t i = 0; i < kResources; ++i) AddResourceRef(f.Entry(i), f.system);
    ASSERT_TRUE(f.KickUntil(service, [&] { return f.AllReady(); }));
    EXPECT_GE(service->GetRuns(), 1u);
    for (std::uint32_t i = 0; i < kResources; ++i)
        EXPECT_EQ(*f.Ready(i), Data(2000 + 7000 * i, static_cast<std::uint8_t>(i))) << i;
    // Once the work is done the task parks and the asynchronous creates have all ended.
    ASSERT_TRUE(f.KickUntil(service, [&] {
        return service->IsParked() && service->counter.load() == 1 && f.system->GetResourceManager().GetAsyncLoads() == 0;
    }));
    const std::uint64_t runs = service->GetRuns();
    EXPECT_FALSE(KickResourceService(f.system, &f.scheduler, service));
    EXPECT_EQ(service->GetRuns(), runs);  // a kick without work does not run it

    for (std::uint32_t i = 0; i < kResources; ++i) ReleaseResourceRef(f.Entry(i), f.system);
    ASSERT_TRUE(f.KickUntil(service, [&] { return f.type.releases.load() == int(kResources); }));
    EXPECT_GT(service->GetRuns(), runs);
    EXPECT_EQ(f.system->GetResourceManager().GetFlags() & CResourceManager::kLoadFailed, 0u);
    EXPECT_TRUE(DestroyResourceServiceTask(service, &f.scheduler));
}

TEST(ResourceServiceThread, WithoutATaskOrARunningSchedulerTheKickWakesTheSchedulerThread) {
    for (const bool stopScheduler : {false, true}) {
        ResourceServiceFixture f(1);
        ASSERT_TRUE(f.built);
        CResourceServiceTask* service = CreateResourceServiceTask(f.system, &f.scheduler, f.arena.Get(), 0);
        ASSERT_NE(service, nullptr);
        if (stopScheduler) f.scheduler.Stop();
        AddResourceRef(f.Entry(0), f.system);
        ASSERT_TRUE(f.KickUntil(stopScheduler ? service : nullptr, [&] { return f.Ready(0) != nullptr; }))
            << stopScheduler;
        EXPECT_EQ(service->GetRuns(), 0u) << stopScheduler;
        // After Stop nothing can run the task any more: teardown frees it at once.
        EXPECT_TRUE(DestroyResourceServiceTask(service, &f.scheduler, stopScheduler ? 0 : 5000));
        ReleaseResourceRef(f.Entry(0), f.system);
    }
}

TEST(ResourceServiceThread, AQueuedTaskIsQueuedOnceAndTeardownWaitsForItsRun) {
    ResourceServiceFixture f(1);
    ASSERT_TRUE(f.built);
    ASSERT_TRUE(f.started);
    CResourceServiceTask* service = CreateResourceServiceTask(f.system, &f.scheduler, f.arena.Get(), 0);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(f.BlockTheWorker());

    AddResourceRef(f.Entry(0), f.system);
    EXPECT_TRUE(service->TryQueue());
    EXPECT_FALSE(service->IsParked());
    EXPECT_EQ(service->counter.load(), 2);
    EXPECT_FALSE(service->TryQueue());  // already queued: never in two lists
    KickResourceService(f.system, &f.scheduler, service);
    EXPECT_EQ(service->counter.load(), 2);

    // Teardown waits for the queued run (which serves nothing once stopping), then frees.
    std::thread releaser([&] {
        platform::os::Sleep(20);
        f.releaseBlocker.store(true);
    });
    EXPECT_TRUE(DestroyResourceServiceTask(service, &f.scheduler));
    releaser.join();
    EXPECT_EQ(f.Ready(0), nullptr);
    EXPECT_EQ(f.type.loads.load(), 0);
    ReleaseResourceRef(f.Entry(0), f.system);
}

TEST(ResourceServiceThread, TeardownOfATaskThatNeverRunsGivesUpAfterItsBound) {
    ResourceServiceFixture f(1);
    ASSERT_TRUE(f.started);
    CResourceServiceTask* service = CreateResourceServiceTask(f.system, &f.scheduler, f.arena.Get(), 0);
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(f.BlockTheWorker());
    ASSERT_TRUE(service->TryQueue());
    EXPECT_FALSE(DestroyResourceServiceTask(service, &f.scheduler, 10));  // left in place, not freed
    f.releaseBlocker.store(true);
    ASSERT_TRUE(Eventually([&] { return service->counter.load() == 1; }));
    EXPECT_TRUE(DestroyResourceServiceTask(service, &f.scheduler));
}

TEST(ResourceServiceConcurrency, ReferencesFromManyThreadsAreServedByKickedWorkers) {
    ResourceServiceFixture f(3);
    ASSERT_TRUE(f.built);
    ASSERT_TRUE(f.started);
    CResourceServiceTask* service = CreateResourceServiceTask(f.system, &f.scheduler, f.arena.Get(), 1);
    ASSERT_NE(service, nullptr);
    std::atomic<bool> stop{false};
    std::thread mainLoop([&] {
        while (!stop.load()) {
            KickResourceService(f.system, &f.scheduler, service);
            platform::os::Sleep(1);
        }
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                const std::uint32_t i = static_cast<std::uint32_t>(t + round) % kResources;
                AddResourceRef(f.Entry(i), f.system);
                const std::vector<std::uint8_t>* object = nullptr;
                const bool ready = Eventually([&] { return (object = f.Ready(i)) != nullptr; });
                if (!ready || *object != Data(2000 + 7000 * i, static_cast<std::uint8_t>(i))) wrong.fetch_add(1);
                ReleaseResourceRef(f.Entry(i), f.system);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    stop.store(true);
    mainLoop.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(DestroyResourceServiceTask(service, &f.scheduler));
    EXPECT_GE(f.type.loads.load(), 1);
}

} // namespace

}  // namespace resource_scheduler_service_test
