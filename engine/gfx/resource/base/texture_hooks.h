#pragma once
// The three replaceable hooks behind texture creation, each with its own user data: the
// format description of a pixel format, the decision whether a depth render texture gets a
// readable copy, and the allocation of every 2D texture resource. The device starts with
// the defaults; an application may install its own (a streaming system that pools
// resources, a tool that wants no copies).
//
//   jxgl::STextureHooks& hooks = device->TextureHooks();
//   hooks.allocateTexture = MyPool::Allocate;
//   hooks.allocateUser = &pool;

#include "engine/gfx/resource/base/format_tables.h"
#include "platform/gpu/gpu_device.h"

#include <cstdint>

namespace jxgl {

/// What the allocation hook receives: the device, a complete 2D description and the
/// initial data (one entry per subresource) or null.
struct STexture2DRequest {
    platform::gpu::IGpuDevice* device = nullptr;
    platform::gpu::TextureDesc desc;
    const platform::gpu::SubresourceData* initialData = nullptr;
};

/// What the depth-copy hook receives when a render texture is made.
struct SRenderTextureRequest {
    uint32_t kind = 0;  ///< 0 single texture, 3 array
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t layerCount = 1;
    uint32_t mipCount = 1;
    uint32_t pixelFormat = 0;
    uint32_t zero = 0;
    uint32_t multisample = 0;
    uint32_t srgbMode = 0;
    uint8_t fixed0 = 0;
    uint8_t fixed1 = 1;
    uint8_t unorderedAccess = 0;
};

using DescribeFormatHookFn = uint32_t (*)(SFormatDesc* out, const uint32_t* pixelFormat, void* user);
using DepthCopyHookFn = uint32_t (*)(uint8_t* wantCopy, const SRenderTextureRequest* request, void* user);
using AllocateTextureHookFn = platform::HResult (*)(platform::gpu::GpuTexture** out, const STexture2DRequest* request,
                                                    void* user);

/// Asks for a readable copy of depth render textures of kind 0 or 3.
uint32_t DefaultDepthCopyHook(uint8_t* wantCopy, const SRenderTextureRequest* request, void* user);
/// Creates the texture on the request's device.
platform::HResult DefaultAllocateTextureHook(platform::gpu::GpuTexture** out, const STexture2DRequest* request,
                                             void* user);

/// The device's hooks.
struct STextureHooks {
    DescribeFormatHookFn describeFormat = DescribeFormatFromTable;
    void* describeUser = nullptr;
    DepthCopyHookFn depthCopy = DefaultDepthCopyHook;
    void* depthCopyUser = nullptr;
    AllocateTextureHookFn allocateTexture = DefaultAllocateTextureHook;
    void* allocateUser = nullptr;
};

} // namespace jxgl
