// The GL backend where the build had no GL, EGL or SDL2 development files: it never makes a
// device and says why.

#include "platform/gpu/gl_gpu_device.h"

namespace platform::gpu {

namespace {
constexpr const char* kReason = "this build has no OpenGL backend (no GL, EGL or SDL2 development files)";
}

IGpuDevice* CreateGlGpuDevice(const GlDeviceOptions&, std::string* error) {
    if (error != nullptr) *error = kReason;
    return nullptr;
}

bool GlHeadlessAvailable(std::string* why) {
    if (why != nullptr) *why = kReason;
    return false;
}

std::string GlRendererName(IGpuDevice*) { return {}; }

} // namespace platform::gpu
