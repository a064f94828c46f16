#pragma once
// The one walk of a collision mesh's bounding-volume tree that every mesh query shares:
// containment, the gathering queries and the pair queries of each shape kind, in the mode
// that visits every reached leaf and in the mode that stops at the first hit.
//
//   // every triangle of the leaves whose boxes touch `box`:
//   jxgl::MeshTreeVisit(data,
//       [&](const jxgl::MeshTreeNode& n) { return jxgl::AabbOverlaps(n.box, box); },
//       [&](const jxgl::MeshTreeNode& leaf) { Collect(leaf); return false; });
//
// A walk level handles its leaf children at once, in child order, and remembers the inner
// children that pass the node test (at most eight, the loaders' bound); it then walks the
// remembered ones in child order. A leaf is never tested itself: its parent's test covers
// it. The leaf step returns true to stop the whole walk at once.

#include "engine/physics/geometry/mesh/bvh_mesh_data.h"

namespace jxgl {

/// Walks below `node`, whose own box already passed the test. True when a leaf step stopped
/// the walk.
template <typename NodeTest, typename LeafStep>
bool MeshTreeWalk(const MeshTreeNode& node, NodeTest&& nodeTest, LeafStep&& leafStep) {
    const MeshTreeNode* remembered[kMeshTreeMaxChildren];
    uint32_t count = 0;
    for (uint32_t i = 0; i < node.childCount; ++i) {
        const MeshTreeNode& child = node.Child(i);
        if (child.IsLeaf()) {
            if (leafStep(child)) return true;
        } else if (nodeTest(child)) {
            remembered[count++] = &child;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (MeshTreeWalk(*remembered[i], nodeTest, leafStep)) return true;
    }
    return false;
}

/// The walk from the root: a leaf root goes straight to the leaf step, an inner root is
/// tested like a child and walked when it passes. True when a leaf step stopped the walk.
template <typename NodeTest, typename LeafStep>
bool MeshTreeVisit(const BvhMeshData& data, NodeTest&& nodeTest, LeafStep&& leafStep) {
    const MeshTreeNode& root = data.Root();
    if (root.IsLeaf()) return leafStep(root);
    return nodeTest(root) && MeshTreeWalk(root, nodeTest, leafStep);
}

/// The overlap walk of a shape kind: `leafLoop` answers true for a leaf with an overlapping
/// triangle, which ends the walk. True on such a hit.
template <typename NodeTest, typename LeafLoop>
bool MeshOverlapDescend(const MeshTreeNode& node, NodeTest&& nodeTest, LeafLoop&& leafLoop) {
    return MeshTreeWalk(node, nodeTest, leafLoop);
}

/// The gathering walk of a shape kind (penetration, closest points): every reached leaf goes
/// to `leafLoop`, which accumulates into its own state.
template <typename NodeTest, typename LeafLoop>
void MeshPenetrationDescend(const MeshTreeNode& node, NodeTest&& nodeTest, LeafLoop&& leafLoop) {
    MeshTreeWalk(node, nodeTest, [&](const MeshTreeNode& leaf) {
        leafLoop(leaf);
        return false;
    });
}

} // namespace jxgl
