#pragma once
// The OpenGL 4.5 core backend of the GPU device interface.
//
// One thread ("GpuGlThread") owns the GL context and runs every GL call, in the order the
// interface's calls were made: calls that answer something (creation, Map, GetData) wait
// for it; state, draw and present calls are queued. The immediate context executes on that
// thread; deferred contexts keep their calls as a list that ExecuteCommandList queues whole.
//
// The Windows graphics API's conventions are kept, not approximated: depth 0..1 and a
// top-left origin (clip control), typeless formats and sRGB views through immutable
// storage and texture views, write-discard maps through buffer invalidation and
// no-overwrite maps through unsynchronized maps, register slots through one fixed binding
// table (constant buffer b of stage s: uniform binding s * 14 + b; texture and sampler t of
// stage s: unit s * 16 + t, t < 16), B8G8R8A8 data swizzled at upload and read-back.
// Programs are the project's program containers whose code chunk is GLSL 4.50.
//
//   std::string error;
//   platform::gpu::IGpuDevice* gpu = platform::gpu::CreateGlGpuDevice({}, &error);  // headless
//   if (gpu == nullptr) ... error says why (no EGL device, a missing extension, a GL error) ...

#include "platform/gpu/gpu_device.h"

#include <string>

namespace platform::gpu {

/// Where the GL device draws.
struct GlDeviceOptions {
    /// Null: headless, through EGL's surfaceless platform (swap chains present nowhere).
    /// Otherwise the SDL window (SDL_Window*) a desktop GL context is made for; its swap
    /// chain presents to that window.
    void* sdlWindow = nullptr;
};

/// Makes the GL device with one reference; null, with one line saying why in `error`, when
/// no context can be made, a needed extension is missing or GL reports an error.
IGpuDevice* CreateGlGpuDevice(const GlDeviceOptions& options, std::string* error);

/// Whether a headless GL 4.5 core context can be made here; when not, `why` says so.
bool GlHeadlessAvailable(std::string* why);

/// The GL renderer's name ("llvmpipe ..."), for reports; empty for another device.
std::string GlRendererName(IGpuDevice* device);

} // namespace platform::gpu
