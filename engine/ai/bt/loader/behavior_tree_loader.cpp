// Tree files and tree sections into shared node objects (see behavior_tree_manager.h).
//
// A tree section body: "JXBT", a word not read, the tree id, a word not read, the node count,
// then one record per node:
//   flags, kind code, [node id: flag bit 2], parent index, child count, parameter count n,
//   n parameters (the first 128 kept), [name length and name: bit 1], [second count m and
//   m words (the first 128 kept): bit 3]
// Everything a record says is checked before the tree is used: counts are not negative,
// record 0 and only record 0 is the root, every parent chain reaches record 0 without a cycle
// and no deeper than the resume stack, modes and condition lists are ones the nodes know.

#include "engine/ai/bt/loader/behavior_tree_manager.h"

#include "engine/ai/bt/loader/behavior_tree_registry.h"
#include "engine/ai/bt/system/behavior_tree_globals.h"
#include "engine/ai/bt/system/behavior_tree_node_kinds.h"
#include "engine/ai/bt/tree/behavior_tree_instance.h"
#include "engine/ai/bt/tree/behavior_tree_node_factory.h"
#include "engine/ai/bt/tree/behavior_tree_root_node.h"
#include "engine/ai/section/section_container.h"
#include "engine/core/base/debug_print.h"
#include "engine/file/stream/input_stream.h"

#include <cstring>
#include <vector>

namespace jxgl {

namespace behavior_tree_loader {

bool ReadExactly(IInputStream& stream, void* destination, uint64_t bytes) {
    return bytes == 0 || stream.ReadBytes(destination, 0, bytes) == bytes;
}

bool ReadWord(IInputStream& stream, uint32_t* value) { return ReadExactly(stream, value, 4); }

bool ReadInt(IInputStream& stream, int32_t* value) { return ReadExactly(stream, value, 4); }

/// Reads `count` words, keeping the first 128 in `kept` (zero-filled beyond) and skipping the rest.
bool ReadWordList(IInputStream& stream, int32_t count, uint32_t* kept, int32_t* keptCount) {
    std::memset(kept, 0, sizeof(uint32_t) * bt_kind::kMaxParameters);
    *keptCount = count < bt_kind::kMaxParameters ? count : bt_kind::kMaxParameters;
    if (!ReadExactly(stream, kept, sizeof(uint32_t) * uint64_t(*keptCount))) return false;
    const uint64_t skipped = (uint64_t(count) - uint64_t(*keptCount)) * 4;
    return skipped == 0 || stream.Skip(skipped) == skipped;
}

/// One node record as read.
struct SRecord {
    uint32_t flags = 0;
    uint32_t kindCode = 0;
    uint32_t nodeId = 0xFFFFFFFF;
    int32_t parent = -1;
    int32_t childCount = 0;
    int32_t parameterCount = 0;
    uint32_t parameters[bt_kind::kMaxParameters] = {};
    int32_t secondCount = 0;
    uint32_t second[bt_kind::kMaxParameters] = {};
    bool named = false;
    char name[bt_kind::kMaxNameLength + 1] = {};
};

/// Reads one record; false on a short read, a negative count or a name past 255 bytes.
bool ReadRecord(IInputStream& stream, SRecord& record) {
    int32_t childCount = 0;
    int32_t parameterCount = 0;
    if (!ReadWord(stream, &record.flags) || !ReadWord(stream, &record.kindCode)) return false;
    record.nodeId = 0xFFFFFFFF;
    if ((record.flags & bt_kind::kRecordNodeId) != 0 && !ReadWord(stream, &record.nodeId)) return false;
    if (!ReadInt(stream, &record.parent) || !ReadInt(stream, &childCount) || !ReadInt(stream, &parameterCount)) {
        return false;
    }
    if (childCount < 0 || parameterCount < 0) return false;
    record.childCount = childCount;
    if (!ReadWordList(stream, parameterCount, record.parameters, &record.parameterCount)) return false;
    record.named = (record.flags & bt_kind::kRecordName) != 0;
    record.name[0] = 0;
    if (record.named) {
        uint32_t length = 0;
        if (!ReadWord(stream, &length) || length > uint32_t(bt_kind::kMaxNameLength)) return false;
        if (!ReadExactly(stream, record.name, length)) return false;
        record.name[length] = 0;
    }
    record.secondCount = 0;
    if ((record.flags & bt_kind::kRecordSecondList) != 0) {
        int32_t secondCount = 0;
        if (!ReadInt(stream, &secondCount) || secondCount < 0) return false;
        if (!ReadWordList(stream, secondCount, record.second, &record.secondCount)) return false;
    }
    return true;
}

/// Resume-stack entries a tree may need at most: its depth in nodes.
constexpr int32_t kMaxTreeDepth = 64;

/// Most records one tree section may hold. The stream cannot say how many bytes it has left,
/// so the loader's arrays grow with the records actually read (each at least kMinRecordBytes)
/// rather than with the count the section claims.
constexpr int32_t kMaxTreeNodes = 1 << 20;
constexpr int32_t kMinRecordBytes = 20;
constexpr int32_t kFirstWorkRecords = 64;

} // namespace behavior_tree_loader

using namespace behavior_tree_loader;

/// The loader's note on one record: its node, its parent and whether an already loaded node
/// was reused; `depth` is the record's depth in nodes while the parents are checked.
struct CBehaviorTreeManager::WorkRecord {
    CBehaviorTreeNode* node;
    int32_t parent;
    uint8_t reused;
    int32_t depth;  // 0 not known yet, -1 on the path being walked
    int32_t childCount;  // as the record claims it; the children array is sized after every record is read
};

namespace behavior_tree_loader {

/// Every parent chain reaches record 0 with no cycle, record 0 has no parent, and no record
/// lies deeper than the resume stack.
template <class Work>
bool CheckParents(Work* work, int32_t count) {
    if (work[0].parent != -1) return false;
    work[0].depth = 1;
    for (int32_t j = 1; j < count; ++j) {
        if (work[j].parent < 0 || work[j].parent >= count || work[j].parent == j) return false;
    }
    for (int32_t j = 1; j < count; ++j) {
        // Walk up to a record of known depth, then give the depths back down the path.
        int32_t at = j;
        while (work[at].depth == 0) {
            work[at].depth = -1;
            at = work[at].parent;
        }
        if (work[at].depth == -1) return false;  // a cycle that never reaches record 0
        int32_t depth = work[at].depth;
        // Walk the same path again from j: each depth is its parent's plus one.
        int32_t length = 0;
        for (int32_t k = j; work[k].depth == -1; k = work[k].parent) ++length;
        int32_t k = j;
        for (int32_t step = 0; step < length; ++step) {
            work[k].depth = depth + (length - step);
            if (work[k].depth > kMaxTreeDepth) return false;
            k = work[k].parent;
        }
    }
    return true;
}

} // namespace behavior_tree_loader

CBehaviorTreeRootNode* CBehaviorTreeManager::LoadTreeSection(IInputStream& stream) {
    if (m_registry == nullptr) return nullptr;
    uint8_t header[16];
    int32_t count = 0;
    if (!ReadExactly(stream, header, sizeof header) || std::memcmp(header, bt_kind::kTreeMagic, 4) != 0 ||
        !ReadInt(stream, &count) || count < 1) {
        return nullptr;
    }
    uint32_t treeId = 0;
    std::memcpy(&treeId, header + 8, 4);

    if (count > kMaxTreeNodes) {
        DebugPrintf("behaviour tree 0x%x: %d nodes, more than %d\n", treeId, count, kMaxTreeNodes);
        return nullptr;
    }

    CBehaviorTreeGlobals& globals = GetBehaviorTreeGlobals();
    CFixedSizeAllocator& allocator = globals.allocator;
    IMemoryAllocator* workHeap = globals.workHeap;
    if (workHeap == nullptr) return nullptr;
    // The work array starts small and doubles as records arrive, so a section claiming more
    // records than it holds fails on its first short read, not on a huge allocation.
    int32_t workCapacity = count < kFirstWorkRecords ? count : kFirstWorkRecords;
    WorkRecord* work = static_cast<WorkRecord*>(workHeap->Allocate(sizeof(WorkRecord) * uint64_t(workCapacity), kBehaviorTreeAllocTag));
    if (work == nullptr) return nullptr;

    CBehaviorTreeEntry* entry = FindEntry(treeId);
    CBehaviorTreeRootNode* existing = entry != nullptr ? entry->GetRoot(0) : nullptr;
    CBehaviorTreeNode** table = nullptr;
    bool createdEntry = false;
    bool ok = true;
    if (entry != nullptr && (existing == nullptr || existing->GetNodeCount() != count)) {
        DebugPrintf("behaviour tree 0x%x: reloaded with %d nodes instead of %d\n", treeId, count,
                    existing != nullptr ? existing->GetNodeCount() : 0);
        ok = false;
    }

    int32_t read = 0;  // records read and noted in work
    SRecord* record = ok ? new (std::nothrow) SRecord : nullptr;
    ok = ok && record != nullptr;
    for (int32_t j = 0; ok && j < count; ++j) {
        if (!ReadRecord(stream, *record)) {
            ok = false;
            break;
        }
        if (j == workCapacity) {
            const int32_t grown = workCapacity <= count / 2 ? workCapacity * 2 : count;
            auto* larger = static_cast<WorkRecord*>(workHeap->Allocate(sizeof(WorkRecord) * uint64_t(grown), kBehaviorTreeAllocTag));
            if (larger == nullptr) {
                ok = false;
                break;
            }
            std::memcpy(larger, work, sizeof(WorkRecord) * uint64_t(read));
            workHeap->Free(work);
            work = larger;
            workCapacity = grown;
        }
        work[j] = {nullptr, record->parent, 0, 0, record->childCount};
        read = j + 1;
        const bool leaf = (record->flags & bt_kind::kRecordLeaf) != 0;
        const bool rootKind = !leaf && record->kindCode == bt_kind::kRoot;
        if (rootKind != (j == 0)) {
            ok = false;  // record 0 must be the root, and only record 0
            break;
        }
        CBehaviorTreeNode* node = existing != nullptr ? existing->GetNode(j) : nullptr;
        if (node != nullptr) {
            work[j].node = node;
            work[j].reused = 1;
            continue;
        }
        if (leaf) {
            node = record->named ? CreateNamedLeafNode(record->kindCode, record->parameters, record->parameterCount,
                                                       record->name)
                                 : CreateLeafNode(record->kindCode, record->parameters, record->parameterCount);
            if (node == nullptr) {
                ok = false;
                break;
            }
            node->flags |= 1;
        } else {
            EEngineNodeError error = EEngineNodeError::None;
            node = CreateEngineNode(record->kindCode, record->parameters, record->parameterCount, record->second,
                                    record->secondCount, &error);
            if (node == nullptr) {
                DebugPrintf("behaviour tree 0x%x: record %d of kind 0x%x refused (%d)\n", treeId, j, record->kindCode,
                            int(error));
                ok = false;
                break;
            }
        }
        work[j].node = node;
        node->kindCode = record->kindCode;
        node->nodeId = record->nodeId;
    }
    delete record;
    ok = ok && CheckParents(work, count);

    if (ok && existing == nullptr) {
        // No node gets more room than the records naming it as parent, whatever its record
        // claims: a larger count would only reserve memory for children that do not exist.
        // The depth notes are spent, so they count the children here.
        for (int32_t j = 0; j < count; ++j) work[j].depth = 0;
        for (int32_t j = 1; j < count; ++j) ++work[work[j].parent].depth;
        for (int32_t j = 0; ok && j < count; ++j) {
            CBehaviorTreeNode* node = work[j].node;
            if (!node->HasChildren() && !node->IsDecorator()) continue;
            const int32_t capacity = work[j].childCount < work[j].depth ? work[j].childCount : work[j].depth;
            ok = static_cast<CBehaviorTreeParentNode*>(node)->AllocChildren(capacity) == 1;
        }
    }
    if (ok && entry == nullptr) {
        table = static_cast<CBehaviorTreeNode**>(
            allocator.AllocateZeroed(sizeof(CBehaviorTreeNode*) * uint64_t(count), kBehaviorTreeAllocTag));
        entry = new CBehaviorTreeEntry;
        if (entry != nullptr) {
            entry->heap = &allocator;
            entry->treeId = treeId;
        }
        ok = table != nullptr && entry != nullptr && AddEntry(entry);
        createdEntry = entry != nullptr;
        if (!ok && entry != nullptr && FindEntryIndex(entry) < 0) {
            delete entry;
            entry = nullptr;
            createdEntry = false;
        }
    }

    CBehaviorTreeRootNode* root = nullptr;
    if (ok && existing == nullptr) {
        root = static_cast<CBehaviorTreeRootNode*>(work[0].node);
        for (int32_t j = 0; j < count; ++j) table[j] = work[j].node;
        for (int32_t j = 1; j < count; ++j) {
            CBehaviorTreeNode* parent = work[work[j].parent].node;
            if (parent->HasChildren() || parent->IsDecorator()) {
                static_cast<CBehaviorTreeParentNode*>(parent)->AddChild(work[j].node);  // a full parent drops the surplus
            }
        }
        root->treeId = treeId;
        root->entry = entry;
        ok = root->SetNodeTable(table, count);
        if (ok) table = nullptr;  // the root owns it now
    } else if (ok) {
        root = existing;
    }
    ok = ok && entry->AddRoot(root);

    if (!ok) {
        if (root != nullptr && existing == nullptr) {
            // The table went to the root; take it back so the nodes are destroyed once.
            for (int32_t j = 1; j < read; ++j) DestroyNode(work[j].reused != 0 ? nullptr : work[j].node);
            root->FreeChildren();
            delete root;
            work[0].node = nullptr;
        } else {
            for (int32_t j = 0; j < read; ++j) {
                if (work[j].reused == 0) DestroyNode(work[j].node);
            }
        }
        if (createdEntry && entry != nullptr && entry->GetRootCount() == 0) {
            RemoveEntry(entry);
            delete entry;
        }
        root = nullptr;
    }
    allocator.Free(table);
    workHeap->Free(work);
    return root;
}

CBehaviorTreeRootNode* CBehaviorTreeManager::LoadTreeFile(IInputStream& stream) {
    ChunkFileHeader header;
    uint8_t sizeInfo[24];
    SectionHead sizeHead;
    if (!ReadExactly(stream, &header, sizeof header) || header.magic != bt_kind::kTreeFileMagic ||
        !ReadExactly(stream, sizeInfo, sizeof sizeInfo)) {
        return nullptr;
    }
    std::memcpy(&sizeHead, sizeInfo, sizeof sizeHead);
    if (sizeHead.tag != kSizeInfoSectionTag || sizeHead.version < kSectionMinVersion) return nullptr;

    CBehaviorTreeBlackboard blackboard;
    std::vector<CBehaviorTreeRootNode*> loaded;
    bool ok = true;
    for (uint32_t index = 1; ok && index < header.sectionCount; ++index) {
        SectionHead head;
        if (!ReadExactly(stream, &head, sizeof head)) {
            ok = false;
        } else if (head.tag == bt_kind::kBlackboardSectionTag) {
            ok = blackboard.ReadSection(stream);
        } else if (head.tag == bt_kind::kTreeSectionTag) {
            CBehaviorTreeRootNode* root = LoadTreeSection(stream);
            ok = root != nullptr;
            if (ok) loaded.push_back(root);
        }
    }
    CBehaviorTreeRootNode* root = ok && !loaded.empty() ? loaded.back() : nullptr;
    if (root != nullptr && blackboard.HoldsValues()) ok = root->blackboard.CopyFrom(blackboard);
    blackboard.Clear();
    if (!ok) {
        // A refused file leaves the registry as it was: the trees it loaded go again.
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) UnloadTreeLocked(*it);
        return nullptr;
    }
    // The file answers one reference, the last tree's: the references its earlier tree
    // sections took go back (a tree id the file names twice keeps the answer's), so one
    // UnloadTree of the answer leaves the registry as the load found it.
    for (size_t i = 0; i + 1 < loaded.size(); ++i) UnloadTreeLocked(loaded[i]);
    return root;
}

} // namespace jxgl
