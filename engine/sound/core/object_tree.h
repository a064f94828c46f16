#pragma once
// The manager's containers and names: the intrusive AVL tree keyed by u32 (duplicates go to
// the right), the intrusive doubly linked list, SoundHandle minting and the mask test.
// Neither container owns its nodes.
//
//   Jxsl2Tree tree;  tree.Insert(&node);  Jxsl2TreeNode* n = tree.Find(key);  tree.Remove(&node);
//   Jxsl2List list;  list.Append(&link);  list.Unlink(&link);
#include <atomic>
#include <cstdint>

namespace quon {

/// Head of every tree node.
struct Jxsl2TreeNode {
    Jxsl2TreeNode* parent = nullptr;
    Jxsl2TreeNode* left = nullptr;
    Jxsl2TreeNode* right = nullptr;
    /// 0 for a leaf, else one more than the taller child.
    std::int32_t height = 0;
    std::uint32_t key = 0;
};

/// Intrusive AVL tree keyed by u32; equal keys are kept, a new one going to the right.
class Jxsl2Tree {
public:
    Jxsl2TreeNode* root = nullptr;

    void Insert(Jxsl2TreeNode* node);
    /// The first node with `key` met on the path from the root, or null.
    Jxsl2TreeNode* Find(std::uint32_t key) const;
    /// Takes `node` out; a node that is not in this tree is left alone (false).
    bool Remove(Jxsl2TreeNode* node);
    /// Whether `node` hangs in this tree.
    bool Contains(const Jxsl2TreeNode* node) const;
    /// Calls `visit(node, user)` in key order.
    void Walk(void (*visit)(Jxsl2TreeNode* node, void* user), void* user) const;
    /// Number of nodes (walks the tree).
    std::uint32_t Count() const;
    /// Whether heights and parent links hold and every node is balanced (tests).
    bool IsValid() const;
};

/// The links by which a node sits in one list.
struct Jxsl2ListLink {
    Jxsl2ListLink* prev = nullptr;
    Jxsl2ListLink* next = nullptr;
};

/// Intrusive doubly linked list with head, tail and count.
class Jxsl2List {
public:
    Jxsl2ListLink* head = nullptr;
    Jxsl2ListLink* tail = nullptr;
    std::uint32_t count = 0;

    /// Appends at the tail; false when the link is null or already linked.
    bool Append(Jxsl2ListLink* link);
    /// Inserts at the head; false when the link is null or already linked.
    bool Prepend(Jxsl2ListLink* link);
    /// Unlinks a link of this list and clears its links; false for null.
    bool Unlink(Jxsl2ListLink* link);
    bool Contains(const Jxsl2ListLink* link) const;
};

/// Object kinds named by handles (bits 28..31).
enum class Jxsl2Kind : std::uint32_t {
    Emitter = 1,
    SfxVoice = 2,
    StrVoice = 3,
    DirectVoice = 4,
    EffectInstance = 5,
    EffectPreset = 6,
    Group = 7,
    HandleSet = 8,
    Occluder = 9,
    Portal = 10,
};

using SoundHandle = std::uint32_t;

/// Kind of a handle.
inline std::uint32_t Jxsl2HandleKind(SoundHandle handle) { return handle >> 28; }

/// How many serials minting tries before it gives up (all 256 taken).
inline constexpr std::uint32_t kJxsl2MintAttempts = 256;

/// Mints the handle of an object of `kind` at `address` that `tree` (the kind's tree) does not
/// hold yet: kind in bits 28..31, address bits 2..21 in bits 8..27, the low 8 bits of the kind's
/// serial counter in bits 0..7. -51 when every serial is taken.
std::int32_t Jxsl2MintHandle(Jxsl2Kind kind, const void* address, const Jxsl2Tree& tree, SoundHandle& handle);

/// The handle form for a given serial (tests and diagnostics).
SoundHandle Jxsl2MakeHandle(Jxsl2Kind kind, const void* address, std::uint32_t serial);

/// The library-wide serial counters, one per kind (shared by all managers).
std::atomic<std::uint32_t>& Jxsl2HandleSerial(Jxsl2Kind kind);

/// Selection by category mask: 0 any bit present, 1 all present, 2 some absent, 3 none present,
/// 4 equal, 5 different; other types select nothing.
bool Jxsl2MaskMatches(std::uint32_t mask, std::uint32_t type, std::uint32_t bits);

} // namespace quon
