#pragma once
// The records the graphics device is created and set up with, and their defaults.
//
//   jxgl::DeviceCreateParams params;
//   jxgl::InitDeviceCreateParams(params);
//   params.runtime.window = window;
//   jxgl::CGraphicsDevice* device = jxgl::CreateGraphicsDevice(&params, nullptr);
//   jxgl::DisplayParams display;         // 640 x 480 by default
//   device->Setup(display, nullptr);

#include "platform/base/result.h"

#include <cstdint>

namespace platform::gpu {
class IGpuDevice;
class IGpuContext;
class IGpuSwapChain;
}

namespace jxgl {

class IMemoryAllocator;
class IDeviceErrorListener;
class CGraphicsDevice;

/// Stack depth and state-object cache capacities of a context.
struct ContextConfig {
    uint32_t stackDepth = 32;
    uint32_t samplerCacheCapacity = 100;
    uint32_t rasterizerCacheCapacity = 100;
    uint32_t blendCacheCapacity = 100;
    uint32_t depthStencilCacheCapacity = 100;
};

/// What a context creates: batch, queries and, on the recording side, the command stream.
struct ContextResourceConfig {
    uint32_t batchVertexCapacity = 1024;
    uint32_t timestampQueriesPerFrame = 16;
    uint32_t commandBufferBytes = 4194304;
    uint32_t lowWaterBytes = 262144;
    uint32_t largeCommandsPerFlush = 32;
    uint32_t ringSize = 128;
    uint32_t dispatcherPriority = 3;
    uint32_t dispatcherStackBytes = 65536;
    uint32_t fencesPerFrame = 8;
    uint32_t pendingCapacity = 1024;
    uint8_t markersAtExecution = 0;
    uint8_t replayOnImmediate = 0;
    uint8_t noAnnotation = 0;  ///< use the marker functions in place of the annotation interface
    uint32_t pipelineStatisticsQueriesPerFrame = 0;
};
static_assert(sizeof(ContextResourceConfig) == 48, "the resource configuration is 48 bytes");

/// A display mode (the target resize of Setup).
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshNumerator = 0;
    uint32_t refreshDenominator = 0;
    uint32_t format = 0;
    uint32_t scanlineOrdering = 0;
    uint32_t scaling = 0;
    friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

/// What Setup may change later.
struct DeviceRuntimeParams {
    uint64_t window = 0;  ///< the game window (an opaque handle of the window layer)
    uint32_t frameCount = 4;
    ContextResourceConfig resources;
    uint8_t windowed = 1;
    uint8_t lockMappedAccess = 0;
    uint8_t alwaysOffscreen = 0;
    int32_t output = -1;  ///< output for full screen; -1 none
    uint32_t modeFlags = 0;
    DisplayMode mode;
    uint32_t swapChainFlags = 0;
    int32_t bufferWidth = 0;
    int32_t bufferHeight = 0;
};

/// The default target of Present.
struct PresentParams {
    uint8_t enabled = 0;
    platform::gpu::IGpuSwapChain* swapChain = nullptr;
};

/// Makes the GPU device of a set-up (the backend chosen at start-up).
using GpuDeviceFactory = platform::HResult (*)(platform::gpu::IGpuDevice** out);

/// The creation record of the device (copied whole into it).
struct DeviceCreateParams {
    uint64_t adapter = 0;  ///< adapter index + 1; 0 = the default
    uint32_t createFlags = 0;
    ContextConfig contextConfig;
    CGraphicsDevice* existingDevice = nullptr;
    IMemoryAllocator* loaderAllocator = nullptr;
    IMemoryAllocator* contextAllocator = nullptr;
    uint32_t viewOptions = 1;  ///< bit 0: textures get both shader views
    uint64_t subclassWindow = 0;
    uint32_t setupFlags = 0;   ///< bit 0: subclass the window procedure
    uint8_t multithreadProtect = 0;
    const uint32_t* featureLevels = nullptr;
    uint32_t featureLevelCount = 0;
    platform::gpu::IGpuDevice* externalDevice = nullptr;
    platform::gpu::IGpuContext* externalContext = nullptr;
    platform::gpu::IGpuSwapChain* externalSwapChain = nullptr;
    IDeviceErrorListener* errorListener = nullptr;
    DeviceRuntimeParams runtime;
    PresentParams presentParams;
    /// The GPU backend that Setup creates the device with when none is adopted; none = the
    /// null backend.
    GpuDeviceFactory gpuFactory = nullptr;
};

/// The first argument of Setup.
struct DisplayParams {
    int32_t width = 640;
    int32_t height = 480;
    int32_t bufferCount = 2;
    int32_t colorFormat = 1;
    int32_t depthFormat = 5;  ///< 125 = no depth target
    int32_t presentInterval = 1;
    int32_t reserved = 9;     ///< carried along, not read by the device
    int32_t multisample = 0;  ///< 0, 1, 2 for 1, 2, 4 samples
    int32_t depthWidth = 640;
    int32_t depthHeight = 480;
    int32_t depthAsTexture = 0;
    int32_t srgb = 1;
};

/// Fills a creation record with its defaults (the GPU backend chosen at start-up).
void InitDeviceCreateParams(DeviceCreateParams& params);

/// The GPU backend the program chose at start-up: the factory InitDeviceCreateParams puts
/// into every creation record (none: the null backend). Set once, before the engine starts.
void SetStartupGpuDeviceFactory(GpuDeviceFactory factory);

} // namespace jxgl
