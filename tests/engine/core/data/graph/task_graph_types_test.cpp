// Task graphs from data-builder files: a file's entries become nodes of their registered
// task-node types with their properties, the graph runs its nodes in order for many frames
// with 1 and 4 workers, and files naming unknown or foreign types, or holding a typed cycle,
// are refused with everything freed.

#include "engine/core/data/graph/task_graph_types.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/core/task_test_arena.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/render_graph_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace task_graph_types_test {

namespace {

using quon::CTaskGraphObject;

const std::uint32_t kIdHash = quon::TypePathHash("Id");
const std::uint32_t kTaskGraphFileType = quon::TypePathHash("TypeInfo::Resource::System::TaskGraphFile");
const std::uint32_t kLogTypeHash = quon::TypePathHash("TypeInfo::TaskNode::System::TestLog");

std::mutex g_logLock;
std::vector<std::uint32_t> g_log;
std::atomic<int> g_liveNodes{0};

// A task-node type whose objects log their "Id" property each frame.
class CLogNodeType final : public quon::ITaskNodeTypeInfo {
public:
    class CNode final : public quon::ITaskNode {
    public:
        explicit CNode(std::uint32_t id) : m_id(id) {}
        void Run(quon::CTaskGraphTask*) override {
            std::lock_guard<std::mutex> guard(g_logLock);
            g_log.push_back(m_id);
        }

    private:
        std::uint32_t m_id;
    };

    std::uint32_t GetDescriptors(quon::PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        if (first != 0 || maxCount == 0) return 0;
        *out = test::Declared(quon::MakeTypeCode(quon::E_PropertyUInt32, 1), "Id");
        return 1;
    }
    const char** GetName(const char** out) override {
        *out = "TestLog";
        return out;
    }
    std::uint32_t GetHash() override { return kLogTypeHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kTaskNodeSystemTypeHash : 0; }
    quon::ITaskNode* CreateNode(quon::CTaskContext*, quon::CQuonSystem*, const quon::PropertyValueList* values,
                                std::uint32_t) override {
        const quon::PropertyValue* id = quon::FindPropertyValue(values, kIdHash, quon::E_PropertyUInt32);
        if (id == nullptr) return nullptr;
        ++g_liveNodes;
        return new CNode(*static_cast<const std::uint32_t*>(id->data));
    }
    void DestroyNode(quon::CTaskContext*, quon::CQuonSystem*, quon::ITaskNode* node) override {
        --g_liveNodes;
        delete node;
    }
};

// The scheduler's view of a graph built here: always ready, references not counted.
struct SBuiltRecord {
    CTaskGraphObject graph;
};
const quon::STaskGraphRecordOps kBuiltOps{
    [](quon::CObjectRecord*, quon::CTaskContext*, quon::CQuonSystem*) { return true; },
    [](quon::CObjectRecord* record) { return &reinterpret_cast<SBuiltRecord*>(record)->graph; },
    [](quon::CObjectRecord*) {},
    [](quon::CObjectRecord*, quon::CQuonSystem*) {},
};

class TaskGraphFileThread : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_liveNodes = 0;
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &taskNodeFolder, &systemFolder,
                          quon::GetEmptyTaskNodeTypeInfo(), &logType});
    }

public:
    // begin -> log 1 -> Empty -> log 2 -> end, end -> begin.
    static tools::RenderGraphSpec ChainSpec() {
        tools::RenderGraphSpec spec;
        spec.magic = "_TGJ";
        spec.entries = {
            tools::RenderGraphEntry(0xB0u, 0, {1}),
            tools::RenderGraphEntry(0xB1u, kLogTypeHash, {2}, {tools::U32Property(kIdHash, {1})}),
            tools::RenderGraphEntry(0xB2u, quon::kEmptyTaskNodeTypeHash, {3}),
            tools::RenderGraphEntry(0xB3u, kLogTypeHash, {4}, {tools::U32Property(kIdHash, {2})}),
            tools::RenderGraphEntry(0xB4u, 0, {0}),
        };
        spec.endEntryIndex = 4;
        return spec;
    }

protected:

    quon::CRenderGraphFile* Load(const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        return quon::CRenderGraphFile::Load(stream, fixture.system->GetMainAllocator(), 0, quon::kTaskGraphFileMagic);
    }

    CLogNodeType logType;  // declared before the fixture: its shutdown still talks to the types
    test::TestType taskNodeFolder{"TaskNode", quon::TypePathHash("TypeInfo::TaskNode"), {quon::kRootTypeHash}};
    test::TestType systemFolder{"System", quon::kTaskNodeSystemTypeHash, {quon::TypePathHash("TypeInfo::TaskNode")}};
    test::QuonSystemFixture fixture;
};

TEST_F(TaskGraphFileThread, BuiltGraphRunsItsNodesInOrderWithOneAndFourWorkers) {
    quon::CRenderGraphFile* file = Load(tools::BuildRenderGraphFile(ChainSpec()));
    ASSERT_NE(file, nullptr);
    const quon::STaskGraphRecordOps* previous = quon::SetTaskGraphRecordOps(&kBuiltOps);
    for (std::uint32_t workers : {1u, 4u}) {
        g_log.clear();
        test::TaskArena arena;  // nodes, links and tasks in one arena
        SBuiltRecord record;
        ASSERT_TRUE(quon::BuildTaskGraphFromFile(record.graph, *file, nullptr, fixture.system.get(), arena.Get(), 1));
        EXPECT_EQ(g_liveNodes.load(), 2);
        std::uint8_t error = 0;
        EXPECT_TRUE(quon::ProceedTaskGraphNodes(record.graph, nullptr, fixture.system.get(), &error));
        EXPECT_EQ(error, 0);
        ASSERT_NE(record.graph.GetEndNode(), nullptr);
        EXPECT_FALSE(record.graph.GetEndNode()->IsTyped());

        quon::CTaskScheduler scheduler;
        quon::STaskSchedulerParams params;
        params.workerCount = workers;
        ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), reinterpret_cast<quon::CObjectRecord*>(&record), params, 0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto frames = [] {
            std::lock_guard<std::mutex> guard(g_logLock);
            return g_log.size() / 2;
        };
        while (frames() < 50 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler.SetPendingGraph(nullptr);
        while ((scheduler.GetState() & quon::kSchedulerFinished) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        scheduler.Stop();
        ASSERT_GE(g_log.size(), 100u);
        ASSERT_EQ(g_log.size() % 2, 0u);
        for (std::size_t i = 0; i < g_log.size(); ++i) ASSERT_EQ(g_log[i], i % 2 == 0 ? 1u : 2u) << i;

        quon::FreeTaskGraph(record.graph, nullptr, fixture.system.get(), arena.Get());
        EXPECT_EQ(g_liveNodes.load(), 0);
        EXPECT_EQ(arena.Used(), 0u);
    }
    quon::SetTaskGraphRecordOps(previous);
    quon::CRenderGraphFile::Release(file, fixture.system->GetMainAllocator());
}

TEST_F(TaskGraphFileThread, FilesWithUnknownTypesOrTypedCyclesAreRefused) {
    enum Fault { kUnknownType, kForeignType, kTypedCycle, kMissingProperty };
    for (Fault fault : {kUnknownType, kForeignType, kTypedCycle, kMissingProperty}) {
        tools::RenderGraphSpec spec = ChainSpec();
        switch (fault) {
        case kUnknownType: spec.entries[2].typeHash = 0x12345678u; break;
        case kForeignType: spec.entries[2].typeHash = fixture.thing.GetHash(); break;  // an object type
        case kTypedCycle: spec.entries[3].links.push_back(1); break;                    // log 2 -> log 1
        case kMissingProperty: spec.entries[3].properties.clear(); break;
        }
        quon::CRenderGraphFile* file = Load(tools::BuildRenderGraphFile(spec));
        ASSERT_NE(file, nullptr) << fault;
        test::TaskArena arena;
        CTaskGraphObject graph;
        EXPECT_FALSE(quon::BuildTaskGraphFromFile(graph, *file, nullptr, fixture.system.get(), arena.Get(), 1)) << fault;
        EXPECT_EQ(graph.GetFirstNode(), nullptr) << "every node was freed";
        EXPECT_EQ(g_liveNodes.load(), 0) << "objects already made were destroyed";
        EXPECT_EQ(arena.Used(), 0u);
        quon::CRenderGraphFile::Release(file, fixture.system->GetMainAllocator());
    }
}

// The TaskGraph object type over a published graph-file resource, run by the scheduler
// through the object-record operations.
class TaskGraphObjectThread : public ::testing::Test {
protected:
    static constexpr std::uint32_t kFileHash = 0xBD13A52Eu;
    static constexpr std::uint32_t kOtherHash = 0x0B0B0B0Bu;

    void SetUp() override {
        g_log.clear();
        g_liveNodes = 0;
        const quon::SResourceTableRecord records[] = {{kFileHash, kTaskGraphFileType, 0},
                                                      {kOtherHash, quon::kNameDatabaseFileTypeHash, 0}};
        ASSERT_TRUE(fixture.system->GetResourceManager().BuildTable(fixture.system.get(), records, 2));
        fixture.Register({&fixture.root, &fixture.object, &objectSystemFolder, quon::GetTaskGraphObjectTypeInfo(),
                          &taskNodeFolder, &nodeSystemFolder, quon::GetEmptyTaskNodeTypeInfo(), &logType});
    }
    void TearDown() override {
        fixture.system->GetResourceManager().FinishUnload(Entry());
        fixture.system->GetResourceManager().FinishUnload(fixture.system->FindResourceByHash(kOtherHash));
        if (file != nullptr) quon::CRenderGraphFile::Release(file, fixture.system->GetMainAllocator());
        EXPECT_EQ(g_liveNodes.load(), 0) << "every node object was destroyed";
    }
    quon::CResourceHeader* Entry() { return fixture.system->FindResourceByHash(kFileHash); }
    void Publish(const tools::RenderGraphSpec& spec) {
        const std::vector<std::uint8_t> bytes = tools::BuildRenderGraphFile(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        file = quon::CRenderGraphFile::Load(stream, fixture.system->GetMainAllocator(), 0, quon::kTaskGraphFileMagic);
        ASSERT_NE(file, nullptr);
        fixture.system->GetResourceManager().FinishLoad(Entry(), file, 1);
    }
    bool SetUpUntilReady(quon::CObjectRecord* record) {
        for (int i = 0; i < 100; ++i) {
            if (record->ProceedSetup(nullptr, fixture.system.get())) return true;
        }
        return false;
    }

    CLogNodeType logType;
    test::TestType objectSystemFolder{"System", quon::kObjectSystemTypeHash, {quon::kObjectTypeHash}};
    test::TestType taskNodeFolder{"TaskNode", quon::TypePathHash("TypeInfo::TaskNode"), {quon::kRootTypeHash}};
    test::TestType nodeSystemFolder{"System", quon::kTaskNodeSystemTypeHash, {quon::TypePathHash("TypeInfo::TaskNode")}};
    test::QuonSystemFixture fixture;
    quon::CRenderGraphFile* file = nullptr;
};

TEST_F(TaskGraphObjectThread, TypeInfoAnswersItsPathAndProperty) {
    quon::CTaskGraphObjectTypeInfo* type = quon::GetTaskGraphObjectTypeInfo();
    EXPECT_EQ(type->GetHash(), quon::TypePathHash("TypeInfo::Object::System::TaskGraph"));
    EXPECT_EQ(quon::ComputeTypePathHash(type, fixture.system.get()), 0xAF57014Du);
    quon::PropertyDescriptor descriptor;
    ASSERT_EQ(type->GetDescriptors(&descriptor, 4, 0), 1u);
    EXPECT_EQ(descriptor.typeCode, 0x05000001u);
    EXPECT_EQ(descriptor.nameHash, quon::TypePathHash("TaskGraphFileResourceHash"));
    EXPECT_EQ(type->GetDescriptors(&descriptor, 4, 1), 0u);
    EXPECT_EQ(fixture.system->CreateTaskGraphObject(nullptr, 0x12345u), nullptr) << "no such file resource";
}

TEST_F(TaskGraphObjectThread, GraphFromItsFileRunsOnTheSchedulerAndIsDestroyedAfterwards) {
    tools::RenderGraphSpec spec = TaskGraphFileThread::ChainSpec();
    quon::CObjectRecord* record = fixture.system->CreateTaskGraphObject(nullptr, kFileHash);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Entry()->GetRefCount(), 1u) << "the graph holds its file";
    EXPECT_FALSE(record->ProceedSetup(nullptr, fixture.system.get())) << "the file is not loaded yet";
    Publish(spec);
    ASSERT_TRUE(SetUpUntilReady(record));
    ASSERT_NE(record->instance, nullptr);
    EXPECT_EQ(g_liveNodes.load(), 2);

    quon::CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = 3;
    ASSERT_TRUE(scheduler.Start(fixture.system.get(), fixture.system->GetMainAllocator(), record, params, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto logged = [] {
        std::lock_guard<std::mutex> guard(g_logLock);
        return g_log.size();
    };
    while (logged() < 40 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scheduler.SetPendingGraph(nullptr);
    while ((scheduler.GetState() & quon::kSchedulerFinished) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    scheduler.Stop();
    ASSERT_GE(g_log.size(), 40u);
    for (std::size_t i = 0; i < g_log.size(); ++i) ASSERT_EQ(g_log[i], i % 2 == 0 ? 1u : 2u) << i;
    EXPECT_EQ(g_liveNodes.load(), 0) << "the scheduler's last release destroyed the graph";
    EXPECT_EQ(Entry()->GetRefCount(), 0u) << "and dropped its file";
}

TEST_F(TaskGraphObjectThread, FileWithAnUnknownNodeTypeFailsTheSetUpAndStopsTheScheduler) {
    tools::RenderGraphSpec spec = TaskGraphFileThread::ChainSpec();
    spec.entries[2].typeHash = 0x0BADBADu;
    Publish(spec);
    quon::CObjectRecord* record = fixture.system->CreateTaskGraphObject(nullptr, kFileHash);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(SetUpUntilReady(record)) << "a failed set-up counts as ready";
    EXPECT_EQ(record->instance, nullptr);
    EXPECT_EQ(Entry()->GetRefCount(), 0u);

    quon::CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = 2;
    ASSERT_TRUE(scheduler.Start(fixture.system.get(), fixture.system->GetMainAllocator(), record, params, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((scheduler.GetState() & quon::kSchedulerFinished) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(scheduler.GetState() & quon::kSchedulerFinished, 0u);
    scheduler.Stop();
    EXPECT_TRUE(g_log.empty());
}

} // namespace

}  // namespace task_graph_types_test
