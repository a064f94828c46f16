// The OpenGL 4.5 core GPU device (see gl_gpu_device.h): the GL context and its thread, the
// device's start, the contexts' queueing of calls and deferred contexts as call lists.
// Resources are made in gl_resources.cpp, draws and copies recorded in gl_draws.cpp, queries
// in gl_queries.cpp, presenting in gl_presentation.cpp; the executor is gl_executor.h.

#include "platform/gpu/gl_device_internal.h"

namespace platform::gpu {

namespace gl_detail {

/// The executor of the device whose GL thread this is (null on other threads).
thread_local Executor* t_executor = nullptr;

bool CheckGl(const char* what) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return false;
    std::fprintf(stderr, "[gpu] GL error 0x%04X after %s\n", e, what);
    return true;
}

void DeleteOnGlThread(const std::shared_ptr<Core>& core, Work work) { core->thread.Post(std::move(work)); }

std::shared_ptr<Core> CoreOf(Device* device) { return device->SharedCore(); }

Context::Context(Device* device, bool immediate) : m_device(device), m_immediate(immediate) {
    if (!m_immediate) m_device->AddRef();
}

Context::~Context() {
    m_list.clear();
    m_boundColour = Ref<View>();
    m_boundDepth = Ref<View>();
    if (!m_immediate) m_device->Release();
}

void Context::Emit(Work work) {
    if (m_immediate) {
        m_device->Thread().Post(std::move(work));
    } else {
        m_list.push_back(std::move(work));
    }
}

void Context::Flush() {
    Emit([] { glFlush(); });
}

HResult Context::FinishCommandList(bool, GpuCommandList** out) {
    if (m_immediate || out == nullptr) return kErrorInvalidCall;
    auto* list = new CommandList();
    list->calls = std::move(m_list);
    m_list.clear();
    *out = list;
    return S_OK;
}

void Context::ExecuteCommandList(GpuCommandList* list, bool) {
    if (!m_immediate || list == nullptr) return;
    Ref<CommandList> l(static_cast<CommandList*>(list));
    m_device->Thread().Post([l] {
        for (const Work& call : l->calls) call();
    });
}

namespace {

void DebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message, const void*) {
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH) std::fprintf(stderr, "[gpu] GL: %s\n", message);
}

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))), name) == 0) return true;
    }
    return false;
}

/// Makes a headless EGL context current on the calling thread.
bool MakeHeadlessContext(EGLDisplay* display, EGLContext* context, std::string* error) {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getDisplay == nullptr) {
        *error = "EGL has no platform displays (eglGetPlatformDisplayEXT missing)";
        return false;
    }
    *display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (*display == EGL_NO_DISPLAY || eglInitialize(*display, &major, &minor) != EGL_TRUE) {
        *error = "no EGL device: the surfaceless platform could not be initialised";
        *display = EGL_NO_DISPLAY;
        return false;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        *error = "EGL cannot bind the desktop OpenGL API";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    *context = eglCreateContext(*display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (*context == EGL_NO_CONTEXT) {
        char line[96];
        std::snprintf(line, sizeof line, "EGL cannot make an OpenGL 4.5 core context (error 0x%04X)", eglGetError());
        *error = line;
        return false;
    }
    if (eglMakeCurrent(*display, EGL_NO_SURFACE, EGL_NO_SURFACE, *context) != EGL_TRUE) {
        *error = "EGL cannot make the context current without a surface";
        return false;
    }
    return true;
}

} // namespace

bool Device::Start(const GlDeviceOptions& options, std::string* error) {
    Core& core = *m_core;
    core.window = options.sdlWindow;
    if (core.window == nullptr && options.desktop) {
        // The context's own window is made here, on the caller's thread, where the window
        // layer makes its windows; the context is made current on the GL thread.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error != nullptr) *error = std::string("no display: SDL video could not start: ") + SDL_GetError();
            return false;
        }
        core.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (core.window == nullptr) {
            if (error != nullptr) *error = std::string("SDL cannot make an OpenGL window: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        core.ownsWindow = true;
    }
    std::string reason;
    const auto setUp = [&] {
            if (core.window == nullptr) {
                if (!MakeHeadlessContext(&core.display, &core.context, &reason)) return false;
            } else {
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
                SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
                core.sdlContext = SDL_GL_CreateContext(static_cast<SDL_Window*>(core.window));
                core.presentedWindow = core.window;
                if (core.sdlContext == nullptr) {
                    reason = std::string("SDL cannot make an OpenGL 4.5 core context: ") + SDL_GetError();
                    return false;
                }
            }
            m_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            GLint major = 0, minor = 0;
            glGetIntegerv(GL_MAJOR_VERSION, &major);
            glGetIntegerv(GL_MINOR_VERSION, &minor);
            if (major * 10 + minor < 45) {
                reason = "OpenGL " + std::to_string(major) + "." + std::to_string(minor) + " is older than 4.5";
                return false;
            }
            // Block-compressed textures are part of the data: without them nothing loads.
            for (const char* extension : {"GL_EXT_texture_compression_s3tc", "GL_ARB_texture_compression_rgtc",
                                          "GL_ARB_texture_compression_bptc"}) {
                if (!HasExtension(extension)) {
                    reason = std::string("the GL driver lacks ") + extension + " (block-compressed textures)";
                    return false;
                }
            }
            GLint bindings = 0;
            glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
            if (bindings < static_cast<GLint>(kShaderStageCount * kConstantSlotsPerStage)) {
                reason = "the GL driver has " + std::to_string(bindings) + " uniform buffer bindings, fewer than 84";
                return false;
            }
            // Pipeline statistics: core in 4.6, an extension on 4.5 drivers; without it the
            // queries answer zeros.
            m_pipelineStatistics = major * 10 + minor >= 46 || HasExtension("GL_ARB_pipeline_statistics_query");
            GLint alignment = 0;
            glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &alignment);
            m_storageAlignment = static_cast<uint32_t>(std::max(alignment, 1));
            glGetIntegerv(GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT, &alignment);
            m_textureBufferAlignment = static_cast<uint32_t>(std::max(alignment, 1));
            glEnable(GL_DEBUG_OUTPUT);
            glDebugMessageCallback(DebugMessage, nullptr);
            // The depth-bias clamp: core in 4.6, an extension on 4.5 drivers.
            const char* clampName = HasExtension("GL_ARB_polygon_offset_clamp")   ? "glPolygonOffsetClamp"
                                    : HasExtension("GL_EXT_polygon_offset_clamp") ? "glPolygonOffsetClampEXT"
                                                                                  : nullptr;
            PolygonOffsetClampFn clamp = nullptr;
            if (clampName != nullptr) {
                clamp = reinterpret_cast<PolygonOffsetClampFn>(
                    core.window == nullptr ? reinterpret_cast<void*>(eglGetProcAddress(clampName))
                                           : SDL_GL_GetProcAddress(clampName));
            }
            core.executor.Init(clamp);
            t_executor = &core.executor;
            if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
                char line[80];
                std::snprintf(line, sizeof line, "GL error 0x%04X while setting the context up", e);
                reason = line;
                return false;
            }
            return true;
    };
    // A set-up that fails destroys what it made on the thread that made it.
    const bool ok = core.thread.Start(
        [&] {
            if (setUp()) return true;
            core.DestroyContext();
            return false;
        },
        [&core] { core.DestroyContext(); });
    if (!ok) {
        if (error != nullptr) *error = reason;
        return false;
    }
    core.running = true;
    m_immediate = new Context(this, true);
    return true;
}

} // namespace gl_detail

IGpuDevice* CreateGlGpuDevice(const GlDeviceOptions& options, std::string* error) {
    auto* device = new gl_detail::Device();
    if (!device->Start(options, error)) {
        device->Release();
        return nullptr;
    }
    return device;
}

bool GlHeadlessAvailable(std::string* why) {
    static std::once_flag once;
    static bool available = false;
    static std::string reason;
    std::call_once(once, [] {
        IGpuDevice* device = CreateGlGpuDevice({}, &reason);
        available = device != nullptr;
        if (device != nullptr) device->Release();
    });
    if (!available && why != nullptr) *why = reason;
    return available;
}

std::string GlRendererName(IGpuDevice* device) {
    auto* gl = dynamic_cast<gl_detail::Device*>(device);
    return gl != nullptr ? gl->Renderer() : std::string();
}

} // namespace platform::gpu
