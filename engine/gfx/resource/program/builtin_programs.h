#pragma once
// The built-in screen programs the device makes at set-up: one vertex program (inputs
// POSITION, COLOR, TEXCOORD; constants "jxglViewport" and "jxglColorScale") and nine pixel
// programs (slot 5 stays empty: the screen pass puts a caller's program there), as
// compiled-program containers, and the declaration of their 24-byte vertices.
//
//   std::vector<uint8_t> blob = jxgl::BuiltinVertexProgramBlob();
//   CVertexProgram* vs = device->CreateVertexShader(blob.data(), blob.size());

#include "engine/gfx/resource/program/vertex_declaration.h"

#include <cstdint>
#include <vector>

namespace jxgl {

/// Pixel-program slots (entry 5 is never made).
inline constexpr uint32_t kBuiltinPixelProgramCount = 10;
/// The slot the screen pass fills with a caller's program.
inline constexpr uint32_t kCallerPixelProgramSlot = 5;

/// The container of the built-in vertex program.
std::vector<uint8_t> BuiltinVertexProgramBlob();
/// The container of built-in pixel program `index` (empty for 5 and past 9).
std::vector<uint8_t> BuiltinPixelProgramBlob(uint32_t index);
/// The three elements of the built-in vertex: position (three floats) at 0, colour (4
/// bytes) at 12, texture coordinate (two floats) at 16, all on stream 0.
inline constexpr SVertexElement kBuiltinVertexElements[3] = {
    {0, 0, 2, 0, 0, 0},
    {0, 12, 13, 0, 10, 0},
    {0, 16, 1, 0, 5, 0},
};

} // namespace jxgl
