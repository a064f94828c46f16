// The device's binding recorders that go beyond one mirror: unbinding everything, constant
// buffers with their shadow contents inline, one mip or another pixel format of a texture,
// the vertex-program override of screen passes, and performance events.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace jxgl {

namespace binding_recorders_detail {

constexpr uint32_t kPixelStage = static_cast<uint32_t>(EShaderStage::Pixel);
// Bit 28 of a SetConstantBuffer word: the buffer's contents follow the command.
constexpr uint32_t kInlineContents = 1u << 12;

} // namespace binding_recorders_detail

using G = E_GraphicsCommand;

void CGraphicsDevice::RecordVertexShaderOverride(CShaderProgram* program) {
    if (m_vertexShaderOverride == program) return;
    m_vertexShaderOverride = program;
    uint32_t words[3] = {MakeCommandWord(G::SetVertexShaderOverride, 0)};
    PutPointer(words + 1, program);
    Write(words, 3);
}

bool CGraphicsDevice::UnbindAll() {
    if (CurrentSet() != nullptr) return false;
    RecordVertexShaderOverride(nullptr);
    SelectBuiltinPixelShader(0, nullptr);
    for (EShaderStage stage : {EShaderStage::Pixel, EShaderStage::Vertex, EShaderStage::Geometry, EShaderStage::Hull,
                               EShaderStage::Domain, EShaderStage::Compute}) {
        RecordShader(stage, nullptr);
    }
    RecordIndexBuffer(nullptr);
    for (uint32_t slot = 0; slot < 16; ++slot) RecordBindTextureCommand(binding_recorders_detail::kPixelStage, slot, nullptr);
    RecordVertexDeclaration(nullptr);
    for (uint32_t stream = 0; stream < 32; ++stream) RecordVertexBuffer(stream, nullptr, 0, 0);
    return true;
}

void CGraphicsDevice::SetConstantBuffer(uint32_t stage, uint32_t slot, CConstantBuffer* buffer) {
    const bool inlineContents = buffer != nullptr && buffer->mapCount != buffer->uploadedCount;
    const uint32_t arguments = (slot & 0xFF) | (stage & 0xF) << 8 |
                               (inlineContents ? binding_recorders_detail::kInlineContents : 0u);
    if (!inlineContents) {
        uint32_t words[3] = {MakeCommandWord(G::SetConstantBuffer, arguments)};
        PutPointer(words + 1, buffer);
        Write(words, 3);
        return;
    }
    // The shadow travels in whole words; the last one is padded with zeros.
    const uint64_t bytes = buffer->shadow != nullptr ? buffer->byteSize : 0;
    const uint64_t contentWords = (bytes + 3) / 4;
    if (contentWords > 0xFFFFFFFFull || !EnsureRoom(static_cast<uint32_t>(contentWords) + 4)) {
        // A buffer larger than the stream can carry keeps its old contents on the GPU.
        ReportError(platform::E_OUTOFMEMORY, "SetConstantBuffer: contents larger than the command stream");
        uint32_t words[3] = {MakeCommandWord(G::SetConstantBuffer, arguments & ~binding_recorders_detail::kInlineContents)};
        PutPointer(words + 1, buffer);
        Write(words, 3);
        return;
    }
    uint32_t head[4] = {MakeCommandWord(G::SetConstantBuffer, arguments), 0, 0, static_cast<uint32_t>(contentWords)};
    PutPointer(head + 1, buffer);
    WriteRaw(head, 4);
    const uint64_t whole = bytes / 4;
    WriteRaw(reinterpret_cast<const uint32_t*>(buffer->shadow), static_cast<uint32_t>(whole));
    if (whole != contentWords) {
        uint32_t last = 0;
        std::memcpy(&last, buffer->shadow + whole * 4, bytes - whole * 4);
        WriteRaw(&last, 1);
    }
    buffer->uploadedCount = buffer->mapCount;
}

void CGraphicsDevice::SetTextureMip(uint32_t stage, uint32_t slot, CTexture* texture, uint32_t mip) {
    if (texture == nullptr || texture->targets == nullptr || mip >= texture->slot.MipCount()) return;
    platform::gpu::GpuView* mipView = texture->targets[mip].shaderView;
    if (mipView == nullptr) return;
    // A copy of the slot that shows only this mip through its linear view.
    STextureSlot mipSlot = texture->slot;
    mipSlot.view = mipView;
    mipSlot.formatWord = static_cast<uint16_t>(mipSlot.formatWord & 0x7FFFu);
    RecordBindTextureCommand(stage, slot, &mipSlot);
}

void CGraphicsDevice::SetTextureAsFormat(uint32_t stage, uint32_t slot, STextureSlot* texture, uint32_t format) {
    if (texture == nullptr || format == texture->PixelFormat()) {
        RecordBindTextureCommand(stage, slot, texture);
        return;
    }
    if (stage >= kShaderStageCount || slot >= 16) return;
    if (format != texture->altFormat) {
        platform::gpu::SafeRelease(texture->altView);
        texture->altFormat = kPixelFormatNone;
        platform::gpu::GpuView* source = texture->view != nullptr ? texture->view : texture->srgbView;
        auto* resource = source != nullptr ? static_cast<platform::gpu::GpuTexture*>(source->Resource()) : nullptr;
        if (resource == nullptr) return;
        platform::gpu::GpuView* made = nullptr;
        switch (texture->Kind()) {
        case Texture2D: made = CreateTexture2DViewForFormat(resource, format, 0, texture->MipCount(), false); break;
        case Texture2DArray: made = CreateTexture2DViewForFormat(resource, format, 0, texture->MipCount(), true); break;
        case TextureCube: made = CreateCubeView(resource, format, 0, texture->MipCount(), false); break;
        case TextureCubeArray: made = CreateCubeView(resource, format, 0, texture->MipCount(), true); break;
        case TextureVolume: made = CreateVolumeView(resource, format, 0, texture->MipCount()); break;
        default: break;
        }
        if (made == nullptr) return;
        texture->altView = made;
        texture->altFormat = static_cast<uint8_t>(format);
    }
    const uint64_t sampler = SamplerKeyOf(*texture);
    uint32_t words[5] = {MakeCommandWord(G::SetTexture, stage | slot << 8), static_cast<uint32_t>(sampler),
                         static_cast<uint32_t>(sampler >> 32)};
    PutPointer(words + 3, texture->altView);
    Write(words, 5);
}

void CGraphicsDevice::RecordPerfMarkersEnabled(bool on) {
    if (m_perfMarkersEnabled == on) return;
    m_perfMarkersEnabled = on;
    Write(MakeCommandWord(G::SetPerfMarkersEnabled, on ? 1u : 0u));
}

bool CGraphicsDevice::BeginPerfEventF(const char* format, ...) {
    if (!m_perfMarkersEnabled || format == nullptr) return false;
    // Colour word, then the text with its terminator in whole words.
    uint32_t words[2 + 1024 / 4] = {};
    char* text = reinterpret_cast<char*>(words + 2);
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, 1024, format, arguments);
    va_end(arguments);
    if (written < 0) text[0] = '\0';
    const uint32_t n = static_cast<uint32_t>(std::strlen(text) + 4) / 4;
    if (m_streamConfig.markersAtExecution != 0) {
        words[0] = MakeCommandWord(G::Skip, n + 1);
        words[1] = 0;  // colour
        if (!EnsureRoom(n + 2)) return false;
        uint32_t* colourWord = m_writeCursor + 1;
        WriteRaw(words, n + 2);
        FlushCommands(true);
        AppendPending(E_PendingKind::PerfEventBegin, reinterpret_cast<uint64_t>(colourWord));
    } else {
        words[0] = MakeCommandWord(G::BeginPerfEvent, n);
        words[1] = 0;
        Write(words, n + 2);
    }
    return true;
}

void CGraphicsDevice::EndPerfEvent() {
    if (!m_perfMarkersEnabled) return;
    if (m_streamConfig.markersAtExecution != 0) {
        FlushCommands(true);
        AppendPending(E_PendingKind::PerfEventEnd, 0);
    } else {
        Write(MakeCommandWord(G::EndPerfEvent, 0));
    }
}

} // namespace jxgl
