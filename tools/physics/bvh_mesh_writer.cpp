// "HVB_" mesh blob writer.
#include "tools/physics/bvh_mesh_writer.h"

#include "tools/base/binary_writer.h"

#include <algorithm>
#include <cfloat>

namespace tools {

namespace bvh_mesh_writer {

struct BuildNode {
    std::vector<uint32_t> triangles;  // indices into the mesh description's triangle list
    std::vector<BuildNode> children;
};

std::array<float, 3> Centroid(const BvhMeshSpec& spec, uint32_t t) {
    std::array<float, 3> c{0, 0, 0};
    for (uint16_t i : spec.triangles[t])
        for (int a = 0; a < 3; ++a) c[a] += spec.vertices[i][a] / 3.0f;
    return c;
}

void Split(const BvhMeshSpec& spec, BuildNode& node) {
    const uint32_t leaf = std::max<uint32_t>(spec.leafTriangles, 1);
    const uint32_t branching = std::clamp<uint32_t>(spec.branching, 2, 8);
    if (node.triangles.size() <= leaf) return;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t t : node.triangles) {
        const auto c = Centroid(spec, t);
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    std::stable_sort(node.triangles.begin(), node.triangles.end(),
                     [&](uint32_t x, uint32_t y) { return Centroid(spec, x)[axis] < Centroid(spec, y)[axis]; });
    const size_t n = node.triangles.size();
    const size_t parts = std::min<size_t>(branching, n);
    for (size_t p = 0; p < parts; ++p) {
        BuildNode child;
        child.triangles.assign(node.triangles.begin() + p * n / parts, node.triangles.begin() + (p + 1) * n / parts);
        Split(spec, child);
        node.children.push_back(std::move(child));
    }
}

BuildNode Build(const BvhMeshSpec& spec) {
    BuildNode root;
    for (uint32_t t = 0; t < spec.triangles.size(); ++t) root.triangles.push_back(t);
    Split(spec, root);
    return root;
}

// Breadth-first order: each node's children consecutive.
std::vector<const BuildNode*> Order(const BuildNode& root) {
    std::vector<const BuildNode*> order{&root};
    for (size_t i = 0; i < order.size(); ++i)
        for (const BuildNode& child : order[i]->children) order.push_back(&child);
    return order;
}

} // namespace bvh_mesh_writer

std::vector<std::array<uint16_t, 3>> BvhStoredTriangles(const BvhMeshSpec& spec) {
    const bvh_mesh_writer::BuildNode root = bvh_mesh_writer::Build(spec);
    std::vector<std::array<uint16_t, 3>> stored;
    for (const bvh_mesh_writer::BuildNode* node : bvh_mesh_writer::Order(root))
        if (node->children.empty())
            for (uint32_t t : node->triangles) stored.push_back(spec.triangles[t]);
    return stored;
}

std::vector<uint8_t> BuildBvhMeshBlob(const BvhMeshSpec& spec, BvhBlobOffsets* offsets) {
    using bvh_mesh_writer::BuildNode;
    const BuildNode root = bvh_mesh_writer::Build(spec);
    const std::vector<const BuildNode*> order = bvh_mesh_writer::Order(root);
    BvhBlobOffsets layout;
    layout.nodeCount = uint32_t(order.size());
    layout.triangles = layout.nodes + 48 * layout.nodeCount;
    layout.vertices = (layout.triangles + 6 * uint32_t(spec.triangles.size()) + 15) & ~15u;
    const uint32_t size = layout.vertices + 16 * uint32_t(spec.vertices.size());

    BinaryWriter w;
    w.FourCC("HVB_");
    w.U32(spec.version);
    w.U32(0);
    w.U32(size);
    w.U32(layout.nodeCount);
    w.U32(layout.nodes);
    w.U32(uint32_t(spec.triangles.size()));
    w.U32(layout.triangles);
    w.U32(uint32_t(spec.vertices.size()));
    w.U32(layout.vertices);
    w.U32(spec.planeTableOffset);
    w.U32(0);

    // Index of each node's first child and of each leaf's first stored triangle.
    std::vector<uint32_t> firstChild(order.size(), 0), firstTriangle(order.size(), 0);
    uint32_t nextNode = 1, nextTriangle = 0;
    std::vector<std::array<uint16_t, 3>> stored;
    for (size_t i = 0; i < order.size(); ++i) {
        firstChild[i] = nextNode;
        nextNode += uint32_t(order[i]->children.size());
        if (order[i]->children.empty()) {
            firstTriangle[i] = nextTriangle;
            nextTriangle += uint32_t(order[i]->triangles.size());
            for (uint32_t t : order[i]->triangles) stored.push_back(spec.triangles[t]);
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const BuildNode& node = *order[i];
        std::vector<uint32_t> all;
        // Every triangle below the node, for its box.
        std::vector<const BuildNode*> pending{&node};
        while (!pending.empty()) {
            const BuildNode* n = pending.back();
            pending.pop_back();
            all.insert(all.end(), n->triangles.begin(), n->triangles.end());
            for (const BuildNode& c : n->children) pending.push_back(&c);
        }
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        bool first = true;
        for (uint32_t t : all)
            for (uint16_t v : spec.triangles[t])
                for (int a = 0; a < 3; ++a) {
                    const float x = spec.vertices[v][a];
                    lo[a] = first ? x : std::min(lo[a], x);
                    hi[a] = first ? x : std::max(hi[a], x);
                    if (a == 2) first = false;
                }
        for (float x : hi) w.F32(x);
        w.F32(0);
        for (float x : lo) w.F32(x);
        w.F32(0);
        const bool leaf = node.children.empty();
        w.U32(uint32_t(node.children.size()));
        w.U32(leaf ? 0 : firstChild[i] - uint32_t(i));
        w.U32(leaf ? uint32_t(node.triangles.size()) : 0);
        w.U32(leaf ? firstTriangle[i] : 0);
    }
    for (const auto& tri : stored)
        for (uint16_t v : tri) w.U16(v);
    w.Align(16);
    for (const auto& v : spec.vertices) {
        for (float x : v) w.F32(x);
        w.F32(0);
    }
    if (offsets != nullptr) *offsets = layout;
    return w.Data();
}

} // namespace tools
