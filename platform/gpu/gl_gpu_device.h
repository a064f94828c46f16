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
// table (constant buffer b of stage s: uniform binding s * 14 + b; texture, typed buffer
// and sampler t of stage s: unit s * 16 + t, t < 16; structured or raw buffer t of stage s:
// storage-buffer binding 8 + s * 12 + t, t < 12; unordered-access slot u < 8, of the compute
// stage or the output merger: image unit u for a texture, storage-buffer binding u for a
// buffer), with a memory barrier after each dispatch and after draws while such views are
// bound, B8G8R8A8 data swizzled at upload and read-back, the depth-bias clamp through the
// driver's offset-clamp extension, pipeline statistics through the driver's statistics
// queries (zeros without them). Stream output is transform feedback: the geometry program
// gains capture outputs (gl_stream_output.h), a capture begins at the first draw after the
// targets are set and pauses between draws, and DrawAuto draws what the last capture into
// vertex buffer 0 wrote; a new capture starts at the targets' offsets (an offset of
// 0xFFFFFFFF counts as 0), and only stream 0 is rasterized. Display modes: a headless device
// lists the common sizes of a 1920x1080 screen at 60 Hz, a desktop device those of its
// window's display. Programs are the project's program containers whose code chunk is
// GLSL 4.50.
//
//   std::string error;
//   platform::gpu::IGpuDevice* gpu = platform::gpu::CreateGlGpuDevice({}, &error);  // headless
//   ... CreateGlGpuDevice({.desktop = true}, &error) on a desktop: presents into windows
//   if (gpu == nullptr) ... error says why (no EGL device, a missing extension, a GL error) ...

#include "platform/gpu/gpu_device.h"

#include <string>

namespace platform::gpu {

/// Where the GL device draws.
struct GlDeviceOptions {
    /// Null: no window of the caller's (see `desktop`). Otherwise the SDL window
    /// (SDL_Window*, made with SDL_WINDOW_OPENGL) the context is made for; swap chains
    /// whose description names no window present to it.
    void* sdlWindow = nullptr;
    /// False: headless, through EGL's surfaceless platform (swap chains present nowhere).
    /// True (a desktop run): the context is made through SDL on a hidden window of the
    /// device's own, and each swap chain presents into the window its description names
    /// (the window layer's handle, which is the SDL window id; the window layer makes its
    /// windows GL-capable). Needs a display.
    bool desktop = false;
};

/// Makes the GL device with one reference; null, with one line saying why in `error`, when
/// no context can be made, a needed extension is missing or GL reports an error.
IGpuDevice* CreateGlGpuDevice(const GlDeviceOptions& options, std::string* error);

/// Whether a headless GL 4.5 core context can be made here; when not, `why` says so.
bool GlHeadlessAvailable(std::string* why);

/// The GL renderer's name ("llvmpipe ..."), for reports; empty for another device.
std::string GlRendererName(IGpuDevice* device);

} // namespace platform::gpu
