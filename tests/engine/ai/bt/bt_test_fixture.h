#pragma once
// Test support for the behaviour-tree engine: a heap over the C library that counts its blocks
// and can be told to refuse, the system set up with scripted seams (a random sequence, a fake
// clock, a condition table), a scripted leaf and a manager that makes it, and a helper that
// loads builder-made trees.
//
//   bt_test::System system(/*parallel=*/false);
//   bt_test::Manager manager;
//   tools::BehaviorTreeWriter tree(1);
//   const int32_t root = tree.Root();
//   tree.Leaf(bt_test::kLeafKind, root, bt_test::Script({3, 1}));   // Running, then Success
//   CBehaviorTreeRootNode* loaded = manager.LoadSection(tree);

#include "engine/ai/bt/loader/behavior_tree_manager.h"
#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"
#include "engine/ai/bt/tree/behavior_tree_node.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/ai/behavior_tree_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bt_test {

using namespace jxgl;

/// A heap over the C library: counts live blocks, refuses once `failAfter` more requests were served.
class MallocHeap final : public IMemoryAllocator {
public:
    int64_t live = 0;
    int64_t failAfter = -1;  ///< -1: never refuse
    uint64_t largest = 0;    ///< the largest block asked for

    uint64_t GetLargestFreeSize() override { return 0; }
    uint64_t GetUsedSizeByTag(uint16_t) override { return 0; }
    uint64_t GetUsedSize() override { return 0; }
    uint64_t GetHeapSize() override { return 0; }
    void* Allocate(uint64_t size, const SAllocTag&) override { return Take(size, 16); }
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag&) override {
        return Take(size, alignment < 16 ? 16 : alignment);
    }
    void* Reallocate(void* address, uint64_t size, const SAllocTag&) override {
        if (address == nullptr) return Take(size, 16);
        if (Refuse()) return nullptr;
        void* moved = std::realloc(address, size != 0 ? size : 1);
        return moved;
    }
    void* ReallocateAligned(void*, uint64_t, uint64_t, const SAllocTag&) override { return nullptr; }
    void Free(void* address) override {
        if (address == nullptr) return;
        --live;
        std::free(address);
    }
    uint32_t GetUsedBlockCount() override { return uint32_t(live); }
    uint64_t GetPeakUsedSize() override { return 0; }
    uint64_t ResetPeakUsedSize() override { return 0; }
    uint64_t GetBlockSize(const void*) override { return 0; }
    bool IsThreadSafe() override { return false; }
    SAllocTag* GetBlockTag(const void*) override { return nullptr; }

private:
    bool Refuse() {
        if (failAfter == 0) return true;
        if (failAfter > 0) --failAfter;
        return false;
    }
    void* Take(uint64_t size, uint64_t alignment) {
        if (size > largest) largest = size;
        if (Refuse()) return nullptr;
        const uint64_t rounded = (size + alignment - 1) / alignment * alignment;
        void* block = std::aligned_alloc(alignment, rounded != 0 ? rounded : alignment);
        if (block != nullptr) ++live;
        return block;
    }
};

/// What the scripted seams answer and what the leaves saw.
struct Script {
    std::deque<uint32_t> random;          ///< BehaviorTreeRandom answers these, then 0
    double now = 0.0;                     ///< BehaviorTreeTime
    std::map<uint32_t, uint32_t> conditions;  ///< condition id → answer (absent: 0)
    std::vector<uint32_t> evaluated;      ///< condition ids in the order they were asked
    std::vector<std::string> log;         ///< leaf events: "E<id>" enter, "X<id>" exit, "R<id>" run
};
Script& Scripted();

/// The system set up with the scripted seams over a counting heap, shut down at the end.
class System {
public:
    explicit System(bool parallel, bool scripted = true);
    ~System();
    MallocHeap heap;
    test::ServicesInBlock services;
    bool ready = false;
};

/// The leaf kind the test manager makes. Parameters: executable (0/1), priority, then the
/// statuses it answers in turn (the last one repeats; none: Success).
inline constexpr uint32_t kLeafKind = 7;
std::vector<uint32_t> Leaf(std::vector<uint32_t> statuses, uint32_t executable = 1, int32_t priority = 0);

/// Adds a scripted leaf with node id `id` under `parent`.
inline int32_t AddLeaf(tools::BehaviorTreeWriter& tree, int32_t parent, uint32_t id, std::vector<uint32_t> statuses,
                       uint32_t executable = 1, int32_t priority = 0) {
    const int32_t index = tree.Leaf(kLeafKind, parent, Leaf(std::move(statuses), executable, priority));
    tree[index].nodeId = id;
    return index;
}

/// A scripted leaf: logs OnEnter, OnExit and Execute with its node id.
class ScriptedLeaf final : public CBehaviorTreeLeafNode {
public:
    std::vector<uint32_t> params;
    size_t step = 0;

    bool IsExecutable(void*) override { return params.size() < 1 || params[0] != 0; }
    int32_t GetPriority(void*) override { return params.size() < 2 ? 0 : int32_t(params[1]); }
    void OnEnter(CBehaviorTreeInstance&, void*) override { Scripted().log.push_back("E" + std::to_string(nodeId)); }
    void OnExit(CBehaviorTreeInstance&, void*) override { Scripted().log.push_back("X" + std::to_string(nodeId)); }
    int32_t Execute(CBehaviorTreeInstance&, void*) override;
    const char* GetClassName() const override { return "ScriptedLeaf"; }
};

/// A manager whose leaf factory makes ScriptedLeaf (kind 7) and counts the live ones.
class Manager final : public CBehaviorTreeManager {
public:
    int32_t liveLeaves = 0;
    bool refuseLeaves = false;
    std::string lastName;

    Manager() { EXPECT_TRUE(Initialize()); }
    ~Manager() override { Finalize(); }
    CBehaviorTreeNode* CreateNamedLeafNode(uint32_t kind, const uint32_t* params, int32_t count,
                                           const char* name) override {
        lastName = name;
        return CreateLeafNode(kind, params, count);
    }
    CBehaviorTreeNode* CreateLeafNode(uint32_t kind, const uint32_t* params, int32_t count) override;
    void DestroyLeafNode(CBehaviorTreeNode*& node) override;

    /// Loads bytes as a tree file (kind 0) or tree section (kind 1).
    CBehaviorTreeRootNode* LoadBytes(const std::vector<uint8_t>& bytes, int32_t kind);
    /// Loads a builder tree as a bare tree section.
    CBehaviorTreeRootNode* LoadSection(const tools::BehaviorTreeWriter& tree) { return LoadBytes(tree.SectionBody(), 1); }
};

/// One example of a node kind: the tree under the root (record 0), the seams, the statuses of
/// successive root Execute calls and, when given, the leaf events they leave.
struct Row {
    const char* name;
    std::function<void(tools::BehaviorTreeWriter&)> build;
    std::vector<int32_t> statuses;
    std::string log = "-";  ///< "-": not checked; else the events separated by spaces
    std::deque<uint32_t> random = {};
    std::map<uint32_t, uint32_t> conditions = {};
    std::function<void(int)> beforeCall = {};  ///< called with the call's index
    bool parallelOnly = false;
};
/// Runs a row with the parallel flag on or off; the resume stack must stay empty while it is on.
void RunRow(const Row& row, bool parallel);
/// The events of the log joined by spaces.
std::string JoinedLog();

/// Runs a tree: one instance, the statuses of `calls` Execute calls, the instance destroyed.
std::vector<int32_t> Run(CBehaviorTreeRootNode* root, int calls);

} // namespace bt_test
