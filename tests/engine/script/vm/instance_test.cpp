// Script instances and the environment: callables, built-in bindings, clones, callbacks.

#include "engine/script/vm/instance.h"

#include "engine/script/vm/environment.h"
#include "engine/script/vm/script_handle.h"
#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace instance_test {

namespace {

using test::ScriptRig;

uint16_t NoResults(zor::CHostCallContext* ctx) {
    ctx->DiscardArguments();
    return 0;
}
uint16_t OtherNoResults(zor::CHostCallContext* ctx) {
    ctx->DiscardArguments();
    return 0;
}

TEST(Instance, FindCallableCoversBuiltinsAndCallbacks) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global g int:0\n"));
    zor::HostFunction fn = &NoResults;
    EXPECT_TRUE(rig.instance->FindCallable(0, &fn));
    EXPECT_EQ(fn, nullptr) << "slot 0 is empty";
    EXPECT_TRUE(rig.instance->FindCallable(1, &fn));
    EXPECT_EQ(fn, &zor::CEnvironment::BuiltinYield);
    EXPECT_FALSE(rig.instance->FindCallable(15, &fn)) << "no callbacks yet";
    EXPECT_EQ(rig.instance->AddCallback(&NoResults), 15u);
    EXPECT_EQ(rig.instance->AddCallback(&OtherNoResults), 16u);
    EXPECT_TRUE(rig.instance->FindCallable(16, &fn));
    EXPECT_EQ(fn, &OtherNoResults);
    EXPECT_FALSE(rig.instance->FindCallable(17, &fn));
}

TEST(Instance, FixedCallbackListRefusesWhenFullAndGrowableGrows) {
    ScriptRig rig;
    test::RigOptions options;
    options.callbackCapacity = 1;
    ASSERT_TRUE(rig.Load("PushOne\n", options));
    EXPECT_EQ(rig.instance->AddCallback(&NoResults), 15u);
    EXPECT_EQ(rig.instance->AddCallback(&NoResults), 0xFFFFu);

    zor::InstanceCreateInfo info;
    info.allocator = rig.Heap();
    info.program = rig.program;
    info.storageMode = 1;
    zor::CInstance* growable = zor::CInstance::Create(info);
    ASSERT_NE(growable, nullptr);
    for (uint16_t i = 0; i < 10; ++i) EXPECT_EQ(growable->AddCallback(&NoResults), 15u + i);
    growable->Destroy();
}

TEST(Instance, BuiltinBindingWalkStopsAtTheFirstBindingPastTheGlobals) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global a int:0\n.global b int:0\n.builtin 3 0\n.builtin 4 2\n.builtin 5 1\n"));
    const zor::Slot* slots = rig.instance->GetSlots();
    EXPECT_EQ(slots[0].type, zor::VT_NativeFunction);
    EXPECT_EQ(slots[0].payload, 3u << 16);
    EXPECT_EQ(slots[1].type, zor::VT_Integer) << "the walk ended at the binding to global 2";
}

TEST(Instance, CloneCopiesSlotsAndCallbacksWithRoomForMore) {
    ScriptRig rig;
    test::RigOptions options;
    options.extraSlots = 10;
    ASSERT_TRUE(rig.Load(".global a int:5\n.global b dec:1\n", options));
    rig.instance->AddCallback(&NoResults);
    zor::CInstance* clone = zor::CInstance::Clone(rig.instance, 256);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSlotCount(), rig.instance->GetSlotCount() + 256);
    EXPECT_EQ(clone->GetSlots()[0].payload, 5u);
    EXPECT_EQ(clone->GetCallbackCount(), 1u);
    EXPECT_EQ(clone->GetCallbackCapacity(), rig.instance->GetCallbackCapacity());
    EXPECT_EQ(clone->GetGlobalsScope().count, 2u);
    zor::HostFunction fn = nullptr;
    EXPECT_TRUE(clone->FindCallable(15, &fn));
    EXPECT_EQ(fn, &NoResults);
    clone->GetSlots()[0].payload = 6;
    EXPECT_EQ(rig.instance->GetSlots()[0].payload, 5u) << "the clone has its own slots";
    clone->Destroy();

    // A slot count past 65535 is refused rather than wrapped.
    EXPECT_EQ(zor::CInstance::Clone(rig.instance, 0xFFFF), nullptr);
}

TEST(Instance, CreateRefusesAWrappingSlotCountAndAMissingProgram) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global a int:5\n"));
    zor::InstanceCreateInfo info;
    info.allocator = rig.Heap();
    EXPECT_EQ(zor::CInstance::Create(info), nullptr);
    info.program = rig.program;
    info.extraSlotCount = 0xFFFF;
    EXPECT_EQ(zor::CInstance::Create(info), nullptr);
}

TEST(Instance, CallerSuppliedStorageIsUsedAsIs) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global a int:5\n"));
    zor::Slot slots[4] = {{9, zor::VT_Integer, 0}};
    zor::InstanceStorage storage;
    storage.slots = slots;
    storage.slotCount = 4;
    storage.globals = {0, 1, 0};
    zor::InstanceCreateInfo info;
    info.allocator = rig.Heap();
    info.program = rig.program;
    info.storage = &storage;
    zor::CInstance* instance = zor::CInstance::Create(info);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetSlots(), slots);
    EXPECT_EQ(instance->GetSlots()[0].payload, 9u) << "not overwritten from the image";
    EXPECT_EQ(instance->AddCallback(&NoResults), 0xFFFFu);
    instance->Destroy();
}

TEST(Environment, BuiltinTableSetAndGet) {
    test::ScriptHeap heap;
    zor::CEnvironment* env = zor::CEnvironment::Create(heap.Get());
    ASSERT_NE(env, nullptr);
    zor::HostFunction fn = &NoResults;
    EXPECT_TRUE(env->GetBuiltin(0, &fn));
    EXPECT_EQ(fn, nullptr);
    EXPECT_TRUE(env->GetBuiltin(8, &fn));
    EXPECT_EQ(fn, &zor::CEnvironment::BuiltinCheck);
    EXPECT_TRUE(env->GetBuiltin(5, &fn));
    EXPECT_EQ(fn, &zor::CEnvironment::BuiltinIgnore);
    EXPECT_FALSE(env->GetBuiltin(15, &fn));
    env->SetBuiltin(15, &NoResults);   // ignored
    env->SetBuiltin(0, &NoResults);
    EXPECT_TRUE(env->GetBuiltin(0, &fn));
    EXPECT_EQ(fn, &NoResults);
    env->Destroy();
    EXPECT_EQ(heap.Used(), 0u);
}

}  // namespace

namespace {

TEST(ScriptHandle, DestroyingAHandleDestroysAnOwnedObject) {
    test::ScriptHeap heap;
    auto* env = zor::MakeScriptHandle(heap.Get(), zor::CEnvironment::Create(heap.Get()));
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->object, nullptr);
    auto* borrowed = zor::MakeScriptHandle(heap.Get(), env->object, false);
    zor::DestroyScriptHandle(borrowed);
    EXPECT_NE(heap.Used(), 0u);
    zor::DestroyScriptHandle(env);
    EXPECT_EQ(heap.Used(), 0u);
}

TEST(Instance, ProgramSharingAModuleRunsTheOwnersCode) {
    ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global f func:f\n.global x int:4\n.export f\nJump end\nf:\nAssignMany 0\nPushVar x\nReturn\nend:\n"));
    zor::ProgramCreateInfo info;
    info.allocator = rig.Heap();
    info.environment = rig.Env();
    info.moduleOwner = rig.program;
    info.linkCapacity = 1;
    zor::CProgram* shared = zor::CProgram::Create(info);
    ASSERT_NE(shared, nullptr);
    zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({rig.Heap(), rig.image.data(), rig.image.size()});
    EXPECT_FALSE(shared->Load(reader)) << "a shared module is never loaded into";
    reader->Destroy();
    EXPECT_EQ(shared->GetGlobalCount(), 2u);
    zor::EntryPoint entry;
    EXPECT_TRUE(shared->FindEntryPoint("f", &entry)) << "lookups go to the owner";

    zor::InstanceCreateInfo ii;
    ii.allocator = rig.Heap();
    ii.program = shared;
    zor::CInstance* instance = zor::CInstance::Create(ii);
    ASSERT_NE(instance, nullptr);
    // An evaluator in caller-supplied storage.
    zor::EvaluatorCreateInfo ei;
    ei.environment = rig.Env();
    ei.valueCapacity = 8;
    ei.markCapacity = 8;
    ei.callDepth = 2;
    std::vector<uint8_t> storage(zor::CEvaluator::GetStorageSize(ei) + 16);
    ei.storage = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    zor::CEvaluator* ev = zor::CEvaluator::Create(ei);
    ASSERT_NE(ev, nullptr);
    ASSERT_TRUE(ev->Bind(shared, instance));
    ASSERT_TRUE(ev->Start(entry, 0));
    ASSERT_TRUE(ev->Run());
    zor::Value v;
    ASSERT_TRUE(ev->GetResults(&v));
    EXPECT_EQ(v.payload.i, 4);
    ev->Destroy();
    instance->Destroy();
    shared->Destroy();
}

}  // namespace

}  // namespace instance_test
