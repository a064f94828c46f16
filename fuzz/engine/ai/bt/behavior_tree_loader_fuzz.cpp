// Feeds arbitrary bytes to the behaviour-tree loader as a whole tree file (kind 0) and as a
// bare tree section (kind 1); a tree that loads is run for a few steps and unloaded, and the
// registry must be empty again afterwards. Odd-sized inputs run with the parallel flag on. The general heap is a fixed 16 MiB engine heap,
// so counts that claim huge sizes fail as refused allocations.

#include "engine/ai/bt/loader/behavior_tree_manager.h"
#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/system/behavior_tree_node_kinds.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/ai/behavior_tree_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace behavior_tree_loader_fuzz {

using namespace jxgl;

/// A leaf answering its first parameter (1..3) or Success.
class FuzzLeaf final : public CBehaviorTreeLeafNode {
public:
    uint32_t answer = 1;
    void OnEnter(CBehaviorTreeInstance&, void*) override {}
    void OnExit(CBehaviorTreeInstance&, void*) override {}
    int32_t Execute(CBehaviorTreeInstance&, void*) override { return int32_t(answer); }
};

class FuzzManager final : public CBehaviorTreeManager {
public:
    CBehaviorTreeNode* CreateLeafNode(uint32_t kind, const uint32_t* params, int32_t count) override {
        if (kind == 0) return nullptr;
        FuzzLeaf* leaf = new FuzzLeaf;
        if (leaf != nullptr && count > 0) leaf->answer = 1 + params[0] % 3;
        return leaf;
    }
    void DestroyLeafNode(CBehaviorTreeNode*& node) override {
        delete node;
        node = nullptr;
    }
};

uint32_t Condition(uint32_t id, uint8_t, CBehaviorTreeInstance*, void*, const uint32_t*, uint8_t) { return id & 1; }

struct Harness {
    std::vector<std::byte> block = std::vector<std::byte>(std::size_t{16} << 20);
    std::vector<std::byte> servicesBlock = std::vector<std::byte>(std::size_t{1} << 20);
    CMemoryAllocator heap;
    FuzzManager manager;

    Harness() {
        heap.Initialize(block.data(), block.size(), 4, 4, 16);
        SFileSystemSettings services;
        services.flags = 0;
        if (CCoreServices::CreateInBlock(servicesBlock.data(), servicesBlock.size(), &services) == nullptr) std::abort();
    }
    /// The system and the manager set up for one input.
    void Begin(bool parallel) {
        BehaviorTreeSettings settings;
        settings.generalHeap = &heap;
        settings.conditionFunction = &Condition;
        settings.parallel = parallel ? 1 : 0;
        if (!InitializeBehaviorTreeSystem(GetBehaviorTreeGlobals(), settings) || !manager.Initialize()) std::abort();
    }
    void End() {
        manager.Finalize();
        ShutdownBehaviorTreeSystem(GetBehaviorTreeGlobals());
        if (heap.GetUsedSize() != 0) std::abort();  // the system gave back everything it took
    }
};

void LoadAndRun(FuzzManager& manager, const uint8_t* data, size_t size, int32_t kind) {
    CMemoryInputStream stream;
    if (!OpenMemoryInputStream(stream, data, 0, size)) return;
    CBehaviorTreeRootNode* root = manager.Load(stream, kind);
    if (root != nullptr) {
        if (CBehaviorTreeInstance* instance = CreateTreeInstance(root)) {
            for (int step = 0; step < 8 && root->Execute(*instance, nullptr) == bt_status::Running; ++step) {
            }
            DestroyTreeInstance(root, instance);
        }
        manager.UnloadTree(root);
    }
    if (manager.GetEntryCount() != 0) std::abort();  // a loaded tree was not given back, or a refusal left one
}

} // namespace behavior_tree_loader_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace behavior_tree_loader_fuzz;
    static Harness harness;
    harness.Begin(/*parallel=*/size % 2 == 1);
    LoadAndRun(harness.manager, data, size, 0);
    LoadAndRun(harness.manager, data, size, 1);
    harness.End();
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    using namespace jxgl::bt_kind;
    tools::BehaviorTreeWriter tree(0x10);
    const int32_t root = tree.Root();
    const int32_t selector = tree.Node(kSelector, root);
    const int32_t gate = tree.Node(kConditionDecorator, selector,
                                   tools::ConditionParams(false, true, 0, {{0, 0, 0, 2}, {2, 0, 1}, {2, 1, 2, 0, {7}}}));
    const int32_t sequence = tree.Node(kSequential, gate, {3, 1, 1}, std::vector<uint32_t>{2, 1});
    tree.Leaf(5, sequence, {1});
    tree.Leaf(5, sequence, {3});
    const int32_t loop = tree.Node(kLoopDecorator, selector, {3, 1});
    const int32_t one = tree.Node(kOneSelector, loop, {3}, std::vector<uint32_t>{1, 4});
    tree.Leaf(5, tree.Node(kIntervalDecorator, one, {tools::FloatBits(0.5f)}), {2});
    tree.Leaf(5, tree.Node(kReverseDecorator, one), {1});
    const int32_t priority = tree.Node(kPriority, selector);
    tree.Leaf(5, tree.Node(kStaticLink, priority, {0x99}), {1});
    tree.Leaf(5, tree.Node(kProbability, priority), {3});
    tools::BtRecord named;
    named.leaf = true;
    named.kind = 5;
    named.parent = priority;
    named.nodeId = 42;
    named.name = "Named";
    tree.Add(named);
    tools::BehaviorTreeFileWriter file;
    file.Blackboard(tools::BlackboardSection({tools::BtInt(1, 2), tools::BtFloat(2, 0.5f), tools::Bt64(3, 9)}));
    file.Tree(tree.SectionBody());
    seeds->push_back(file.Bytes());
    seeds->push_back(tree.SectionBody());
    // Odd-sized inputs set the harness up with the parallel flag on.
    tools::BehaviorTreeWriter parallel(0x11);
    const int32_t node = parallel.Node(kParallel, parallel.Root(), {2});
    parallel.Leaf(5, node, {1});
    parallel.Leaf(5, node, {3});
    std::vector<uint8_t> body = parallel.SectionBody();
    if (body.size() % 2 == 0) body.push_back(0);
    seeds->push_back(body);
    // A section claiming 40,000,000 records and holding one.
    tools::BehaviorTreeWriter claiming(0x12);
    claiming.Root();
    seeds->push_back(claiming.SectionBody(40000000));
}
