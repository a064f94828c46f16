#pragma once
// CAlgBehaviorManager: the battle AI's behaviour-tree manager. A battle start gives it a
// 512000-byte block of application heap 3, sets the behaviour-tree system up for the game
// (the AI's random generator, the condition callback, heap 3) and loads the battle tree from
// archive entry 881; the leaves of that tree are the game's eight behaviour leaves, whose
// runs store the chosen behaviour code (0..108) in `resultCode`. The battle stop releases it.
//
//   CAlgBehaviorManager& manager = GetBehaviorManager();
//   manager.Start(&GetAppHeap(3));            // block, tree system, registry
//   manager.LoadTree(bytes, size);            // the tree of entry 881 (kept when it loads)
//   manager.resultCode = 0;  ... run manager.root with a pointer to the group index ...
//   manager.Reset();                          // tree, block, registry, tree system
//
// The run context is a pointer to the u32 index of the group being decided; an index of 200
// or more succeeds without storing anything. Until the group AI records exist, the leaves
// that need a group's target or state answer as for a group without a target. Main thread
// (start, stop) and the battle tick (runs).

#include "engine/ai/bt/loader/behavior_tree_manager.h"

#include <cstdint>

namespace jxgl {
class CBehaviorTreeInstance;
class CBehaviorTreeRootNode;
class IMemoryAllocator;
}

/// Type hashes of the game's behaviour leaves.
namespace alg_leaf {
inline constexpr uint32_t kThinkAlgoBehavior = 0xB1C81375u;
inline constexpr uint32_t kNextBehavior = 0xD967376Eu;
inline constexpr uint32_t kDefenseLottery = 0x79E07FF0u;
inline constexpr uint32_t kRoundLottery = 0xC277D363u;
inline constexpr uint32_t kSeparateLottery = 0xEE4000A4u;
inline constexpr uint32_t kBehaviorAfterMotionWait = 0x60A18716u;
inline constexpr uint32_t kBehaviorNone = 0x0222A484u;
inline constexpr uint32_t kError = 0x8E159A5Eu;
} // namespace alg_leaf

/// The battle AI's behaviour-tree manager (see the file comment).
class CAlgBehaviorManager final : public jxgl::CBehaviorTreeManager {
public:
    /// Bytes of the block the manager takes for the tree system, and its requester.
    static constexpr uint64_t kArenaBytes = 512000;
    static constexpr uint16_t kArenaRequester = 4302;
    /// The archive entry of the battle tree.
    static constexpr int32_t kTreeEntry = 881;
    /// Groups a run may decide for; a context index at or above it stores nothing.
    static constexpr uint32_t kGroupCount = 200;
    /// The code a leaf without parameters defaults to (no behaviour).
    static constexpr int32_t kNoBehaviour = 109;

    ~CAlgBehaviorManager() override { Reset(); }

    /// Releases what a previous start left, then takes the block from `heap`, sets the tree
    /// system up and the registry; false (nothing kept) when one of them cannot be had.
    bool Start(jxgl::IMemoryAllocator* heap);
    /// Loads a tree file from `size` bytes at `bytes`; true when a tree was loaded and kept.
    bool LoadTree(const void* bytes, uint64_t size);
    /// Nothing unless started: the tree and its run context, the block, the registry, the
    /// tree system; `loaded` = 0. A second call does nothing.
    void Reset();

    jxgl::CBehaviorTreeNode* CreateLeafNode(uint32_t kindCode, const uint32_t* parameters, int32_t count) override;
    void DestroyLeafNode(jxgl::CBehaviorTreeNode*& node) override;

    uint8_t loaded = 0;
    void* arena = nullptr;
    jxgl::CBehaviorTreeInstance* root = nullptr;  ///< the loaded tree's run context
    jxgl::IMemoryAllocator* heap = nullptr;
    jxgl::CBehaviorTreeRootNode* tree = nullptr;
    int32_t resultCode = 0;
};

/// The process's manager.
CAlgBehaviorManager& GetBehaviorManager();

/// The battle's shared random generator: seed := seed x 1103515245 + 12345; answers bits
/// 16..31 of the new seed.
uint32_t AiRandomStep();
/// Sets the generator's seed.
void SetAiRandomSeed(uint32_t seed);
