// Resource access on the null backend, checked by reading the resources' bytes back:
// staged and direct texture locks, read locks that discard writes, buffer ranges written
// back alone, refused lock arguments and second locks, the index range, constant-buffer
// maps, view selection and mip ranges, and the metadata walk.

#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace resource_access_test {

using platform::gpu::NullGpuDevice;

class AccessTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make(Params()));
    }
    virtual jxgl::DeviceCreateParams Params() { return test::SmallDeviceParams(); }
    static std::vector<uint8_t>& Bytes(platform::gpu::GpuObject* o, uint32_t sub) { return *NullGpuDevice::Bytes(o, sub); }
    bool Logged(const std::string& prefix) const {
        const auto log = test::LastNullGpu()->CallLog();
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

class AccessTestOneView : public AccessTest {
    jxgl::DeviceCreateParams Params() override {
        jxgl::DeviceCreateParams p = test::SmallDeviceParams();
        p.viewOptions = 0;
        return p;
    }
};

TEST_F(AccessTest, TextureLocksWriteBackStagedCopiesAndReadLocksDiscardWrites) {
    jxgl::CTexture* texture = device->CreateTextureArray(16, 4, 2, 4, 0, 0);
    ASSERT_NE(texture, nullptr);
    void* data = nullptr;
    // Slice 1, mip 0: subresource 0 + 1 x 4.
    const uint32_t pitch = texture->LockSubresource(&data, 1, 0, jxgl::LockWrite);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(pitch, 64u);
    std::memset(data, 0x5A, 64 * 4);
    EXPECT_EQ(texture->lockRecords[4].mode, 1u);
    texture->UnlockSubresource(1, 0);
    EXPECT_EQ(texture->lockRecords[4].staging, nullptr);
    EXPECT_EQ(Bytes(texture->slot.resource, 4), std::vector<uint8_t>(256, 0x5A));
    // A read lock sees those bytes; what it writes is not written back.
    texture->LockSubresource(&data, 1, 0, jxgl::LockRead);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(data)[17], 0x5A);
    std::memset(data, 0x11, 256);
    texture->UnlockSubresource(1, 0);
    EXPECT_EQ(Bytes(texture->slot.resource, 4), std::vector<uint8_t>(256, 0x5A));
    // Mip 3 of 16 x 4 is staged as 2 x 1.
    EXPECT_EQ(texture->Lock(&data, 3, jxgl::LockRead), 8u);
    EXPECT_EQ(texture->lockRecords[3].staging->Desc().width, 2u);
    EXPECT_EQ(texture->lockRecords[3].staging->Desc().height, 1u);
    texture->Unlock(3);
    texture->Release();
}

TEST_F(AccessTest, DynamicTexturesMapDirectlyOnlyWhenDiscarding) {
    jxgl::CTexture* texture = device->CreateTexture(8, 8, 1, 0, 1);
    ASSERT_NE(texture, nullptr);
    void* data = nullptr;
    texture->Lock(&data, 0, jxgl::LockWrite);
    EXPECT_NE(texture->lockRecords[0].staging, nullptr);
    texture->Unlock(0);
    test::LastNullGpu()->ClearCallLog();
    texture->Lock(&data, 0, jxgl::LockDiscard);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(texture->lockRecords[0].staging, nullptr);
    EXPECT_EQ(texture->lockRecords[0].mode, 3u);
    std::memset(data, 0x42, 8 * 8 * 4);
    texture->Unlock(0);
    EXPECT_EQ(texture->lockRecords[0].mode, 0u);
    EXPECT_TRUE(Logged("Unmap"));
    EXPECT_EQ(Bytes(texture->slot.resource, 0)[100], 0x42);
    texture->Release();
}

TEST_F(AccessTest, LocksOutsideTheResourceAndSecondLocksAreRefused) {
    jxgl::CTexture* texture = device->CreateTexture(8, 8, 2, 0, 0);
    jxgl::CCubeTexture* cube = device->CreateCubeTexture(8, 1, 1, 0, 0);
    jxgl::CVolumeTexture* volume = device->CreateVolumeTexture(4, 4, 4, 2, 0, 0);
    ASSERT_TRUE(texture && cube && volume);
    void* data = reinterpret_cast<void*>(1);
    uint32_t pitches[2] = {1, 1};
    const uint32_t outside[3] = {2, 0, 0};  // mip 1 is 2 x 2 x 2
    struct Case {
        const char* what;
        bool locked;
    };
    const Case cases[] = {
        {"mip past the chain", texture->Lock(&data, 2, jxgl::LockRead) != 0},
        {"slice past the layers", texture->LockSubresource(&data, 1, 0, jxgl::LockRead) != 0},
        {"mode 4", texture->Lock(&data, 0, 4) != 0},
        {"face 6", cube->Lock(&data, 0, 0, 6, jxgl::LockRead) != 0},
        {"cube 1 of one", cube->Lock(&data, 1, 0, 0, jxgl::LockRead) != 0},
        {"texel past the mip", (volume->Lock(pitches, &data, 1, outside, jxgl::LockRead), data != nullptr)},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.locked) << c.what;
    EXPECT_EQ(pitches[0], 0u);
    // A second lock of a locked subresource keeps the first staging copy.
    ASSERT_NE(texture->Lock(&data, 0, jxgl::LockWrite), 0u);
    platform::gpu::GpuTexture* first = texture->lockRecords[0].staging;
    const int32_t live = test::LastNullGpu()->LiveObjects();
    EXPECT_EQ(texture->Lock(&data, 0, jxgl::LockWrite), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(texture->lockRecords[0].staging, first);
    EXPECT_EQ(test::LastNullGpu()->LiveObjects(), live);
    texture->Unlock(0);
    ASSERT_NE(cube->Lock(&data, 0, 0, 5, jxgl::LockRead), 0u);
    EXPECT_EQ(cube->Lock(&data, 0, 0, 5, jxgl::LockRead), 0u);
    cube->Unlock(0, 0, 5);
    // A texture without a resource: 0, and its unlock does nothing.
    platform::gpu::GpuTexture* resource = texture->slot.resource;
    texture->slot.resource = nullptr;
    EXPECT_EQ(texture->Lock(&data, 0, jxgl::LockRead), 0u);
    EXPECT_EQ(data, nullptr);
    texture->Unlock(0);
    texture->slot.resource = resource;
    texture->Release();
    cube->Release();
    volume->Release();
}

TEST_F(AccessTest, VolumeLocksPointAtTheAskedTexel) {
    jxgl::CVolumeTexture* volume = device->CreateVolumeTexture(8, 4, 4, 1, 0, 0);
    ASSERT_NE(volume, nullptr);
    uint32_t pitches[2];
    void* data = nullptr;
    const uint32_t at[3] = {3, 2, 1};
    volume->Lock(pitches, &data, 0, at, jxgl::LockWrite);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(pitches[0], 32u);
    EXPECT_EQ(pitches[1], 128u);
    std::memset(data, 0x77, 4);
    volume->Unlock(0);
    EXPECT_EQ(Bytes(volume->slot.resource, 0)[1 * 128 + 2 * 32 + 3 * 4], 0x77);
    EXPECT_EQ(Bytes(volume->slot.resource, 0)[0], 0);
    volume->Release();
}

TEST_F(AccessTest, BufferLocksWriteBackOnlyTheLockedRange) {
    using namespace platform::gpu;
    std::vector<uint8_t> initial(256);
    for (size_t i = 0; i < initial.size(); ++i) initial[i] = static_cast<uint8_t>(i);
    BufferDesc desc;
    desc.byteWidth = 256;
    desc.bindFlags = kBindShaderResource;
    ViewDesc srv;
    srv.elementCount = 64;
    srv.flags = 1;
    srv.format = kFormatR32Typeless;
    jxgl::CGpuBuffer* buffer = device->CreateGpuBuffer(desc, nullptr, nullptr, initial.data(), jxgl::UsageDefault);
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(&data, jxgl::LockDiscard, 64, 64), 64u);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 64);  // the old contents were copied in
    std::memset(static_cast<uint8_t*>(data) - 64, 0xEE, 256);  // the whole staging copy
    EXPECT_EQ(buffer->Lock(&data, jxgl::LockRead, 0, 0), 0u);  // still locked
    buffer->Unlock();
    const std::vector<uint8_t>& bytes = Bytes(buffer->buffer, 0);
    for (size_t i = 0; i < 256; ++i) EXPECT_EQ(bytes[i], i >= 64 && i < 128 ? 0xEE : i) << i;
    // Size 0 means all, but only from offset 0; ranges past the end are refused.
    EXPECT_EQ(buffer->Lock(&data, jxgl::LockRead, 16, 0), 0u);
    EXPECT_EQ(buffer->Lock(&data, jxgl::LockRead, 200, 100), 0u);
    EXPECT_EQ(buffer->Lock(&data, jxgl::LockRead, 0, 0), 256u);
    buffer->Unlock();
    uint32_t size = 0;
    buffer->GetSize(&size);
    EXPECT_EQ(size, 256u);
    buffer->Release();

    BufferDesc stagingDesc;
    stagingDesc.byteWidth = 64;
    stagingDesc.usage = Usage::Staging;
    stagingDesc.cpuAccessFlags = kCpuAccessRead | kCpuAccessWrite;
    jxgl::CGpuBuffer* staging = device->CreateGpuBuffer(stagingDesc, nullptr, nullptr, initial.data(), jxgl::UsageStaging);
    ASSERT_NE(staging, nullptr);
    staging->LockAll(&data, jxgl::LockRead);
    EXPECT_EQ(staging->lock.staging, nullptr);  // mapped itself
    EXPECT_EQ(data, Bytes(staging->buffer, 0).data());
    staging->Unlock();
    staging->Lock(&data, jxgl::LockRead, 8, 8);
    EXPECT_NE(staging->lock.staging, nullptr);
    staging->Unlock();
    staging->Release();
}

TEST_F(AccessTest, IndexRangesAndConstantBufferMaps) {
    const uint16_t indices[3] = {7, 3, 9};
    jxgl::CIndexBuffer* index = device->CreateIndexBuffer(indices, 6, jxgl::IndexType16, 0);
    ASSERT_NE(index, nullptr);
    ASSERT_TRUE(index->UpdateIndexRange(42));
    EXPECT_EQ(index->contentTag, 42u);
    EXPECT_EQ(index->firstIndex, 3u);
    EXPECT_EQ(index->indexSpan, 7u);
    index->Release();

    jxgl::CConstantBuffer* constants = device->CreateConstantBuffer(32);
    ASSERT_NE(constants, nullptr);
    void* shadow = nullptr;
    EXPECT_EQ(constants->Map(&shadow, jxgl::LockWrite), 32u);
    EXPECT_EQ(shadow, constants->shadow);
    EXPECT_EQ(constants->state, 1u);
    constants->Unmap();
    constants->Map(&shadow, jxgl::LockDiscard);
    constants->Unmap();
    EXPECT_EQ(constants->mapCount, 2u);
    EXPECT_EQ(constants->state, 4u);
    constants->Release();
}

TEST_F(AccessTest, ViewSelectionAndMipRanges) {
    jxgl::CTexture* texture = device->CreateTexture(16, 16, 4, 0, 0);
    ASSERT_NE(texture, nullptr);
    jxgl::STextureSlot& slot = texture->slot;
    slot.altFormat = 3;
    texture->SelectShaderView(0);  // already selected: nothing, not even the alternative reset
    EXPECT_EQ(slot.altFormat, 3);
    texture->SelectShaderView(1);
    EXPECT_TRUE(slot.SrgbSelected());
    EXPECT_EQ(slot.altFormat, jxgl::kPixelFormatNone);
    ASSERT_TRUE(slot.RecreateViewsForMipRange(device, 1, 2));
    EXPECT_EQ(slot.view->Desc().firstMip, 1u);
    EXPECT_EQ(slot.view->Desc().mipCount, 2u);
    EXPECT_EQ(slot.srgbView->Desc().mipCount, 2u);
    // A failing rebuild leaves the slot as it was.
    platform::gpu::GpuView* before = slot.view;
    test::LastNullGpu()->FailCreationAt(2);
    EXPECT_FALSE(slot.RecreateViewsForMipRange(device, 0, 3));
    test::LastNullGpu()->FailCreationAt(0);
    EXPECT_EQ(slot.view, before);
    texture->Release();
}

TEST_F(AccessTestOneView, SelectingAViewTheDeviceDidNotMakeCreatesIt) {
    jxgl::CTexture* texture = device->CreateTexture(8, 8, 1, 0, 0);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->slot.srgbView, nullptr);
    texture->SelectShaderView(1);
    ASSERT_NE(texture->slot.srgbView, nullptr);
    EXPECT_EQ(texture->slot.srgbView->Desc().format, platform::gpu::kFormatR8G8B8A8UnormSrgb);
    EXPECT_TRUE(texture->slot.SrgbSelected());
    // Without the option and without a current view nothing changes.
    texture->slot.srgbView->Release();
    texture->slot.srgbView = nullptr;
    texture->slot.SelectView(device, 0);
    EXPECT_TRUE(texture->slot.SrgbSelected());
    texture->Release();
}

TEST(TextureMetadata, TheWalkFindsChunksByIdAndStopsAtTheLastChunkAndTheStorageEnd) {
    // {id, length in words, last} heads with their data.
    const uint8_t area[] = {3, 0, 1, 0, 0xAA, 0xAA, 0xAA, 0xAA,  // id 3, one word
                            8, 0, 0, 0,                          // id 8, no data
                            9, 0, 2, 1, 1, 2, 3, 4, 5, 6, 7, 8}; // id 9, two words, last
    jxgl::STextureSlot slot;
    slot.metadata = area;
    const void* data = nullptr;
    uint32_t bytes = 99;
    struct Case {
        uint16_t id;
        bool found;
        uint32_t offset, bytes;
    };
    const Case cases[] = {{3, true, 4, 4}, {8, true, 12, 0}, {9, true, 16, 8}, {4, false, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(slot.FindMetadataBlock(nullptr, c.id, &data, &bytes), c.found) << c.id;
        if (c.found) {
            EXPECT_EQ(static_cast<const uint8_t*>(data) - area, c.offset) << c.id;
            EXPECT_EQ(bytes, c.bytes) << c.id;
        }
    }
    EXPECT_EQ(slot.GetMetadataBlock(nullptr, 9), area + 16);
    // A chunk that runs past the storage's end is not handed out, nor anything after it.
    slot.metadataEnd = area + 20;
    EXPECT_FALSE(slot.FindMetadataBlock(nullptr, 9, &data, &bytes));
    EXPECT_TRUE(slot.FindMetadataBlock(nullptr, 8, &data, &bytes));
    slot.metadataEnd = area + 10;
    EXPECT_FALSE(slot.FindMetadataBlock(nullptr, 8, &data, &bytes));
}

} // namespace resource_access_test
