// The tree registry, its entries and the leaf factory's defaults (see behavior_tree_manager.h).

#include "engine/ai/bt/loader/behavior_tree_manager.h"

#include "engine/ai/bt/loader/behavior_tree_registry.h"
#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "engine/core/services/lock_object.h"

namespace jxgl {

// ---- entries ------------------------------------------------------------------------------

CBehaviorTreeEntry::~CBehaviorTreeEntry() {
    if (heap != nullptr) heap->Free(m_roots);
    m_roots = nullptr;
    m_count = m_capacity = 0;
}

bool CBehaviorTreeEntry::AddRoot(CBehaviorTreeRootNode* root) {
    if (heap == nullptr) return false;
    if (m_count == m_capacity) {
        const int32_t capacity = m_capacity < kInitialRoots ? kInitialRoots : m_capacity * 2;
        void* roots = heap->Reallocate(m_roots, sizeof(CBehaviorTreeRootNode*) * uint64_t(capacity), kBehaviorTreeAllocTag);
        if (roots == nullptr) return false;
        m_roots = static_cast<CBehaviorTreeRootNode**>(roots);
        m_capacity = capacity;
    }
    m_roots[m_count++] = root;
    return true;
}

bool CBehaviorTreeEntry::RemoveRoot(const CBehaviorTreeRootNode* root) {
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_roots[i] != root) continue;
        for (int32_t j = i + 1; j < m_count; ++j) m_roots[j - 1] = m_roots[j];
        --m_count;
        return true;
    }
    return false;
}

// ---- registry -----------------------------------------------------------------------------

CBehaviorTreeManager::~CBehaviorTreeManager() = default;

bool CBehaviorTreeManager::Initialize() {
    if (m_registry != nullptr) return true;
    m_registry = static_cast<Registry*>(BehaviorTreeAllocator().AllocateZeroed(sizeof(Registry), kBehaviorTreeAllocTag));
    if (m_registry == nullptr) return false;
    IMemoryAllocator* general = GetBehaviorTreeGlobals().generalHeap;
    m_registry->items = general != nullptr ? static_cast<CBehaviorTreeEntry**>(general->Allocate(
                                                 sizeof(CBehaviorTreeEntry*) * Registry::kInitialCapacity, kBehaviorTreeAllocTag))
                                           : nullptr;
    if (m_registry->items != nullptr) m_registry->capacity = Registry::kInitialCapacity;
    return true;
}

void CBehaviorTreeManager::Finalize() {
    if (m_registry == nullptr) return;
    for (int32_t i = 0; i < m_registry->count; ++i) delete m_registry->items[i];
    if (IMemoryAllocator* general = GetBehaviorTreeGlobals().generalHeap) general->Free(m_registry->items);
    BehaviorTreeAllocator().Free(m_registry);
    m_registry = nullptr;
}

CBehaviorTreeNode* CBehaviorTreeManager::CreateNamedLeafNode(uint32_t kindCode, const uint32_t* parameters,
                                                             int32_t count, const char* /*name*/) {
    return CreateLeafNode(kindCode, parameters, count);
}

bool CBehaviorTreeManager::AddEntry(CBehaviorTreeEntry* entry) {
    Registry& registry = *m_registry;
    if (registry.count == registry.capacity) {
        IMemoryAllocator* general = GetBehaviorTreeGlobals().generalHeap;
        if (general == nullptr) return false;
        const int32_t capacity = registry.capacity + Registry::kGrowStep;
        void* items = general->Reallocate(registry.items, sizeof(CBehaviorTreeEntry*) * uint64_t(capacity), kBehaviorTreeAllocTag);
        if (items == nullptr) return false;
        registry.items = static_cast<CBehaviorTreeEntry**>(items);
        registry.capacity = capacity;
    }
    registry.items[registry.count++] = entry;
    return true;
}

int32_t CBehaviorTreeManager::FindEntryIndex(const CBehaviorTreeEntry* entry) const {
    for (int32_t i = 0; i < GetEntryCount(); ++i) {
        if (m_registry->items[i] == entry) return i;
    }
    return -1;
}

void CBehaviorTreeManager::RemoveEntry(CBehaviorTreeEntry* entry) {
    const int32_t index = FindEntryIndex(entry);
    if (index < 0) return;
    for (int32_t j = index + 1; j < m_registry->count; ++j) m_registry->items[j - 1] = m_registry->items[j];
    --m_registry->count;
}

int32_t CBehaviorTreeManager::GetEntryCount() const { return m_registry != nullptr ? m_registry->count : 0; }

CBehaviorTreeEntry* CBehaviorTreeManager::GetEntry(int32_t index) const {
    return index >= 0 && index < GetEntryCount() ? m_registry->items[index] : nullptr;
}

CBehaviorTreeEntry* CBehaviorTreeManager::FindEntry(uint32_t treeId) const {
    for (int32_t i = 0; i < GetEntryCount(); ++i) {
        if (m_registry->items[i]->treeId == treeId) return m_registry->items[i];
    }
    return nullptr;
}

// ---- loading and unloading ----------------------------------------------------------------

CBehaviorTreeRootNode* CBehaviorTreeManager::Load(IInputStream& stream, int32_t kind) {
    CBehaviorTreeGlobals& globals = GetBehaviorTreeGlobals();
    if (m_registry == nullptr || globals.lock == nullptr || !IsBehaviorTreeSystemReady()) return nullptr;
    if (kind != kLoadTreeFile && kind != kLoadTreeSection) return nullptr;
    CLockObject* lock = globals.lock;
    lock->Enter();
    CBehaviorTreeRootNode* root = kind == kLoadTreeFile ? LoadTreeFile(stream) : LoadTreeSection(stream);
    lock->Leave();
    return root;
}

void CBehaviorTreeManager::UnloadTree(CBehaviorTreeRootNode* root) {
    CLockObject* lock = GetBehaviorTreeGlobals().lock;
    if (lock == nullptr || m_registry == nullptr) return;
    lock->Enter();
    UnloadTreeLocked(root);
    lock->Leave();
}

// A node made by the leaf factory, or one without children, goes back to the factory; any
// other node is an engine node and is deleted.
void CBehaviorTreeManager::DestroyNode(CBehaviorTreeNode* node) {
    if (node == nullptr) return;
    if (node->HasChildren()) static_cast<CBehaviorTreeParentNode*>(node)->FreeChildren();
    if (node->IsFactoryNode() || !node->HasChildren()) {
        DestroyLeafNode(node);
    } else {
        delete node;
    }
}

void CBehaviorTreeManager::UnloadTreeLocked(CBehaviorTreeRootNode* root) {
    if (root == nullptr || !root->IsRoot()) return;
    CBehaviorTreeEntry* entry = root->entry;
    if (FindEntryIndex(entry) < 0) return;
    const bool last = entry->GetRootCount() == 1;
    if (!entry->RemoveRoot(root)) return;
    if (last) {
        for (int32_t i = 0; i < root->GetNodeCount(); ++i) {
            CBehaviorTreeNode* node = root->GetNode(i);
            if (node != root) DestroyNode(node);
        }
        root->FreeChildren();
        delete root;
    }
    if (entry->GetRootCount() == 0) {
        RemoveEntry(entry);
        delete entry;
    }
}

} // namespace jxgl
