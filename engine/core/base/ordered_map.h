#pragma once
// jxgl::COrderedMap: the engine's ordered map, a B-tree of at most 18 entries per node (a
// full node splits into 9 and 9 around the entry it promotes) over a node pool sized once,
// so inserting never allocates. Entries are small records compared by a `Less` functor;
// the default entry is 16 bytes {u64 key, u64 value}.
//
//   jxgl::COrderedMap<> map;
//   map.Init(100);                       // ceil(100 / 9) + 4 nodes
//   map.Insert({key, value});            // false: duplicate or pool exhausted
//   if (const auto* e = map.Find({key, 0})) use(e->value);
//   SOrderedMapEntry out[64]; uint32_t n = 0;
//   bool filled = map.Collect(out, 64, &n);   // in key order; true when the list filled up

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jxgl {

/// The default 16-byte entry.
struct SOrderedMapEntry {
    uint64_t key = 0;
    uint64_t value = 0;
};

/// Orders default entries by their key as an unsigned 64-bit integer.
struct SOrderedMapKeyLess {
    bool operator()(const SOrderedMapEntry& a, const SOrderedMapEntry& b) const { return a.key < b.key; }
};

template <class Entry = SOrderedMapEntry, class Less = SOrderedMapKeyLess>
class COrderedMap {
public:
    static constexpr uint32_t kMaxEntries = 18;
    static constexpr uint32_t kHalf = 9;

    explicit COrderedMap(Less less = Less()) : m_less(less) {}

    /// Sizes the node pool for `capacity` entries and empties the map; false when the pool
    /// cannot be allocated.
    bool Init(uint32_t capacity);
    /// The entry equal to `probe` (neither orders before the other), or null.
    Entry* Find(const Entry& probe);
    /// Adds an entry; false (map unchanged) for a duplicate or when the pool could run out.
    bool Insert(const Entry& entry);
    /// Removes every entry (the pool stays).
    void Clear();
    uint32_t Size() const { return m_size; }
    /// Appends entries in order, from entry `start` of the walk, to `list` (room for
    /// `capacity`); answers true when the list filled before the walk ended.
    bool Collect(Entry* list, uint32_t capacity, uint32_t* count, uint32_t start = 0) const;

private:
    struct Node {
        Entry entries[kMaxEntries];
        Node* children[kMaxEntries + 1];
        uint32_t count;
        bool leaf;
    };
    struct Split {
        Entry median;
        Node* right;
    };

    Node* NewNode(bool leaf);
    bool InsertInto(Node* node, const Entry& entry, Split* split, bool* duplicate);
    bool Walk(const Node* node, Entry* list, uint32_t capacity, uint32_t* count, uint32_t* skip) const;
    uint32_t Height() const;

    Less m_less;
    std::unique_ptr<Node[]> m_pool;
    uint32_t m_poolSize = 0;
    uint32_t m_poolUsed = 0;
    Node* m_freeList = nullptr;
    Node* m_root = nullptr;
    uint32_t m_size = 0;
};

// --- template bodies ------------------------------------------------------------------------

template <class Entry, class Less>
bool COrderedMap<Entry, Less>::Init(uint32_t capacity) {
    const uint32_t nodes = (capacity + kHalf - 1) / kHalf + 4;
    m_pool.reset(new (std::nothrow) Node[nodes]);
    if (m_pool == nullptr) {
        m_poolSize = 0;
        return false;
    }
    m_poolSize = nodes;
    Clear();
    return true;
}

template <class Entry, class Less>
void COrderedMap<Entry, Less>::Clear() {
    m_poolUsed = 0;
    m_freeList = nullptr;
    m_root = nullptr;
    m_size = 0;
}

template <class Entry, class Less>
typename COrderedMap<Entry, Less>::Node* COrderedMap<Entry, Less>::NewNode(bool leaf) {
    Node* node = nullptr;
    if (m_freeList != nullptr) {
        node = m_freeList;
        m_freeList = node->children[0];
    } else if (m_poolUsed < m_poolSize) {
        node = &m_pool[m_poolUsed++];
    } else {
        return nullptr;
    }
    node->count = 0;
    node->leaf = leaf;
    for (Node*& c : node->children) c = nullptr;
    return node;
}

template <class Entry, class Less>
uint32_t COrderedMap<Entry, Less>::Height() const {
    uint32_t h = 0;
    for (const Node* n = m_root; n != nullptr; n = n->leaf ? nullptr : n->children[0]) ++h;
    return h;
}

template <class Entry, class Less>
Entry* COrderedMap<Entry, Less>::Find(const Entry& probe) {
    Node* node = m_root;
    while (node != nullptr) {
        uint32_t i = 0;
        while (i < node->count && m_less(node->entries[i], probe)) ++i;
        if (i < node->count && !m_less(probe, node->entries[i])) return &node->entries[i];
        node = node->leaf ? nullptr : node->children[i];
    }
    return nullptr;
}

template <class Entry, class Less>
bool COrderedMap<Entry, Less>::InsertInto(Node* node, const Entry& entry, Split* split, bool* duplicate) {
    uint32_t i = 0;
    while (i < node->count && m_less(node->entries[i], entry)) ++i;
    if (i < node->count && !m_less(entry, node->entries[i])) {
        *duplicate = true;
        return false;
    }
    Entry carried = entry;
    Node* carriedRight = nullptr;
    if (!node->leaf) {
        Split below{};
        if (!InsertInto(node->children[i], entry, &below, duplicate)) return false;
        if (below.right == nullptr) {
            split->right = nullptr;
            return true;
        }
        carried = below.median;
        carriedRight = below.right;
    }
    // Put `carried` (with its right child) at position i; split when the node overflows.
    Entry entries[kMaxEntries + 1];
    Node* children[kMaxEntries + 2];
    const uint32_t n = node->count;
    for (uint32_t k = 0, out = 0; k <= n; ++k) {
        if (k == i) entries[out++] = carried;
        if (k < n) entries[out++] = node->entries[k];
    }
    for (uint32_t k = 0, out = 0; k <= n; ++k) {
        children[out++] = node->children[k];
        if (k == i) children[out++] = carriedRight;
    }
    if (n + 1 <= kMaxEntries) {
        for (uint32_t k = 0; k <= n; ++k) node->entries[k] = entries[k];
        for (uint32_t k = 0; k <= n + 1; ++k) node->children[k] = children[k];
        node->count = n + 1;
        split->right = nullptr;
        return true;
    }
    Node* right = NewNode(node->leaf);  // room was checked before the descent
    for (uint32_t k = 0; k < kHalf; ++k) node->entries[k] = entries[k];
    for (uint32_t k = 0; k <= kHalf; ++k) node->children[k] = children[k];
    for (uint32_t k = kHalf + 1; k <= kMaxEntries; ++k) node->children[k] = nullptr;
    node->count = kHalf;
    for (uint32_t k = 0; k < kHalf; ++k) right->entries[k] = entries[kHalf + 1 + k];
    for (uint32_t k = 0; k <= kHalf; ++k) right->children[k] = children[kHalf + 1 + k];
    right->count = kHalf;
    split->median = entries[kHalf];
    split->right = right;
    return true;
}

template <class Entry, class Less>
bool COrderedMap<Entry, Less>::Insert(const Entry& entry) {
    if (m_pool == nullptr) return false;
    // Every level may split, and the root may grow: the pool must hold that many nodes.
    const uint32_t free = m_poolSize - m_poolUsed + [this] {
        uint32_t n = 0;
        for (Node* f = m_freeList; f != nullptr; f = f->children[0]) ++n;
        return n;
    }();
    if (free < Height() + 1) return false;
    if (m_root == nullptr) m_root = NewNode(true);
    Split split{};
    bool duplicate = false;
    if (!InsertInto(m_root, entry, &split, &duplicate)) return false;
    if (split.right != nullptr) {
        Node* root = NewNode(false);
        root->entries[0] = split.median;
        root->children[0] = m_root;
        root->children[1] = split.right;
        root->count = 1;
        m_root = root;
    }
    ++m_size;
    return true;
}

template <class Entry, class Less>
bool COrderedMap<Entry, Less>::Walk(const Node* node, Entry* list, uint32_t capacity, uint32_t* count,
                                    uint32_t* skip) const {
    for (uint32_t i = 0; i <= node->count; ++i) {
        if (!node->leaf && Walk(node->children[i], list, capacity, count, skip)) return true;
        if (i == node->count) break;
        if (*skip > 0) {
            --*skip;
            continue;
        }
        if (*count >= capacity) return true;
        list[(*count)++] = node->entries[i];
    }
    return false;
}

template <class Entry, class Less>
bool COrderedMap<Entry, Less>::Collect(Entry* list, uint32_t capacity, uint32_t* count, uint32_t start) const {
    *count = 0;
    if (m_root == nullptr) return false;
    uint32_t skip = start;
    return Walk(m_root, list, capacity, count, &skip);
}

} // namespace jxgl
