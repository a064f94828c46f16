// The OpenGL backend's lifetime: a device made and destroyed many times in a row ends its
// GL thread each time and never waits on a thread that ended; objects released after their
// device still delete their GL names on a live thread, which ends with the last of them; and
// the last reference dropped by queued work on the GL thread itself ends that thread too.
// Skipped, with the reason, where no headless GL 4.5 context can be made.

#include "platform/gpu/gl_gpu_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace gl_gpu_device_test {

namespace {

using namespace platform::gpu;

/// Threads of this process named "GpuGlThread".
int GlThreadCount() {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "GpuGlThread") ++count;
    }
    return count;
}

/// Waits (at most ten seconds) until `count` GL threads are left; answers the last count.
int WaitForGlThreads(int count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int now = GlThreadCount();
    while (now != count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = GlThreadCount();
    }
    return now;
}

class GlGpuDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!GlHeadlessAvailable(&why)) GTEST_SKIP() << "no headless GL 4.5 context: " << why;
        baseline = GlThreadCount();
    }
    /// A device, a render-target texture of `size` squared and its target view.
    void Make(uint32_t size) {
        std::string error;
        device = CreateGlGpuDevice({}, &error);
        ASSERT_NE(device, nullptr) << error;
        TextureDesc desc;
        desc.width = desc.height = size;
        desc.format = kFormatR8G8B8A8Unorm;
        desc.bindFlags = kBindRenderTarget;
        ASSERT_EQ(device->CreateTexture(desc, nullptr, &texture), platform::S_OK);
        ASSERT_EQ(device->CreateView(ViewKind::RenderTarget, texture, nullptr, &view), platform::S_OK);
        device->GetImmediateContext(&immediate);
    }
    /// The first texel of the texture after the queued work (a copy to staging and a read).
    uint32_t FirstTexel() {
        TextureDesc desc = texture->Desc();
        desc.usage = Usage::Staging;
        desc.bindFlags = 0;
        desc.cpuAccessFlags = kCpuAccessRead;
        GpuTexture* staging = nullptr;
        EXPECT_EQ(device->CreateTexture(desc, nullptr, &staging), platform::S_OK);
        if (staging == nullptr) return 0;
        immediate->CopyResource(staging, texture);
        MappedSubresource mapped;
        uint32_t texel = 0;
        if (platform::SUCCEEDED(immediate->Map(staging, 0, MapType::Read, 0, &mapped))) {
            texel = *static_cast<const uint32_t*>(mapped.data);
            immediate->Unmap(staging, 0);
        }
        staging->Release();
        return texel;
    }
    /// Releases the context, the view, the texture and the device; answers the device's count.
    uint32_t ReleaseAll() {
        SafeRelease(immediate);
        SafeRelease(view);
        SafeRelease(texture);
        const uint32_t count = device->Release();
        device = nullptr;
        return count;
    }
    int baseline = 0;
    IGpuDevice* device = nullptr;
    GpuTexture* texture = nullptr;
    GpuView* view = nullptr;
    IGpuContext* immediate = nullptr;
};

TEST_F(GlGpuDeviceTest, ADeviceMadeAndDestroyedRepeatedlyEndsItsThreadEachTime) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Make(32);
        EXPECT_EQ(GlThreadCount(), baseline + 1);
        const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        immediate->ClearRenderTargetView(view, colour);
        EXPECT_EQ(FirstTexel(), 0xFF0000FFu);
        EXPECT_EQ(ReleaseAll(), 0u);
        EXPECT_EQ(GlThreadCount(), baseline);
    }
}

TEST_F(GlGpuDeviceTest, ObjectsReleasedAfterTheirDeviceKeepTheThreadUntilTheLastOfThem) {
    Make(16);
    SafeRelease(immediate);
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    EXPECT_EQ(GlThreadCount(), baseline + 1);  // the view and the texture still have GL names
    SafeRelease(view);
    EXPECT_EQ(GlThreadCount(), baseline + 1);
    SafeRelease(texture);
    EXPECT_EQ(GlThreadCount(), baseline);
}

TEST_F(GlGpuDeviceTest, TheLastReferenceDroppedByQueuedWorkEndsTheThreadAndANewDeviceWorks) {
    // Queued clears hold the view; released here at once, its last reference (and with it
    // the device's thread) usually goes on the GL thread itself.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Make(512);
        const float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        for (int i = 0; i < 64; ++i) immediate->ClearRenderTargetView(view, colour);
        EXPECT_EQ(ReleaseAll(), 0u);
        EXPECT_EQ(WaitForGlThreads(baseline), baseline);
    }
    Make(8);
    const float colour[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    immediate->ClearRenderTargetView(view, colour);
    EXPECT_EQ(FirstTexel(), 0xFFFF0000u);
    EXPECT_EQ(ReleaseAll(), 0u);
}

} // namespace

} // namespace gl_gpu_device_test
