// The dispatcher's opcode table: 106 handlers, each decoding one command and calling one
// executor of the replay context. The walk measures every command first
// (CommandWordCount), so a handler never reads past its segment.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/device/recording/recording_context.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "platform/gpu/gpu_device.h"

#include <array>
#include <atomic>
#include <bit>
#include <utility>

namespace jxgl {

namespace command_replay_detail {

using Handler = void (*)(CGraphicsContext& c, uint32_t* w);

template <class T>
T* Pointer(const uint32_t* w) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(w[0] | (static_cast<uint64_t>(w[1]) << 32)));
}
float F(uint32_t word) { return std::bit_cast<float>(word); }
bool HighFlag(uint32_t w0) { return (w0 >> 16) != 0; }

void Ignore(CGraphicsContext&, uint32_t*) {}

template <EShaderStage kStage>
void SetProgram(CGraphicsContext& c, uint32_t* w) {
    c.SetShader(kStage, Pointer<CShaderProgram>(w + 1));
}

template <uint32_t kOffset>
void WriteConstantsOf(CGraphicsContext& c, uint32_t* w) {
    c.WriteConstants(kCommandStageOrder[kOffset], w[1], w + 2, (w[0] >> 16) * 4);
}

template <uint32_t kOffset>
void WriteConstantArrayOf(CGraphicsContext& c, uint32_t* w) {
    c.WriteConstantArray(kCommandStageOrder[kOffset], w[1], w[0] >> 16, w[2] & 0xFFFF, w[2] >> 16, w + 3);
}

/// `n` floats from their words.
template <size_t N>
std::array<float, N> Floats(const uint32_t* w) {
    std::array<float, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = F(w[i]);
    return out;
}

uint32_t StageOf(uint32_t w0) { return (w0 >> 16) & 0xFF; }
uint32_t SlotOf(uint32_t w0) { return w0 >> 24; }
int32_t PrimitiveOf(uint32_t w0) { return static_cast<int32_t>(w0 >> 16); }

void QueryEnd(CGraphicsContext& c, uint32_t* w) {
    if (c.GpuContext() != nullptr) c.GpuContext()->End(Pointer<platform::gpu::GpuQuery>(w + 1));
}

constexpr Handler MakeHandler(uint32_t op) {
    switch (op) {
    case BeginFrame: return [](CGraphicsContext& c, uint32_t* w) { c.BeginFrame((w[0] >> 16) & 0xFF, w[1], F(w[2]), w[0] >> 24); };
    case EndFrame: return [](CGraphicsContext& c, uint32_t* w) { c.EndFrame(w[1]); };
    case PushTargets:
        return [](CGraphicsContext& c, uint32_t* w) {
            const int32_t count = static_cast<int32_t>(w[1] & 0xFF);
            if (count > 8) return;
            const bool whole = ((w[1] >> 8) & 0xFF) != 0;
            CRenderTarget* targets[8] = {};
            for (int32_t i = 0; i < count; ++i) targets[i] = Pointer<CRenderTarget>(w + 6 + 2 * i);
            const uint32_t* rects = w + 6 + 2 * count;
            int32_t viewport[4], scissor[4];
            for (int k = 0; k < 4; ++k) {
                viewport[k] = whole ? 0 : static_cast<int32_t>(rects[k]);
                scissor[k] = whole ? 0 : static_cast<int32_t>(rects[4 + k]);
            }
            c.PushTargets(targets, Pointer<CRenderTarget>(w + 4), count, whole, viewport, scissor, (w[1] >> 16) & 0xFF,
                          w[2], F(w[3]), w[1] >> 24);
        };
    case PopTargets: return [](CGraphicsContext& c, uint32_t* w) { c.PopRenderTargetSet(w[1]); };
    case Clear: return [](CGraphicsContext& c, uint32_t* w) { c.Clear((w[0] >> 16) & 0xFF, w[1], F(w[2]), w[0] >> 24); };
    case SetViewports:
        return [](CGraphicsContext& c, uint32_t* w) {
            const uint32_t n = w[0] >> 16;
            if (n > 16) return;
            int32_t rects[16][4];
            float depths[16][2];
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t* v = w + 1 + 6 * i;
                for (int k = 0; k < 4; ++k) rects[i][k] = static_cast<int32_t>(v[k]);
                depths[i][0] = F(v[4]);
                depths[i][1] = F(v[5]);
            }
            c.SetViewports(n, rects, depths);
        };
    case SetDepthWriteEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetDepthWriteEnable(HighFlag(w[0])); };
    case SetColorWriteMask:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SetColorWriteMask((w[0] >> 16) & 0xFF, (w[0] >> 24) & 1, (w[0] >> 25) & 1, (w[0] >> 26) & 1,
                                (w[0] >> 28) != 0);
        };
    case SetMultisampleEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetMultisampleEnable(HighFlag(w[0])); };
    case SetAntialiasedLineEnable:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetAntialiasedLineEnable(HighFlag(w[0])); };
    case SetBlendFunction:
        return [](CGraphicsContext& c, uint32_t* w) {
            const uint32_t target = w[0] >> 16;
            if (target == 255) {
                c.SetBlendFunction(w[1]);
            } else {
                c.SetTargetBlendFunction(target, w[1]);
            }
        };
    case SetBlendEnable:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetBlendEnable((w[0] >> 16) & 0xFF, (w[0] >> 24) != 0); };
    case SetFillMode: return [](CGraphicsContext& c, uint32_t* w) { c.SetFillMode(static_cast<int32_t>(w[0] >> 16)); };
    case SetVertexShader: return SetProgram<EShaderStage::Vertex>;
    case SetPixelShader: return SetProgram<EShaderStage::Pixel>;
    case SetGeometryShader: return SetProgram<EShaderStage::Geometry>;
    case SetHullShader: return SetProgram<EShaderStage::Hull>;
    case SetDomainShader: return SetProgram<EShaderStage::Domain>;
    case SetComputeShader: return SetProgram<EShaderStage::Compute>;
    case SetScissorEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetScissorEnable(HighFlag(w[0])); };
    case SetScissorRects:
        return [](CGraphicsContext& c, uint32_t* w) {
            const uint32_t n = w[0] >> 16;
            if (n > 16) return;
            int32_t rects[16][4];
            for (uint32_t i = 0; i < n; ++i) {
                for (int k = 0; k < 4; ++k) rects[i][k] = static_cast<int32_t>(w[1 + 4 * i + k]);
            }
            c.SetScissorRects(n, rects);
        };
    case SetDepthEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetDepthEnable(HighFlag(w[0])); };
    case SetDepthFunc: return [](CGraphicsContext& c, uint32_t* w) { c.SetDepthFunc(static_cast<int32_t>(w[0] >> 16)); };
    case SetAlphaTestEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetAlphaTestEnable(HighFlag(w[0])); };
    case SetAlphaTestFunc:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SetAlphaTestFunc(static_cast<int32_t>((w[0] >> 16) & 0xFF), static_cast<int32_t>(w[0] >> 24));
        };
    case SetStencilEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetStencilEnable(HighFlag(w[0])); };
    case SetStencilFunc:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SetStencilFunc(static_cast<int32_t>(w[1] & 0xFF), static_cast<int32_t>((w[1] >> 8) & 0xFF),
                             static_cast<int32_t>((w[1] >> 16) & 0xFF));
        };
    case SetStencilOps:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SetStencilOps(static_cast<int32_t>(w[1] & 0xFF), static_cast<int32_t>((w[1] >> 8) & 0xFF),
                            static_cast<int32_t>((w[1] >> 16) & 0xFF));
        };
    case SetStencilWriteMask:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetStencilWriteMask(static_cast<int32_t>(w[0] >> 16)); };
    case SetCullMode: return [](CGraphicsContext& c, uint32_t* w) { c.SetCullMode(static_cast<int32_t>(w[0] >> 16)); };
    case SetDepthBiasEnable: return [](CGraphicsContext& c, uint32_t* w) { c.SetDepthBiasEnable(HighFlag(w[0])); };
    case SetDepthBias: return [](CGraphicsContext& c, uint32_t* w) { c.SetDepthBias(F(w[1]), F(w[2])); };
    case SetClipPlaneMask: return [](CGraphicsContext& c, uint32_t* w) { c.SetClipPlaneMask(w[1]); };
    case SetClipPlane:
        return [](CGraphicsContext& c, uint32_t* w) {
            const float plane[4] = {F(w[1]), F(w[2]), F(w[3]), F(w[4])};
            c.SetClipPlane(w[0] >> 16, plane);
        };
    case SetGeometryShaderInt:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetGeometryShaderInt(static_cast<int32_t>(w[0] >> 16)); };
    case SetGeometryShaderFloat: return [](CGraphicsContext& c, uint32_t* w) { c.SetGeometryShaderFloat(F(w[1])); };
    case Draw:
        return [](CGraphicsContext& c, uint32_t* w) { c.Draw(static_cast<int32_t>(w[0] >> 16), w[1], w[2]); };
    case DrawIndexed:
        return [](CGraphicsContext& c, uint32_t* w) { c.DrawIndexed(static_cast<int32_t>(w[0] >> 16), w[1], w[2]); };
    case DrawIndexedInstanced:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.DrawIndexedInstanced(static_cast<int32_t>(w[0] >> 16), w[1], w[2], w[3]);
        };
    case DrawInstanced:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.DrawInstanced(static_cast<int32_t>(w[0] >> 16), w[1], w[2], w[3], w[4]);
        };
    case SetTexture:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SetTexture(StageOf(w[0]), SlotOf(w[0]), Pointer<platform::gpu::GpuView>(w + 3),
                         w[1] | static_cast<uint64_t>(w[2]) << 32);
        };
    case SetTextureResource:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SetTextureResource(StageOf(w[0]), SlotOf(w[0]), Pointer<STextureSlot>(w + 1));
        };
    case SetBufferResource:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetBufferResource(StageOf(w[0]), SlotOf(w[0]), Pointer<CGpuBuffer>(w + 1)); };
    case SetOutputUav:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetOutputUav(w[0] >> 16, Pointer<platform::gpu::GpuView>(w + 1)); };
    case SetComputeUav:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetComputeUav(w[0] >> 16, Pointer<platform::gpu::GpuView>(w + 1)); };
    case SetVertexBuffer:
        return [](CGraphicsContext& c, uint32_t* w) {
            const uint32_t stepClass = ((w[0] >> 21) & 1) != 0 ? 0 : 1;
            c.SetVertexBuffer((w[0] >> 16) & 0x1F, Pointer<CVertexBuffer>(w + 2), w[0] >> 24, w[1], stepClass);
        };
    case SetIndexBuffer: return [](CGraphicsContext& c, uint32_t* w) { c.SetIndexBuffer(Pointer<CIndexBuffer>(w + 1)); };
    case SetVertexDeclaration:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetVertexDeclaration(Pointer<CVertexDeclaration>(w + 1)); };
    case SetStreamOutTarget:
        return [](CGraphicsContext& c, uint32_t* w) {
            const CVertexBuffer* buffer = Pointer<CVertexBuffer>(w + 2);
            c.SetStreamOutTarget(w[0] >> 16, buffer != nullptr ? buffer->buffer : nullptr, w[1]);
        };
    case SetConstantBuffer:
        return [](CGraphicsContext& c, uint32_t* w) {
            CConstantBuffer* buffer = Pointer<CConstantBuffer>(w + 1);
            if ((w[0] & (1u << 28)) != 0) c.UploadConstantBufferContents(buffer, w + 4, w[3] * 4);
            c.SetConstantBuffer((w[0] >> 24) & 0xF, (w[0] >> 16) & 0xFF, buffer);
        };
    case DrawIndexBufferInstanced:
        return [](CGraphicsContext& c, uint32_t* w) { c.DrawIndexBufferInstanced(PrimitiveOf(w[0]), w[1]); };
    case DrawInstancedIndirect:
        return [](CGraphicsContext& c, uint32_t* w) { c.DrawInstancedIndirect(PrimitiveOf(w[0]), Pointer<CGpuBuffer>(w + 2), w[1]); };
    case DrawIndexedInstancedIndirect:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.DrawIndexedInstancedIndirect(PrimitiveOf(w[0]), Pointer<CGpuBuffer>(w + 2), w[1]);
        };
    case DrawAuto: return [](CGraphicsContext& c, uint32_t* w) { c.DrawAuto(PrimitiveOf(w[0])); };
    case DrawInlineVertices:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.DrawInlineVertices(static_cast<int32_t>((w[0] >> 16) & 0xFF), w[1], w[0] >> 24, w + 2);
        };
    case DrawVertexBuffer:
        return [](CGraphicsContext& c, uint32_t* w) { c.DrawVertexBuffer(Pointer<SPrimitiveList>(w + 3), w[1], w[2]); };
    case AddRect:
        return [](CGraphicsContext& c, uint32_t* w) { c.AddRect(Floats<4>(w + 1).data(), Floats<4>(w + 5).data(), w[9], F(w[10])); };
    case AddQuad:
        return [](CGraphicsContext& c, uint32_t* w) { c.AddQuad(Floats<8>(w + 1).data(), Floats<8>(w + 9).data(), w[17], F(w[18])); };
    case AddQuadColors:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.AddQuadColors(Floats<8>(w + 1).data(), Floats<8>(w + 9).data(), w + 17, F(w[21]));
        };
    case AddTriangle:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.AddTriangle(Floats<6>(w + 1).data(), Floats<6>(w + 7).data(), w[13], F(w[14]));
        };
    case AddTriangleColors:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.AddTriangleColors(Floats<6>(w + 1).data(), Floats<6>(w + 7).data(), w + 13, F(w[16]));
        };
    case AddLine:
        return [](CGraphicsContext& c, uint32_t* w) { c.AddLine(F(w[1]), F(w[2]), F(w[3]), F(w[4]), w[5], F(w[6])); };
    case FlushBatch: return [](CGraphicsContext& c, uint32_t*) { c.FlushBatch(); };
    case BeginCommandList: return [](CGraphicsContext& c, uint32_t*) { c.ReapplyAllState(); };
    case BeginSamplerOverride: return [](CGraphicsContext& c, uint32_t* w) { c.BeginSamplerOverride(w[0] >> 16); };
    case EndSamplerOverride: return [](CGraphicsContext& c, uint32_t* w) { c.EndSamplerOverride(w[0] >> 16); };
    case OverrideSamplerAddress:
        return [](CGraphicsContext& c, uint32_t* w) { c.OverrideSamplerAddress(w[0] >> 16, w[1] & 0xF, (w[1] >> 4) & 0xF, (w[1] >> 8) & 0xF); };
    case OverrideSamplerFilter:
        return [](CGraphicsContext& c, uint32_t* w) { c.OverrideSamplerFilter(w[0] >> 16, w[1] & 0xF, (w[1] >> 4) & 0xF, (w[1] >> 8) & 0xF); };
    case OverrideSamplerLodBias: return [](CGraphicsContext& c, uint32_t* w) { c.OverrideSamplerLodBias(w[0] >> 16, F(w[1])); };
    case OverrideSamplerMinLod: return [](CGraphicsContext& c, uint32_t* w) { c.OverrideSamplerMinLod(w[0] >> 16, w[1]); };
    case OverrideSamplerAnisotropy:
        return [](CGraphicsContext& c, uint32_t* w) { c.OverrideSamplerAnisotropy(w[0] >> 16, w[1]); };
    case BeginCommandGroup: return [](CGraphicsContext& c, uint32_t*) { c.SetCommandGroupActive(true); };
    case EndCommandGroup: return [](CGraphicsContext& c, uint32_t*) { c.SetCommandGroupActive(false); };
    case Dispatch: return [](CGraphicsContext& c, uint32_t* w) { c.Dispatch(w[1], w[2], w[3]); };
    case WriteConstantsVS: return WriteConstantsOf<0>;
    case WriteConstantsPS: return WriteConstantsOf<1>;
    case WriteConstantsGS: return WriteConstantsOf<2>;
    case WriteConstantsHS: return WriteConstantsOf<3>;
    case WriteConstantsDS: return WriteConstantsOf<4>;
    case WriteConstantsCS: return WriteConstantsOf<5>;
    case WriteConstantArrayVS: return WriteConstantArrayOf<0>;
    case WriteConstantArrayPS: return WriteConstantArrayOf<1>;
    case WriteConstantArrayGS: return WriteConstantArrayOf<2>;
    case WriteConstantArrayHS: return WriteConstantArrayOf<3>;
    case WriteConstantArrayDS: return WriteConstantArrayOf<4>;
    case WriteConstantArrayCS: return WriteConstantArrayOf<5>;
    case BeginScreenPass: return [](CGraphicsContext& c, uint32_t*) { c.BeginScreenPass(); };
    case EndScreenPass: return [](CGraphicsContext& c, uint32_t*) { c.EndScreenPass(); };
    case SelectBuiltinPixelShader:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.SelectBuiltinPixelShaderIndex(static_cast<int32_t>(w[0] >> 16), Pointer<CShaderProgram>(w + 1));
        };
    case SetVertexShaderOverride:
        return [](CGraphicsContext& c, uint32_t* w) { c.SetVertexShaderOverride(Pointer<CShaderProgram>(w + 1)); };
    case SetCoordinateScale: return [](CGraphicsContext& c, uint32_t* w) { c.SetCoordinateScale(F(w[1]), F(w[2])); };
    case SetColorScale:
        return [](CGraphicsContext& c, uint32_t* w) {
            const float scale[4] = {F(w[1]), F(w[2]), F(w[3]), F(w[4])};
            c.SetColorScale(scale);
        };
    case CopyColorTarget:
        return [](CGraphicsContext& c, uint32_t* w) {
            const auto* rects = reinterpret_cast<const int32_t*>(w + 1);
            c.CopyColorTarget(static_cast<int32_t>(w[0] >> 16), rects, Pointer<CRenderTarget>(w + 9), rects + 4);
        };
    case CopyDepthTarget:
        return [](CGraphicsContext& c, uint32_t* w) {
            const auto* rects = reinterpret_cast<const int32_t*>(w + 1);
            c.CopyDepthTarget(rects, Pointer<CRenderTarget>(w + 9), rects + 4);
        };
    case CopyBuffer:
        return [](CGraphicsContext& c, uint32_t* w) { c.CopyBuffer(Pointer<CGpuBuffer>(w + 1), Pointer<CGpuBuffer>(w + 3)); };
    case CopyTexture:
        return [](CGraphicsContext& c, uint32_t* w) {
            c.CopyTexture(Pointer<STextureSlot>(w + 1), Pointer<STextureSlot>(w + 3));
        };
    case SetPerfMarkersEnabled: return [](CGraphicsContext& c, uint32_t* w) { c.SetPerfMarkersEnabled(HighFlag(w[0])); };
    case BeginPerfEvent:
        return [](CGraphicsContext& c, uint32_t* w) {
            const uint32_t n = w[0] >> 16;
            if (n == 0) return;
            // The text must end inside its words; a damaged one is cut at its last byte.
            reinterpret_cast<char*>(w + 2)[n * 4 - 1] = '\0';
            c.BeginPerfEvent(w[1], reinterpret_cast<const char*>(w + 2));
        };
    case EndPerfEvent: return [](CGraphicsContext& c, uint32_t*) { c.EndPerfEvent(); };
    case StreamMarker:
        return [](CGraphicsContext&, uint32_t* w) {
            std::atomic_ref<uint32_t>(w[1]).store(kStreamMarkerPassed, std::memory_order_release);
        };
    case Callback:
        return [](CGraphicsContext& c, uint32_t* w) {
            using Function = void (*)(CGraphicsContext* context, uint64_t argument);
            auto function = reinterpret_cast<Function>(static_cast<uintptr_t>(w[1] | (static_cast<uint64_t>(w[2]) << 32)));
            if (function != nullptr) function(&c, w[3] | (static_cast<uint64_t>(w[4]) << 32));
        };
    case SetAlphaToCoverage: return [](CGraphicsContext& c, uint32_t* w) { c.SetAlphaToCoverage(HighFlag(w[0])); };
    case EndFenceQuery: return QueryEnd;
    case EndTimestampQuery: return QueryEnd;
    case QueryBracket:
        return [](CGraphicsContext& c, uint32_t* w) {
            if (c.GpuContext() == nullptr) return;
            if ((w[0] >> 31) != 0) {
                c.GpuContext()->End(Pointer<platform::gpu::GpuQuery>(w + 1));
            } else {
                c.GpuContext()->Begin(Pointer<platform::gpu::GpuQuery>(w + 1));
            }
        };
    default: return Ignore;
    }
}

template <size_t... I>
constexpr auto MakeTable(std::index_sequence<I...>) {
    return std::array<Handler, sizeof...(I)>{MakeHandler(static_cast<uint32_t>(I))...};
}

const auto kHandlers = MakeTable(std::make_index_sequence<kGraphicsCommandCount>{});

} // namespace command_replay_detail

bool ReplayCommands(CGraphicsContext& context, uint32_t* begin, uint32_t* end) {
    uint32_t* w = begin;
    while (w < end) {
        const uint32_t n = CommandWordCount(w, static_cast<size_t>(end - w));
        if (n == 0) return false;
        command_replay_detail::kHandlers[CommandOpcode(w[0])](context, w);
        w += n;
    }
    return true;
}

} // namespace jxgl
