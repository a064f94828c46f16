// Behaviour-tree speed against named peers on the same machine, read as ratios:
//   - one frame of 454 officer decisions (each the root's Execute called until it answers
//     other than Running) on a builder-made 200-node tree, against a plain recursive
//     evaluation of the same tree written here (one pass per officer, no states, no stepping);
//     both give the same decision for every officer, checked before timing;
//   - the fixed-size node allocator against the C library's malloc/free and against
//     boost::pool (one pool per block size of the default table), each in the shared
//     free+allocate churn over the sizes the engine's nodes, states and arrays take.

#include "engine/ai/bt/loader/behavior_tree_manager.h"
#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/system/behavior_tree_node_kinds.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tools/ai/behavior_tree_writer.h"

#include "bench/support/bench_support.h"

#include <boost/pool/pool.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace jxgl;

constexpr int kOfficers = 454;
constexpr int kBranches = 24;
constexpr int kBranchLeaves = 6;
constexpr int kFallbackLeaves = 5;
constexpr uint32_t kLeafKind = 1;

uint32_t Mix(uint32_t officer, uint32_t salt) {
    uint32_t h = officer * 2654435761u ^ (salt * 40503u + 0x9E3779B9u);
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

/// A leaf's decision for an officer: mostly Success.
int32_t LeafStatus(uint32_t param, uint32_t officer) { return Mix(officer, param) % 8 != 0 ? 1 : 2; }
/// A condition for an officer: true for about a quarter.
bool ConditionHolds(uint32_t id, uint32_t officer) { return Mix(officer, id + 1000) % 4 == 0; }

class DecisionLeaf final : public CBehaviorTreeLeafNode {
public:
    uint32_t param = 0;
    void OnEnter(CBehaviorTreeInstance&, void*) override {}
    void OnExit(CBehaviorTreeInstance&, void*) override {}
    int32_t Execute(CBehaviorTreeInstance&, void* officer) override {
        return LeafStatus(param, *static_cast<uint32_t*>(officer));
    }
};

class BenchManager final : public CBehaviorTreeManager {
public:
    CBehaviorTreeNode* CreateLeafNode(uint32_t, const uint32_t* params, int32_t count) override {
        DecisionLeaf* leaf = new DecisionLeaf;
        if (leaf != nullptr && count > 0) leaf->param = params[0];
        return leaf;
    }
    void DestroyLeafNode(CBehaviorTreeNode*& node) override {
        delete node;
        node = nullptr;
    }
};

uint32_t Condition(uint32_t id, uint8_t, CBehaviorTreeInstance*, void* officer, const uint32_t*, uint8_t) {
    return ConditionHolds(id, *static_cast<uint32_t*>(officer)) ? 1 : 0;
}

/// A heap over the C library for the pools' storage.
class MallocParent final : public IMemoryAllocator {
public:
    uint64_t GetLargestFreeSize() override { return 0; }
    uint64_t GetUsedSizeByTag(uint16_t) override { return 0; }
    uint64_t GetUsedSize() override { return 0; }
    uint64_t GetHeapSize() override { return 0; }
    void* Allocate(uint64_t size, const SAllocTag&) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void* AllocateAligned(uint64_t size, uint64_t alignment, const SAllocTag&) override {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void* Reallocate(void* address, uint64_t size, const SAllocTag&) override { return std::realloc(address, size); }
    void* ReallocateAligned(void*, uint64_t, uint64_t, const SAllocTag&) override { return nullptr; }
    void Free(void* address) override { std::free(address); }
    uint32_t GetUsedBlockCount() override { return 0; }
    uint64_t GetPeakUsedSize() override { return 0; }
    uint64_t ResetPeakUsedSize() override { return 0; }
    uint64_t GetBlockSize(const void*) override { return 0; }
    bool IsThreadSafe() override { return false; }
    SAllocTag* GetBlockTag(const void*) override { return nullptr; }
};

/// The same tree as plain nodes, for the recursive peer.
struct PlainNode {
    uint32_t kind;
    uint32_t param;  // leaf parameter or condition id
    std::vector<int32_t> children;
};

int32_t EvaluatePlain(const std::vector<PlainNode>& nodes, int32_t index, uint32_t officer) {
    const PlainNode& node = nodes[size_t(index)];
    switch (node.kind) {
    case bt_kind::kRoot: return EvaluatePlain(nodes, node.children[0], officer);
    case bt_kind::kSelector:
        for (int32_t child : node.children) {
            if (EvaluatePlain(nodes, child, officer) == 1) return 1;
        }
        return 2;
    case bt_kind::kSequential:
        for (int32_t child : node.children) {
            if (EvaluatePlain(nodes, child, officer) == 2) return 2;
        }
        return 1;
    case bt_kind::kConditionDecorator:
        return ConditionHolds(node.param, officer) ? EvaluatePlain(nodes, node.children[0], officer) : 2;
    default: return LeafStatus(node.param, officer);
    }
}

// The 200-node tree: root, a selector over 24 gated sequences of 6 leaves and a fallback
// sequence of 5 leaves.
struct Trees {
    tools::BehaviorTreeWriter writer{0xB7};
    std::vector<PlainNode> plain;

    int32_t Add(uint32_t kind, int32_t parent, uint32_t param, std::vector<uint32_t> params) {
        const bool engine = kind != kLeafKind;
        const int32_t index = engine ? writer.Node(kind, parent, std::move(params)) : writer.Leaf(kind, parent, {param});
        plain.push_back({kind, param, {}});
        if (parent >= 0) plain[size_t(parent)].children.push_back(index);
        return index;
    }

    Trees() {
        const int32_t root = Add(bt_kind::kRoot, -1, 0, {});
        const int32_t selector = Add(bt_kind::kSelector, root, 0, {});
        for (uint32_t b = 0; b < kBranches; ++b) {
            const int32_t gate =
                Add(bt_kind::kConditionDecorator, selector, b, tools::ConditionParams(false, true, 0, {{2, 0, b}}));
            const int32_t sequence = Add(bt_kind::kSequential, gate, 0, {0, 1, 0});
            for (uint32_t k = 0; k < kBranchLeaves; ++k) Add(kLeafKind, sequence, b * 8 + k, {});
        }
        const int32_t fallback = Add(bt_kind::kSequential, selector, 0, {0, 1, 0});
        for (uint32_t k = 0; k < kFallbackLeaves; ++k) Add(kLeafKind, fallback, 1000 + k, {});
        if (writer.Count() != 200) std::abort();
    }
};

struct Fixture {
    std::vector<std::byte> servicesBlock = std::vector<std::byte>(std::size_t{1} << 20);
    MallocParent heap;
    BenchManager manager;
    Trees trees;
    CBehaviorTreeRootNode* root = nullptr;
    CBehaviorTreeInstance* instance = nullptr;

    Fixture() {
        SFileSystemSettings services;
        services.flags = 0;
        if (CCoreServices::CreateInBlock(servicesBlock.data(), servicesBlock.size(), &services) == nullptr) std::abort();
        BehaviorTreeSettings settings;
        settings.generalHeap = &heap;
        settings.conditionFunction = &Condition;
        if (!InitializeBehaviorTreeSystem(GetBehaviorTreeGlobals(), settings) || !manager.Initialize()) std::abort();
        tools::BehaviorTreeFileWriter file;
        file.Tree(trees.writer.SectionBody());
        const std::vector<uint8_t> bytes = file.Bytes();
        CMemoryInputStream stream;
        OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        root = manager.Load(stream, 0);
        instance = root != nullptr ? CreateTreeInstance(root) : nullptr;
        if (instance == nullptr) std::abort();
        for (uint32_t officer = 0; officer < kOfficers; ++officer) {
            if (Decide(officer) != EvaluatePlain(trees.plain, 0, officer)) std::abort();
        }
    }
    int32_t Decide(uint32_t officer) {
        int32_t status;
        do status = root->Execute(*instance, &officer);
        while (status == bt_status::Running);
        return status;
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_EngineFrame454(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int32_t sum = 0;
        for (uint32_t officer = 0; officer < kOfficers; ++officer) sum += f.Decide(officer);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_RecursiveFrame454(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int32_t sum = 0;
        for (uint32_t officer = 0; officer < kOfficers; ++officer) sum += EvaluatePlain(f.trees.plain, 0, officer);
        benchmark::DoNotOptimize(sum);
    }
}

// ---- allocators ---------------------------------------------------------------------------

/// Block sizes the engine takes: nodes, states, instances, condition records, arrays.
const bench::ChurnSequence& Churn() {
    static const bench::ChurnSequence sequence = [] {
        static constexpr uint32_t kSizes[] = {24, 32, 32, 40, 48, 48, 64, 80, 96, 128, 200, 512};
        bench::ChurnSequence s;
        std::mt19937 random(11);
        for (size_t i = 0; i < bench::kChurnSteps; ++i) {
            s.sizes.push_back(kSizes[random() % std::size(kSizes)]);
            s.slots.push_back(uint32_t(random() % bench::kChurnSlots));
        }
        return s;
    }();
    return sequence;
}

void BM_FixedSizeAllocator(benchmark::State& state) {
    MallocParent parent;
    CFixedSizeAllocator pools;
    if (!pools.Setup(CFixedSizeAllocator::kDefaultPools, CFixedSizeAllocator::kDefaultPoolCount, &parent, true)) {
        state.SkipWithError("setup failed");
        return;
    }
    const SAllocTag tag = pools.GetDefaultAllocTag();
    bench::RunChurn(
        state, Churn(), [&](uint32_t size) { return pools.Allocate(size, tag); }, [&](void* p) { pools.Free(p); });
    pools.Release();
}

void BM_Malloc(benchmark::State& state) {
    bench::RunChurn(
        state, Churn(), [](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
}

void BM_BoostPool(benchmark::State& state) {
    // One pool per block size of the default table; a 16-byte header names the pool.
    static constexpr uint32_t kBlockSizes[] = {32, 64, 128, 256, 512, 1024, 4096};
    std::vector<std::unique_ptr<boost::pool<>>> pools;
    for (uint32_t size : kBlockSizes) pools.push_back(std::make_unique<boost::pool<>>(size + 16));
    auto allocate = [&](uint32_t size) -> void* {
        size_t index = 0;
        while (kBlockSizes[index] < size) ++index;
        auto* header = static_cast<uint64_t*>(pools[index]->malloc());
        header[0] = index;
        return header + 2;
    };
    auto release = [&](void* p) {
        if (p == nullptr) return;
        uint64_t* header = static_cast<uint64_t*>(p) - 2;
        pools[header[0]]->free(header);
    };
    bench::RunChurn(state, Churn(), allocate, release);
}

BENCHMARK(BM_EngineFrame454)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecursiveFrame454)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixedSizeAllocator);
BENCHMARK(BM_Malloc);
BENCHMARK(BM_BoostPool);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_EngineFrame454", "BM_RecursiveFrame454", "engine frame time / recursive evaluation time");
    reporter.PrintRatio("BM_FixedSizeAllocator", "BM_Malloc", "node allocator time / malloc time");
    reporter.PrintRatio("BM_FixedSizeAllocator", "BM_BoostPool", "node allocator time / boost::pool time");
    return 0;
}
