#pragma once
// Binary little-endian PLY meshes (float x, y, z vertices and triangle faces), so benchmarks
// can hand the same mesh to an outside importer that they hand to the engine's reader.
//
//   std::vector<uint8_t> ply = tools::WritePly(positions, indices);

#include <cstdint>
#include <vector>

namespace tools {

/// `positions` holds 3 floats per vertex, `indices` 3 per triangle.
std::vector<std::uint8_t> WritePly(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices);

} // namespace tools
