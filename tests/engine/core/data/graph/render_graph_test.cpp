// The RenderGraph object type on builder-made graph files: set-up from the file and its
// refusals, the run order, markers and labels, profiling records and release.

#include "engine/core/data/graph/render_graph.h"

#include "engine/core/services/frame_meter.h"
#include "engine/core/io/name_database.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/base/name_database_writer.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/render_graph_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace render_graph_test {

namespace {

using quon::CObjectRecord;
using quon::CRenderGraphObject;
using quon::SRenderGraphNode;

constexpr std::uint32_t kFileHash = 0x4C54A89Cu;
constexpr std::uint32_t kNamesHash = 0x0A0A0A0Au;
constexpr std::uint32_t kOtherHash = 0x0B0B0B0Bu;  // a resource of another type
constexpr std::uint32_t kIdProperty = 0x1D1D1D1Du;
constexpr std::uint32_t kNodeTypeHash = 0x11110001u;

struct NodeLog {
    std::vector<std::uint32_t> runs;  // ids in run order
    int creates = 0;
    int destroys = 0;
};

// A node whose behaviour its id's high bits choose: 0x1000 needs two set-up steps, 0x2000
// fails its set-up, 0x4000 skips profiling, 0x8000 wants no marker.
class TestNode final : public quon::IRenderNodeInstance {
public:
    TestNode(std::uint32_t id, NodeLog* log) : m_id(id), m_log(log) {}
    bool Run(quon::CQuonSystem*, std::uint32_t, void*) override {
        m_log->runs.push_back(m_id);
        return true;
    }
    bool SetupStep(quon::CTaskContext*, quon::CQuonSystem*, std::uint8_t* error) override {
        if ((m_id & 0x2000) != 0) *error = 1;
        return (m_id & 0x1000) == 0 || ++m_setupCalls >= 2;
    }
    bool SkipsProfiling() override { return (m_id & 0x4000) != 0; }
    bool SkipsMarker() override { return (m_id & 0x8000) != 0; }
    void Register(quon::CQuonSystem*, quon::SRenderProfileTable*, std::uint32_t*, std::uint64_t) override { ++registers; }
    void BeginFrame(quon::CQuonSystem*) override { ++frames; }

    int registers = 0;
    int frames = 0;

private:
    std::uint32_t m_id;
    NodeLog* m_log;
    int m_setupCalls = 0;
};

class TestNodeType final : public quon::IRenderNodeTypeInfo {
public:
    explicit TestNodeType(NodeLog* log) : m_log(log) {}
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "TestNode";
        return out;
    }
    std::uint32_t GetHash() override { return kNodeTypeHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kObjectTypeHash : 0; }
    quon::IRenderNodeInstance* CreateNode(quon::CTaskContext*, quon::CQuonSystem*, const quon::PropertyValueList* values,
                                          std::uint32_t) override {
        const quon::PropertyValue* id = quon::FindPropertyValue(values, kIdProperty, quon::E_PropertyUInt32);
        if (id == nullptr) return nullptr;  // an entry without id cannot be made
        ++m_log->creates;
        return new TestNode(*static_cast<const std::uint32_t*>(id->data), m_log);
    }
    void DestroyNode(quon::CTaskContext*, quon::CQuonSystem*, quon::IRenderNodeInstance* node) override {
        ++m_log->destroys;
        delete node;
    }

private:
    NodeLog* m_log;
};

// Records every hook a run calls.
class TestRenderer final : public quon::IRenderGraphRenderer {
public:
    bool BeginRun(quon::CQuonSystem*, std::uint32_t, void*) override { return start; }
    bool AcceptNode(const SRenderGraphNode* node) override { return node->typeHash != rejectType; }
    void AfterNode(const SRenderGraphNode*) override { ++afterNode; }
    void Flush() override { ++flushes; }
    bool MarkersOff(quon::CQuonSystem*, std::uint32_t, void*) override { return markersOff; }
    void BeginMarker(const char* label) override { markers.emplace_back(label); }
    void EndMarker() override { ++markerEnds; }
    void BeginFrame(quon::CQuonSystem*) override { ++frames; }
    std::uint64_t GetClockFrequency() override { return 1000; }
    void StartTiming(quon::CFrameMeter*) override { ++timings; }
    void StopTiming(quon::CFrameMeter*) override { ++timings; }
    bool GetMeasuredSpan(std::int64_t* s, std::int64_t* e) override {
        *s = 10;
        *e = 15;
        return true;
    }
    void EndRun(quon::CQuonSystem*, std::uint32_t, std::uint32_t nodesRun, void*) override { ran = nodesRun; }
    void EndRunFlags(quon::CQuonSystem*, std::uint32_t, void*, std::uint32_t f) override { flags = f; }

    bool start = true;
    bool markersOff = false;
    std::uint32_t rejectType = 0xFFFFFFFFu;
    int afterNode = 0, flushes = 0, markerEnds = 0, frames = 0, timings = 0;
    std::uint32_t ran = 0xFFFFFFFFu, flags = 0;
    std::vector<std::string> markers;
};

tools::RenderGraphEntrySpec Node(std::uint32_t id, std::vector<std::uint32_t> links,
                                 std::uint32_t type = kNodeTypeHash) {
    return tools::RenderGraphEntry(0x5000 + id, type, std::move(links), {tools::U32Property(kIdProperty, {id})});
}

class RenderGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        const quon::SResourceTableRecord records[] = {
            {kFileHash, quon::kRenderGraphFileTypeHash, 0},
            {kNamesHash, quon::kNameDatabaseFileTypeHash, 0},
            {kOtherHash, 0xD7F47FB1u, 0},
        };
        ASSERT_TRUE(manager().BuildTable(system(), records, 3));
        fixture.Register({&fixture.root, &fixture.object, &systemFolder, &graphType, &fileType, &nodeType});
    }
    void TearDown() override {
        if (record != nullptr) record->Release(nullptr, system());
        // The test owns what it published: the manager forgets it before the test frees it.
        for (std::uint32_t hash : {kFileHash, kNamesHash, kOtherHash}) manager().FinishUnload(Entry(hash));
        if (names != nullptr) quon::CNameDatabase::Release(names, &fixture.services.Allocator());
        if (file != nullptr) quon::CRenderGraphFile::Release(file, &fixture.services.Allocator());
        EXPECT_EQ(log.creates, log.destroys) << "every node instance is destroyed";
    }

    quon::CQuonSystem* system() { return fixture.system.get(); }
    quon::CResourceManager& manager() { return system()->GetResourceManager(); }
    quon::CResourceHeader* Entry(std::uint32_t hash) { return system()->FindResourceByHash(hash); }

    // Publishes `spec` as the loaded graph file.
    void PublishFile(const tools::RenderGraphSpec& spec, std::uint32_t hash = kFileHash) {
        const std::vector<std::uint8_t> bytes = tools::BuildRenderGraphFile(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        file = quon::CRenderGraphFile::Load(stream, &fixture.services.Allocator(), 0);
        ASSERT_NE(file, nullptr);
        manager().FinishLoad(Entry(hash), file, 1);
    }
    // Publishes a name database naming nodes `ids` "node<id>"; held by the test as a loaded
    // development-mode database is.
    void PublishNames(const std::vector<std::uint32_t>& ids) {
        tools::NameDatabaseSpec spec;
        for (std::uint32_t id : ids) spec.records.push_back({0x5000 + id, {"node" + std::to_string(id)}});
        const std::vector<std::uint8_t> bytes = tools::BuildNameDatabase(spec);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        names = quon::CNameDatabase::Load(stream, &fixture.services.Allocator(), 0);
        ASSERT_NE(names, nullptr);
        quon::AddResourceRef(Entry(kNamesHash), system());
        manager().FinishLoad(Entry(kNamesHash), names, 1);
    }
    // Creates the graph object and polls its set-up; answers the instance (null: it failed).
    CRenderGraphObject* CreateAndSetUp(int maxPolls = 8) {
        record = system()->CreateRenderGraphObject(nullptr, kFileHash);
        if (record == nullptr) return nullptr;
        for (int i = 0; i < maxPolls && !record->ProceedSetup(nullptr, system()); ++i) {
        }
        EXPECT_TRUE(record->IsReady());
        return static_cast<CRenderGraphObject*>(record->instance);
    }
    // The node ids in run order. The walk stops after as many nodes as the graph holds: a
    // longer order repeats a node (a broken sort linked a cycle) and fails the test.
    std::vector<std::uint32_t> RunOrder(CRenderGraphObject* graph, bool* ends = nullptr) {
        std::size_t nodes = 0;
        for (SRenderGraphNode* n = graph->GetChain(); n != nullptr && nodes <= kMaxNodes; n = n->nextInChain) ++nodes;
        EXPECT_LE(nodes, kMaxNodes) << "the node chain does not end";
        std::vector<std::uint32_t> ids;
        if (ends != nullptr) *ends = true;
        for (SRenderGraphNode* n = graph->GetFirstInRunOrder(); n != nullptr; n = n->nextInRunOrder) {
            if (ids.size() == nodes) {
                ADD_FAILURE() << "the run order holds more than the graph's " << nodes << " nodes";
                if (ends != nullptr) *ends = false;
                break;
            }
            ids.push_back(quon::LoadDataWord(n->entry + 12) - 0x5000);
        }
        return ids;
    }
    // Whether the run order ends; checked before the renderer walks it.
    bool RunOrderEnds(CRenderGraphObject* graph) {
        bool ends = false;
        RunOrder(graph, &ends);
        return ends;
    }
    // More nodes than any graph of these tests has.
    static constexpr std::size_t kMaxNodes = 4096;

    // Type infos first: they outlive the system's shutdown, which detaches them.
    test::TestType systemFolder{"System", quon::CRenderGraphTypeInfo::kParentHash, {quon::kObjectTypeHash}};
    quon::CRenderGraphTypeInfo graphType;
    quon::CRenderGraphFileTypeInfo fileType;
    NodeLog log;
    TestNodeType nodeType{&log};
    test::QuonSystemFixture fixture;
    quon::CRenderGraphFile* file = nullptr;
    quon::CNameDatabase* names = nullptr;
    CObjectRecord* record = nullptr;
};

TEST_F(RenderGraphTest, NodesRunAfterAllTheirPredecessors) {
    // root -> 1, root -> 2, 1 -> 3, 2 -> 3, 3 -> 4; node 2 needs two set-up steps.
    tools::RenderGraphSpec spec;
    spec.entries = {tools::RenderGraphEntry(0x5000, 0, {1, 2}), Node(1, {3}), Node(2 | 0x1000, {3}), Node(3, {4}),
                    Node(4, {})};
    record = system()->CreateRenderGraphObject(nullptr, kFileHash);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Entry(kFileHash)->GetRefCount(), 1u) << "the graph holds its file";
    EXPECT_FALSE(record->ProceedSetup(nullptr, system())) << "the file is not loaded yet";
    EXPECT_EQ(log.creates, 0);
    PublishFile(spec);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system())) << "node 2 is not ready after one step";
    EXPECT_EQ(log.creates, 4);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    auto* graph = static_cast<CRenderGraphObject*>(record->instance);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetNodeCount(), 5u);

    graph->SortNodes();
    const std::vector<std::uint32_t> order = RunOrder(graph);
    ASSERT_EQ(order.size(), 4u);
    const auto at = [&](std::uint32_t id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    EXPECT_LT(at(1), at(3));
    EXPECT_LT(at(2 | 0x1000), at(3));
    EXPECT_EQ(order.back(), 4u);
    // Heights: the root 1; 4 the end (2); 3 above it; 1 and 2 above 3.
    EXPECT_EQ(graph->GetRoot()->height, 1u);
    for (SRenderGraphNode* n = graph->GetChain(); n != nullptr; n = n->nextInChain) {
        const std::uint32_t id = quon::LoadDataWord(n->entry + 12) - 0x5000;
        const std::uint32_t want = id == 4 ? 2 : id == 3 ? 3 : id == 0 ? 1 : 4;
        EXPECT_EQ(n->height, want) << id;
        EXPECT_EQ(quon::GetRenderGraphNodeHeight(n), want) << id;
    }

    TestRenderer renderer;
    ASSERT_TRUE(RunOrderEnds(graph));
    EXPECT_TRUE(quon::RunRenderGraph(&renderer, system(), graph->GetFirstInRunOrder(), 3, nullptr, 0x77, nullptr));
    EXPECT_EQ(log.runs, order);
    EXPECT_EQ(renderer.ran, 4u);
    EXPECT_EQ(renderer.flags, 0x77u);
    EXPECT_EQ(renderer.flushes, 1);

    record->Release(nullptr, system());
    record = nullptr;
    EXPECT_EQ(Entry(kFileHash)->GetRefCount(), 0u) << "release drops the file";
}

TEST_F(RenderGraphTest, RootOnlyGraphHasAnEmptyRunOrder) {
    tools::RenderGraphSpec spec;
    spec.entries = {tools::RenderGraphEntry(0x5000, 0, {})};
    PublishFile(spec);
    quon::AddResourceRef(Entry(kFileHash), system());  // published before the graph asks
    CRenderGraphObject* graph = CreateAndSetUp();
    ASSERT_NE(graph, nullptr);
    graph->SortNodes();
    EXPECT_EQ(graph->GetFirstInRunOrder(), nullptr);
    TestRenderer renderer;
    ASSERT_TRUE(RunOrderEnds(graph));
    EXPECT_TRUE(quon::RunRenderGraph(&renderer, system(), graph->GetFirstInRunOrder(), 0, nullptr, 0, nullptr));
    EXPECT_EQ(renderer.ran, 0u);
    renderer.start = false;
    EXPECT_FALSE(quon::RunRenderGraph(&renderer, system(), nullptr, 0, nullptr, 0, nullptr));
    quon::ReleaseResourceRef(Entry(kFileHash), system());
}

TEST_F(RenderGraphTest, CreationNeedsAKnownFileHash) {
    EXPECT_EQ(system()->CreateRenderGraphObject(nullptr, 0), nullptr);
    EXPECT_EQ(system()->CreateRenderGraphObject(nullptr, 0x12345678u), nullptr);
    EXPECT_EQ(Entry(kFileHash)->GetRefCount(), 0u);
}

TEST_F(RenderGraphTest, BadGraphsFailTheirSetUpInsteadOfBecomingReady) {
    struct Case {
        const char* what;
        std::vector<tools::RenderGraphEntrySpec> entries;
    };
    tools::RenderGraphEntrySpec noId = tools::RenderGraphEntry(0x5009, kNodeTypeHash, {});
    const std::vector<Case> cases = {
        {"unregistered node type", {tools::RenderGraphEntry(0x5000, 0, {1}), Node(1, {}, 0x99999999u)}},
        {"a type that is not a node type", {tools::RenderGraphEntry(0x5000, 0, {1}), Node(1, {}, quon::kObjectTypeHash)}},
        {"node creation fails", {tools::RenderGraphEntry(0x5000, 0, {1, 2}), Node(1, {}), noId}},
        {"link cycle", {tools::RenderGraphEntry(0x5000, 0, {1}), Node(1, {2}), Node(2, {3}), Node(3, {1})}},
        {"node set-up reports an error", {tools::RenderGraphEntry(0x5000, 0, {1}), Node(1 | 0x2000, {})}},
    };
    for (const Case& c : cases) {
        tools::RenderGraphSpec spec;
        spec.entries = c.entries;
        PublishFile(spec);
        quon::AddResourceRef(Entry(kFileHash), system());
        EXPECT_EQ(CreateAndSetUp(), nullptr) << c.what;
        record->Release(nullptr, system());
        record = nullptr;
        quon::ReleaseResourceRef(Entry(kFileHash), system());
        EXPECT_EQ(Entry(kFileHash)->GetRefCount(), 0u) << c.what;
        EXPECT_EQ(log.creates, log.destroys) << c.what;
        manager().FinishUnload(Entry(kFileHash));
        quon::CRenderGraphFile::Release(file, &fixture.services.Allocator());
        file = nullptr;
    }
}

TEST_F(RenderGraphTest, FileOfAnotherResourceTypeIsRefused) {
    tools::RenderGraphSpec spec;
    spec.entries = {tools::RenderGraphEntry(0x5000, 0, {})};
    PublishFile(spec, kOtherHash);
    quon::AddResourceRef(Entry(kOtherHash), system());
    record = system()->CreateRenderGraphObject(nullptr, kOtherHash);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_EQ(record->instance, nullptr);
    record->Release(nullptr, system());
    record = nullptr;
    quon::ReleaseResourceRef(Entry(kOtherHash), system());
}

TEST_F(RenderGraphTest, FailedFileLoadEndsTheSetUp) {
    record = system()->CreateRenderGraphObject(nullptr, kFileHash);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system()));
    manager().MarkLoadFailed();
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_EQ(record->instance, nullptr);
}

TEST_F(RenderGraphTest, MarkersCarryNodeNamesOrTypeHashes) {
    // Node 1 is named, node 2 not, node 3 wants no marker, node 4 is filtered out.
    tools::RenderGraphSpec spec;
    spec.nameDatabaseHash = kNamesHash;
    spec.entries = {tools::RenderGraphEntry(0x5000, 0, {1}), Node(1, {2}), Node(2, {3}), Node(3 | 0x8000, {4}),
                    Node(4, {}, kNodeTypeHash)};
    PublishNames({1});
    PublishFile(spec);
    quon::AddResourceRef(Entry(kFileHash), system());
    CRenderGraphObject* graph = CreateAndSetUp();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Entry(kNamesHash)->GetRefCount(), 2u) << "the graph holds the names it points into";
    graph->SortNodes();
    std::uint32_t counter = 0;
    quon::AssignRenderNodeProfileSlots(graph, system(), nullptr, &counter, 1000);

    TestRenderer renderer;
    quon::BeginRenderGraphFrame(graph, &renderer, system());
    EXPECT_EQ(renderer.frames, 1);
    ASSERT_TRUE(RunOrderEnds(graph));
    EXPECT_TRUE(quon::RunRenderGraph(&renderer, system(), graph->GetFirstInRunOrder(), 0, nullptr, 0, nullptr));
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08x", kNodeTypeHash);
    EXPECT_EQ(renderer.markers, (std::vector<std::string>{"node1", hex, hex}));
    EXPECT_EQ(renderer.markerEnds, 3);

    renderer.markers.clear();
    renderer.rejectType = kNodeTypeHash;  // the filter refuses every node
    log.runs.clear();
    ASSERT_TRUE(RunOrderEnds(graph));
    EXPECT_TRUE(quon::RunRenderGraph(&renderer, system(), graph->GetFirstInRunOrder(), 0, nullptr, 0, nullptr));
    EXPECT_TRUE(log.runs.empty());
    EXPECT_EQ(renderer.ran, 0u);
    EXPECT_EQ(renderer.afterNode, 8) << "the after-node hook sees skipped nodes too";

    renderer.rejectType = 0;
    renderer.markersOff = true;
    renderer.markers.clear();
    ASSERT_TRUE(RunOrderEnds(graph));
    EXPECT_TRUE(quon::RunRenderGraph(&renderer, system(), graph->GetFirstInRunOrder(), 0, nullptr, 0, nullptr));
    EXPECT_TRUE(renderer.markers.empty());

    record->Release(nullptr, system());
    record = nullptr;
    EXPECT_EQ(Entry(kNamesHash)->GetRefCount(), 1u);
    quon::ReleaseResourceRef(Entry(kNamesHash), system());
    quon::ReleaseResourceRef(Entry(kFileHash), system());
}

TEST_F(RenderGraphTest, AtMost51NodesGetProfilingRecords) {
    // A chain of 53 typed nodes; node 1 is named and node 2 takes no record.
    tools::RenderGraphSpec spec;
    spec.nameDatabaseHash = kNamesHash;
    spec.entries.push_back(tools::RenderGraphEntry(0x5000, 0, {1}));
    for (std::uint32_t i = 1; i <= 54; ++i) {
        const std::uint32_t id = i == 2 ? (2 | 0x4000) : i;
        spec.entries.push_back(Node(id, i < 54 ? std::vector<std::uint32_t>{i + 1} : std::vector<std::uint32_t>{}));
    }
    PublishNames({1});
    PublishFile(spec);
    quon::AddResourceRef(Entry(kFileHash), system());
    CRenderGraphObject* graph = CreateAndSetUp();
    ASSERT_NE(graph, nullptr);
    graph->SortNodes();
    ASSERT_TRUE(RunOrderEnds(graph));  // before the nodes point into `meters`

    std::vector<quon::CFrameMeter> meters(128);
    quon::SRenderProfileTable profile{meters.data(), 128};
    quon::ResetRenderGraphProfileSlots(graph, system(), &profile);
    std::vector<const quon::CFrameMeter*> used;
    int unprofiled = 0;
    for (SRenderGraphNode* n = graph->GetChain(); n != nullptr; n = n->nextInChain) {
        if (n->instance == nullptr) continue;
        if (n->profile == nullptr) {
            ++unprofiled;
            continue;
        }
        used.push_back(n->profile);
        const std::uint32_t id = quon::LoadDataWord(n->entry + 12) - 0x5000;
        EXPECT_STREQ(n->profile->GetName(), id == 1 ? "node1" : "UnknownRenderNode");
        EXPECT_EQ((n->flags & quon::kRenderNodeMarkerFlag) != 0, true);
    }
    EXPECT_EQ(used.size(), 51u);
    EXPECT_EQ(unprofiled, 3) << "node 2 by choice, and the 52nd and 53rd profiled";
    for (const quon::CFrameMeter* m : used) {
        EXPECT_GE(m, &meters[5]);
        EXPECT_LE(m, &meters[55]);
    }

    TestRenderer renderer;
    EXPECT_TRUE(quon::RunRenderGraph(&renderer, system(), graph->GetFirstInRunOrder(), 0, nullptr, 0, &profile));
    EXPECT_EQ(renderer.ran, 54u);
    for (const quon::CFrameMeter* m : used) EXPECT_EQ(m->GetCount(), 1u);
    EXPECT_EQ(meters[1].GetCount(), 1u);
    EXPECT_EQ(meters[2].GetCount(), 1u);
    EXPECT_EQ(meters[4].GetMaximum(), 5u) << "the renderer's own span";
    EXPECT_EQ(renderer.timings, 2);

    // A table of 8 records holds records 5, 6 and 7 only: three nodes, never record 8.
    std::vector<quon::CFrameMeter> small(9);
    small[8].Init("sentinel", 1);
    quon::SRenderProfileTable smallProfile{small.data(), 8};
    quon::ResetRenderGraphProfileSlots(graph, system(), &smallProfile);
    int inSmall = 0;
    for (SRenderGraphNode* n = graph->GetChain(); n != nullptr; n = n->nextInChain) {
        if (n->profile >= &small[0] && n->profile < &small[8]) ++inSmall;
    }
    EXPECT_EQ(inSmall, 3);
    EXPECT_STREQ(small[8].GetName(), "sentinel");

    record->Release(nullptr, system());
    record = nullptr;
    quon::ReleaseResourceRef(Entry(kNamesHash), system());
    quon::ReleaseResourceRef(Entry(kFileHash), system());
}

TEST_F(RenderGraphTest, LongChainsAndWideEntriesBuildAndSortWithoutRecursion) {
    // 3000 nodes in one chain: more than the set-up's stack array and deeper than any
    // recursion would want; the last node has more properties than the stack list holds.
    constexpr std::uint32_t kCount = 3000;
    tools::RenderGraphSpec spec;
    spec.entries.push_back(tools::RenderGraphEntry(0x5000, 0, {1}));
    for (std::uint32_t i = 1; i <= kCount; ++i) {
        spec.entries.push_back(Node(i, i < kCount ? std::vector<std::uint32_t>{i + 1} : std::vector<std::uint32_t>{}));
    }
    for (std::uint32_t k = 0; k < 600; ++k) spec.entries.back().properties.push_back(tools::U32Property(0x9000 + k, {k}));
    PublishFile(spec);
    quon::AddResourceRef(Entry(kFileHash), system());
    CRenderGraphObject* graph = CreateAndSetUp();
    ASSERT_NE(graph, nullptr);
    graph->SortNodes();
    const std::vector<std::uint32_t> order = RunOrder(graph);
    ASSERT_EQ(order.size(), kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(order[i], i + 1);
    EXPECT_EQ(graph->GetFirstInRunOrder()->height, kCount + 1);
    quon::ReleaseResourceRef(Entry(kFileHash), system());
}

} // namespace

}  // namespace render_graph_test
