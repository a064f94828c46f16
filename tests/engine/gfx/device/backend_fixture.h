#pragma once
// Test support: device tests that run on each GPU backend, the null device and the OpenGL
// device (headless, EGL surfaceless). They read no pixels; on a machine where no headless
// GL 4.5 context can be made the GL runs skip with the reason.
//
//   class StreamTest : public test::BackendDeviceTest {};
//   TEST_P(StreamTest, ...) { ASSERT_TRUE(Make()); ... }
//   IRONVALE_ON_EACH_GPU_BACKEND(StreamTest);

#include "platform/gpu/gl_gpu_device.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <cstdio>
#include <string>

namespace test {

/// The GPU backend a device test runs on.
enum class GpuBackend { Null, Gl };

/// The factory of a headless GL device; prints why when none can be made.
inline platform::HResult GlGpuFactory(platform::gpu::IGpuDevice** out) {
    std::string error;
    *out = platform::gpu::CreateGlGpuDevice({}, &error);
    if (*out == nullptr) std::fprintf(stderr, "GL device: %s\n", error.c_str());
    return *out != nullptr ? platform::S_OK : platform::E_FAIL;
}

class BackendDeviceTest : public DeviceTest, public testing::WithParamInterface<GpuBackend> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        std::string why;
        if (GetParam() == GpuBackend::Gl && !platform::gpu::GlHeadlessAvailable(&why)) {
            GTEST_SKIP() << "no headless GL 4.5 context: " << why;
        }
    }
    /// Creates and sets up the device on the test's backend.
    bool Make(jxgl::DeviceCreateParams params = SmallDeviceParams()) {
        if (GetParam() == GpuBackend::Gl) params.gpuFactory = GlGpuFactory;
        return DeviceTest::Make(params);
    }
    /// The null device of a null run (its call log and counters); null on GL.
    platform::gpu::NullGpuDevice* NullGpu() const { return GetParam() == GpuBackend::Null ? LastNullGpu() : nullptr; }
};

inline std::string GpuBackendName(const testing::TestParamInfo<GpuBackend>& info) {
    return info.param == GpuBackend::Gl ? "Gl" : "Null";
}

} // namespace test

/// Runs every TEST_P of a suite once per GPU backend.
#define IRONVALE_ON_EACH_GPU_BACKEND(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Backends, suite, testing::Values(test::GpuBackend::Null, test::GpuBackend::Gl), \
                             test::GpuBackendName)
