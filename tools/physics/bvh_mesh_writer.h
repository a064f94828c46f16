#pragma once
// Writes "HVB_" mesh blobs: a triangle mesh with a bounding-volume tree built by median
// splits. A node holding more than `leafTriangles` triangles sorts them by centroid along the
// longest axis of their centroid box and splits them into `branching` runs of equal size
// (2 to 8 children); the children of a node are stored one after another, breadth first, and
// each leaf's triangles are consecutive in the triangle table.
//
//   tools::BvhMeshSpec spec;
//   spec.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
//   spec.triangles = {{0, 1, 2}};
//   std::vector<uint8_t> blob = tools::BuildBvhMeshBlob(spec);
//
// Layout: the 48-byte header, the nodes (48 bytes each, from offset 48), the triangle table
// (three u16 each), padding to 16 bytes, the vertex table (four f32 each, w 0). The
// `BvhBlobOffsets` of a written blob let tests corrupt single fields.

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

/// A mesh to write.
struct BvhMeshSpec {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint16_t, 3>> triangles;
    uint32_t version = 50;
    /// Most triangles in one leaf (at least 1).
    uint32_t leafTriangles = 4;
    /// Children of an inner node (2 to 8).
    uint32_t branching = 2;
    /// Written at the plane-table offset (the loaders clear it).
    uint32_t planeTableOffset = 0;
};

/// Where the parts of a written blob are.
struct BvhBlobOffsets {
    uint32_t nodes = 48;      ///< the root, then the other nodes
    uint32_t nodeCount = 0;
    uint32_t triangles = 0;   ///< the triangle table
    uint32_t vertices = 0;    ///< the vertex table
};

/// The blob bytes; the stored triangle order is the leaves' order. `offsets` gets the layout.
std::vector<uint8_t> BuildBvhMeshBlob(const BvhMeshSpec& spec, BvhBlobOffsets* offsets = nullptr);

/// The triangles of `spec` in the order the blob stores them.
std::vector<std::array<uint16_t, 3>> BvhStoredTriangles(const BvhMeshSpec& spec);

} // namespace tools
