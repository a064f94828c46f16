// Buffer and vertex-declaration creation on the null backend: index counts, refused
// arguments, view element counts, constant buffers rounded to 16 bytes with their shadow
// starting from the initial data, vertex views counted once, and shared declarations.

#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace buffer_creators_test {

using jxgl::E_MemoryCounter;

class BufferTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
        for (uint32_t i = 0; i < jxgl::kMemoryCounterCount; ++i) before[i] = device->MemoryCounter(E_MemoryCounter(i));
    }
    int64_t Added(E_MemoryCounter c) const { return device->MemoryCounter(c) - before[static_cast<uint32_t>(c)]; }
    void ExpectCountersBack() const {
        for (uint32_t i = 0; i < jxgl::kMemoryCounterCount; ++i) EXPECT_EQ(Added(E_MemoryCounter(i)), 0) << i;
    }
    int64_t before[jxgl::kMemoryCounterCount] = {};
};

TEST_F(BufferTest, IndexBuffersCountIndicesAndRefuseBadArguments) {
    jxgl::CIndexBuffer* a = device->CreateIndexBuffer(nullptr, 6, jxgl::IndexType16, 0);
    jxgl::CIndexBuffer* b = device->CreateIndexBuffer(nullptr, 8, jxgl::IndexType32, 1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->indexCount, 3u);
    EXPECT_EQ(a->indexFormat, platform::gpu::kFormatR16Uint);
    EXPECT_EQ(b->indexCount, 2u);
    EXPECT_EQ(Added(E_MemoryCounter::S_Buffer), 6);
    EXPECT_EQ(Added(E_MemoryCounter::D_Buffer), 8);
    const uint32_t calls = test::LastNullGpu()->CreationCalls();
    EXPECT_EQ(device->CreateIndexBuffer(nullptr, 6, 0, 0), nullptr);
    EXPECT_EQ(device->CreateIndexBuffer(nullptr, 6, 3, 0), nullptr);
    EXPECT_EQ(device->CreateIndexBuffer(nullptr, 6, jxgl::IndexType16, 2), nullptr);
    EXPECT_EQ(device->CreateVertexBuffer(nullptr, 6, 2), nullptr);
    EXPECT_EQ(test::LastNullGpu()->CreationCalls(), calls);  // refused before any GPU call
    // An odd byte size counts the whole indices its destroyer takes off again.
    jxgl::CIndexBuffer* odd = device->CreateIndexBuffer(nullptr, 7, jxgl::IndexType16, 0);
    ASSERT_NE(odd, nullptr);
    odd->Release();
    a->Release();
    b->Release();
    ExpectCountersBack();
}

TEST_F(BufferTest, GpuBufferViewsCoverTheirElements) {
    using namespace platform::gpu;
    const uint32_t both = kBindShaderResource | kBindUnorderedAccess;
    jxgl::CGpuBuffer* typed = device->CreateTypedBuffer(nullptr, 64, 0, jxgl::UsageDefault, both, true);
    jxgl::CGpuBuffer* raw = device->CreateByteAddressBuffer(nullptr, 64, jxgl::UsageDefault, both, false);
    jxgl::CGpuBuffer* structured = device->CreateStructuredBuffer(nullptr, 96, 12, jxgl::UsageDefault, kBindShaderResource);
    ASSERT_TRUE(typed != nullptr && raw != nullptr && structured != nullptr);
    EXPECT_EQ(typed->shaderView->Desc().elementCount, 4u);
    EXPECT_EQ(typed->uav->Desc().elementCount, 4u);
    EXPECT_EQ(typed->buffer->Desc().miscFlags, kMiscDrawIndirectArgs);
    EXPECT_EQ(raw->shaderView->Desc().elementCount, 16u);
    EXPECT_EQ(raw->uav->Desc().flags, 1u);
    EXPECT_EQ(raw->buffer->Desc().miscFlags, kMiscBufferAllowRawViews);
    EXPECT_EQ(structured->shaderView->Desc().elementCount, 8u);
    EXPECT_EQ(structured->uav, nullptr);
    EXPECT_EQ(structured->buffer->Desc().structureByteStride, 12u);
    EXPECT_EQ(device->CreateStructuredBuffer(nullptr, 96, 0, jxgl::UsageDefault, kBindShaderResource), nullptr);
    EXPECT_EQ(device->CreateTypedBuffer(nullptr, 64, jxgl::kBufferFormatCount, jxgl::UsageDefault, 0, false), nullptr);
    EXPECT_EQ(Added(E_MemoryCounter::D_Buffer), 64 + 64 + 96);
    typed->Release();
    raw->Release();
    structured->Release();
    ExpectCountersBack();
}

TEST_F(BufferTest, AVertexViewOfAGpuBufferIsCountedOnce) {
    const uint32_t bind = platform::gpu::kBindVertexBuffer | platform::gpu::kBindShaderResource;
    jxgl::CGpuBuffer* immutable = device->CreateTypedBuffer(std::vector<uint8_t>(48).data(), 48, 23,
                                                            jxgl::UsageImmutable, bind, false);
    ASSERT_NE(immutable, nullptr);
    ASSERT_NE(immutable->vertexView, nullptr);
    EXPECT_EQ(immutable->vertexView->buffer, immutable->buffer);
    EXPECT_EQ(Added(E_MemoryCounter::S_Buffer), 48);
    EXPECT_EQ(Added(E_MemoryCounter::D_Buffer), 0);
    const int32_t live = test::LastNullGpu()->LiveObjects();
    immutable->Release();  // the vertex view goes with it, changing no counter
    EXPECT_EQ(test::LastNullGpu()->LiveObjects(), live - 2);  // the buffer and its shader view
    ExpectCountersBack();
}

TEST_F(BufferTest, ConstantBuffersRoundTheirGpuCopyAndStartTheShadowFromTheData) {
    uint8_t data[20];
    for (uint8_t i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(i + 1);
    jxgl::CConstantBuffer* buffer = device->CreateConstantBuffer(data, 20);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->buffer->Desc().byteWidth, 32u);
    EXPECT_EQ(Added(E_MemoryCounter::D_Buffer), 20);
    EXPECT_EQ(std::memcmp(buffer->shadow, data, 20), 0);
    const std::vector<uint8_t>* bytes = platform::gpu::NullGpuDevice::Bytes(buffer->buffer, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::memcmp(bytes->data(), data, 20), 0);
    EXPECT_EQ(buffer->state, 4u);
    jxgl::CConstantBuffer* empty = device->CreateConstantBuffer(16);
    ASSERT_NE(empty, nullptr);
    empty->Release();
    buffer->Release();
    ExpectCountersBack();
}

TEST_F(BufferTest, DeclarationsAreSharedPerElementList) {
    jxgl::SVertexElement elements[33];
    for (uint16_t i = 0; i < 33; ++i) elements[i] = {static_cast<uint16_t>(i % 3), static_cast<uint16_t>(4 * i), 0, 0, 5, static_cast<uint8_t>(i)};
    EXPECT_EQ(device->FindOrCreateVertexDeclaration(elements, 33), nullptr);
    jxgl::CVertexDeclaration* a = device->FindOrCreateVertexDeclaration(elements, 5);
    jxgl::CVertexDeclaration* b = device->FindOrCreateVertexDeclaration(elements, 5);
    jxgl::CVertexDeclaration* c = device->FindOrCreateVertexDeclaration(elements, 4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->PeekRefCount(), 2);
    EXPECT_EQ(a->streamCount, 3u);
    EXPECT_EQ(a->streams[1], 1u);
    EXPECT_EQ(a->hash, jxgl::HashVertexElements(elements, 5));
    jxgl::SVertexElement high = {32, 0, 0, 0, 0, 0};
    EXPECT_EQ(device->FindOrCreateVertexDeclaration(&high, 1), nullptr);  // streams past 31
    a->Release();
    b->Release();
    c->Release();
    // Gone from the list: the same list makes a new declaration with one reference.
    jxgl::CVertexDeclaration* again = device->FindOrCreateVertexDeclaration(elements, 5);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->PeekRefCount(), 1);
    again->Release();
}

TEST(VertexDeclarationHash, SignedBytesTimesPowersOf31) {
    const jxgl::SVertexElement e = {0x0180, 0, 0xFF, 0, 0, 0};
    // bytes 80 01 00 00 FF 00 00 00: first byte (-128) plus the weighted sum.
    uint32_t expected = static_cast<uint32_t>(-128);
    const int8_t bytes[8] = {-128, 1, 0, 0, -1, 0, 0, 0};
    uint32_t power = 31;
    for (int8_t b : bytes) {
        expected += static_cast<uint32_t>(static_cast<int32_t>(b)) * power;
        power *= 31;
    }
    EXPECT_EQ(jxgl::HashVertexElements(&e, 1), expected);
    EXPECT_EQ(jxgl::HashVertexElements(nullptr, 0), 0u);
}

} // namespace buffer_creators_test
