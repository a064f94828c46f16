// The Stack object and type: push and growth, both counts held, pop / take / top, replace
// of the topmost occurrence, clear, and creation and destruction through the type info.

#include "engine/core/task/stack_object.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace stack_object_test {

namespace {

using quon::CObjectRecord;
using quon::CStackObject;

class StackObject : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &container, quon::GetStackObjectTypeInfo()});
    }
    CObjectRecord* NewThing() { return fixture.system->CreateObject(nullptr, &fixture.thing, nullptr, 0); }
    // A Stack object made from data, set up until ready.
    CObjectRecord* NewStack(std::vector<quon::PropertyValue> values) {
        quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
        CObjectRecord* record = fixture.system->CreateObject(nullptr, quon::GetStackObjectTypeInfo(), &list, 0);
        if (record != nullptr) {
            while (!record->ProceedSetup(nullptr, fixture.system.get())) {
            }
        }
        return record;
    }
    quon::CQuonSystem* System() { return fixture.system.get(); }

    // Declared first: the fixture's shutdown still talks to the registered types.
    test::TestType container{"Container", quon::kContainerTypeHash, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
};

TEST_F(StackObject, TypeInfoAnswersItsPathAndDescriptors) {
    quon::CStackObjectTypeInfo* type = quon::GetStackObjectTypeInfo();
    EXPECT_EQ(type->GetHash(), 0xBB29546Eu);
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::Container::Stack"), 0xBB29546Eu);
    EXPECT_EQ(quon::TypePathHash("TypeInfo::Object::Container"), 0x6BFB9506u);
    const char* name = nullptr;
    EXPECT_STREQ(*type->GetName(&name), "Stack");
    EXPECT_EQ(type->GetParentCount(), 1u);
    EXPECT_EQ(type->GetParentHash(0), 0x6BFB9506u);
    quon::PropertyDescriptor descriptors[3];
    ASSERT_EQ(type->GetDescriptors(descriptors, 3, 0), 2u);
    EXPECT_EQ(descriptors[0].typeCode, 0x05000001u);
    EXPECT_EQ(descriptors[0].nameHash, quon::TypePathHash("StackMaxDepth"));
    EXPECT_EQ(descriptors[1].nameHash, quon::TypePathHash("StackExtendDepth"));
    EXPECT_EQ(quon::ComputeTypePathHash(type, System()), 0xBB29546Eu);
    EXPECT_EQ(type->GetInstanceAllocator(System()), System()->GetMainAllocator()) << "no render-state heaps here";
}

TEST_F(StackObject, DefaultDepthIs16AndAFullStackGrowsTo32) {
    CObjectRecord* record = NewStack({});
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsReady());
    auto* stack = static_cast<CStackObject*>(record->instance);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->Capacity(), 16u);
    std::vector<CObjectRecord*> things;
    for (int i = 0; i < 17; ++i) {
        things.push_back(NewThing());
        ASSERT_TRUE(stack->Push(System(), things.back()));
    }
    EXPECT_EQ(stack->Capacity(), 32u);
    EXPECT_EQ(things[0]->GetRefCount(), 2u);
    EXPECT_EQ(things[0]->GetUserCount(), 2u) << "a stack holds both counts";

    record->Release(nullptr, System());  // destroying the stack releases every element
    for (CObjectRecord* thing : things) {
        EXPECT_EQ(thing->GetRefCount(), 1u);
        thing->Release(nullptr, System());
    }
}

TEST_F(StackObject, PropertiesSetDepthAndStep) {
    const std::uint32_t depth = 2, step = 3;
    CObjectRecord* record = NewStack({{0x05000001u, quon::kStackMaxDepthHash, nullptr, 0, &depth},
                                      {0x05000001u, quon::kStackExtendDepthHash, nullptr, 0, &step}});
    ASSERT_NE(record, nullptr);
    auto* stack = static_cast<CStackObject*>(record->instance);
    CObjectRecord* thing = NewThing();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stack->Push(System(), thing));
    EXPECT_EQ(stack->Capacity(), 5u);
    stack->Clear(nullptr, System());
    EXPECT_EQ(stack->Count(), 0u);
    EXPECT_EQ(thing->GetRefCount(), 1u);
    thing->Release(nullptr, System());
    record->Release(nullptr, System());
}

TEST_F(StackObject, PopTakeTopAndReplace) {
    CObjectRecord* record = NewStack({});
    auto* stack = static_cast<CStackObject*>(record->instance);
    EXPECT_EQ(stack->Pop(nullptr, System()), nullptr) << "empty";
    EXPECT_EQ(stack->Top(), nullptr);
    EXPECT_FALSE(stack->Push(System(), nullptr));

    CObjectRecord* a = NewThing();
    CObjectRecord* b = NewThing();
    CObjectRecord* c = NewThing();
    for (CObjectRecord* r : {a, b, a}) ASSERT_TRUE(stack->Push(System(), r));
    EXPECT_EQ(stack->Top(), a);

    ASSERT_TRUE(stack->Replace(nullptr, System(), a, c));
    EXPECT_EQ(stack->At(2), c) << "the topmost occurrence";
    EXPECT_EQ(stack->At(0), a) << "the lower one stays";
    EXPECT_EQ(a->GetUserCount(), 2u);
    EXPECT_EQ(c->GetUserCount(), 2u);

    EXPECT_EQ(stack->Pop(nullptr, System()), c);
    EXPECT_EQ(c->GetUserCount(), 1u) << "the stack let go";
    CObjectRecord* taken = stack->Take(nullptr, System());
    EXPECT_EQ(taken, b);
    EXPECT_EQ(b->GetUserCount(), 2u) << "Take hands the stack's hold over";
    b->Release(nullptr, System());
    EXPECT_EQ(stack->Count(), 1u);

    record->Release(nullptr, System());
    for (CObjectRecord* r : {a, b, c}) {
        EXPECT_EQ(r->GetUserCount(), 1u);
        r->Release(nullptr, System());
    }
}

TEST_F(StackObject, ReplaceOfAMissingRecordFails) {
    CObjectRecord* record = NewStack({});
    auto* stack = static_cast<CStackObject*>(record->instance);
    CObjectRecord* a = NewThing();
    CObjectRecord* b = NewThing();
    ASSERT_TRUE(stack->Push(System(), a));
    EXPECT_FALSE(stack->Replace(nullptr, System(), b, a));
    EXPECT_EQ(b->GetUserCount(), 1u);
    record->Release(nullptr, System());
    a->Release(nullptr, System());
    b->Release(nullptr, System());
}

TEST_F(StackObject, PushesAtTheCountLimitNeverReleaseAHoldTheyDidNotTake) {
    CObjectRecord* thing = NewThing();
    // One count short of the limit: the first hold saturates both counts, and from then on
    // every push and pop must leave them there (a pop that released a hold its push never
    // took would free the object under its other holders).
    thing->counts.store(0x7FFEu | 0x7FFEu << 16);
    constexpr int kThreads = 4;
    std::vector<CObjectRecord*> stacks;
    for (int i = 0; i < kThreads; ++i) stacks.push_back(NewStack({}));
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            auto* stack = static_cast<CStackObject*>(stacks[i]->instance);
            for (int round = 0; round < 2000; ++round) {
                ASSERT_TRUE(stack->Push(System(), thing)) << "a saturated record is held like any other";
                stack->Pop(nullptr, System());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(thing->GetRefCount(), CObjectRecord::kCountMax);
    EXPECT_EQ(thing->GetUserCount(), CObjectRecord::kCountMax);
    EXPECT_EQ(fixture.thing.destroys, 0);
    for (CObjectRecord* stack : stacks) stack->Release(nullptr, System());
    thing->counts.store(1u | 1u << 16);  // hand the saturated record back by hand
    thing->Release(nullptr, System());
}

} // namespace

}  // namespace stack_object_test
