#pragma once
// The command words of the graphics device: the 106 opcodes, how long each command is,
// and the two stage orders with their conversion tables.
//
// A command is a run of 32-bit words. The first holds the opcode in bits 0..15 and small
// arguments in bits 16..31; the words after it hold integers, float bits, 64-bit values
// (low word first) and variable data padded to whole words. Every command's length follows
// from its first words (CommandWordCount), which both the dispatcher and the tests that
// walk a recorded stream use.
//
//   uint32_t* w = begin;
//   while (w < end) { const uint32_t n = jxgl::CommandWordCount(w, end - w); if (n == 0) break; w += n; }

#include "engine/gfx/resource/program/shader_stage.h"

#include <cstddef>
#include <cstdint>

namespace jxgl {

/// Every opcode of the command stream.
enum E_GraphicsCommand : uint16_t {
    BeginFrame = 0, EndFrame = 1, PushTargets = 2, PopTargets = 3, Clear = 4, SetViewports = 5,
    SetDepthWriteEnable = 6, SetColorWriteMask = 7, SetMultisampleEnable = 8, SetAntialiasedLineEnable = 9,
    SetBlendFunction = 10, SetBlendEnable = 11, SetFillMode = 12, SetVertexShader = 13, SetPixelShader = 14,
    SetGeometryShader = 15, SetHullShader = 16, SetDomainShader = 17, SetComputeShader = 18,
    SetScissorEnable = 19, SetScissorRects = 20, SetDepthEnable = 21, SetDepthFunc = 22,
    SetAlphaTestEnable = 23, SetAlphaTestFunc = 24, SetStencilEnable = 25, SetStencilFunc = 26,
    SetStencilOps = 27, SetStencilWriteMask = 28, SetCullMode = 29, SetTexture = 30, SetOutputUav = 31,
    SetComputeUav = 32, SetBufferResource = 33, SetDepthBiasEnable = 34, SetDepthBias = 35,
    SetClipPlaneMask = 36, SetClipPlane = 37, SetGeometryShaderInt = 38, SetGeometryShaderFloat = 39,
    SetVertexBuffer = 40, SetIndexBuffer = 41, SetVertexDeclaration = 42, SetStreamOutTarget = 43,
    SetConstantBuffer = 44, Draw = 45, DrawIndexed = 46, DrawIndexBufferInstanced = 47,
    DrawIndexedInstanced = 48, DrawInstanced = 49, DrawInstancedIndirect = 50, DrawAuto = 51,
    DrawInlineVertices = 52, BeginCommandGroup = 53, EndCommandGroup = 54, Dispatch = 55,
    WriteConstantsVS = 56, WriteConstantsPS = 57, WriteConstantsGS = 58, WriteConstantsHS = 59,
    WriteConstantsDS = 60, WriteConstantsCS = 61, WriteConstantArrayVS = 62, WriteConstantArrayPS = 63,
    WriteConstantArrayGS = 64, WriteConstantArrayHS = 65, WriteConstantArrayDS = 66, WriteConstantArrayCS = 67,
    BeginScreenPass = 68, EndScreenPass = 69, SelectBuiltinPixelShader = 70, SetVertexShaderOverride = 71,
    DrawVertexBuffer = 72, AddRect = 73, AddQuad = 74, AddQuadColors = 75, AddTriangle = 76,
    AddTriangleColors = 77, AddLine = 78, CopyColorTarget = 79, CopyBuffer = 80, SetPerfMarkersEnabled = 81,
    BeginPerfEvent = 82, EndPerfEvent = 83, StreamMarker = 84, BeginCommandList = 85, Callback = 86, Skip = 87,
    SetAlphaToCoverage = 88, BeginSamplerOverride = 89, EndSamplerOverride = 90, OverrideSamplerAddress = 91,
    OverrideSamplerFilter = 92, OverrideSamplerLodBias = 93, OverrideSamplerMinLod = 94,
    OverrideSamplerAnisotropy = 95, EndFenceQuery = 96, EndTimestampQuery = 97, SetCoordinateScale = 98,
    FlushBatch = 99, SetColorScale = 100, SetTextureResource = 101, DrawIndexedInstancedIndirect = 102,
    QueryBracket = 103, CopyDepthTarget = 104, CopyTexture = 105,
};

/// Number of opcodes (0..105).
inline constexpr uint32_t kGraphicsCommandCount = 106;
/// Word written into a stream marker when recorded, and by the replay when it reaches it.
inline constexpr uint32_t kStreamMarkerPending = 0xAAAAAAAAu;
inline constexpr uint32_t kStreamMarkerPassed = 0xBBBBBBBBu;

/// A command word from its opcode and the 16 argument bits.
constexpr uint32_t MakeCommandWord(uint16_t opcode, uint32_t arguments) {
    return static_cast<uint32_t>(opcode) | (arguments << 16);
}
/// Writes a pointer into two command words, low word first.
inline void PutPointer(uint32_t* words, const void* p) {
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    words[0] = static_cast<uint32_t>(value);
    words[1] = static_cast<uint32_t>(value >> 32);
}
/// The opcode of a command word.
constexpr uint32_t CommandOpcode(uint32_t word) { return word & 0xFFFFu; }

/// Words of the command that starts at `words`, given `available` words from there; 0 for
/// an opcode outside 0..105 or a command whose counts run past `available`.
uint32_t CommandWordCount(const uint32_t* words, size_t available);

} // namespace jxgl
