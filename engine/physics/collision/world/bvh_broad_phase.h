#pragma once
// The bounding-volume-tree broad phase: each update gathers one box per member (reusing last
// update's box for members that did not move), optionally drops members outside every active
// region, builds a binary tree by median splits along the longest axis with up to eight
// members per leaf node, and walks it for the pairs in which at least one shape moved. The
// same tree answers ray queries, nearest hit first.
//
//   CBvhBroadPhase tree(&members, 32);
//   tree.Update(nullptr, false, nullptr, 0, false);
//   tree.AppendPairs(pairs);
//   tree.ClearDirty();
//
// Boxes that only touch count as overlapping here (the grid compares strictly).

#include "engine/physics/collision/world/broad_phase.h"

#include <cstdint>
#include <vector>

namespace jxgl {

class CCollisionShape;

/// The bounding-volume-tree broad phase.
class CBvhBroadPhase final : public IBroadPhase {
public:
    /// One leaf record: a member's shape and box (null once the member was removed).
    struct Leaf {
        CCollisionShape* shape;
        Aabb box;
        S_FLOAT_VECTOR4 centre;
        int64_t node;
    };
    /// One node in heap order (children of b at 2b + 1 and 2b + 2).
    struct Node {
        int64_t parent;
        int64_t left;
        int64_t right;
        int64_t first;
        int64_t last;
        Aabb box;
        uint8_t moved;
    };

    CBvhBroadPhase(std::vector<CCollisionShape*>* members, uint64_t growthStep);

    bool Reserve(uint64_t n) override;
    void OnMemberAdded(CCollisionShape* shape) override;
    void OnMemberRemoved(uint64_t i, uint64_t last) override;
    void QueueDirty(CCollisionShape*) override {}
    bool Update(JobGroup* jobs, bool parallel, const Aabb* regions, uint64_t regionCount,
                bool excludeOutsideRegions) override;
    void ClearDirty() override;
    void AppendPairs(std::vector<uint32_t>& out) const override;
    CCollisionShape* RayCast(RayCastQuery& query) override;
    void Reset() override;

    const std::vector<Node>& Nodes() const { return m_nodes; }
    const std::vector<Leaf>& Leaves() const { return m_leaves; }
    /// Members in the tree at the last update (0: no tree).
    uint64_t BuiltCount() const { return m_builtCount; }
    /// Leaves in the tree at the last update (members outside every region may be left out).
    uint64_t TreeLeafCount() const { return m_treeLeaves; }

private:
    void BuildNode(int64_t b, int64_t parent, int64_t lo, int64_t hi);
    void CollectFrom(int64_t i, const Aabb* regions, uint64_t regionCount, std::vector<uint32_t>& out) const;
    void VisitNode(int64_t node, int64_t i, const Aabb* regions, uint64_t regionCount, std::vector<uint32_t>& out) const;
    void TestLeaves(int64_t i, int64_t q, const Aabb* regions, uint64_t regionCount, std::vector<uint32_t>& out) const;
    void RayNode(int64_t node, RayCastQuery& query, const Ray& ray, float& best) const;

    std::vector<CCollisionShape*>* m_members;
    uint64_t m_growthStep;
    std::vector<int64_t> m_leafOfMember;
    std::vector<Leaf> m_leaves;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_pairs;
    uint64_t m_builtCount = 0;
    uint64_t m_treeLeaves = 0;
};

} // namespace jxgl
