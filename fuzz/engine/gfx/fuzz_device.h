#pragma once
// Set-up shared by the fuzz targets that need a graphics device: core services in an 8 MiB
// block and a null-backend device set up once per process (null when set-up failed), and
// the end of each input.

#include "engine/core/services/core_services.h"
#include "engine/gfx/graphics_device.h"

#include <cstddef>
#include <vector>

namespace fuzz_device {

/// The services and the device of the process.
struct World {
    World() : block(std::size_t{8} << 20) {
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        jxgl::DeviceCreateParams params;
        jxgl::InitDeviceCreateParams(params);
        params.runtime.frameCount = 1;
        params.runtime.resources.commandBufferBytes = 65536;
        params.runtime.resources.lowWaterBytes = 8192;
        params.runtime.resources.ringSize = 4;
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        jxgl::DisplayParams display;
        if (device != nullptr && !device->Setup(display, nullptr)) {
            device->Release();
            device = nullptr;
        }
    }
    ~World() {
        if (device != nullptr) device->Release();
        if (services != nullptr) services->Release();
    }
    std::vector<std::byte> block;
    jxgl::CCoreServices* services = nullptr;
    jxgl::CGraphicsDevice* device = nullptr;
};

/// Made on first use.
inline World& TheWorld() {
    static World world;
    return world;
}

/// Ends an input: waits until the dispatcher has replayed everything the input recorded and
/// destroys what waited for that, so a fault of the replay shows on the input that caused it
/// rather than on a later one.
inline void Settle() {
    jxgl::CGraphicsDevice* device = TheWorld().device;
    if (device == nullptr) return;
    device->WaitStreamMarker(device->InsertStreamMarker());
    device->CollectRetired();
    if (device->RetiredCount() != 0) __builtin_trap();  // replayed, yet still kept
}

} // namespace fuzz_device
