// Test support for the behaviour-tree engine (see bt_test_fixture.h).

#include "tests/engine/ai/bt/bt_test_fixture.h"

namespace bt_test {

Script& Scripted() {
    static Script script;
    return script;
}

namespace bt_test_fixture {

uint32_t ScriptedRandom() {
    Script& script = Scripted();
    if (script.random.empty()) return 0;
    const uint32_t value = script.random.front();
    script.random.pop_front();
    return value;
}

double ScriptedTime() { return Scripted().now; }

uint32_t ScriptedCondition(uint32_t id, uint8_t, CBehaviorTreeInstance*, void*, const uint32_t*, uint8_t) {
    Scripted().evaluated.push_back(id);
    const auto it = Scripted().conditions.find(id);
    return it != Scripted().conditions.end() ? it->second : 0;
}

} // namespace bt_test_fixture

System::System(bool parallel, bool scripted) {
    Scripted() = Script{};
    BehaviorTreeSettings settings;
    if (scripted) {
        settings.randomFunction = &bt_test_fixture::ScriptedRandom;
        settings.timeFunction = &bt_test_fixture::ScriptedTime;
        settings.conditionFunction = &bt_test_fixture::ScriptedCondition;
    }
    settings.generalHeap = &heap;
    settings.parallel = parallel ? 1 : 0;
    ready = InitializeBehaviorTreeSystem(GetBehaviorTreeGlobals(), settings);
    EXPECT_TRUE(ready);
}

System::~System() {
    ShutdownBehaviorTreeSystem(GetBehaviorTreeGlobals());
    EXPECT_EQ(heap.live, 0) << "blocks of the general heap outlived the system";
}

std::vector<uint32_t> Leaf(std::vector<uint32_t> statuses, uint32_t executable, int32_t priority) {
    std::vector<uint32_t> params = {executable, uint32_t(priority)};
    params.insert(params.end(), statuses.begin(), statuses.end());
    return params;
}

int32_t ScriptedLeaf::Execute(CBehaviorTreeInstance&, void*) {
    Scripted().log.push_back("R" + std::to_string(nodeId));
    if (params.size() <= 2) return bt_status::Success;
    const size_t index = 2 + (step < params.size() - 2 ? step : params.size() - 3);
    ++step;
    return int32_t(params[index]);
}

CBehaviorTreeNode* Manager::CreateLeafNode(uint32_t kind, const uint32_t* params, int32_t count) {
    if (refuseLeaves || kind != kLeafKind) return nullptr;
    ScriptedLeaf* leaf = new ScriptedLeaf;
    if (leaf == nullptr) return nullptr;
    leaf->params.assign(params, params + count);
    ++liveLeaves;
    return leaf;
}

void Manager::DestroyLeafNode(CBehaviorTreeNode*& node) {
    if (node == nullptr) return;
    delete node;
    node = nullptr;
    --liveLeaves;
}

CBehaviorTreeRootNode* Manager::LoadBytes(const std::vector<uint8_t>& bytes, int32_t kind) {
    CMemoryInputStream stream;
    OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    return Load(stream, kind);
}

std::vector<int32_t> Run(CBehaviorTreeRootNode* root, int calls) {
    std::vector<int32_t> statuses;
    CBehaviorTreeInstance* instance = CreateTreeInstance(root);
    EXPECT_NE(instance, nullptr);
    if (instance == nullptr) return statuses;
    for (int i = 0; i < calls; ++i) statuses.push_back(root->Execute(*instance, nullptr));
    DestroyTreeInstance(root, instance);
    return statuses;
}

std::string JoinedLog() {
    std::string text;
    for (const std::string& event : Scripted().log) text += (text.empty() ? "" : " ") + event;
    return text;
}

void RunRow(const Row& row, bool parallel) {
    if (row.parallelOnly && !parallel) return;
    SCOPED_TRACE(std::string(row.name) + (parallel ? " (parallel flag on)" : " (parallel flag off)"));
    System system(parallel);
    Scripted().random = row.random;
    Scripted().conditions = row.conditions;
    {
        Manager manager;
        tools::BehaviorTreeWriter tree(0x51);
        tree.Root();
        row.build(tree);
        CBehaviorTreeRootNode* root = manager.LoadSection(tree);
        ASSERT_NE(root, nullptr);
        CBehaviorTreeInstance* instance = CreateTreeInstance(root);
        ASSERT_NE(instance, nullptr);
        std::vector<int32_t> statuses;
        for (size_t i = 0; i < row.statuses.size(); ++i) {
            if (row.beforeCall) row.beforeCall(int(i));
            statuses.push_back(root->Execute(*instance, nullptr));
            if (parallel) {
                EXPECT_EQ(instance->GetResumeDepth(), 0);
            }
        }
        EXPECT_EQ(statuses, row.statuses);
        if (row.log != "-") {
            EXPECT_EQ(JoinedLog(), row.log);
        }
        DestroyTreeInstance(root, instance);
        manager.UnloadTree(root);
        EXPECT_EQ(manager.liveLeaves, 0);
        EXPECT_EQ(manager.GetEntryCount(), 0);
    }
}

} // namespace bt_test
