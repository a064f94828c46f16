// The default texture creation hooks.

#include "engine/gfx/resource/base/texture_hooks.h"

namespace jxgl {

uint32_t DefaultDepthCopyHook(uint8_t* wantCopy, const SRenderTextureRequest* request, void* /*user*/) {
    if (request->fixed0 != 0 || request->fixed1 == 0) return 0;
    if (PixelFormatInfo(request->pixelFormat).depth && (request->kind == 0 || request->kind == 3)) *wantCopy = 1;
    return 0;
}

platform::HResult DefaultAllocateTextureHook(platform::gpu::GpuTexture** out, const STexture2DRequest* request,
                                             void* /*user*/) {
    if (request->device == nullptr) return platform::E_POINTER;
    return request->device->CreateTexture(request->desc, request->initialData, out);
}

} // namespace jxgl
