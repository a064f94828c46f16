#pragma once
// The GL backend's inner pieces shared by its sources (gl_gpu_device.h is the outside view):
// the thread that owns the GL context, the references queued work holds, and the objects
// the device makes with the GL names they own.

#include "platform/gpu/gl_gpu_device.h"

#include "platform/gpu/gl_formats.h"
#include "platform/gpu/gl_stream_output.h"
#include "platform/gpu/shader_blob.h"

#define EGL_EGLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <pthread.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace platform::gpu {

namespace gl_detail {

class Device;

/// One GL call or a run of them, executed on the GL thread.
using Work = std::function<void()>;

/// The thread that owns the GL context: runs queued work in order. Its queue lives in a
/// block the thread itself shares, so the object that started it may end on the thread
/// (the last reference of the GL objects dropped inside queued work) and detach it.
class GlThread {
public:
    GlThread() = default;
    ~GlThread() { Stop(); }

    /// Starts the thread and runs `setup` on it first; answers what setup answered.
    /// `teardown` runs on the thread after the last work when it is stopped.
    bool Start(const std::function<bool()>& setup, std::function<void()> teardown) {
        m_shared->teardown = std::move(teardown);
        bool ok = false;
        m_thread = std::thread([shared = m_shared, &setup, &ok] {
            pthread_setname_np(pthread_self(), "GpuGlThread");
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                shared->id = std::this_thread::get_id();
            }
            // The caller's `ok` is gone once it has seen `started`: the thread keeps its own
            // result (reading the caller's could skip the loop and leave every call waiting).
            const bool started = setup();
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                ok = started;
                shared->started = true;
                if (!started) shared->stop = true;
            }
            shared->changed.notify_all();
            if (started) Loop(*shared);
        });
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->changed.wait(lock, [this] { return m_shared->started; });
        const bool answer = ok;
        lock.unlock();
        if (!answer) m_thread.join();
        return answer;
    }
    /// Runs what is queued, then the teardown, and joins the thread (from another thread).
    void Stop() {
        if (!m_thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->stop = true;
        }
        m_shared->changed.notify_all();
        m_thread.join();
    }
    /// On the GL thread itself: runs what is queued now, drops the teardown (the caller
    /// tears the context down itself) and lets the thread end when its current work returns.
    void StopFromWithin() {
        RunPending();
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->stop = true;
            m_shared->teardown = nullptr;
        }
        m_thread.detach();
    }
    bool OnThread() const { return std::this_thread::get_id() == m_shared->id; }
    /// Queues work (runs it at once on the GL thread itself).
    void Post(Work work) {
        if (OnThread()) {
            work();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            m_shared->queue.push_back(std::move(work));
        }
        m_shared->changed.notify_all();
    }
    /// Runs work after everything queued and waits for it.
    void Call(const Work& work) {
        if (OnThread()) {
            work();
            return;
        }
        bool done = false;
        Post([&] {
            work();
            std::lock_guard<std::mutex> lock(m_shared->mutex);
            done = true;
        });
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->changed.wait(lock, [&] { return done; });
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Work> queue;
        std::thread::id id;
        bool started = false;
        bool stop = false;
        std::function<void()> teardown;
    };
    /// Pops one queued work; false when there is none.
    static bool Pop(Shared& shared, Work* work) {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.queue.empty()) return false;
        *work = std::move(shared.queue.front());
        shared.queue.pop_front();
        return true;
    }
    void RunPending() {
        Work work;
        while (Pop(*m_shared, &work)) {
            work();
            work = nullptr;
        }
    }
    static void Loop(Shared& shared) {
        for (;;) {
            Work work;
            {
                std::unique_lock<std::mutex> lock(shared.mutex);
                shared.changed.wait(lock, [&] { return shared.stop || !shared.queue.empty(); });
                if (shared.queue.empty()) break;  // stopping with nothing left
                work = std::move(shared.queue.front());
                shared.queue.pop_front();
            }
            work();
            work = nullptr;  // the references it held drop here, before waiters wake
            shared.changed.notify_all();
        }
        std::function<void()> teardown;
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            teardown = std::move(shared.teardown);
        }
        if (teardown) teardown();
    }
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::thread m_thread;
};

/// A reference held by queued work (released when the work is destroyed).
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : m_object(object) {
        if (m_object != nullptr) m_object->AddRef();
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref& operator=(const Ref& other) {
        Ref copy(other);
        std::swap(m_object, copy.m_object);
        return *this;
    }
    ~Ref() {
        if (m_object != nullptr) m_object->Release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }

private:
    T* m_object = nullptr;
};

struct Core;

/// The device's shared core, which every object it makes holds.
std::shared_ptr<Core> CoreOf(Device* device);

/// Deletes an object's GL name on the core's thread (at once when called there).
void DeleteOnGlThread(const std::shared_ptr<Core>& core, Work work);

class Buffer final : public GpuBuffer {
public:
    Buffer(Device* device, const BufferDesc& desc) : GpuBuffer(desc), core(CoreOf(device)) {}
    ~Buffer() override;
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    GLuint name = 0;
    std::vector<uint8_t> staging;  // what a map hands out
    GLuint feedback = 0;  // the transform feedback that last captured into it (GL thread)
};

class Texture final : public GpuTexture {
public:
    Texture(Device* device, const TextureDesc& desc) : GpuTexture(desc), core(CoreOf(device)) {}
    ~Texture() override {
        const GLuint n = name;
        DeleteOnGlThread(core, [n] {
            if (n != 0) glDeleteTextures(1, &n);
        });
    }
    GLenum Target() const {
        if (m_desc.dimension == TextureDimension::Texture3D) return GL_TEXTURE_3D;
        if (m_desc.dimension == TextureDimension::Texture1D) return m_desc.arraySize > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
        if ((m_desc.miscFlags & kMiscTextureCube) != 0) return m_desc.arraySize > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP;
        if (m_desc.sampleCount > 1) return GL_TEXTURE_2D_MULTISAMPLE;
        return m_desc.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    }
    uint32_t Mips() const { return m_desc.mipLevels; }
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    GLuint name = 0;
    GlFormat format;
    std::vector<std::vector<uint8_t>> staging;  // per subresource, while mapped
};

class View final : public GpuView {
public:
    View(Device* device, ViewKind kind, GpuObject* resource, const ViewDesc& desc)
        : GpuView(kind, resource, desc), core(CoreOf(device)) {}
    ~View() override {
        const GLuint n = ownName;
        DeleteOnGlThread(core, [n] {
            if (n != 0) glDeleteTextures(1, &n);
        });
    }
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    GLuint name = 0;      // the texture (or texture view) a sampler or target sees
    GLuint ownName = 0;   // a texture view this view made
    uint32_t mip = 0;
    uint32_t slice = 0;
    bool layered = false;
    GLenum attachment = GL_COLOR_ATTACHMENT0;
    GLenum imageFormat = 0;  // unordered-access views of textures: the image unit's format
    // Buffer views: the bytes they see. A structured or raw view is bound as a storage
    // buffer; a typed shader-resource view is a buffer texture (`name`).
    uint64_t byteOffset = 0;
    uint64_t byteSize = 0;
    bool storage = false;
};

class StateObject final : public GpuStateObject {
public:
    StateObject(Device* device, ObjectKind kind) : GpuStateObject(kind), core(CoreOf(device)) {}
    ~StateObject() override {
        const GLuint n = sampler;
        DeleteOnGlThread(core, [n] {
            if (n != 0) glDeleteSamplers(1, &n);
        });
    }
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    RasterizerDesc rasterizer;
    BlendDesc blend;
    DepthStencilDesc depthStencil;
    GLuint sampler = 0;
};

class Shader final : public GpuShader {
public:
    Shader(Device* device, ShaderStage stage) : GpuShader(stage), core(CoreOf(device)) {}
    void SetLinkedReflection(ShaderReflection reflection) {
        m_linked = std::make_shared<const ShaderReflection>(std::move(reflection));
    }
    ~Shader() override {
        const GLuint n = program;
        DeleteOnGlThread(core, [n] {
            if (n != 0) glDeleteProgram(n);
        });
    }
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    GLuint program = 0;
    // Geometry programs with stream output: whether they capture, the primitives captured
    // (GL_POINTS, GL_LINES or GL_TRIANGLES) and whether nothing is rasterized.
    bool captures = false;
    GLenum captureMode = GL_TRIANGLES;
    bool rasterizerDiscard = false;
};

struct LayoutElement {
    GLuint location = 0;
    uint32_t slot = 0;
    uint32_t offset = 0;
    uint32_t format = 0;
    uint32_t divisor = 0;
};

class InputLayout final : public GpuInputLayout {
public:
    explicit InputLayout(Device* device) : core(CoreOf(device)) {}
    ~InputLayout() override {
        const GLuint n = vao;
        DeleteOnGlThread(core, [n] {
            if (n != 0) glDeleteVertexArrays(1, &n);
        });
    }
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    GLuint vao = 0;
    std::vector<LayoutElement> elements;
};

class Query final : public GpuQuery {
public:
    Query(Device* device, QueryType type) : GpuQuery(type), core(CoreOf(device)) {}
    ~Query() override {
        const GLuint n = name;
        GLsync f = fence;
        std::array<GLuint, 11> c;
        std::copy(std::begin(counters), std::end(counters), c.begin());
        DeleteOnGlThread(core, [n, f, c] {
            if (n != 0) glDeleteQueries(1, &n);
            if (f != nullptr) glDeleteSync(f);
            if (c[0] != 0) glDeleteQueries(static_cast<GLsizei>(c.size()), c.data());
        });
    }
    std::shared_ptr<Core> core;  // keeps the GL thread alive while the object lives
    GLuint name = 0;
    GLsync fence = nullptr;
    bool issued = false;
    GLuint counters[11] = {};  // pipeline statistics: one GL query per counter
};

class CommandList final : public GpuCommandList {
public:
    std::vector<Work> calls;
};

// --- the executor: GL state from the interface's state, on the GL thread -------------------

constexpr uint32_t kSlotsPerStage = 16;
constexpr uint32_t kConstantSlotsPerStage = 14;
constexpr uint32_t kUnorderedAccessSlots = 8;
constexpr uint32_t kStorageResourceSlotsPerStage = 12;

/// The GL counters of a pipeline-statistics query, in the order of PipelineStatistics'
/// fields (input-assembler vertices and primitives, vertex, geometry invocations and
/// primitives, clipper input and output, pixel, hull (patches), domain and compute).
constexpr GLenum kStatisticsTargets[11] = {
    GL_VERTICES_SUBMITTED_ARB,        GL_PRIMITIVES_SUBMITTED_ARB,
    GL_VERTEX_SHADER_INVOCATIONS_ARB, GL_GEOMETRY_SHADER_INVOCATIONS,
    GL_GEOMETRY_SHADER_PRIMITIVES_EMITTED_ARB, GL_CLIPPING_INPUT_PRIMITIVES_ARB,
    GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, GL_FRAGMENT_SHADER_INVOCATIONS_ARB,
    GL_TESS_CONTROL_SHADER_PATCHES_ARB, GL_TESS_EVALUATION_SHADER_INVOCATIONS_ARB,
    GL_COMPUTE_SHADER_INVOCATIONS_ARB,
};

} // namespace gl_detail

} // namespace platform::gpu
