#pragma once
// CBehaviorTreeManager: the registry of loaded trees and their load and unload entry points.
// The embedding program derives it and supplies the factory of its own leaf nodes.
//
//   class CMyManager final : public jxgl::CBehaviorTreeManager {
//       CBehaviorTreeNode* CreateLeafNode(uint32_t kind, const uint32_t* params, int32_t count) override;
//       void DestroyLeafNode(CBehaviorTreeNode*& node) override;
//   };
//   CMyManager manager;
//   manager.Initialize();
//   CBehaviorTreeRootNode* root = manager.Load(stream, 0);   // 0 a whole tree file, 1 a tree section
//   ... CreateTreeInstance(root), run, DestroyTreeInstance ...
//   manager.UnloadTree(root);
//   manager.Finalize();
//
// A tree id is loaded once: loading it again hands out the same root and adds a reference;
// each reference is given back with one UnloadTree, the last destroys the tree. Load and
// UnloadTree hold the system lock for their whole duration. A file that is refused leaves
// the registry as it was.

#include "engine/ai/bt/system/behavior_tree_object.h"

#include <cstdint>

namespace jxgl {

class CBehaviorTreeNode;
class CBehaviorTreeRootNode;
class IInputStream;
class IMemoryAllocator;

/// One loaded tree id: the roots handed out for it, one reference per load.
class CBehaviorTreeEntry final : public CBehaviorTreeObject {
public:
    /// References reserved when the entry is made.
    static constexpr int32_t kInitialRoots = 8;

    IMemoryAllocator* heap = nullptr;  ///< the node allocator, home of the list
    uint32_t treeId = 0;

    ~CBehaviorTreeEntry() override;

    /// Appends a root reference; false when the list cannot grow.
    bool AddRoot(CBehaviorTreeRootNode* root);
    /// Removes the first reference equal to `root` (the others keep their order).
    bool RemoveRoot(const CBehaviorTreeRootNode* root);
    int32_t GetRootCount() const { return m_count; }
    CBehaviorTreeRootNode* GetRoot(int32_t index) const {
        return index >= 0 && index < m_count ? m_roots[index] : nullptr;
    }

private:
    CBehaviorTreeRootNode** m_roots = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

/// The registry of loaded trees and the leaf factory of the embedding program.
class CBehaviorTreeManager {
public:
    /// Kinds of Load.
    enum : int32_t { kLoadTreeFile = 0, kLoadTreeSection = 1 };

    CBehaviorTreeManager() = default;
    CBehaviorTreeManager(const CBehaviorTreeManager&) = delete;
    CBehaviorTreeManager& operator=(const CBehaviorTreeManager&) = delete;
    virtual ~CBehaviorTreeManager();

    /// Creates the registry (128 entries reserved); false when it cannot be had.
    virtual bool Initialize();
    /// Returns the registry entries still present, the item array and the registry.
    virtual void Finalize();
    /// A leaf by kind code with its name; the base forwards to CreateLeafNode.
    virtual CBehaviorTreeNode* CreateNamedLeafNode(uint32_t kindCode, const uint32_t* parameters, int32_t count,
                                                   const char* name);
    /// A leaf of the embedding program by kind code, from the node allocator; null refuses.
    virtual CBehaviorTreeNode* CreateLeafNode(uint32_t kindCode, const uint32_t* parameters, int32_t count) = 0;
    /// Destroys a leaf made by CreateLeafNode and sets the reference to null.
    virtual void DestroyLeafNode(CBehaviorTreeNode*& node) = 0;

    /// Loads a whole tree file (kind 0) or one tree section (kind 1) under the system lock;
    /// the root, or null when the input is refused (any other kind is refused).
    CBehaviorTreeRootNode* Load(IInputStream& stream, int32_t kind);
    /// Drops one reference of a loaded tree under the system lock; the last destroys it.
    void UnloadTree(CBehaviorTreeRootNode* root);

    /// Loaded tree ids.
    int32_t GetEntryCount() const;
    /// Registry entry `index`, or null.
    CBehaviorTreeEntry* GetEntry(int32_t index) const;
    /// The entry of `treeId`, or null.
    CBehaviorTreeEntry* FindEntry(uint32_t treeId) const;

protected:
    /// A whole tree file: file header, size information, then blackboard and tree sections.
    CBehaviorTreeRootNode* LoadTreeFile(IInputStream& stream);
    /// One tree section body ("JXBT", the tree id, the node records).
    CBehaviorTreeRootNode* LoadTreeSection(IInputStream& stream);
    /// UnloadTree without the lock.
    void UnloadTreeLocked(CBehaviorTreeRootNode* root);

private:
    struct Registry;
    struct WorkRecord;

    bool AddEntry(CBehaviorTreeEntry* entry);
    void RemoveEntry(CBehaviorTreeEntry* entry);
    int32_t FindEntryIndex(const CBehaviorTreeEntry* entry) const;
    void DestroyNode(CBehaviorTreeNode* node);

    Registry* m_registry = nullptr;
};

} // namespace jxgl

using jxgl::CBehaviorTreeEntry;
using jxgl::CBehaviorTreeManager;
