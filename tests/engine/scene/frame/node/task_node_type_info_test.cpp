// Frame task-node creation from property values: references taken and given back, scalars
// copied, the object list behind the node, every failed creation leaving the counts as it
// found them; set-up polling; the range split run by the scheduler; the set-up poll task.

#include "engine/scene/frame/node/task_node_type_info.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/frame/node/parallel_range_task.h"
#include "engine/core/task/setup_poll_task.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/task_test_arena.h"
#include "tests/engine/scene/frame/frame_graph_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace task_node_type_info_test {

constexpr quon::STaskNodeProperty kProperties[] = {
    {"TargetObjectNameHash", quon::kTaskNodeU32, quon::E_NodeReference},
    {"Speed", quon::kTaskNodeU32, quon::E_NodeScalar},
    {"OptionObjectNameHash", quon::kTaskNodeU32, quon::E_NodeOptionalReference},
    {"Flag", quon::kTaskNodeU8, quon::E_NodeScalar},
    {"ItemObjectNameHashArray", quon::kTaskNodeU32Array, quon::E_NodeReferenceArray},
    {"Table", quon::kTaskNodeU32x8, quon::E_NodeScalar},
};

class CProbeNode final : public quon::CTaskNodeBase {
public:
    explicit CProbeNode(const quon::STaskNodeCreation& creation)
        : CTaskNodeBase(creation), speed(creation.Scalar<std::uint32_t>(1)), flag(creation.Scalar<std::uint8_t>(3)),
          table7(reinterpret_cast<const std::uint32_t*>(creation.ScalarBytes(5))[7]) {}
    void Run(quon::CTaskGraphTask*) override {}
    std::uint32_t speed;
    std::uint8_t flag;
    std::uint32_t table7;
};

const std::uint32_t kTargetHash = 0xA0000001u;
const std::uint32_t kOptionHash = 0xA0000002u;
const std::uint32_t kEmptyHash = 0xA0000003u;  // an object whose set-up ended without instance
const std::uint32_t kSlowHash = 0xA0000004u;   // an object that needs two set-up calls

quon::PropertyValue U32Value(const char* name, const std::uint32_t* data, std::uint32_t count, std::uint32_t type = 5) {
    return {quon::MakeTypeCode(type, count), quon::TypePathHash(name), name, 1, data};
}

class TaskNodeCreation : public ::testing::Test {
protected:
    void SetUp() override {
        failing.setupFails = true;
        slow.setupStepsPerCall = 4;
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &failing, &slow});
        target = Named(&fixture.thing, kTargetHash, 0);
        option = Named(&fixture.thing, kOptionHash, 1);
        empty = Named(&failing, kEmptyHash, 2);
        empty->ProceedSetup(nullptr, fixture.system.get());  // ends without instance
        ASSERT_EQ(empty->instance, nullptr);
        slowRecord = Named(&slow, kSlowHash, 3);
    }
    void TearDown() override {
        for (quon::CObjectRecord* record : {target, option, empty, slowRecord}) {
            record->Release(nullptr, fixture.system.get());
        }
    }
    quon::CObjectRecord* Named(test::TestType* type, std::uint32_t hash, int slot) {
        quon::CObjectRecord* record = fixture.system->CreateObject(nullptr, type, nullptr, 0);
        EXPECT_NE(record, nullptr);
        handles[slot].target = record;
        EXPECT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, hash, &handles[slot]));
        return record;
    }
    std::vector<std::uint32_t> Counts() {
        std::vector<std::uint32_t> counts;
        for (quon::CObjectRecord* record : {target, option, empty, slowRecord}) counts.push_back(record->counts.load());
        return counts;
    }

    test::TestType failing{"Failing", quon::TypePathHash("TypeInfo::Object::Failing"), {quon::kObjectTypeHash}};
    test::TestType slow{"Slow", quon::TypePathHash("TypeInfo::Object::Slow"), {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
    quon::CObjectHandle handles[4];
    quon::CObjectRecord* target = nullptr;
    quon::CObjectRecord* option = nullptr;
    quon::CObjectRecord* empty = nullptr;
    quon::CObjectRecord* slowRecord = nullptr;
    quon::TTaskNodeTypeInfo<CProbeNode> type{"Probe", quon::TypePathHash("TypeInfo::TaskNode::Util::Probe"), 0x4AE68451u,
                                             kProperties};
};

TEST_F(TaskNodeCreation, TypeInfoWritesItsTableFromAnyIndex) {
    quon::PropertyDescriptor out[4];
    EXPECT_EQ(type.GetDescriptors(out, 3, 2), 3u);
    EXPECT_EQ(out[0].nameHash, quon::TypePathHash("OptionObjectNameHash"));
    EXPECT_EQ(out[2].typeCode, 0x05000000u);
    EXPECT_EQ(type.GetDescriptors(out, 3, 5), 1u);
    EXPECT_EQ(out[0].typeCode, 0x05000008u);
    EXPECT_EQ(*reinterpret_cast<const std::uint64_t*>(out[0].annotation), 0u) << "defaults point at zero";
    EXPECT_EQ(type.GetParentHash(0), 0x4AE68451u);
    EXPECT_EQ(type.GetParentHash(1), 0u);
}

TEST_F(TaskNodeCreation, NodeHoldsItsObjectsAndScalarsAndGivesThemBack) {
    const std::uint32_t targetHash = kTargetHash, optionHash = kOptionHash, speed = 77;
    const std::uint8_t flag = 9;
    std::uint32_t table[8] = {0, 0, 0, 0, 0, 0, 0, 123};
    // 20 list entries (two batches): the target 18 times, an unknown name, the option.
    std::vector<std::uint32_t> items(18, kTargetHash);
    items.push_back(0x0BADBADu);
    items.push_back(kOptionHash);
    const quon::PropertyValue values[] = {
        U32Value("TargetObjectNameHash", &targetHash, 1), U32Value("Speed", &speed, 1),
        U32Value("OptionObjectNameHash", &optionHash, 1), {0x01000001u, quon::TypePathHash("Flag"), "Flag", 1, &flag},
        U32Value("ItemObjectNameHashArray", items.data(), static_cast<std::uint32_t>(items.size())),
        U32Value("Table", table, 8)};
    const quon::PropertyValueList list{6, values};
    const std::uint32_t targetBefore = target->GetUserCount();

    auto* node = static_cast<CProbeNode*>(type.CreateNode(nullptr, fixture.system.get(), &list, 1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->speed, 77u);
    EXPECT_EQ(node->flag, 9u);
    EXPECT_EQ(node->table7, 123u);
    EXPECT_EQ(node->Reference(0), target);
    EXPECT_EQ(node->Reference(1), option);
    ASSERT_EQ(node->ArrayCount(), 20u);
    EXPECT_EQ(node->ArrayEntry(17), target);
    EXPECT_EQ(node->ArrayEntry(18), nullptr) << "an unknown name leaves its slot empty";
    EXPECT_EQ(node->ArrayEntry(19), option);
    EXPECT_EQ(target->GetUserCount(), targetBefore + 19) << "one reference per slot";
    EXPECT_EQ(target->GetRefCount(), target->GetUserCount());

    type.DestroyNode(nullptr, fixture.system.get(), node);
    EXPECT_EQ(target->GetUserCount(), targetBefore);
    EXPECT_EQ(option->GetUserCount(), 1u);
}

TEST_F(TaskNodeCreation, FailedCreationsLeaveEveryCountAsItWas) {
    const std::uint32_t targetHash = kTargetHash, unknown = 0x0BADBADu, optionHash = kOptionHash;
    const std::uint32_t withEmpty[] = {kOptionHash, kTargetHash, kEmptyHash, kTargetHash};
    struct Case {
        const char* what;
        std::vector<quon::PropertyValue> values;
        std::uint32_t memoryKind;
    };
    const Case cases[] = {
        {"required object missing", {U32Value("TargetObjectNameHash", &unknown, 1), U32Value("OptionObjectNameHash", &optionHash, 1)}, 1},
        {"required property absent", {U32Value("OptionObjectNameHash", &optionHash, 1)}, 1},
        {"list names an object without instance",
         {U32Value("TargetObjectNameHash", &targetHash, 1), U32Value("OptionObjectNameHash", &optionHash, 1),
          U32Value("ItemObjectNameHashArray", withEmpty, 4)},
         1},
        {"memory kind 2 has no allocator", {U32Value("TargetObjectNameHash", &targetHash, 1)}, 2},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> before = Counts();
        const quon::PropertyValueList list{static_cast<std::uint32_t>(c.values.size()), c.values.data()};
        EXPECT_EQ(type.CreateNode(nullptr, fixture.system.get(), &list, c.memoryKind), nullptr) << c.what;
        EXPECT_EQ(Counts(), before) << c.what;
    }
}

TEST_F(TaskNodeCreation, PollingWaitsForSetUpAndReportsAnObjectWithoutInstance) {
    const std::uint32_t targetHash = kTargetHash, slowHash = kSlowHash;
    const std::uint32_t emptyList[] = {kEmptyHash};
    {
        const quon::PropertyValue values[] = {U32Value("TargetObjectNameHash", &targetHash, 1),
                                              U32Value("OptionObjectNameHash", &slowHash, 1)};
        const quon::PropertyValueList list{2, values};
        quon::ITaskNode* node = type.CreateNode(nullptr, fixture.system.get(), &list, 1);
        ASSERT_NE(node, nullptr);
        std::uint8_t missing = 0;
        // The target's set-up finishes in one call, the slow object's needs two.
        EXPECT_FALSE(node->SetupStep(nullptr, fixture.system.get(), &missing));
        EXPECT_TRUE(node->SetupStep(nullptr, fixture.system.get(), &missing));
        EXPECT_EQ(missing, 0);
        type.DestroyNode(nullptr, fixture.system.get(), node);
    }
    // A single reference whose set-up ends without an instance: the missing flag.
    quon::CObjectRecord* late = fixture.system->CreateObject(nullptr, &failing, nullptr, 0);
    quon::CObjectHandle handle{late};
    ASSERT_TRUE(quon::RegisterObjectName(fixture.system.get(), nullptr, 0xA0000005u, &handle));
    const std::uint32_t lateHash = 0xA0000005u;
    const quon::PropertyValue values[] = {U32Value("TargetObjectNameHash", &lateHash, 1)};
    const quon::PropertyValueList list{1, values};
    quon::ITaskNode* node = type.CreateNode(nullptr, fixture.system.get(), &list, 1);
    ASSERT_NE(node, nullptr);
    std::uint8_t missing = 0;
    EXPECT_TRUE(node->SetupStep(nullptr, fixture.system.get(), &missing));
    EXPECT_EQ(missing, 1);
    type.DestroyNode(nullptr, fixture.system.get(), node);
    quon::UnregisterObjectName(fixture.system.get(), nullptr, lateHash, &handle);
    late->Release(nullptr, fixture.system.get());
    (void)emptyList;
}

// A node that splits [0, count) with threshold T and logs the ranges each frame.
class CSplitNode final : public quon::ITaskNode {
public:
    CSplitNode(std::uint32_t count, std::uint32_t threshold) : m_count(count), m_threshold(threshold) {}
    void Run(quon::CTaskGraphTask* task) override {
        const quon::SParallelJob job{&Step, this, m_threshold};
        quon::RunParallelRange(task, job, m_count);
    }
    static void Step(const void* context, std::uint32_t begin, std::uint32_t end, quon::CTask*) {
        auto* self = static_cast<CSplitNode*>(const_cast<void*>(context));
        std::lock_guard<std::mutex> guard(self->lock);
        self->ranges.emplace_back(begin, end);
    }
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;

private:
    std::uint32_t m_count;
    std::uint32_t m_threshold;
};

TEST_F(TaskNodeCreation, SplitHalvesRangesDownToTheThresholdOnOneAndFourWorkers) {
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case {
        std::uint32_t count, threshold;
        Ranges leaves;
    };
    const Case cases[] = {
        {5, 1, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {5, 2, {{0, 2}, {2, 3}, {3, 5}}},
        {5, 0, {{0, 5}}},  // never split
        {5, 5, {{0, 5}}},  // N <= T: the job walks it
        {0, 1, {}},
    };
    for (std::uint32_t workers : {1u, 4u}) {
        for (const Case& c : cases) {
            test::TaskArena arena;
            CSplitNode node(c.count, c.threshold);
            ASSERT_GE(frame_graph_runner::RunChain(fixture.system.get(), arena, {&node}, 3, workers), 3);
            ASSERT_EQ(node.ranges.size() % std::max<std::size_t>(c.leaves.size(), 1), 0u);
            const std::size_t frames = c.leaves.empty() ? 0 : node.ranges.size() / c.leaves.size();
            Ranges expected;
            for (std::size_t f = 0; f < frames; ++f) expected.insert(expected.end(), c.leaves.begin(), c.leaves.end());
            std::sort(node.ranges.begin(), node.ranges.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(node.ranges, expected) << "N " << c.count << " T " << c.threshold << " workers " << workers;
            EXPECT_EQ(arena.Used(), 0u) << "every child task went back";
        }
    }
}

// A node that pushes one set-up poll task per record and waits for the shared counter.
class CPollNode final : public quon::ITaskNode {
public:
    CPollNode(quon::CQuonSystem* system, std::vector<quon::CObjectRecord*> records)
        : m_system(system), m_records(std::move(records)) {}
    void Run(quon::CTaskGraphTask* task) override {
        if (done) return;
        pending.store(static_cast<std::int32_t>(m_records.size()));
        for (quon::CObjectRecord* record : m_records) {
            quon::PushReadyTask(task->worker, quon::NewTaskNode<quon::CSetupPollTask>(
                                                  {task, &task->worker->taskPool, quon::kTaskCreateDetached},
                                                  m_system, record, &pending, &finished));
        }
        while (finished.load() < static_cast<std::int32_t>(m_records.size())) {
            std::uint8_t wake = 1;
            task->HelpWhileWaiting(&wake, false);
        }
        done = true;
    }
    std::atomic<std::int32_t> pending{0};
    std::atomic<std::int32_t> finished{0};
    bool done = false;

private:
    quon::CQuonSystem* m_system;
    std::vector<quon::CObjectRecord*> m_records;
};

TEST_F(TaskNodeCreation, SetupPollTasksCountReadyObjectsAndMarkAMissingOne) {
    for (std::uint32_t workers : {1u, 4u}) {
        slow.setupStepsPerCall = 1;  // eight runs each
        quon::CObjectRecord* a = fixture.system->CreateObject(nullptr, &slow, nullptr, 0);
        quon::CObjectRecord* b = fixture.system->CreateObject(nullptr, &slow, nullptr, 0);
        quon::CObjectRecord* bad = fixture.system->CreateObject(nullptr, &failing, nullptr, 0);
        {
            test::TaskArena arena;
            CPollNode ready(fixture.system.get(), {a, b});
            ASSERT_GE(frame_graph_runner::RunChain(fixture.system.get(), arena, {&ready}, 2, workers), 2);
            EXPECT_EQ(ready.pending.load(), 0);
            EXPECT_TRUE(a->IsReady() && b->IsReady());
        }
        {
            test::TaskArena arena;
            quon::CObjectRecord* c = fixture.system->CreateObject(nullptr, &slow, nullptr, 0);
            CPollNode missing(fixture.system.get(), {c, bad});
            ASSERT_GE(frame_graph_runner::RunChain(fixture.system.get(), arena, {&missing}, 2, workers), 2);
            EXPECT_LT(missing.pending.load(), 0);
            c->Release(nullptr, fixture.system.get());
        }
        for (quon::CObjectRecord* record : {a, b, bad}) record->Release(nullptr, fixture.system.get());
    }
}

} // namespace task_node_type_info_test
