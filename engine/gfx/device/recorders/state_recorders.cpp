// The device's state recorders: each asks the device's own context layer (the mirrors of
// what has been recorded) whether the value changes, and records the command only then.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <bit>

namespace jxgl {

namespace state_recorders_detail {

constexpr uint32_t Flag(bool on) { return on ? 1u : 0u; }
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

} // namespace state_recorders_detail

using state_recorders_detail::Bits;
using state_recorders_detail::Flag;
using G = E_GraphicsCommand;

void CGraphicsDevice::SetDepthEnableState(bool on) {
    if (CGraphicsContext::SetDepthEnable(on)) Write(MakeCommandWord(G::SetDepthEnable, Flag(on)));
}

void CGraphicsDevice::SetDepthWriteEnableState(bool on) {
    if (CGraphicsContext::SetDepthWriteEnable(on)) Write(MakeCommandWord(G::SetDepthWriteEnable, Flag(on)));
}

void CGraphicsDevice::SetDepthFuncState(int32_t code) {
    if (CGraphicsContext::SetDepthFunc(code)) Write(MakeCommandWord(G::SetDepthFunc, static_cast<uint32_t>(code) & 0xFFFF));
}

void CGraphicsDevice::SetCullModeState(int32_t mode) {
    if (CGraphicsContext::SetCullMode(mode)) Write(MakeCommandWord(G::SetCullMode, static_cast<uint32_t>(mode) & 0xFFFF));
}

void CGraphicsDevice::SetFillModeState(int32_t mode) {
    if (CGraphicsContext::SetFillMode(mode)) Write(MakeCommandWord(G::SetFillMode, static_cast<uint32_t>(mode) & 0xFFFF));
}

void CGraphicsDevice::SetScissorEnableState(bool on) {
    if (CGraphicsContext::SetScissorEnable(on)) Write(MakeCommandWord(G::SetScissorEnable, Flag(on)));
}

void CGraphicsDevice::SetStencilEnableState(bool on) {
    if (CGraphicsContext::SetStencilEnable(on)) Write(MakeCommandWord(G::SetStencilEnable, Flag(on)));
}

void CGraphicsDevice::SetStencilFuncState(int32_t code, int32_t reference, int32_t readMask) {
    if (!CGraphicsContext::SetStencilFunc(code, reference, readMask)) return;
    const uint32_t words[2] = {MakeCommandWord(G::SetStencilFunc, 0),
                               (static_cast<uint32_t>(code) & 0xFF) | (static_cast<uint32_t>(reference) & 0xFF) << 8 |
                                   (static_cast<uint32_t>(readMask) & 0xFF) << 16};
    Write(words, 2);
}

void CGraphicsDevice::SetStencilOpsState(int32_t fail, int32_t depthFail, int32_t pass) {
    if (!CGraphicsContext::SetStencilOps(fail, depthFail, pass)) return;
    const uint32_t words[2] = {MakeCommandWord(G::SetStencilOps, 0),
                               (static_cast<uint32_t>(fail) & 0xFF) | (static_cast<uint32_t>(depthFail) & 0xFF) << 8 |
                                   (static_cast<uint32_t>(pass) & 0xFF) << 16};
    Write(words, 2);
}

void CGraphicsDevice::SetStencilWriteMaskState(int32_t mask) {
    if (CGraphicsContext::SetStencilWriteMask(mask)) {
        Write(MakeCommandWord(G::SetStencilWriteMask, static_cast<uint32_t>(mask) & 0xFFFF));
    }
}

void CGraphicsDevice::SetDepthBiasEnableState(bool on) {
    if (CGraphicsContext::SetDepthBiasEnable(on)) Write(MakeCommandWord(G::SetDepthBiasEnable, Flag(on)));
}

void CGraphicsDevice::SetDepthBiasState(float slopeScaled, float constant) {
    if (!CGraphicsContext::SetDepthBias(slopeScaled, constant)) return;
    const uint32_t words[3] = {MakeCommandWord(G::SetDepthBias, 0), Bits(slopeScaled), Bits(constant)};
    Write(words, 3);
}

void CGraphicsDevice::SetClipPlaneMaskState(uint32_t mask) {
    if (!CGraphicsContext::SetClipPlaneMask(mask)) return;
    const uint32_t words[2] = {MakeCommandWord(G::SetClipPlaneMask, 0), mask};
    Write(words, 2);
}

void CGraphicsDevice::SetClipPlaneState(uint32_t index, const float plane[4]) {
    if (!CGraphicsContext::SetClipPlane(index, plane)) return;
    const uint32_t words[5] = {MakeCommandWord(G::SetClipPlane, index), Bits(plane[0]), Bits(plane[1]),
                               Bits(plane[2]), Bits(plane[3])};
    Write(words, 5);
}

void CGraphicsDevice::SetAlphaToCoverageState(bool on) {
    if (CGraphicsContext::SetAlphaToCoverage(on)) Write(MakeCommandWord(G::SetAlphaToCoverage, Flag(on)));
}

void CGraphicsDevice::SetAlphaTestEnableState(bool on) {
    if (CGraphicsContext::SetAlphaTestEnable(on)) Write(MakeCommandWord(G::SetAlphaTestEnable, Flag(on)));
}

void CGraphicsDevice::SetBlendEnable(uint32_t target, uint8_t enable) {
    if (CGraphicsContext::SetBlendEnable(target, enable != 0)) {
        Write(MakeCommandWord(G::SetBlendEnable, (target & 0xFF) | Flag(enable != 0) << 8));
    }
}

void CGraphicsDevice::SetBlendFunctionAll(uint32_t word) {
    if ((m_state.blendWord[0] & 0x7FFFFFFFu) == word) return;  // target 0 decides
    for (uint32_t& w : m_state.blendWord) w = word;
    m_dirtyStates |= kDirtyBlend;
    const uint32_t words[2] = {MakeCommandWord(G::SetBlendFunction, 255), word};
    Write(words, 2);
}

void CGraphicsDevice::RecordStateChangeIfNeeded(uint32_t target, bool rgb, uint8_t alpha) {
    if (!CGraphicsContext::SetColorWriteMask(target, rgb, rgb, rgb, alpha != 0)) return;
    Write(MakeCommandWord(G::SetColorWriteMask, (target & 0xFF) | (rgb ? 0x700u : 0u) | (alpha != 0 ? 0x1000u : 0u)));
}

void CGraphicsDevice::RecordPairStateCommand(int32_t code, int32_t reference) {
    if (!CGraphicsContext::SetAlphaTestFunc(code, reference)) return;
    Write(MakeCommandWord(G::SetAlphaTestFunc,
                          (static_cast<uint32_t>(code) & 0xFF) | (static_cast<uint32_t>(reference) & 0xFF) << 8));
}

void CGraphicsDevice::RecordShader(EShaderStage stage, CShaderProgram* program) {
    const uint32_t s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount || m_shaders[s] == program) return;
    if (program != nullptr && program->Stage() != stage) return;
    m_shaders[s] = program;  // the mirror; the device sends nothing itself
    const uint64_t p = reinterpret_cast<uint64_t>(program);
    const uint32_t words[3] = {MakeCommandWord(static_cast<uint16_t>(G::SetVertexShader + kStageCommandOffset[s]), 0),
                               static_cast<uint32_t>(p), static_cast<uint32_t>(p >> 32)};
    Write(words, 3);
}

bool CGraphicsDevice::RecordWriteConstants(EShaderStage stage, uint32_t handle, const void* data, uint32_t words) {
    const uint32_t s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount || words > 0xFFFF || !EnsureRoom(words + 2)) return false;
    const uint32_t head[2] = {MakeCommandWord(static_cast<uint16_t>(G::WriteConstantsVS + kStageCommandOffset[s]), words),
                              handle};
    WriteRaw(head, 2);
    WriteRaw(static_cast<const uint32_t*>(data), words);
    return true;
}

bool CGraphicsDevice::RecordWriteConstantArray(EShaderStage stage, uint32_t handle, uint32_t elementBytes,
                                               uint32_t count, const void* data) {
    const uint32_t s = static_cast<uint32_t>(stage);
    const uint64_t bytes = uint64_t{elementBytes} * count;
    if (s >= kShaderStageCount || elementBytes == 0 || elementBytes % 4 != 0 || elementBytes > 0xFFFF ||
        count > 0xFFFF || bytes / 4 > 0xFFFF0000u || !EnsureRoom(static_cast<uint32_t>(bytes / 4) + 3))
        return false;
    const uint32_t head[3] = {
        MakeCommandWord(static_cast<uint16_t>(G::WriteConstantArrayVS + kStageCommandOffset[s]), elementBytes), handle,
        count << 16};
    WriteRaw(head, 3);
    WriteRaw(static_cast<const uint32_t*>(data), static_cast<uint32_t>(bytes / 4));
    return true;
}

void CGraphicsDevice::RecordDraw(int32_t primitive, uint32_t startVertex, uint32_t vertexCount) {
    const uint32_t words[3] = {MakeCommandWord(G::Draw, static_cast<uint32_t>(primitive) & 0xFFFF), startVertex,
                               vertexCount};
    Write(words, 3);
}

void CGraphicsDevice::RecordDispatch(uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t words[4] = {MakeCommandWord(G::Dispatch, 0), x, y, z};
    Write(words, 4);
}

} // namespace jxgl
