// Merging a model's ActiveHandles containers: the handles of every container gathered into
// one table of 32 with the rest in a new container, empty containers handed on as motion
// objects, a refusing base replaced, and handles released one by one when no container can be
// made for them.

#include "engine/scene/anim/active_handles.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "engine/scene/model_placeable/pose/model_active_handles.h"
#include "engine/scene/model_placeable/pose/model_operations.h"
#include "tests/support/system_heap.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_active_handles_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using quon::CObjectRecord;
using quon::SActiveHandle;
using namespace quon::impl_jxgl;

class FakeHandles final : public quon::IActiveHandles {
public:
    std::uint32_t CollectHandles(SActiveHandle* out, std::uint32_t capacity) override {
        std::uint32_t n = 0;
        for (; n < held.size() && n < capacity; ++n) out[n] = held[n];
        return n;
    }
    std::uint32_t Capacity() const override { return quon::kActiveHandlesTableSize; }
    bool TakeTable(const SActiveHandle* table, std::uint32_t count) override {
        if (!accepts) return false;
        held.assign(table, table + count);
        return true;
    }
    void ReleaseEmitters() override {}
    void OnAttached(quon::CQuonSystem*, quon::IPlaceable* placeable) override { attached.push_back(placeable); }
    void OnDetached(quon::CQuonSystem*, quon::IPlaceable* placeable) override { detached.push_back(placeable); }
    std::vector<SActiveHandle> held;
    std::vector<quon::IPlaceable*> attached;
    std::vector<quon::IPlaceable*> detached;
    bool accepts = true;
};

class HandlesType : public test::TestType {
public:
    HandlesType() : test::TestType("ActiveHandles", quon::kActiveHandlesObjectTypeHash, {quon::kObjectTypeHash}) {}
    bool Create(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record, const quon::PropertyValueList*) override {
        auto* handles = new FakeHandles();
        last = handles;
        record->instance = static_cast<quon::IActiveHandles*>(handles);
        return true;
    }
    void Destroy(quon::CTaskContext*, quon::CQuonSystem*, CObjectRecord* record) override {
        delete static_cast<FakeHandles*>(static_cast<quon::IActiveHandles*>(record->instance));
        record->instance = nullptr;
        ++gone;
    }
    FakeHandles* last = nullptr;
    int gone = 0;
};

HandlesType* g_type = nullptr;
quon::CQuonSystem* g_system = nullptr;
int g_released = 0;

CObjectRecord* MakeHandles(quon::CTaskContext*, quon::CQuonSystem*, const SActiveHandle* table, std::uint32_t count) {
    CObjectRecord* record = g_system->CreateObject(nullptr, g_type, nullptr, 0);
    g_type->last->held.assign(table, table + count);
    return record;
}

// The type outlives the fixture's system, which releases the objects made of it.
struct HandlesTypes {
    HandlesType type;
};

class ModelActiveHandles : public testing::Test, protected HandlesTypes, public ModelFixture {
protected:
    void SetUp() override {
        g_type = &type;
        g_system = system;
        g_released = 0;
        quon::SetActiveHandlesMaker(MakeHandles);
        quon::SetActiveHandleReleaser([](quon::CTaskContext*, quon::CQuonSystem*, const SActiveHandle&) { ++g_released; });
        Named(displayset, 0x100);
        m = Model(Create(Values().U32("DisplaysetObjectNameHash", {0x100}).F32("WorldQuaternion", {0, 0, 0, 1})));
        ASSERT_NE(m, nullptr);
        m->animationObjects = quon::ObjectList::Create(m->allocator);
    }
    void TearDown() override {
        quon::SetActiveHandlesMaker(nullptr);
        quon::SetActiveHandleReleaser(nullptr);
    }
    // A container of `n` handles (joints first, first + 1, ...) held only by animationObjects.
    CObjectRecord* Add(std::uint32_t n, std::int32_t first) {
        CObjectRecord* record = system->CreateObject(nullptr, &type, nullptr, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            SActiveHandle handle;
            handle.flags = SActiveHandle::kInUse;
            handle.joint = first + static_cast<std::int32_t>(i);
            type.last->held.push_back(handle);
        }
        EXPECT_TRUE(m->animationObjects->AddFirstFree(record));
        record->Release(nullptr, system);
        return record;
    }
    static FakeHandles* Of(const CObjectRecord* record) {
        return static_cast<FakeHandles*>(quon::AsActiveHandles(record));
    }
    CModelPlaceable* m = nullptr;
};

TEST_F(ModelActiveHandles, FortyHandlesLeaveThirtyTwoInTheBaseAndEightInANewContainer) {
    CObjectRecord* first = Add(20, 0);
    Add(20, 100);
    MergeActiveHandles(m, nullptr, system);
    ASSERT_EQ(m->activeMotion, first);
    ASSERT_EQ(Of(first)->held.size(), 32u);
    EXPECT_EQ(Of(first)->held[20].joint, 100) << "the second container's handles follow the first's";
    EXPECT_EQ(m->animationObjects->GetCount(), 0u);
    ASSERT_NE(m->motionObjects, nullptr);
    ASSERT_EQ(m->motionObjects->GetCount(), 1u);
    FakeHandles* spill = Of(m->motionObjects->GetAt(0));
    ASSERT_EQ(spill->held.size(), 8u);
    EXPECT_EQ(spill->held[0].joint, 112);
    EXPECT_EQ(type.gone, 1) << "the second container was merged and let go";

    MergeActiveHandles(m, nullptr, system);
    EXPECT_EQ(m->activeMotion, nullptr) << "nothing left to merge";
    EXPECT_EQ(m->motionObjects->GetCount(), 2u) << "the previous base became a motion object";
}

TEST_F(ModelActiveHandles, EmptyContainersMoveOnAndARefusingBaseIsReplaced) {
    CObjectRecord* empty = Add(0, 0);
    CObjectRecord* refusing = Add(3, 0);
    Of(refusing)->accepts = false;
    CObjectRecord* taker = Add(2, 10);
    MergeActiveHandles(m, nullptr, system);
    EXPECT_EQ(m->motionObjects->GetAt(0), empty);
    ASSERT_EQ(m->activeMotion, taker);
    EXPECT_EQ(Of(taker)->held.size(), 5u);
    EXPECT_EQ(type.gone, 1) << "the refusing base";
    EXPECT_EQ(g_released, 0);
}

TEST_F(ModelActiveHandles, HandlesAreReleasedWhenNoContainerCanBeMade) {
    quon::SetActiveHandlesMaker(nullptr);
    Add(30, 0);
    Add(12, 50);
    MergeActiveHandles(m, nullptr, system);
    ASSERT_NE(m->activeMotion, nullptr);
    EXPECT_EQ(Of(m->activeMotion)->held.size(), 32u);
    EXPECT_EQ(g_released, 10) << "the ten past the table";
    EXPECT_EQ(m->motionObjects, nullptr);
}

TEST_F(ModelActiveHandles, AContainerIsToldWhenAModelHoldsItAndWhenItCannot) {
    CObjectRecord* joining = system->CreateObject(nullptr, &type, nullptr, 0);
    FakeHandles* joined = Of(joining);
    ASSERT_TRUE(AddMotionObject(m, nullptr, system, joining));
    EXPECT_EQ(joined->attached, std::vector<quon::IPlaceable*>{m});
    EXPECT_TRUE(joined->detached.empty());

    CObjectRecord* refused = system->CreateObject(nullptr, &type, nullptr, 0);
    FakeHandles* left = Of(refused);
    refused->AddRef();  // kept to look at after the call gives the caller's back
    quon::ObjectList::Destroy(m->motionObjects, nullptr, system);
    m->motionObjects = nullptr;
    test::SystemHeap heap;
    heap.failAfter = 0;  // the motion list cannot be made
    jxgl::IMemoryAllocator* own = m->allocator;
    m->allocator = &heap;
    EXPECT_FALSE(AddMotionObject(m, nullptr, system, refused));
    m->allocator = own;
    EXPECT_EQ(left->attached, std::vector<quon::IPlaceable*>{m});
    EXPECT_EQ(left->detached, std::vector<quon::IPlaceable*>{m}) << "told again when it could not join";
    EXPECT_EQ(refused->GetUserCount(), 1u) << "the caller's reference went back";
    refused->Release(nullptr, system);
}

} // namespace model_active_handles_test
