// Draw-call submission on the OpenGL backend: a frame of small triangles recorded through
// the graphics device (record, dispatcher, replay onto the GL backend), against the same
// draws issued straight to the GL backend's immediate context (the peer: no recording, no
// state cache), against the same draws issued straight to OpenGL on a context of the
// benchmark's own (the peer: gl_straight_peer.h); and the frame time of the one-triangle
// scene. Each frame ends with a present, which waits for the GL thread (the straight-GL
// frame with a flush). Without a headless GL context the benchmarks stop with the reason.

#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"
#include "engine/gfx/device/context/graphics_context.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/input_signature.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "platform/gpu/gl_gpu_device.h"
#if IRONVALE_BENCH_HAVE_GL
#include "bench/engine/gfx/gl_straight_peer.h"
#endif

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace gl_draw_bench {

constexpr uint32_t kSize = 256;

platform::HResult GlFactory(platform::gpu::IGpuDevice** out) {
    *out = platform::gpu::CreateGlGpuDevice({}, nullptr);
    return *out != nullptr ? platform::S_OK : platform::E_FAIL;
}

/// Core services and a device on the GL backend, made once for the program (the device is
/// the process's one graphics device).
struct Rig {
    std::vector<std::byte> block = std::vector<std::byte>(std::size_t{64} << 20);
    jxgl::CCoreServices* services = nullptr;
    jxgl::CGraphicsDevice* device = nullptr;
    jxgl::CVertexBuffer* triangles = nullptr;
    std::vector<jxgl::SBatchVertex> vertices;
    std::string error;

    static Rig& Get() {
        static Rig rig(1000);
        return rig;
    }

    explicit Rig(uint32_t triangleCount) {
        std::string why;
        if (!platform::gpu::GlHeadlessAvailable(&why)) {
            error = "no headless GL context: " + why;
            return;
        }
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        jxgl::DeviceCreateParams params;
        jxgl::InitDeviceCreateParams(params);
        params.gpuFactory = GlFactory;
        params.runtime.frameCount = 2;
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        jxgl::DisplayParams display;
        display.width = display.height = display.depthWidth = display.depthHeight = kSize;
        display.bufferCount = 1;
        if (device == nullptr || !device->Setup(display, nullptr)) {
            error = "the GL device did not set up";
            return;
        }
        // Small triangles side by side, each drawn by its own draw call.
        for (uint32_t i = 0; i < triangleCount; ++i) {
            const float x = static_cast<float>(i % 32) * 8.0f, y = static_cast<float>(i / 32 % 32) * 8.0f;
            vertices.push_back({x, y, 0.5f, 0xFF40C020u, 0, 0});
            vertices.push_back({x + 6, y, 0.5f, 0xFF40C020u, 0, 0});
            vertices.push_back({x, y + 6, 0.5f, 0xFF40C020u, 0, 0});
        }
        triangles = device->CreateVertexBuffer(vertices.data(), static_cast<uint32_t>(vertices.size() * 24), 0);
    }
    ~Rig() {
        if (triangles != nullptr) triangles->Release();
        if (device != nullptr) device->Release();
        if (services != nullptr) services->Release();
    }
    /// One frame recorded through the device: `draws` draw calls, then the present.
    void RecordedFrame(uint32_t draws) {
        device->BeginFrame(1, 0xFF000000u, 1.0f, 0);
        device->SetCullModeState(1);
        device->SetDepthEnableState(false);
        device->RecordShader(jxgl::EShaderStage::Vertex, device->BuiltinVertexShader());
        device->RecordShader(jxgl::EShaderStage::Pixel, device->BuiltinPixelShader(0));
        const float pixelToClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
        const float one[4] = {1, 1, 1, 1};
        device->RecordWriteConstants(jxgl::EShaderStage::Vertex, device->BuiltinViewportHandle(), pixelToClip, 4);
        device->RecordWriteConstants(jxgl::EShaderStage::Vertex, device->BuiltinColorScaleHandle(), one, 4);
        device->RecordVertexDeclaration(device->BuiltinDeclaration());
        device->RecordVertexBuffer(0, triangles, 24, 0);
        for (uint32_t i = 0; i < draws; ++i) device->RecordDraw(3, i * 3, 3);
        device->EndFrame(0);
        device->Present(nullptr);
    }
};

void BM_DrawsThroughTheDevice(benchmark::State& state) {
    const auto draws = static_cast<uint32_t>(state.range(0));
    Rig& rig = Rig::Get();
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    for (auto _ : state) rig.RecordedFrame(draws);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * draws);
}
BENCHMARK(BM_DrawsThroughTheDevice)->Arg(1000)->UseRealTime();

void BM_DrawsStraightToTheBackend(benchmark::State& state) {
    using namespace platform::gpu;
    const auto draws = static_cast<uint32_t>(state.range(0));
    Rig& rig = Rig::Get();
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    // The same pipeline, set once on the immediate context.
    jxgl::CGraphicsDevice* device = rig.device;
    IGpuDevice* gpu = device->GpuDevice();
    IGpuContext* immediate = nullptr;
    gpu->GetImmediateContext(&immediate);
    jxgl::CShaderProgram* vs = device->BuiltinVertexShader();
    jxgl::CShaderProgram* ps = device->BuiltinPixelShader(0);
    GpuInputLayout* layout = vs->inputSignature->GetInputLayout(device->BuiltinDeclaration(), vs,
                                                                 std::vector<uint32_t>(32, 1).data(),
                                                                 jxgl::GetResourceServices()->listLock);
    BufferDesc cb;
    cb.byteWidth = 32;
    cb.bindFlags = kBindConstantBuffer;
    const float constants[8] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f, 1, 1, 1, 1};
    const SubresourceData data{constants, 32, 32};
    GpuBuffer* constantBuffer = nullptr;
    gpu->CreateBuffer(cb, &data, &constantBuffer);
    BufferDesc alpha;
    alpha.byteWidth = 16;
    alpha.bindFlags = kBindConstantBuffer;
    const float threshold[4] = {-1e30f, 0, 0, 0};
    const SubresourceData alphaData{threshold, 16, 16};
    GpuBuffer* alphaBuffer = nullptr;
    gpu->CreateBuffer(alpha, &alphaData, &alphaBuffer);
    GpuView* target = device->BackBufferTarget()->view;
    RasterizerDesc noCull;
    noCull.cullMode = 1;
    DepthStencilDesc noDepth;
    noDepth.depthEnable = false;
    GpuStateObject* rasterizer = nullptr;
    GpuStateObject* depth = nullptr;
    gpu->CreateRasterizerState(noCull, &rasterizer);
    gpu->CreateDepthStencilState(noDepth, &depth);
    IGpuSwapChain* chain = device->SwapChain();
    const Viewport viewport{0, 0, kSize, kSize, 0, 1};
    const Rect scissor{0, 0, kSize, kSize};
    const uint32_t stride = 24, offset = 0;
    GpuBuffer* vertices = rig.triangles->buffer;
    const float black[4] = {0, 0, 0, 1};
    for (auto _ : state) {
        immediate->SetRenderTargets(1, &target, nullptr, 0, 0, nullptr);
        immediate->ClearRenderTargetView(target, black);
        immediate->SetViewports(1, &viewport);
        immediate->SetScissorRects(1, &scissor);
        immediate->SetRasterizerState(rasterizer);
        immediate->SetDepthStencilState(depth, 0);
        immediate->SetShader(ShaderStage::Vertex, vs->gpuShader);
        immediate->SetShader(ShaderStage::Pixel, ps->gpuShader);
        immediate->SetConstantBuffers(ShaderStage::Vertex, 0, 1, &constantBuffer);
        immediate->SetConstantBuffers(ShaderStage::Pixel, 0, 1, &alphaBuffer);
        immediate->SetInputLayout(layout);
        immediate->SetPrimitiveTopology(kTopologyTriangleList);
        immediate->SetVertexBuffers(0, 1, &vertices, &stride, &offset);
        for (uint32_t i = 0; i < draws; ++i) immediate->Draw(3, i * 3);
        chain->Present(0, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * draws);
    for (GpuObject* o : std::initializer_list<GpuObject*>{constantBuffer, alphaBuffer, rasterizer, depth}) o->Release();
    immediate->SetRenderTargets(0, nullptr, nullptr, 0, 0, nullptr);
    immediate->Release();
}
BENCHMARK(BM_DrawsStraightToTheBackend)->Arg(1000)->UseRealTime();

#if IRONVALE_BENCH_HAVE_GL
void BM_DrawsStraightToGl(benchmark::State& state) {
    const auto draws = static_cast<uint32_t>(state.range(0));
    Rig& rig = Rig::Get();
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    // The rig's triangles, vertex for vertex.
    static_assert(sizeof(gl_straight_peer::Vertex) == sizeof(jxgl::SBatchVertex));
    std::vector<gl_straight_peer::Vertex> vertices(rig.vertices.size());
    std::memcpy(vertices.data(), rig.vertices.data(), vertices.size() * sizeof(gl_straight_peer::Vertex));
    gl_straight_peer::Peer peer;
    std::string why;
    if (!peer.Start(vertices, kSize, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) peer.Frame(draws);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * draws);
}
BENCHMARK(BM_DrawsStraightToGl)->Arg(1000)->UseRealTime();
#endif

void BM_TriangleSceneFrame(benchmark::State& state) {
    Rig& rig = Rig::Get();
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    for (auto _ : state) rig.RecordedFrame(1);
}
BENCHMARK(BM_TriangleSceneFrame)->UseRealTime();

} // namespace gl_draw_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_DrawsThroughTheDevice/1000/real_time", "BM_DrawsStraightToTheBackend/1000/real_time",
                        "device-layer frame time / straight-to-backend frame time (1000 draws)");
#if IRONVALE_BENCH_HAVE_GL
    reporter.PrintRatio("BM_DrawsThroughTheDevice/1000/real_time", "BM_DrawsStraightToGl/1000/real_time",
                        "device-layer frame time / straight-to-OpenGL frame time (1000 draws)");
#endif
    return 0;
}
