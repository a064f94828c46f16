#pragma once
// Test support: core services in a block and a graphics device created and set up on the
// null GPU backend with a small command stream, released (and checked for leaks) at the end.

#include "engine/gfx/graphics_device.h"
#include "platform/gpu/null_gpu_device.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

namespace test {

/// The null GPU device the last set-up made (the factory keeps it for the test).
inline platform::gpu::NullGpuDevice*& LastNullGpu() {
    static platform::gpu::NullGpuDevice* device = nullptr;
    return device;
}

inline platform::HResult NullGpuFactory(platform::gpu::IGpuDevice** out) {
    LastNullGpu() = platform::gpu::NullGpuDevice::Create();
    *out = LastNullGpu();
    return platform::S_OK;
}

/// Creation parameters of a small device: 64 KiB stream, 8 KiB low water, 4 segments.
inline jxgl::DeviceCreateParams SmallDeviceParams() {
    jxgl::DeviceCreateParams params;
    jxgl::InitDeviceCreateParams(params);
    params.gpuFactory = NullGpuFactory;
    params.runtime.frameCount = 2;
    jxgl::ContextResourceConfig& r = params.runtime.resources;
    r.commandBufferBytes = 65536;
    r.lowWaterBytes = 8192;
    r.ringSize = 4;
    r.fencesPerFrame = 2;
    r.timestampQueriesPerFrame = 2;
    r.pendingCapacity = 16;
    return params;
}

class DeviceTest : public testing::Test {
protected:
    void SetUp() override { LastNullGpu() = nullptr; }
    void TearDown() override {
        if (device != nullptr) {
            EXPECT_EQ(device->Release(), 0);
        }
        EXPECT_EQ(jxgl::GetGraphicsDevice(), nullptr);
    }
    /// Creates and sets up the device; false when either fails.
    bool Make(const jxgl::DeviceCreateParams& params = SmallDeviceParams()) {
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        if (device == nullptr) return false;
        jxgl::DisplayParams display;
        return device->Setup(display, nullptr);
    }
    /// Waits until everything recorded so far has been replayed.
    void Drain() { device->WaitStreamMarker(device->InsertStreamMarker()); }

    ServicesInBlock services{std::size_t{8} << 20};
    jxgl::CGraphicsDevice* device = nullptr;
};

} // namespace test
