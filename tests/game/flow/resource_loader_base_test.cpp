// Tests of the resource-loader base and its queue: registration by range, loading with and
// without the waits on objects of a real object system, failed loads and unloads, a loader
// without storage, and the queue running loaders on its named worker or inline.

#include "game/flow/resource_loader_base.h"
#include "game/flow/resource_loader_queue.h"

#include "engine/core/thread/named_thread.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace resource_loader_base_test {

using CStageRange = CEnumRange<E_Stage, 0, 127, -1>;

// A category loader whose loads create `objectsPerLoad` test objects, or fail.
class CTestLoader final : public IResourceLoaderBaseTmpl<CStageRange, 0> {
public:
    CTestLoader(uint32_t records, uint32_t objects, test::QuonSystemFixture* fixture)
        : IResourceLoaderBaseTmpl(records, objects), m_fixture(fixture) {}
    ~CTestLoader() override { UnloadAll(); }

    uint32_t objectsPerLoad = 1;
    bool loadFails = false;
    bool unloadFails = false;
    std::vector<int32_t> loads;
    std::vector<int32_t> unloads;
    int onLoaded = 0;
    std::thread::id loadThread;

    bool UnloadRecord(SResourceLoaderRecord& record, quon::CQuonSystem* system) override {
        unloads.push_back(record.id);
        if (unloadFails) return false;
        for (uint32_t i = 0; i < record.objects->count; ++i) {
            record.objects->handles[i]->Release(nullptr, system);
        }
        return true;
    }
    bool LoadRecord(SResourceLoaderRecord& record, quon::CQuonSystem* system) override {
        loads.push_back(record.id);
        loadThread = std::this_thread::get_id();
        for (uint32_t i = 0; i < objectsPerLoad; ++i) {
            quon::CObjectRecord* object = system->CreateObject(nullptr, &m_fixture->thing, nullptr, 0);
            if (object == nullptr || !AddObject(record, object)) {
                if (object != nullptr) object->Release(nullptr, system);
                return false;
            }
        }
        record.loadedValue = 0x1000u + static_cast<uint32_t>(record.id);
        return !loadFails;
    }
    bool OnLoaded(quon::CObjectRecord*, quon::CQuonSystem*) override {
        ++onLoaded;
        return true;
    }

private:
    test::QuonSystemFixture* m_fixture;
};

class ResourceLoaderTest : public ::testing::Test {
protected:
    ResourceLoaderTest() {
        EXPECT_TRUE(GetAppHeap(0).Initialize(m_block.Data(), m_block.Size(), 0));
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing});
        fixture.thing.setupStepsPerCall = 1;  // several polls per object
        SetResourceLoaderSystem(fixture.system.get());
    }
    ~ResourceLoaderTest() override {
        SetResourceLoaderSystem(nullptr);
        TeardownAppHeaps();
    }

    test::AlignedBlock m_block{std::size_t{4} << 20};
    test::QuonSystemFixture fixture;
};

TEST_F(ResourceLoaderTest, IdsRegisterByRangeAndTheFirstRecordAnswers) {
    CTestLoader loader(3, 2, &fixture);
    ASSERT_TRUE(loader.IsConstructed());
    EXPECT_FALSE(loader.RegisterId(-1));
    EXPECT_FALSE(loader.RegisterId(128));
    EXPECT_TRUE(loader.RegisterId(5));
    EXPECT_TRUE(loader.RegisterId(5)) << "the same id takes a second record";
    EXPECT_TRUE(loader.RegisterId(127));
    EXPECT_FALSE(loader.RegisterId(6)) << "no free record";
    EXPECT_TRUE(loader.IsRegistered(5));
    EXPECT_FALSE(loader.IsRegistered(6));
    EXPECT_FALSE(loader.IsRegistered(200));

    loader.objectsPerLoad = 2;
    EXPECT_TRUE(loader.LoadAndWait());
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{5, 5, 127}));
    quon::CObjectRecord* first = loader.FindLoaded(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, loader.GetRecord(0)->objects->handles[0]) << "the first record's first object";
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t i = 0; i < 2; ++i) EXPECT_TRUE(loader.GetRecord(r)->objects->handles[i]->IsReady());
    }
    EXPECT_EQ(loader.FindLoaded(6), nullptr);

    EXPECT_TRUE(loader.LoadAndWait()) << "all loaded: no work";
    EXPECT_EQ(loader.loads.size(), 3u);

    EXPECT_TRUE(loader.UnregisterId(5));
    EXPECT_EQ(loader.unloads, (std::vector<int32_t>{5}));
    EXPECT_EQ(loader.GetRecord(0)->id, -1);
    EXPECT_EQ(loader.GetRecord(0)->objects->count, 0u);
    EXPECT_EQ(loader.GetRecord(0)->loadedValue, 0u);
    EXPECT_NE(loader.FindLoaded(5), nullptr) << "the second record still holds it";
    EXPECT_TRUE(loader.RegisterId(9)) << "the freed record is taken again";
    EXPECT_EQ(loader.GetRecord(0)->id, 9);
    EXPECT_FALSE(loader.UnregisterId(77));
}

TEST_F(ResourceLoaderTest, TheNoWaitFormLeavesObjectsToWaitAll) {
    CTestLoader loader(2, 1, &fixture);
    loader.RegisterId(1);
    loader.RegisterId(2);
    EXPECT_TRUE(loader.LoadNoWait());
    EXPECT_FALSE(loader.FindLoaded(1)->IsReady()) << "one set-up step per poll: not polled yet";
    loader.WaitAll();
    EXPECT_TRUE(loader.FindLoaded(1)->IsReady());
    EXPECT_TRUE(loader.FindLoaded(2)->IsReady());
    EXPECT_EQ(loader.onLoaded, 2);
}

TEST_F(ResourceLoaderTest, AFailedLoadFreesItsRecordAndGivesBackWhatItMade) {
    CTestLoader loader(2, 1, &fixture);
    loader.RegisterId(3);
    loader.RegisterId(4);
    loader.loadFails = true;
    EXPECT_FALSE(loader.LoadAndWait());
    EXPECT_EQ(loader.loads, (std::vector<int32_t>{3, 4})) << "the other records are still loaded";
    EXPECT_EQ(loader.unloads, (std::vector<int32_t>{3, 4})) << "the objects made are released";
    EXPECT_FALSE(loader.IsRegistered(3));
    EXPECT_EQ(fixture.thing.destroys.load(), fixture.thing.creates.load());

    // Objects beyond the list's room fail the load too.
    loader.loadFails = false;
    loader.objectsPerLoad = 2;
    loader.RegisterId(5);
    EXPECT_FALSE(loader.LoadNoWait());
    EXPECT_FALSE(loader.IsRegistered(5));
    EXPECT_EQ(fixture.thing.destroys.load(), fixture.thing.creates.load());
}

TEST_F(ResourceLoaderTest, AFailedUnloadKeepsTheRecordLoaded) {
    CTestLoader loader(1, 1, &fixture);
    loader.RegisterId(8);
    ASSERT_TRUE(loader.LoadAndWait());
    loader.unloadFails = true;
    EXPECT_FALSE(loader.UnregisterId(8));
    EXPECT_TRUE(loader.IsRegistered(8));
    EXPECT_NE(loader.FindLoaded(8), nullptr);
    loader.UnloadAll();
    EXPECT_NE(loader.FindLoaded(8), nullptr) << "nothing is forgotten while it is held";
    loader.unloadFails = false;
    loader.UnloadAll();
    EXPECT_FALSE(loader.IsRegistered(8));
    EXPECT_EQ(loader.unloads, (std::vector<int32_t>{8, 8, 8}));
}

TEST_F(ResourceLoaderTest, NothingLoadsWithoutTheObjectSystem) {
    CTestLoader loader(1, 1, &fixture);
    loader.RegisterId(1);
    SetResourceLoaderSystem(nullptr);
    EXPECT_FALSE(loader.LoadAndWait());
    EXPECT_FALSE(loader.LoadNoWait());
    EXPECT_TRUE(loader.loads.empty());
    EXPECT_TRUE(loader.IsRegistered(1));
}

TEST_F(ResourceLoaderTest, ALoaderWithoutStorageRefusesEverything) {
    TeardownAppHeaps();  // heap 0 gone: construction gets nothing
    CTestLoader loader(4, 4, &fixture);
    EXPECT_FALSE(loader.IsConstructed());
    EXPECT_FALSE(loader.RegisterId(1));
    EXPECT_FALSE(loader.LoadRegistered());
    EXPECT_TRUE(loader.IsRegistered(1));
    EXPECT_EQ(loader.FindLoaded(1), nullptr);
    EXPECT_FALSE(loader.UnregisterId(1));
    loader.UnloadAll();
    EXPECT_EQ(loader.GetAllocCategory(), 15u);
}

TEST_F(ResourceLoaderTest, TheQueueRunsItsLoadersOnItsNamedWorker) {
    CTestLoader a(1, 1, &fixture);
    CTestLoader b(1, 1, &fixture);
    a.RegisterId(10);
    b.RegisterId(11);
    CResourceLoaderQueue queue;
    ASSERT_TRUE(queue.Start(fixture.services.Get()));
    ASSERT_NE(queue.Worker().thread, nullptr);
    EXPECT_STREQ(queue.Worker().thread->GetName(), "ResourceAsyncProcessor");
    EXPECT_TRUE(queue.IsIdle());
    ASSERT_TRUE(queue.PushLoader(&a));
    ASSERT_TRUE(queue.PushLoader(&b));
    queue.Kick();
    EXPECT_TRUE(queue.WaitLoaderQueue());
    EXPECT_EQ(queue.GetCount(), 0u);
    ASSERT_NE(a.FindLoaded(10), nullptr);
    EXPECT_TRUE(a.FindLoaded(10)->IsReady());
    EXPECT_TRUE(b.FindLoaded(11)->IsReady());
    EXPECT_NE(a.loadThread, std::this_thread::get_id()) << "loaded on the worker";
    queue.Stop();
    EXPECT_EQ(queue.Worker().thread, nullptr);
    EXPECT_EQ(queue.Worker().lock, nullptr);
}

TEST_F(ResourceLoaderTest, TheQueueRefusesPushesWhileBusyOrFullAndKeepsItsListWithoutTheSystem) {
    CResourceLoaderQueue queue;  // no thread: a kick runs inline
    std::vector<CTestLoader*> loaders;
    for (uint32_t i = 0; i <= CResourceLoaderQueue::kCapacity; ++i) loaders.push_back(new CTestLoader(1, 1, &fixture));
    for (uint32_t i = 0; i < CResourceLoaderQueue::kCapacity; ++i) ASSERT_TRUE(queue.PushLoader(loaders[i]));
    EXPECT_FALSE(queue.PushLoader(loaders.back())) << "full";
    EXPECT_FALSE(queue.PushLoader(nullptr));

    SetResourceLoaderSystem(nullptr);
    queue.Kick();
    queue.WaitLoaderQueue();
    EXPECT_EQ(queue.GetCount(), CResourceLoaderQueue::kCapacity) << "kept for a run with the system";
    SetResourceLoaderSystem(fixture.system.get());
    loaders[0]->RegisterId(1);
    queue.Kick();
    queue.WaitLoaderQueue();
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_NE(loaders[0]->FindLoaded(1), nullptr);

    jxgl::SetWorkerSlotFlag(queue.Worker(), false);  // as while a run is in progress
    EXPECT_FALSE(queue.PushLoader(loaders[1])) << "busy";
    jxgl::SetWorkerSlotFlag(queue.Worker(), true);
    for (CTestLoader* loader : loaders) delete loader;
}

} // namespace resource_loader_base_test
