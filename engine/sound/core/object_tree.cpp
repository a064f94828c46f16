#include "engine/sound/core/object_tree.h"

#include <algorithm>

namespace quon {
namespace object_tree {

int Height(const Jxsl2TreeNode* node) { return node != nullptr ? node->height : -1; }

void FixHeight(Jxsl2TreeNode* node) { node->height = 1 + std::max(Height(node->left), Height(node->right)); }

// Puts `replacement` where `old` hangs under its parent (or at the root).
void Relink(Jxsl2Tree& tree, Jxsl2TreeNode* old, Jxsl2TreeNode* replacement) {
    Jxsl2TreeNode* parent = old->parent;
    if (parent == nullptr) {
        tree.root = replacement;
    } else if (parent->left == old) {
        parent->left = replacement;
    } else {
        parent->right = replacement;
    }
    if (replacement != nullptr) replacement->parent = parent;
}

Jxsl2TreeNode* RotateLeft(Jxsl2Tree& tree, Jxsl2TreeNode* x) {
    Jxsl2TreeNode* y = x->right;
    x->right = y->left;
    if (y->left != nullptr) y->left->parent = x;
    Relink(tree, x, y);
    y->left = x;
    x->parent = y;
    FixHeight(x);
    FixHeight(y);
    return y;
}

Jxsl2TreeNode* RotateRight(Jxsl2Tree& tree, Jxsl2TreeNode* x) {
    Jxsl2TreeNode* y = x->left;
    x->left = y->right;
    if (y->right != nullptr) y->right->parent = x;
    Relink(tree, x, y);
    y->right = x;
    x->parent = y;
    FixHeight(x);
    FixHeight(y);
    return y;
}

// Fixes the height of `node` and rebalances it; returns the root of its subtree.
Jxsl2TreeNode* Balance(Jxsl2Tree& tree, Jxsl2TreeNode* node) {
    FixHeight(node);
    const int diff = Height(node->right) - Height(node->left);
    if (diff > 1) {
        if (Height(node->right->left) > Height(node->right->right)) RotateRight(tree, node->right);
        return RotateLeft(tree, node);
    }
    if (diff < -1) {
        if (Height(node->left->right) > Height(node->left->left)) RotateLeft(tree, node->left);
        return RotateRight(tree, node);
    }
    return node;
}

void RebalanceUp(Jxsl2Tree& tree, Jxsl2TreeNode* node) {
    while (node != nullptr) {
        node = Balance(tree, node)->parent;
    }
}

void WalkFrom(Jxsl2TreeNode* node, void (*visit)(Jxsl2TreeNode*, void*), void* user) {
    while (node != nullptr) {
        WalkFrom(node->left, visit, user);
        Jxsl2TreeNode* right = node->right; // the visitor may unlink the node
        visit(node, user);
        node = right;
    }
}

bool ValidFrom(const Jxsl2TreeNode* node, const Jxsl2TreeNode* parent) {
    if (node == nullptr) return true;
    if (node->parent != parent) return false;
    if (node->height != 1 + std::max(Height(node->left), Height(node->right))) return false;
    if (std::abs(Height(node->left) - Height(node->right)) > 1) return false;
    if (node->left != nullptr && node->left->key > node->key) return false;
    if (node->right != nullptr && node->right->key < node->key) return false;
    return ValidFrom(node->left, node) && ValidFrom(node->right, node);
}

} // namespace object_tree

void Jxsl2Tree::Insert(Jxsl2TreeNode* node) {
    node->left = node->right = nullptr;
    node->height = 0;
    Jxsl2TreeNode* parent = nullptr;
    Jxsl2TreeNode* at = root;
    while (at != nullptr) {
        parent = at;
        at = node->key < at->key ? at->left : at->right;
    }
    node->parent = parent;
    if (parent == nullptr) {
        root = node;
        return;
    }
    (node->key < parent->key ? parent->left : parent->right) = node;
    object_tree::RebalanceUp(*this, parent);
}

Jxsl2TreeNode* Jxsl2Tree::Find(std::uint32_t key) const {
    Jxsl2TreeNode* at = root;
    while (at != nullptr && at->key != key) at = key < at->key ? at->left : at->right;
    return at;
}

bool Jxsl2Tree::Contains(const Jxsl2TreeNode* node) const {
    if (node == nullptr) return false;
    const Jxsl2TreeNode* top = node;
    while (top->parent != nullptr) top = top->parent;
    return top == root;
}

bool Jxsl2Tree::Remove(Jxsl2TreeNode* node) {
    // Rotations may leave equal keys on either side, so the node is found by its parent links.
    if (!Contains(node)) return false;
    using object_tree::Height;
    Jxsl2TreeNode* start = nullptr;
    if (node->left == nullptr && node->right == nullptr) {
        start = node->parent;
        object_tree::Relink(*this, node, nullptr);
    } else {
        Jxsl2TreeNode* replacement = nullptr;
        if (Height(node->left) > Height(node->right)) {
            replacement = node->left;
            while (replacement->right != nullptr) replacement = replacement->right;
        } else {
            replacement = node->right;
            while (replacement->left != nullptr) replacement = replacement->left;
        }
        Jxsl2TreeNode* child = replacement->left != nullptr ? replacement->left : replacement->right;
        Jxsl2TreeNode* oldParent = replacement->parent;
        object_tree::Relink(*this, replacement, child);
        start = oldParent == node ? replacement : oldParent;
        replacement->left = node->left;
        replacement->right = node->right;
        if (replacement->left != nullptr) replacement->left->parent = replacement;
        if (replacement->right != nullptr) replacement->right->parent = replacement;
        replacement->height = node->height;
        object_tree::Relink(*this, node, replacement);
    }
    node->parent = node->left = node->right = nullptr;
    node->height = 0;
    object_tree::RebalanceUp(*this, start);
    return true;
}

void Jxsl2Tree::Walk(void (*visit)(Jxsl2TreeNode*, void*), void* user) const {
    object_tree::WalkFrom(root, visit, user);
}

std::uint32_t Jxsl2Tree::Count() const {
    std::uint32_t count = 0;
    Walk([](Jxsl2TreeNode*, void* user) { ++*static_cast<std::uint32_t*>(user); }, &count);
    return count;
}

bool Jxsl2Tree::IsValid() const { return object_tree::ValidFrom(root, nullptr); }

bool Jxsl2List::Append(Jxsl2ListLink* link) {
    if (link == nullptr || link->prev != nullptr || link->next != nullptr || head == link) return false;
    link->prev = tail;
    (tail != nullptr ? tail->next : head) = link;
    tail = link;
    ++count;
    return true;
}

bool Jxsl2List::Prepend(Jxsl2ListLink* link) {
    if (link == nullptr || link->prev != nullptr || link->next != nullptr || head == link) return false;
    link->next = head;
    (head != nullptr ? head->prev : tail) = link;
    head = link;
    ++count;
    return true;
}

bool Jxsl2List::Unlink(Jxsl2ListLink* link) {
    if (link == nullptr) return false;
    (link->prev != nullptr ? link->prev->next : head) = link->next;
    (link->next != nullptr ? link->next->prev : tail) = link->prev;
    link->prev = link->next = nullptr;
    --count;
    return true;
}

bool Jxsl2List::Contains(const Jxsl2ListLink* link) const {
    for (const Jxsl2ListLink* at = head; at != nullptr; at = at->next) {
        if (at == link) return true;
    }
    return false;
}

std::atomic<std::uint32_t>& Jxsl2HandleSerial(Jxsl2Kind kind) {
    static std::atomic<std::uint32_t> serials[16];
    return serials[static_cast<std::uint32_t>(kind) & 15u];
}

SoundHandle Jxsl2MakeHandle(Jxsl2Kind kind, const void* address, std::uint32_t serial) {
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    return (static_cast<std::uint32_t>(kind) << 28) | ((bits << 6) & 0x0FFFFF00u) | (serial & 0xFFu);
}

std::int32_t Jxsl2MintHandle(Jxsl2Kind kind, const void* address, const Jxsl2Tree& tree, SoundHandle& handle) {
    // At most 256 serials exist for one address pattern: past them the kind is full, and
    // minting gives up instead of trying for ever.
    for (std::uint32_t attempt = 0; attempt < kJxsl2MintAttempts; ++attempt) {
        const std::uint32_t serial = Jxsl2HandleSerial(kind).fetch_add(1, std::memory_order_relaxed) + 1;
        const SoundHandle candidate = Jxsl2MakeHandle(kind, address, serial);
        if (tree.Find(candidate) == nullptr) {
            handle = candidate;
            return 0;
        }
    }
    handle = 0;
    return -51;
}

bool Jxsl2MaskMatches(std::uint32_t mask, std::uint32_t type, std::uint32_t bits) {
    switch (type) {
    case 0: return (mask & bits) != 0;
    case 1: return (mask & bits) == bits;
    case 2: return (~mask & bits) != 0;
    case 3: return (~mask & bits) == bits;
    case 4: return mask == bits;
    case 5: return mask != bits;
    default: return false;
    }
}

} // namespace quon
