// The null GPU device: creation checks and injected failures, map rules on CPU bytes,
// draw validation and the call log, deferred lists, queries on the simulated timeline and
// swap-chain rules.

#include "platform/gpu/null_gpu_device.h"
#include "platform/gpu/shader_blob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace null_gpu_device_test {

namespace {

using namespace platform::gpu;

struct NullGpuDeviceTest : testing::Test {
    void SetUp() override {
        device = NullGpuDevice::Create();
        device->GetImmediateContext(&immediate);
    }
    void TearDown() override {
        SafeRelease(immediate);
        EXPECT_EQ(device->LiveObjects(), 0);
        device->Release();
    }
    GpuShader* MakeShader(ShaderStage stage, bool withInput) {
        ShaderReflection r;
        r.stage = stage;
        r.code = {0};
        if (withInput) r.inputs.push_back({"POSITION", 0, 0, 3, 7});
        const std::vector<uint8_t> blob = WriteShaderBlob(r);
        GpuShader* shader = nullptr;
        EXPECT_EQ(device->CreateShader(stage, blob.data(), blob.size(), &shader), platform::S_OK);
        return shader;
    }
    NullGpuDevice* device = nullptr;
    IGpuContext* immediate = nullptr;
};

TEST_F(NullGpuDeviceTest, InjectedCreationFailureHitsOnlyTheNthCall) {
    BufferDesc desc;
    desc.byteWidth = 64;
    desc.bindFlags = kBindVertexBuffer;
    device->FailCreationAt(2);
    GpuBuffer* a = nullptr;
    GpuBuffer* b = nullptr;
    GpuBuffer* c = nullptr;
    EXPECT_EQ(device->CreateBuffer(desc, nullptr, &a), platform::S_OK);
    EXPECT_EQ(device->CreateBuffer(desc, nullptr, &b), platform::E_OUTOFMEMORY);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(device->CreateBuffer(desc, nullptr, &c), platform::S_OK);
    EXPECT_EQ(device->LiveObjects(), 2);
    a->Release();
    c->Release();
    device->LoseDevice();
    EXPECT_EQ(device->CreateBuffer(desc, nullptr, &a), kErrorDeviceRemoved);
}

TEST_F(NullGpuDeviceTest, CreationRefusesDescriptionsTheApiRefuses) {
    struct Case {
        const char* name;
        BufferDesc desc;
    };
    const Case cases[] = {
        {"empty", {0, Usage::Default, kBindVertexBuffer, 0, 0, 0}},
        {"constant not 16-aligned", {20, Usage::Default, kBindConstantBuffer, 0, 0, 0}},
        {"structured stride 0", {64, Usage::Default, kBindShaderResource, 0, kMiscBufferStructured, 0}},
        {"dynamic without write", {64, Usage::Dynamic, kBindVertexBuffer, 0, 0, 0}},
        {"immutable without data", {64, Usage::Immutable, kBindVertexBuffer, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        GpuBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateBuffer(c.desc, nullptr, &buffer), platform::E_INVALIDARG) << c.name;
        EXPECT_EQ(buffer, nullptr);
    }
    EXPECT_EQ(device->Errors().size(), std::size(cases));
}

TEST_F(NullGpuDeviceTest, ResourcesPastTheDeviceMemoryAreRefusedAndDyingOnesGiveItBack) {
    // A cube of 16128-texel faces once allocated six gigabytes of texels on this device.
    TextureDesc cube;
    cube.width = cube.height = 16128;
    cube.arraySize = 6;
    cube.format = kFormatR8G8B8A8Unorm;
    cube.miscFlags = kMiscTextureCube;
    cube.bindFlags = kBindRenderTarget | kBindShaderResource;
    GpuTexture* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(cube, nullptr, &texture), platform::E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    // Half the memory fits once, not twice, and again once the first is gone.
    device->SetStorageMemory(1u << 20);
    BufferDesc half;
    half.byteWidth = 1u << 19;
    half.bindFlags = kBindVertexBuffer;
    GpuBuffer* first = nullptr;
    GpuBuffer* second = nullptr;
    ASSERT_EQ(device->CreateBuffer(half, nullptr, &first), platform::S_OK);
    half.byteWidth += 16;
    EXPECT_EQ(device->CreateBuffer(half, nullptr, &second), platform::E_OUTOFMEMORY);
    first->Release();
    ASSERT_EQ(device->CreateBuffer(half, nullptr, &second), platform::S_OK);
    second->Release();
    EXPECT_EQ(device->Errors().size(), 2u);
}

TEST_F(NullGpuDeviceTest, MapsFollowUsageAndAccessRules) {
    BufferDesc dynamic{64, Usage::Dynamic, kBindConstantBuffer, kCpuAccessWrite, 0, 0};
    BufferDesc staging{64, Usage::Staging, 0, kCpuAccessRead | kCpuAccessWrite, 0, 0};
    GpuBuffer* d = nullptr;
    GpuBuffer* s = nullptr;
    ASSERT_EQ(device->CreateBuffer(dynamic, nullptr, &d), platform::S_OK);
    ASSERT_EQ(device->CreateBuffer(staging, nullptr, &s), platform::S_OK);
    MappedSubresource m;
    EXPECT_EQ(immediate->Map(d, 0, MapType::Read, 0, &m), platform::E_INVALIDARG);
    ASSERT_EQ(immediate->Map(d, 0, MapType::WriteDiscard, 0, &m), platform::S_OK);
    void* mapped = m.data;
    EXPECT_EQ(static_cast<uint8_t*>(mapped)[0], 0xCD);  // discarded contents are not kept
    EXPECT_EQ(immediate->Map(d, 0, MapType::WriteDiscard, 0, &m), platform::E_INVALIDARG);  // twice
    std::memset(mapped, 7, 64);
    immediate->Unmap(d, 0);
    EXPECT_EQ((*NullGpuDevice::Bytes(d, 0))[63], 7);
    immediate->Unmap(d, 0);  // not mapped: refused
    EXPECT_EQ(immediate->Map(s, 0, MapType::WriteDiscard, 0, &m), platform::E_INVALIDARG);
    immediate->CopyResource(s, d);
    ASSERT_EQ(immediate->Map(s, 0, MapType::Read, 0, &m), platform::S_OK);
    EXPECT_EQ(static_cast<uint8_t*>(m.data)[10], 7);
    immediate->Unmap(s, 0);

    IGpuContext* deferred = nullptr;
    ASSERT_EQ(device->CreateDeferredContext(&deferred), platform::S_OK);
    EXPECT_EQ(deferred->Map(s, 0, MapType::Read, 0, &m), platform::E_INVALIDARG);
    EXPECT_EQ(deferred->Map(d, 0, MapType::WriteNoOverwrite, 0, &m), platform::E_INVALIDARG);
    EXPECT_EQ(deferred->Map(d, 0, MapType::WriteDiscard, 0, &m), platform::S_OK);
    GpuCommandList* list = nullptr;
    EXPECT_EQ(deferred->FinishCommandList(false, &list), kErrorInvalidCall);  // still mapped
    deferred->Unmap(d, 0);
    deferred->Release();
    d->Release();
    s->Release();
}

TEST_F(NullGpuDeviceTest, DrawsAreValidatedAndDeferredListsCarryThemToTheImmediateContext) {
    GpuShader* vs = MakeShader(ShaderStage::Vertex, true);
    immediate->Draw(3, 0);  // nothing bound
    immediate->SetShader(ShaderStage::Vertex, vs);
    immediate->SetPrimitiveTopology(kTopologyTriangleList);
    immediate->Draw(3, 0);  // no input layout for a program with inputs
    EXPECT_EQ(device->ExecutedDraws(), 0u);
    EXPECT_EQ(device->Errors().size(), 2u);

    ShaderReflection r;
    r.code = {0};
    r.inputs.push_back({"POSITION", 0, 0, 3, 7});
    const std::vector<uint8_t> blob = WriteShaderBlob(r);
    InputElementDesc element{"POSITION", 0, kFormatR32G32B32Float, 0, 0, 0, 0};
    InputElementDesc wrong{"COLOR", 0, kFormatR8G8B8A8Unorm, 0, 0, 0, 0};
    GpuInputLayout* layout = nullptr;
    EXPECT_EQ(device->CreateInputLayout(&wrong, 1, blob.data(), blob.size(), &layout), platform::E_INVALIDARG);
    ASSERT_EQ(device->CreateInputLayout(&element, 1, blob.data(), blob.size(), &layout), platform::S_OK);

    IGpuContext* deferred = nullptr;
    ASSERT_EQ(device->CreateDeferredContext(&deferred), platform::S_OK);
    deferred->SetShader(ShaderStage::Vertex, vs);
    deferred->SetInputLayout(layout);
    deferred->SetPrimitiveTopology(kTopologyTriangleList);
    deferred->Draw(6, 0);
    GpuQuery* fence = nullptr;
    ASSERT_EQ(device->CreateQuery(QueryType::Event, &fence), platform::S_OK);
    deferred->End(fence);
    GpuCommandList* list = nullptr;
    ASSERT_EQ(deferred->FinishCommandList(false, &list), platform::S_OK);
    uint32_t done = 0;
    EXPECT_EQ(immediate->GetData(fence, &done, 4, 0), platform::S_FALSE);  // not executed yet
    EXPECT_EQ(device->ExecutedDraws(), 0u);
    immediate->ExecuteCommandList(list, false);
    EXPECT_EQ(device->ExecutedDraws(), 1u);
    const std::vector<std::string> log = device->CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Draw 6 0"), log.end());
    EXPECT_EQ(immediate->GetData(fence, &done, 4, 0), platform::S_OK);
    EXPECT_EQ(done, 1u);
    list->Release();
    fence->Release();
    deferred->Release();
    layout->Release();
    vs->Release();
}

TEST_F(NullGpuDeviceTest, QueriesFinishAfterTheCompletionLag) {
    device->SetCompletionLag(2);
    GpuQuery* q = nullptr;
    ASSERT_EQ(device->CreateQuery(QueryType::Timestamp, &q), platform::S_OK);
    uint64_t stamp = 0;
    EXPECT_EQ(immediate->GetData(q, &stamp, 8, 0), platform::S_FALSE);  // never ended
    immediate->End(q);
    EXPECT_EQ(immediate->GetData(q, &stamp, 8, kGetDataDoNotFlush), platform::S_FALSE);
    EXPECT_EQ(immediate->GetData(q, &stamp, 8, kGetDataDoNotFlush), platform::S_FALSE);
    EXPECT_EQ(immediate->GetData(q, &stamp, 8, kGetDataDoNotFlush), platform::S_OK);
    EXPECT_EQ(stamp, 1000u);
    EXPECT_EQ(immediate->GetData(q, &stamp, 4, 0), platform::E_INVALIDARG);  // wrong size
    q->Release();
}

TEST_F(NullGpuDeviceTest, SwapChainResizeNeedsEveryBufferReferenceBack) {
    SwapChainDesc desc;
    desc.width = 64;
    desc.height = 32;
    IGpuSwapChain* chain = nullptr;
    ASSERT_EQ(device->CreateSwapChain(desc, &chain), platform::S_OK);
    GpuTexture* buffer = nullptr;
    ASSERT_EQ(chain->GetBuffer(0, &buffer), platform::S_OK);
    EXPECT_EQ(chain->ResizeBuffers(2, 128, 64, 0, 0), kErrorInvalidCall);
    buffer->Release();
    EXPECT_EQ(chain->ResizeBuffers(2, 128, 64, 0, 0), platform::S_OK);
    EXPECT_EQ(chain->Desc().width, 128u);
    EXPECT_EQ(chain->Present(1, 0), platform::S_OK);
    EXPECT_EQ(device->PresentCount(), 1u);
    chain->Release();
}

} // namespace

}  // namespace null_gpu_device_test
