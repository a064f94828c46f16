#pragma once
// Writes "HLP_" convex hull blobs from point sets. The hull is found by testing every plane
// through three points (all other points on one side), so it is meant for the small point
// sets of fixtures: faces with more than three points are split into a fan, points inside
// the hull or inside a face are dropped, and the kept vertices keep their input order.
//
//   tools::HullSpec spec;
//   spec.points = {{-1, -1, -1}, {1, -1, -1}, ...};
//   spec.directories = true;               // per-octant vertex and face lists
//   std::vector<uint8_t> blob = tools::BuildHullBlob(spec);
//
// Octant lists: a vertex is listed for an octant unless another vertex beats it along every
// direction of the octant (it can then never be the support point there); a face is listed when its box reaches the octant or its normal points into
// it. Layout: the 64-byte header, the face directory and its lists, the vertex lists, the
// vertex table (16-byte aligned), the face table.

#include <array>
#include <cstdint>
#include <vector>

namespace tools {

/// A hull to write.
struct HullSpec {
    std::vector<std::array<float, 3>> points;
    bool directories = false;
    uint32_t version = 51;
};

/// Where the parts of a written blob are.
struct HullBlobOffsets {
    uint32_t faceDirectory = 0;  ///< 0 without directories
    uint32_t vertices = 0;
    uint32_t faces = 0;
    uint32_t faceCount = 0;
    uint32_t vertexCount = 0;
};

/// The blob bytes; `offsets` gets the layout.
std::vector<uint8_t> BuildHullBlob(const HullSpec& spec, HullBlobOffsets* offsets = nullptr);

} // namespace tools
