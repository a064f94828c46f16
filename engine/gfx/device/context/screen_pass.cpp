// Screen-pass mode of a graphics context: the fixed set-up of 2D work (no depth test, no
// culling, no clip planes, the built-in vertex program, declaration and a chosen built-in
// pixel program, the pixel-to-clip constant of viewport 0) and the restore of the user's
// state when the mode ends.

#include "engine/gfx/device/context/graphics_context.h"

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <cstring>

namespace jxgl {

namespace screen_pass_detail {

// Stages a screen pass takes off the GPU context while the cache keeps them.
constexpr EShaderStage kParkedStages[3] = {EShaderStage::Hull, EShaderStage::Domain, EShaderStage::Geometry};

} // namespace screen_pass_detail

void CGraphicsContext::WriteScreenConstants() {
    if (m_device == nullptr || m_heldVertexShader == nullptr || m_shaders[0] != m_heldVertexShader) return;
    const RenderTargetSet* set = CurrentSet();
    const int32_t* viewport = set != nullptr ? set->viewports[0] : nullptr;
    const float width = viewport != nullptr && viewport[2] > 0 ? static_cast<float>(viewport[2]) : 1.0f;
    const float height = viewport != nullptr && viewport[3] > 0 ? static_cast<float>(viewport[3]) : 1.0f;
    // A vertex at pixel (x, y) lands at clip (x * c.x + c.z, y * c.y + c.w).
    const float pixelToClip[4] = {2.0f * m_coordinateScale[0] / width, -2.0f * m_coordinateScale[1] / height, -1.0f,
                                  1.0f};
    WriteConstants(EShaderStage::Vertex, m_device->BuiltinViewportHandle(), pixelToClip, sizeof pixelToClip);
    WriteConstants(EShaderStage::Vertex, m_device->BuiltinColorScaleHandle(), m_colorScale, sizeof m_colorScale);
}

bool CGraphicsContext::BeginScreenPass() {
    // The mode does not nest: a second begin keeps the state saved by the first, so the
    // end still restores the user's own state.
    if (!m_screenPassMode) {
        m_screenSaved.depthEnable = m_state.depthEnable != 0;
        m_screenSaved.cullMode = m_state.cullMode;
        m_screenSaved.clipPlaneMask = m_state.clipPlaneMask;
        m_screenSaved.declaration = m_vertexDeclaration;
        m_screenSaved.stream0 = m_streamBuffers[0];
        m_screenSaved.stride0 = m_streamStrides[0];
        m_screenSaved.offset0 = m_streamOffsets[0];
        m_screenSaved.indexBuffer = m_indexBuffer;
    }
    SetDepthEnable(false);
    SetCullMode(1);
    SetClipPlaneMask(0);
    SetVertexShader(m_vertexShaderOverride != nullptr ? m_vertexShaderOverride : m_heldVertexShader);
    SetPixelShader(BuiltinPixelProgram(m_state.builtinPixelShaderIndex));
    SetVertexDeclaration(m_heldDeclaration);
    WriteScreenConstants();
    if (m_gpu != nullptr) {
        for (EShaderStage stage : screen_pass_detail::kParkedStages) m_gpu->SetShader(ToPlatformStage(stage), nullptr);
    }
    m_screenPassMode = true;
    return true;
}

void CGraphicsContext::EndScreenPass() {
    FlushBatchIfOpen();
    m_screenPassMode = false;
    SetDepthEnable(m_screenSaved.depthEnable);
    SetCullMode(m_screenSaved.cullMode);
    SetClipPlaneMask(m_screenSaved.clipPlaneMask);
    SetVertexBuffer(0, m_screenSaved.stream0, m_screenSaved.stride0, m_screenSaved.offset0, 1);
    SetVertexDeclaration(m_screenSaved.declaration);
    SetIndexBuffer(m_screenSaved.indexBuffer);
    m_screenSaved = SScreenPassSaved{};
    // After the mode the caller binds its own programs.
    SetVertexShader(nullptr);
    SetPixelShader(nullptr);
    if (m_gpu != nullptr) {
        for (EShaderStage stage : screen_pass_detail::kParkedStages) {
            CShaderProgram* program = m_shaders[static_cast<uint32_t>(stage)];
            if (program != nullptr) m_gpu->SetShader(ToPlatformStage(stage), program->gpuShader);
        }
    }
}

bool CGraphicsContext::SetCoordinateScale(float x, float y) {
    if (m_coordinateScale[0] == x && m_coordinateScale[1] == y) return false;
    FlushBatchIfOpen();
    m_coordinateScale[0] = x;
    m_coordinateScale[1] = y;
    if (m_screenPassMode) WriteScreenConstants();
    return true;
}

bool CGraphicsContext::SetColorScale(const float scale[4]) {
    if (m_colorScale[0] == scale[0] && m_colorScale[1] == scale[1] && m_colorScale[2] == scale[2] &&
        m_colorScale[3] == scale[3]) {
        return false;
    }
    FlushBatchIfOpen();
    std::memcpy(m_colorScale, scale, sizeof m_colorScale);
    if (m_screenPassMode) WriteScreenConstants();
    return true;
}

void CGraphicsContext::SetVertexShaderOverride(CShaderProgram* program) {
    if (m_vertexShaderOverride == program) return;
    m_vertexShaderOverride = program;
    if (!m_screenPassMode) return;
    FlushBatchIfOpen();
    SetVertexShader(program != nullptr ? program : m_heldVertexShader);
    // Back on the built-in program: its constants may have been overwritten meanwhile.
    if (program == nullptr) WriteScreenConstants();
}

} // namespace jxgl
