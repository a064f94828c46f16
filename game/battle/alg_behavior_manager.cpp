// The battle AI's behaviour-tree manager and its leaves (alg_behavior_manager.h).

#include "game/battle/alg_behavior_manager.h"

#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"
#include "engine/ai/bt/tree/behavior_tree_node.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "engine/file/stream/input_stream_memory.h"
#include "game/memory/app_memory_allocator.h"

namespace alg_behavior_manager {

uint32_t g_seed = 0;

// One behaviour leaf of the game: its type hash and up to two integer parameters.
class CAlgoEffLeaf final : public jxgl::CBehaviorTreeLeafNode {
public:
    CAlgoEffLeaf(CAlgBehaviorManager& manager, uint32_t hash, const uint32_t* parameters, int32_t count)
        : m_manager(manager), m_hash(hash) {
        for (int32_t i = 0; i < count && i < 2; ++i) m_codes[i] = static_cast<int32_t>(parameters[i]);
    }
    void OnEnter(jxgl::CBehaviorTreeInstance&, void*) override {}
    void OnExit(jxgl::CBehaviorTreeInstance&, void*) override {}
    const char* GetClassName() const override;
    int32_t Execute(jxgl::CBehaviorTreeInstance&, void* context) override;

private:
    int32_t Store(int32_t code) {
        m_manager.resultCode = code;
        return jxgl::bt_status::Success;
    }

    CAlgBehaviorManager& m_manager;
    uint32_t m_hash;
    int32_t m_codes[2] = {CAlgBehaviorManager::kNoBehaviour, CAlgBehaviorManager::kNoBehaviour};
};

struct SLeafKind {
    uint32_t hash;
    const char* name;
    int32_t parameters;
};
constexpr SLeafKind kLeafKinds[] = {
    {alg_leaf::kThinkAlgoBehavior, "CAlgoEffThinkAlgoBehavior", 1},
    {alg_leaf::kNextBehavior, "CAlgoEffNextBehavior", 2},
    {alg_leaf::kDefenseLottery, "CAlgoEffDefenseLottery", 0},
    {alg_leaf::kRoundLottery, "CAlgoEffRoundLottery", 0},
    {alg_leaf::kSeparateLottery, "CAlgoEffSeparateLottery", 0},
    {alg_leaf::kBehaviorAfterMotionWait, "CAlgoEffBehaviorAfterMotionWait", 0},
    {alg_leaf::kBehaviorNone, "CAlgoEffBehaviorNone", 0},
    {alg_leaf::kError, "CAlgoEffError", 1},
};

const SLeafKind* FindLeafKind(uint32_t hash) {
    for (const SLeafKind& kind : kLeafKinds) {
        if (kind.hash == hash) return &kind;
    }
    return nullptr;
}

const char* CAlgoEffLeaf::GetClassName() const {
    const SLeafKind* kind = FindLeafKind(m_hash);
    return kind != nullptr ? kind->name : "";
}

int32_t CAlgoEffLeaf::Execute(jxgl::CBehaviorTreeInstance&, void* context) {
    const uint32_t group = context != nullptr ? *static_cast<const uint32_t*>(context) : CAlgBehaviorManager::kGroupCount;
    if (group >= CAlgBehaviorManager::kGroupCount) return jxgl::bt_status::Success;
    switch (m_hash) {
    case alg_leaf::kThinkAlgoBehavior:
    case alg_leaf::kNextBehavior:  // no finished behaviour to follow up: the node's code
        return Store(m_codes[0]);
    case alg_leaf::kBehaviorAfterMotionWait:  // no active target
        return Store(0);
    case alg_leaf::kDefenseLottery:
    case alg_leaf::kRoundLottery:
    case alg_leaf::kSeparateLottery:  // nothing to draw for without a target
        return jxgl::bt_status::Failure;
    default:
        return jxgl::bt_status::Success;
    }
}

// The tree conditions test a group's state; no group answers true yet.
uint32_t BehaviorConditionCallback(uint32_t, uint8_t, jxgl::CBehaviorTreeInstance*, void*, const uint32_t*, uint8_t) {
    return 0;
}

} // namespace alg_behavior_manager

using namespace alg_behavior_manager;

uint32_t AiRandomStep() {
    g_seed = g_seed * 1103515245u + 12345u;
    return g_seed >> 16;
}

void SetAiRandomSeed(uint32_t seed) { g_seed = seed; }

CAlgBehaviorManager& GetBehaviorManager() {
    static CAlgBehaviorManager s_manager;
    return s_manager;
}

bool CAlgBehaviorManager::Start(jxgl::IMemoryAllocator* from) {
    Reset();
    if (from == nullptr) return false;
    arena = from->Allocate(kArenaBytes, SAllocTag{kArenaRequester, 0, nullptr});
    if (arena == nullptr) return false;
    heap = from;
    jxgl::BehaviorTreeSettings settings;
    settings.randomFunction = &AiRandomStep;
    settings.conditionFunction = &BehaviorConditionCallback;
    settings.generalHeap = heap;
    settings.fallback = 1;
    if (!jxgl::InitializeBehaviorTreeSystem(jxgl::GetBehaviorTreeGlobals(), settings)) {
        heap->Free(arena);
        arena = nullptr;
        heap = nullptr;
        return false;
    }
    loaded = 1;  // from here on Reset undoes the set-up
    if (!Initialize()) {
        Reset();
        return false;
    }
    return true;
}

bool CAlgBehaviorManager::LoadTree(const void* bytes, uint64_t size) {
    if (loaded == 0 || tree != nullptr || bytes == nullptr) return false;
    jxgl::CMemoryInputStream stream;
    if (!jxgl::OpenMemoryInputStream(stream, bytes, 0, size)) return false;
    tree = Load(stream, kLoadTreeFile);
    if (tree == nullptr) return false;
    root = jxgl::CreateTreeInstance(tree);
    return true;
}

void CAlgBehaviorManager::Reset() {
    if (loaded == 0) return;
    if (tree != nullptr) {
        if (root != nullptr) jxgl::DestroyTreeInstance(tree, root);
        UnloadTree(tree);
        tree = nullptr;
    }
    root = nullptr;
    if (arena != nullptr && heap != nullptr) heap->Free(arena);
    arena = nullptr;
    heap = nullptr;
    Finalize();
    jxgl::ShutdownBehaviorTreeSystem(jxgl::GetBehaviorTreeGlobals());
    loaded = 0;
}

jxgl::CBehaviorTreeNode* CAlgBehaviorManager::CreateLeafNode(uint32_t kindCode, const uint32_t* parameters,
                                                             int32_t count) {
    const SLeafKind* kind = FindLeafKind(kindCode);
    if (kind == nullptr) return nullptr;
    const int32_t given = parameters != nullptr && count > 0 ? (count < kind->parameters ? count : kind->parameters) : 0;
    return new CAlgoEffLeaf(*this, kindCode, parameters, given);
}

void CAlgBehaviorManager::DestroyLeafNode(jxgl::CBehaviorTreeNode*& node) {
    delete node;
    node = nullptr;
}
