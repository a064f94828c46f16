// Tests of the behaviour-tree system's set-up and its seams: the default pool table, the
// defaults of the random, time and condition functions, and the refusals.

#include "engine/ai/bt/system/behavior_tree_globals.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

namespace behavior_tree_globals_test {

using namespace jxgl;

TEST(BehaviorTreeGlobals, APoolCountOfZeroSetsUpTheDefaultTableWithFallback) {
    test::ServicesInBlock services;
    bt_test::MallocHeap heap;
    BehaviorTreeSettings settings;
    settings.generalHeap = &heap;
    settings.pools[0] = {64, 2, 4};  // ignored: the count is 0
    settings.fallback = 0;
    CBehaviorTreeGlobals& globals = GetBehaviorTreeGlobals();
    ASSERT_TRUE(InitializeBehaviorTreeSystem(globals, settings));
    EXPECT_TRUE(IsBehaviorTreeSystemReady());
    EXPECT_EQ(globals.allocator.GetPoolCount(), 7);
    EXPECT_EQ(globals.allocator.GetPoolBlockSize(6), 4096u);
    EXPECT_TRUE(globals.allocator.GetFallback());
    EXPECT_EQ(globals.workHeap, &heap);
    EXPECT_EQ(globals.textHeap, nullptr);
    ShutdownBehaviorTreeSystem(globals);
    EXPECT_FALSE(IsBehaviorTreeSystemReady());
    EXPECT_EQ(heap.live, 0);
}

TEST(BehaviorTreeGlobals, AGivenTableAndLockAreUsed) {
    test::ServicesInBlock services;
    bt_test::MallocHeap heap;
    CLockObject* lock = CreateLockObject(services.Get());
    BehaviorTreeSettings settings;
    settings.generalHeap = &heap;
    settings.lock = lock;
    settings.pools[0] = {64, 2, 4};
    settings.poolCount = 1;
    settings.fallback = 0;
    CBehaviorTreeGlobals& globals = GetBehaviorTreeGlobals();
    ASSERT_TRUE(InitializeBehaviorTreeSystem(globals, settings));
    EXPECT_EQ(globals.lock, lock);
    EXPECT_EQ(lock->GetRefCount(), 2);
    EXPECT_EQ(globals.allocator.GetPoolCount(), 1);
    EXPECT_FALSE(globals.allocator.GetFallback());
    ShutdownBehaviorTreeSystem(globals);
    EXPECT_EQ(lock->GetRefCount(), 1);
    lock->Release();
}

TEST(BehaviorTreeGlobals, IsRefusedWithoutHeapOrLockOrWithABadTable) {
    CBehaviorTreeGlobals& globals = GetBehaviorTreeGlobals();
    {
        BehaviorTreeSettings settings;  // no heap and no core services
        EXPECT_FALSE(InitializeBehaviorTreeSystem(globals, settings));
        EXPECT_FALSE(IsBehaviorTreeSystemReady());
    }
    {
        bt_test::MallocHeap heap;  // a heap but no services to make a lock
        BehaviorTreeSettings settings;
        settings.generalHeap = &heap;
        EXPECT_FALSE(InitializeBehaviorTreeSystem(globals, settings));
        EXPECT_EQ(heap.live, 0);
    }
    {
        test::ServicesInBlock services;
        bt_test::MallocHeap heap;
        BehaviorTreeSettings settings;
        settings.generalHeap = &heap;
        settings.pools[0] = {16, 2, 4};
        settings.poolCount = 1;
        EXPECT_FALSE(InitializeBehaviorTreeSystem(globals, settings));
        EXPECT_FALSE(IsBehaviorTreeSystemReady());
        ShutdownBehaviorTreeSystem(globals);
        EXPECT_EQ(heap.live, 0);
    }
}

TEST(BehaviorTreeGlobals, FunctionsDefaultToTheEngineOnes) {
    bt_test::System system(false, /*scripted=*/false);
    for (int i = 0; i < 64; ++i) EXPECT_LE(BehaviorTreeRandom(), 32767u);
    const double t0 = BehaviorTreeTime();
    EXPECT_GE(BehaviorTreeTime(), t0);
    const uint32_t params[1] = {5};
    EXPECT_EQ(EvaluateConditionCallback(3, 1, nullptr, nullptr, params, 1), 0u);
    EXPECT_STREQ(LookupDebugName(1, 2), "");
    GetBehaviorTreeGlobals().debugNames[1][2] = "Patrol";
    EXPECT_STREQ(LookupDebugName(1, 2), "Patrol");
    EXPECT_STREQ(LookupDebugName(1, 3), "");
}

TEST(BehaviorTreeGlobals, ScriptedFunctionsAreAsked) {
    bt_test::System system(false);
    bt_test::Scripted().random = {9, 4};
    bt_test::Scripted().now = 2.5;
    bt_test::Scripted().conditions[3] = 0x101;
    EXPECT_EQ(BehaviorTreeRandom(), 9u);
    EXPECT_EQ(BehaviorTreeRandom(), 4u);
    EXPECT_EQ(BehaviorTreeTime(), 2.5);
    EXPECT_EQ(EvaluateConditionCallback(3, 0, nullptr, nullptr, nullptr, 0), 0x101u);
}

} // namespace behavior_tree_globals_test
