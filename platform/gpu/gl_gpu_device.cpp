// The OpenGL 4.5 core GPU device (see gl_gpu_device.h): the GL thread, the objects, the
// immediate executor that turns the interface's state into GL state at each draw, deferred
// contexts as call lists, and the swap chain (a texture the executor draws into; presenting
// copies it to the window, or nowhere when headless).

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
static_assert(sizeof(PipelineStatistics) == sizeof(uint64_t) * 11, "one counter per target");

/// Binding table: stage s, register r.
GLuint UniformBinding(ShaderStage s, uint32_t r) { return static_cast<GLuint>(s) * kConstantSlotsPerStage + r; }
GLuint TextureUnit(ShaderStage s, uint32_t r) { return static_cast<GLuint>(s) * kSlotsPerStage + r; }
/// Structured and raw buffers read at t (t < 12) of stage s: storage-buffer binding 8 + s * 12 + t,
/// after the eight unordered-access bindings.
GLuint StorageResourceBinding(ShaderStage s, uint32_t r) {
    return kUnorderedAccessSlots + static_cast<GLuint>(s) * kStorageResourceSlotsPerStage + r;
}

GLenum Comparison(uint32_t code) {
    static const GLenum kFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return code <= 8 ? kFunctions[code] : GL_ALWAYS;
}

GLenum BlendFactor(uint32_t code) {
    switch (code) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    case 16: return GL_SRC1_COLOR;
    case 17: return GL_ONE_MINUS_SRC1_COLOR;
    case 18: return GL_SRC1_ALPHA;
    case 19: return GL_ONE_MINUS_SRC1_ALPHA;
    default: return GL_ONE;
    }
}

GLenum BlendOp(uint32_t code) {
    switch (code) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum StencilOp(uint32_t code) {
    static const GLenum kOps[9] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return code <= 8 ? kOps[code] : GL_KEEP;
}

GLenum AddressMode(uint32_t code) {
    switch (code) {
    case 1: return GL_REPEAT;
    case 2: return GL_MIRRORED_REPEAT;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_CLAMP_TO_EDGE;
    }
}

/// What the interface has bound: applied to GL at each draw.
struct Bindings {
    GpuShader* shaders[kShaderStageCount] = {};
    GpuInputLayout* layout = nullptr;
    uint32_t topology = kTopologyUndefined;
    GpuBuffer* vertexBuffers[32] = {};
    uint32_t strides[32] = {};
    uint32_t offsets[32] = {};
    GpuBuffer* indexBuffer = nullptr;
    uint32_t indexFormat = kFormatR16Uint;
    uint32_t indexOffset = 0;
    StateObject* rasterizer = nullptr;
    StateObject* blend = nullptr;
    float blendFactor[4] = {1, 1, 1, 1};
    StateObject* depthStencil = nullptr;
    uint32_t stencilRef = 0;
};

/// glPolygonOffsetClamp (4.6, or the ARB/EXT extension of 4.5 drivers).
using PolygonOffsetClampFn = void (*)(GLfloat factor, GLfloat units, GLfloat clamp);

class Executor {
public:
    /// Sets the context's fixed state up; `offsetClamp` null where the driver has no
    /// depth-bias clamp.
    void Init(PolygonOffsetClampFn offsetClamp) {
        m_offsetClamp = offsetClamp;
        glCreateProgramPipelines(1, &m_pipeline);
        glBindProgramPipeline(m_pipeline);
        glCreateVertexArrays(1, &m_emptyVao);
        m_fbo = MakeFramebuffer();
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        glCreateFramebuffers(1, &m_clearFbo);
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glEnable(GL_SCISSOR_TEST);
        glEnable(GL_PROGRAM_POINT_SIZE);
        glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
        ApplyRasterizer(nullptr);
        ApplyBlend(nullptr);
        ApplyDepthStencil(nullptr);
    }
    void Release() {
        if (m_capturing) EndCapture();
        for (const auto& [name, use] : m_feedbacks) {
            glDeleteTransformFeedbacks(1, &name);
            if (use.written != 0) glDeleteQueries(1, &use.written);
        }
        m_feedbacks.clear();
        m_feedback = 0;
        glDeleteProgramPipelines(1, &m_pipeline);
        glDeleteVertexArrays(1, &m_emptyVao);
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteFramebuffers(1, &m_clearFbo);
        for (auto& h : m_held) h.clear();
    }

    void SetShader(ShaderStage stage, Shader* shader) {
        static const GLbitfield kBits[kShaderStageCount] = {GL_VERTEX_SHADER_BIT, GL_TESS_CONTROL_SHADER_BIT,
                                                            GL_TESS_EVALUATION_SHADER_BIT, GL_GEOMETRY_SHADER_BIT,
                                                            GL_FRAGMENT_SHADER_BIT, GL_COMPUTE_SHADER_BIT};
        if (stage == ShaderStage::Geometry && m_capturing && shader != m_state.shaders[static_cast<int>(stage)]) {
            EndCapture();  // a transform feedback resumes only with the program it began with
        }
        m_state.shaders[static_cast<int>(stage)] = shader;
        glUseProgramStages(m_pipeline, kBits[static_cast<int>(stage)], shader != nullptr ? shader->program : 0);
    }

    /// Stream-output targets: a new transform feedback over the buffers (from their byte
    /// offsets; 0xFFFFFFFF counts as 0), which each buffer remembers for DrawAuto.
    void SetStreamOutTargets(uint32_t count, Buffer* const* buffers, const uint32_t* offsets) {
        if (m_capturing) EndCapture();
        DropFeedback(m_feedback);
        m_feedback = 0;
        bool any = false;
        for (uint32_t i = 0; i < count && i < 4; ++i) any = any || buffers[i] != nullptr;
        if (!any) {
            glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
            return;
        }
        glCreateTransformFeedbacks(1, &m_feedback);
        m_feedbacks[m_feedback] = {1, false};
        for (uint32_t i = 0; i < count && i < 4; ++i) {
            Buffer* b = buffers[i];
            if (b == nullptr) continue;
            const uint32_t offset = offsets != nullptr && offsets[i] != 0xFFFFFFFFu ? offsets[i] : 0;
            if (offset >= b->Desc().byteWidth) continue;
            glTransformFeedbackBufferRange(m_feedback, i, b->name, offset, b->Desc().byteWidth - offset);
            DropFeedback(b->feedback);
            b->feedback = m_feedback;
            ++m_feedbacks[m_feedback].uses;
        }
        glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_feedback);
    }
    /// Drops one use of a transform feedback, deleting it with the last.
    void DropFeedback(GLuint feedback) {
        auto it = m_feedbacks.find(feedback);
        if (it == m_feedbacks.end() || --it->second.uses > 0) return;
        glDeleteTransformFeedbacks(1, &feedback);
        if (it->second.written != 0) glDeleteQueries(1, &it->second.written);
        m_feedbacks.erase(it);
    }
    /// Around a draw: capture through the bound geometry program's stream output (begun
    /// once, paused between draws) and no rasterizing where it asks for none.
    void BeforeDraw() {
        auto* geometry = static_cast<Shader*>(m_state.shaders[static_cast<int>(ShaderStage::Geometry)]);
        if (geometry == nullptr) return;
        if (geometry->rasterizerDiscard) {
            glEnable(GL_RASTERIZER_DISCARD);
            m_discarding = true;
        }
        if (!geometry->captures || m_feedback == 0) return;
        if (m_capturing) {
            glResumeTransformFeedback();
        } else {
            // A query counts what the capture writes, for DrawAuto.
            FeedbackUse& use = m_feedbacks[m_feedback];
            if (use.written == 0) glGenQueries(1, &use.written);
            use.verticesPerPrimitive = geometry->captureMode == GL_POINTS ? 1 : geometry->captureMode == GL_LINES ? 2 : 3;
            use.ended = false;
            glBeginQueryIndexed(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, 0, use.written);
            glBeginTransformFeedback(geometry->captureMode);
            m_capturing = true;
        }
        m_captureRunning = true;
    }
    void AfterDraw() {
        if (m_captureRunning) glPauseTransformFeedback();
        m_captureRunning = false;
        if (m_discarding) glDisable(GL_RASTERIZER_DISCARD);
        m_discarding = false;
    }
    /// The vertices the last finished capture into a buffer wrote (0 when none finished).
    /// Counted by a query rather than drawn with the GL's own transform-feedback draw,
    /// which some drivers answer with nothing; waits for the capture.
    GLsizei CapturedVertices(Buffer* buffer) const {
        auto it = m_feedbacks.find(buffer != nullptr ? buffer->feedback : 0);
        if (it == m_feedbacks.end() || !it->second.ended || it->second.written == 0) return 0;
        GLuint primitives = 0;
        glGetQueryObjectuiv(it->second.written, GL_QUERY_RESULT, &primitives);
        return static_cast<GLsizei>(primitives * it->second.verticesPerPrimitive);
    }
    void SetResource(ShaderStage stage, uint32_t slot, View* view) {
        if (slot >= kSlotsPerStage) return;
        const bool storage = view != nullptr && view->storage;
        glBindTextureUnit(TextureUnit(stage, slot), view != nullptr && !storage ? view->name : 0);
        if (slot >= kStorageResourceSlotsPerStage) {
            if (storage && !m_storageSlotWarned) {
                std::fprintf(stderr, "[gpu] a structured or raw buffer read at t%u: only t0..t11 are bound\n", slot);
                m_storageSlotWarned = true;
            }
            return;
        }
        const GLuint binding = StorageResourceBinding(stage, slot);
        if (storage) {
            BindStorage(binding, view);
        } else if (m_storageBound[binding]) {
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
        }
        m_storageBound[binding] = storage;
    }
    void SetSampler(ShaderStage stage, uint32_t slot, StateObject* sampler) {
        if (slot >= kSlotsPerStage) return;
        glBindSampler(TextureUnit(stage, slot), sampler != nullptr ? sampler->sampler : 0);
    }
    void SetConstantBuffer(ShaderStage stage, uint32_t slot, Buffer* buffer) {
        if (slot >= kConstantSlotsPerStage) return;
        glBindBufferBase(GL_UNIFORM_BUFFER, UniformBinding(stage, slot), buffer != nullptr ? buffer->name : 0);
    }
    Bindings& State() { return m_state; }

    /// Unordered-access slot u: image unit u for a texture view, storage-buffer binding u
    /// for a buffer view (the whole buffer, or its element range).
    void SetUnorderedAccess(uint32_t slot, View* view) {
        if (slot >= kUnorderedAccessSlots) return;
        m_unorderedBound[slot] = view != nullptr;
        if (view == nullptr) {
            glBindImageTexture(slot, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_R32UI);
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, slot, 0);
            return;
        }
        if (view->Resource()->Kind() == ObjectKind::Buffer) {
            BindStorage(slot, view);
            return;
        }
        glBindImageTexture(slot, view->name, static_cast<GLint>(view->mip), view->layered ? GL_TRUE : GL_FALSE,
                           static_cast<GLint>(view->slice), GL_READ_WRITE, view->imageFormat);
    }
    /// What a dispatch or a draw wrote through unordered access is seen by every later
    /// command, as the Windows API guarantees between calls.
    void AfterShaderWrites(bool always) {
        bool any = always;
        for (bool bound : m_unorderedBound) any = any || bound;
        if (any) glMemoryBarrier(GL_ALL_BARRIER_BITS);
    }

    /// Binds a buffer view's bytes to a storage-buffer binding.
    static void BindStorage(GLuint binding, View* view) {
        auto* buffer = static_cast<Buffer*>(view->Resource());
        if (view->byteOffset == 0 && view->byteSize == buffer->Desc().byteWidth) {
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer->name);
        } else {
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, buffer->name, static_cast<GLintptr>(view->byteOffset),
                              static_cast<GLsizeiptr>(view->byteSize));
        }
    }

    void SetViewports(uint32_t count, const Viewport* v) {
        for (uint32_t i = 0; i < count && i < 16; ++i) {
            glViewportIndexedf(i, v[i].x, v[i].y, v[i].width, v[i].height);
            glDepthRangeIndexed(i, v[i].minDepth, v[i].maxDepth);
        }
    }
    void SetScissors(uint32_t count, const Rect* r) {
        for (uint32_t i = 0; i < count && i < 16; ++i) {
            glScissorIndexed(i, r[i].left, r[i].top, std::max(0, r[i].right - r[i].left), std::max(0, r[i].bottom - r[i].top));
        }
    }
    void SetRenderTargets(uint32_t count, View* const* targets, View* depth) {
        // A fresh framebuffer for each target set: names of deleted views never linger.
        glDeleteFramebuffers(1, &m_fbo);
        m_fbo = MakeFramebuffer();
        GLenum buffers[8] = {};
        uint32_t width = 0, height = 0;
        for (uint32_t i = 0; i < count && i < 8; ++i) {
            buffers[i] = GL_NONE;
            if (targets[i] == nullptr) continue;
            Attach(m_fbo, GL_COLOR_ATTACHMENT0 + i, targets[i]);
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
            SizeOf(targets[i], &width, &height);
        }
        glNamedFramebufferDrawBuffers(m_fbo, static_cast<GLsizei>(std::min(count, 8u)), buffers);
        if (depth != nullptr) {
            Attach(m_fbo, depth->attachment, depth);
            SizeOf(depth, &width, &height);
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_fbo);
        m_targetHeight = height;
        (void)width;
    }
    void ClearTarget(View* view, const float colour[4]) {
        WithClearState(view, [&] { glClearNamedFramebufferfv(m_clearFbo, GL_COLOR, 0, colour); });
    }
    void ClearDepth(View* view, uint32_t flags, float depth, uint8_t stencil) {
        WithClearState(view, [&] {
            const GLint s = stencil;
            if ((flags & 3) == 3 && view->attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
                glClearNamedFramebufferfi(m_clearFbo, GL_DEPTH_STENCIL, 0, depth, s);
            } else {
                if ((flags & 1) != 0) glClearNamedFramebufferfv(m_clearFbo, GL_DEPTH, 0, &depth);
                if ((flags & 2) != 0 && view->attachment == GL_DEPTH_STENCIL_ATTACHMENT) {
                    glClearNamedFramebufferiv(m_clearFbo, GL_STENCIL, 0, &s);
                }
            }
        });
    }

    /// Applies what the draw needs; false skips it.
    bool PrepareDraw(GLenum* mode) {
        Bindings& b = m_state;
        if (b.shaders[0] == nullptr) return false;
        const uint32_t t = b.topology;
        if (t >= kTopologyPatchList1 && t < kTopologyPatchList1 + 32) {
            glPatchParameteri(GL_PATCH_VERTICES, static_cast<GLint>(t - kTopologyPatchList1 + 1));
            *mode = GL_PATCHES;
        } else {
            static const GLenum kModes[6] = {0, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
            if (t == 0 || t > 5) return false;
            *mode = kModes[t];
        }
        auto* layout = static_cast<InputLayout*>(b.layout);
        const GLuint vao = layout != nullptr ? layout->vao : m_emptyVao;
        glBindVertexArray(vao);
        if (layout != nullptr) {
            for (const LayoutElement& e : layout->elements) {
                auto* buffer = static_cast<Buffer*>(b.vertexBuffers[e.slot]);
                glVertexArrayVertexBuffer(vao, e.slot, buffer != nullptr ? buffer->name : 0, b.offsets[e.slot],
                                          static_cast<GLsizei>(b.strides[e.slot]));
            }
        }
        auto* index = static_cast<Buffer*>(b.indexBuffer);
        glVertexArrayElementBuffer(vao, index != nullptr ? index->name : 0);
        ApplyRasterizer(b.rasterizer);
        ApplyBlend(b.blend);
        ApplyDepthStencil(b.depthStencil);
        BeforeDraw();
        return true;
    }
    /// After a draw that PrepareDraw let through.
    void FinishDraw() {
        AfterDraw();
        AfterShaderWrites(false);
    }
    uintptr_t IndexOffset(uint32_t start) const {
        const uint32_t size = m_state.indexFormat == kFormatR32Uint ? 4 : 2;
        return static_cast<uintptr_t>(m_state.indexOffset) + static_cast<uintptr_t>(start) * size;
    }
    GLenum IndexType() const { return m_state.indexFormat == kFormatR32Uint ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT; }

private:
    /// A framebuffer for the bound targets. Without any it is still complete (default
    /// size), as the Windows API draws with no targets (stream output, unordered access).
    static GLuint MakeFramebuffer() {
        GLuint fbo = 0;
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferParameteri(fbo, GL_FRAMEBUFFER_DEFAULT_WIDTH, 16384);
        glNamedFramebufferParameteri(fbo, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 16384);
        return fbo;
    }
    void EndCapture() {
        glEndTransformFeedback();
        glEndQueryIndexed(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, 0);
        m_capturing = false;
        m_feedbacks[m_feedback].ended = true;
    }

    template <class F>
    void WithClearState(View* view, F clear) {
        // Clears of the interface ignore the scissor and the write masks.
        glNamedFramebufferTexture(m_clearFbo, GL_COLOR_ATTACHMENT0, 0, 0);
        glNamedFramebufferTexture(m_clearFbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        Attach(m_clearFbo, view->attachment, view);
        if (view->attachment == GL_COLOR_ATTACHMENT0) glNamedFramebufferDrawBuffer(m_clearFbo, GL_COLOR_ATTACHMENT0);
        glDisable(GL_SCISSOR_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        clear();
        glEnable(GL_SCISSOR_TEST);
        m_rasterizerApplied = m_blendApplied = m_depthApplied = false;
    }
    static void Attach(GLuint fbo, GLenum attachment, View* view) {
        if (view->layered) {
            glNamedFramebufferTextureLayer(fbo, attachment, view->name, static_cast<GLint>(view->mip), static_cast<GLint>(view->slice));
        } else {
            glNamedFramebufferTexture(fbo, attachment, view->name, static_cast<GLint>(view->mip));
        }
    }
    static void SizeOf(View* view, uint32_t* width, uint32_t* height) {
        const TextureDesc& d = static_cast<Texture*>(view->Resource())->Desc();
        *width = std::max(1u, d.width >> view->mip);
        *height = std::max(1u, d.height >> view->mip);
    }
    void ApplyRasterizer(StateObject* state) {
        if (m_rasterizerApplied && state == m_lastRasterizer) return;
        const RasterizerDesc d = state != nullptr ? state->rasterizer : RasterizerDesc{};
        glPolygonMode(GL_FRONT_AND_BACK, d.fillMode == 2 ? GL_LINE : GL_FILL);
        if (d.cullMode == 1) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
            glCullFace(d.cullMode == 2 ? GL_FRONT : GL_BACK);
        }
        glFrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
        if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f) {
            // Both count the bias in units of the target's smallest depth step and clamp
            // the sum the same way (toward zero by |clamp|; 0 = no clamp).
            glEnable(GL_POLYGON_OFFSET_FILL);
            if (m_offsetClamp != nullptr) {
                m_offsetClamp(d.slopeScaledDepthBias, static_cast<float>(d.depthBias), d.depthBiasClamp);
            } else {
                if (d.depthBiasClamp != 0.0f && !m_clampWarned) {
                    std::fprintf(stderr, "[gpu] the GL driver has no depth-bias clamp: biases are not clamped\n");
                    m_clampWarned = true;
                }
                glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
            }
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        if (d.depthClipEnable) glDisable(GL_DEPTH_CLAMP); else glEnable(GL_DEPTH_CLAMP);
        m_scissorEnabled = d.scissorEnable;
        if (!d.scissorEnable) {
            // Without the scissor test the whole target is drawn: the widest rectangle.
            for (GLuint i = 0; i < 16; ++i) glScissorIndexed(i, 0, 0, 16384, 16384);
        }
        if (d.multisampleEnable) glEnable(GL_MULTISAMPLE); else glDisable(GL_MULTISAMPLE);
        m_lastRasterizer = state;
        m_rasterizerApplied = true;
    }
    void ApplyBlend(StateObject* state) {
        if (m_blendApplied && state == m_lastBlend && std::memcmp(m_appliedFactor, m_state.blendFactor, sizeof m_appliedFactor) == 0) return;
        const BlendDesc d = state != nullptr ? state->blend : BlendDesc{};
        for (GLuint i = 0; i < 8; ++i) {
            const TargetBlendDesc& t = d.targets[d.independentBlendEnable ? i : 0];
            if (t.blendEnable) glEnablei(GL_BLEND, i); else glDisablei(GL_BLEND, i);
            glBlendFuncSeparatei(i, BlendFactor(t.srcBlend), BlendFactor(t.destBlend), BlendFactor(t.srcBlendAlpha),
                                 BlendFactor(t.destBlendAlpha));
            glBlendEquationSeparatei(i, BlendOp(t.blendOp), BlendOp(t.blendOpAlpha));
            glColorMaski(i, (t.writeMask & 1) != 0, (t.writeMask & 2) != 0, (t.writeMask & 4) != 0, (t.writeMask & 8) != 0);
        }
        if (d.alphaToCoverageEnable) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE); else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
        glBlendColor(m_state.blendFactor[0], m_state.blendFactor[1], m_state.blendFactor[2], m_state.blendFactor[3]);
        std::memcpy(m_appliedFactor, m_state.blendFactor, sizeof m_appliedFactor);
        m_lastBlend = state;
        m_blendApplied = true;
    }
    void ApplyDepthStencil(StateObject* state) {
        if (m_depthApplied && state == m_lastDepth && m_appliedRef == m_state.stencilRef) return;
        const DepthStencilDesc d = state != nullptr ? state->depthStencil : DepthStencilDesc{};
        if (d.depthEnable) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
        glDepthFunc(Comparison(d.depthFunc));
        glDepthMask(d.depthWriteMask != 0 ? GL_TRUE : GL_FALSE);
        if (d.stencilEnable) glEnable(GL_STENCIL_TEST); else glDisable(GL_STENCIL_TEST);
        const auto face = [&](GLenum which, const StencilFaceDesc& f) {
            glStencilFuncSeparate(which, Comparison(f.func), static_cast<GLint>(m_state.stencilRef), d.stencilReadMask);
            glStencilOpSeparate(which, StencilOp(f.failOp), StencilOp(f.depthFailOp), StencilOp(f.passOp));
            glStencilMaskSeparate(which, d.stencilWriteMask);
        };
        face(GL_FRONT, d.frontFace);
        face(GL_BACK, d.backFace);
        m_appliedRef = m_state.stencilRef;
        m_lastDepth = state;
        m_depthApplied = true;
    }

    Bindings m_state;
    bool m_unorderedBound[8] = {};
    bool m_storageBound[kUnorderedAccessSlots + kShaderStageCount * kStorageResourceSlotsPerStage] = {};
    bool m_storageSlotWarned = false;
    struct FeedbackUse {
        uint32_t uses = 0;   // the executor while bound, and each buffer it captured into
        bool ended = false;  // a capture finished: DrawAuto can draw its count
        GLuint written = 0;  // the query counting the primitives of the last capture
        uint32_t verticesPerPrimitive = 1;
    };
    std::map<GLuint, FeedbackUse> m_feedbacks;
    GLuint m_feedback = 0;  // bound for stream output
    bool m_capturing = false;
    bool m_captureRunning = false;
    bool m_discarding = false;
    PolygonOffsetClampFn m_offsetClamp = nullptr;
    bool m_clampWarned = false;
    GLuint m_pipeline = 0;
    GLuint m_emptyVao = 0;
    GLuint m_fbo = 0;
    GLuint m_clearFbo = 0;
    uint32_t m_targetHeight = 0;
    bool m_scissorEnabled = false;
    bool m_rasterizerApplied = false, m_blendApplied = false, m_depthApplied = false;
    StateObject* m_lastRasterizer = nullptr;
    StateObject* m_lastBlend = nullptr;
    StateObject* m_lastDepth = nullptr;
    float m_appliedFactor[4] = {};
    uint32_t m_appliedRef = 0;
    std::vector<Ref<GpuObject>> m_held[1];
};

/// The executor of the device whose GL thread this is (null on other threads).
thread_local Executor* t_executor = nullptr;

/// The calling GL thread's executor: recorded calls reach their device's state through it,
/// so a queued call needs no pointer to the context that recorded it.
Executor& CurrentExecutor() { return *t_executor; }

/// Reports a GL error of a call (one line); answers whether there was one. GL thread.
bool CheckGl(const char* what) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return false;
    std::fprintf(stderr, "[gpu] GL error 0x%04X after %s\n", e, what);
    return true;
}

/// What a device and every object it made share: the GL thread, the executor and the GL
/// context. The device and each object hold it, so the thread outlives the last of them:
/// an object released after its device still deletes its GL name on a live thread, and a
/// new device never waits on a thread that ended. The last holder stops the thread (from
/// the thread itself when a queued call dropped the last reference) and destroys the
/// context.
struct Core {
    GlThread thread;
    Executor executor;
    bool running = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    SDL_GLContext sdlContext = nullptr;
    void* window = nullptr;        // the window the context was made on (SDL_Window*)
    bool ownsWindow = false;       // a hidden window of the device's own (desktop runs)
    void* presentedWindow = nullptr;  // the window the context is current on now

    ~Core() {
        if (running && thread.OnThread()) {
            thread.StopFromWithin();
            executor.Release();
            DestroyContext();
            t_executor = nullptr;
        } else if (running) {
            thread.Call([this] { executor.Release(); });
            thread.Stop();  // the teardown destroys the context
        }
        ReleaseWindow();
    }
    /// Destroys the device's own window and drops its hold on SDL's video (desktop runs).
    void ReleaseWindow() {
        if (ownsWindow && window != nullptr) {
            SDL_DestroyWindow(static_cast<SDL_Window*>(window));
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        window = nullptr;
        ownsWindow = false;
    }
    /// Releases the context from the calling thread and destroys it.
    void DestroyContext() {
        if (sdlContext != nullptr) {
            SDL_GL_MakeCurrent(nullptr, nullptr);
            SDL_GL_DeleteContext(sdlContext);
            SDL_TLSCleanup();  // SDL's per-thread data of a thread SDL did not start
            eglReleaseThread();  // and EGL's, where SDL's GL goes through EGL
        }
        sdlContext = nullptr;
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
            eglReleaseThread();
        }
        context = EGL_NO_CONTEXT;
        // The display stays initialised: EGL displays are shared by the process.
    }
};

void DeleteOnGlThread(const std::shared_ptr<Core>& core, Work work) { core->thread.Post(std::move(work)); }

Buffer::~Buffer() {
    const GLuint n = name, f = feedback;
    DeleteOnGlThread(core, [n, f] {
        if (f != 0 && t_executor != nullptr) t_executor->DropFeedback(f);
        glDeleteBuffers(1, &n);
    });
}

// --- contexts ---------------------------------------------------------------------------------

/// Writes tightly packed bytes into one mip of one slice (GL thread).
void UploadTexture(Texture* texture, uint32_t mip, uint32_t slice, uint32_t width, uint32_t height, uint32_t depth,
                   const void* bytes);

class SwapChain;

class Context final : public IGpuContext {
public:
    Context(Device* device, bool immediate);
    ~Context() override;
    bool IsImmediate() const override { return m_immediate; }

    void SetShader(ShaderStage stage, GpuShader* shader) override {
        Ref<Shader> s(static_cast<Shader*>(shader));
        Emit([stage, s] { CurrentExecutor().SetShader(stage, s.get()); });
    }
    void SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count, GpuView* const* views) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<View> v(static_cast<View*>(views[i]));
            Emit([stage, slot = start + i, v] { CurrentExecutor().SetResource(stage, slot, v.get()); });
        }
    }
    void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count, GpuStateObject* const* samplers) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<StateObject> s(static_cast<StateObject*>(samplers[i]));
            Emit([stage, slot = start + i, s] { CurrentExecutor().SetSampler(stage, slot, s.get()); });
        }
    }
    void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count, GpuBuffer* const* buffers) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<Buffer> b(static_cast<Buffer*>(buffers[i]));
            Emit([stage, slot = start + i, b] { CurrentExecutor().SetConstantBuffer(stage, slot, b.get()); });
        }
    }
    void SetInputLayout(GpuInputLayout* layout) override {
        Ref<GpuInputLayout> l(layout);
        Emit([l] { CurrentExecutor().State().layout = l.get(); });
    }
    void SetPrimitiveTopology(uint32_t topology) override {
        Emit([topology] { CurrentExecutor().State().topology = topology; });
    }
    void SetVertexBuffers(uint32_t start, uint32_t count, GpuBuffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override {
        for (uint32_t i = 0; i < count && start + i < 32; ++i) {
            Ref<GpuBuffer> b(buffers[i]);
            Emit([slot = start + i, b, stride = strides[i], offset = offsets[i]] {
                Bindings& s = CurrentExecutor().State();
                s.vertexBuffers[slot] = b.get();
                s.strides[slot] = stride;
                s.offsets[slot] = offset;
               
            });
        }
    }
    void SetIndexBuffer(GpuBuffer* buffer, uint32_t format, uint32_t offset) override {
        Ref<GpuBuffer> b(buffer);
        Emit([b, format, offset] {
            Bindings& s = CurrentExecutor().State();
            s.indexBuffer = b.get();
            s.indexFormat = format;
            s.indexOffset = offset;
           
        });
    }
    void SetStreamOutTargets(uint32_t count, GpuBuffer* const* buffers, const uint32_t* offsets) override {
        std::array<Ref<Buffer>, 4> b;
        std::array<uint32_t, 4> o{};
        for (uint32_t i = 0; i < count && i < 4; ++i) {
            b[i] = Ref<Buffer>(static_cast<Buffer*>(buffers != nullptr ? buffers[i] : nullptr));
            o[i] = offsets != nullptr ? offsets[i] : 0;
        }
        Emit([b, o, n = std::min(count, 4u)] {
            Buffer* raw[4] = {b[0].get(), b[1].get(), b[2].get(), b[3].get()};
            CurrentExecutor().SetStreamOutTargets(n, raw, o.data());
        });
    }
    void SetRasterizerState(GpuStateObject* state) override {
        Ref<StateObject> s(static_cast<StateObject*>(state));
        Emit([s] { CurrentExecutor().State().rasterizer = s.get(); });
    }
    void SetViewports(uint32_t count, const Viewport* viewports) override {
        std::vector<Viewport> v(viewports, viewports + count);
        Emit([v] { CurrentExecutor().SetViewports(static_cast<uint32_t>(v.size()), v.data()); });
    }
    void SetScissorRects(uint32_t count, const Rect* rects) override {
        std::vector<Rect> r(rects, rects + count);
        Emit([r] { CurrentExecutor().SetScissors(static_cast<uint32_t>(r.size()), r.data()); });
    }
    void SetBlendState(GpuStateObject* state, const float* factor, uint32_t) override {
        Ref<StateObject> s(static_cast<StateObject*>(state));
        std::array<float, 4> f{1, 1, 1, 1};
        if (factor != nullptr) std::copy(factor, factor + 4, f.begin());
        Emit([s, f] {
            Bindings& b = CurrentExecutor().State();
            b.blend = s.get();
            std::copy(f.begin(), f.end(), b.blendFactor);
           
        });
    }
    void SetDepthStencilState(GpuStateObject* state, uint32_t ref) override {
        Ref<StateObject> s(static_cast<StateObject*>(state));
        Emit([s, ref] {
            CurrentExecutor().State().depthStencil = s.get();
            CurrentExecutor().State().stencilRef = ref;
           
        });
    }
    void SetRenderTargets(uint32_t count, GpuView* const* targets, GpuView* depth, uint32_t uavStart,
                          uint32_t uavCount, GpuView* const* uavs) override {
        std::vector<Ref<View>> t;
        for (uint32_t i = 0; i < count && i < 8; ++i) t.emplace_back(static_cast<View*>(targets[i]));
        Ref<View> d(static_cast<View*>(depth));
        if (m_immediate) {
            std::lock_guard<std::mutex> lock(m_boundMutex);
            m_boundColour = t.empty() ? Ref<View>() : t[0];
            m_boundDepth = d;
        }
        Emit([t, d] {
            View* views[8] = {};
            for (size_t i = 0; i < t.size(); ++i) views[i] = t[i].get();
            CurrentExecutor().SetRenderTargets(static_cast<uint32_t>(t.size()), views, d.get());
        });
        // Output-merger unordered-access views share the image units and storage bindings
        // with the compute stage's (0xFFFFFFFF keeps the bound ones).
        if (uavCount != 0xFFFFFFFFu) SetComputeUnorderedAccessViews(uavStart, uavCount, uavs);
    }
    void GetRenderTargets(GpuView** colour, GpuView** depth) override {
        std::lock_guard<std::mutex> lock(m_boundMutex);
        if (colour != nullptr) {
            *colour = m_boundColour.get();
            if (*colour != nullptr) (*colour)->AddRef();
        }
        if (depth != nullptr) {
            *depth = m_boundDepth.get();
            if (*depth != nullptr) (*depth)->AddRef();
        }
    }
    void SetComputeUnorderedAccessViews(uint32_t start, uint32_t count, GpuView* const* uavs) override {
        for (uint32_t i = 0; i < count; ++i) {
            Ref<View> v(static_cast<View*>(uavs != nullptr ? uavs[i] : nullptr));
            Emit([slot = start + i, v] { CurrentExecutor().SetUnorderedAccess(slot, v.get()); });
        }
    }
    void ClearRenderTargetView(GpuView* target, const float colour[4]) override {
        if (target == nullptr) return;
        Ref<View> v(static_cast<View*>(target));
        std::array<float, 4> c{colour[0], colour[1], colour[2], colour[3]};
        Emit([v, c] { CurrentExecutor().ClearTarget(v.get(), c.data()); });
    }
    void ClearDepthStencilView(GpuView* depth, uint32_t flags, float value, uint8_t stencil) override {
        if (depth == nullptr) return;
        Ref<View> v(static_cast<View*>(depth));
        Emit([v, flags, value, stencil] { CurrentExecutor().ClearDepth(v.get(), flags, value, stencil); });
    }
    void Draw(uint32_t count, uint32_t start) override {
        Emit([count, start] {
            GLenum mode;
            if (CurrentExecutor().PrepareDraw(&mode)) {
                glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(count));
                CurrentExecutor().FinishDraw();
            }
        });
    }
    void DrawIndexed(uint32_t count, uint32_t start, int32_t base) override {
        DrawIndexedInstanced(count, 1, start, base, 0);
    }
    void DrawInstanced(uint32_t count, uint32_t instances, uint32_t start, uint32_t firstInstance) override {
        Emit([count, instances, start, firstInstance] {
            GLenum mode;
            if (CurrentExecutor().PrepareDraw(&mode)) {
                glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(start), static_cast<GLsizei>(count),
                                                  static_cast<GLsizei>(instances), firstInstance);
                CurrentExecutor().FinishDraw();
            }
        });
    }
    void DrawIndexedInstanced(uint32_t count, uint32_t instances, uint32_t start, int32_t base,
                              uint32_t firstInstance) override {
        Emit([count, instances, start, base, firstInstance] {
            GLenum mode;
            Executor& e = CurrentExecutor();
            if (e.PrepareDraw(&mode)) {
                glDrawElementsInstancedBaseVertexBaseInstance(
                    mode, static_cast<GLsizei>(count), e.IndexType(), reinterpret_cast<const void*>(e.IndexOffset(start)),
                    static_cast<GLsizei>(instances), base, firstInstance);
                e.FinishDraw();
            }
        });
    }
    void DrawInstancedIndirect(GpuBuffer* arguments, uint32_t offset) override { Indirect(arguments, offset, false); }
    void DrawIndexedInstancedIndirect(GpuBuffer* arguments, uint32_t offset) override { Indirect(arguments, offset, true); }
    /// Draws what the last capture into vertex buffer 0 wrote (nothing when none finished).
    void DrawAuto() override {
        Emit([] {
            GLenum mode;
            Executor& e = CurrentExecutor();
            const GLsizei vertices = e.CapturedVertices(static_cast<Buffer*>(e.State().vertexBuffers[0]));
            if (vertices == 0 || !e.PrepareDraw(&mode)) return;
            glDrawArrays(mode, 0, vertices);
            e.FinishDraw();
        });
    }
    void Dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        Emit([x, y, z] {
            glDispatchCompute(x, y, z);
            CurrentExecutor().AfterShaderWrites(true);
        });
    }
    HResult Map(GpuObject* resource, uint32_t subresource, MapType type, uint32_t flags, MappedSubresource* out) override;
    void Unmap(GpuObject* resource, uint32_t subresource) override;
    void UpdateSubresource(GpuObject* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                           uint32_t depthPitch) override;
    void CopyResource(GpuObject* destination, GpuObject* source) override;
    void CopySubresourceRegion(GpuObject* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                               uint32_t z, GpuObject* source, uint32_t sourceSubresource, const uint32_t* box) override;
    void Begin(GpuQuery* query) override;
    void End(GpuQuery* query) override;
    HResult GetData(GpuQuery* query, void* data, uint32_t size, uint32_t flags) override;
    void Flush() override;
    HResult FinishCommandList(bool restoreState, GpuCommandList** out) override;
    void ExecuteCommandList(GpuCommandList* list, bool restoreState) override;
    int32_t BeginEvent(std::string_view name) override {
        std::string text(name);
        Emit([text] { glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(text.size()), text.c_str()); });
        return m_eventDepth++;
    }
    int32_t EndEvent() override {
        if (m_eventDepth == 0) return -1;
        Emit([] { glPopDebugGroup(); });
        return --m_eventDepth;
    }

private:
    void Emit(Work work);
    void Indirect(GpuBuffer* arguments, uint32_t offset, bool indexed) {
        Ref<Buffer> b(static_cast<Buffer*>(arguments));
        Emit([b, offset, indexed] {
            GLenum mode;
            Executor& e = CurrentExecutor();
            if (b.get() == nullptr || !e.PrepareDraw(&mode)) return;
            glBindBuffer(GL_DRAW_INDIRECT_BUFFER, b->name);
            if (indexed) {
                glDrawElementsIndirect(mode, e.IndexType(), reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            } else {
                glDrawArraysIndirect(mode, reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
            }
            e.FinishDraw();
        });
    }

    Device* m_device;
    bool m_immediate;
    int32_t m_eventDepth = 0;
    MapType m_mappedType = MapType::WriteDiscard;
    std::vector<Work> m_list;  // deferred: the calls of the list being recorded
    std::mutex m_boundMutex;
    Ref<View> m_boundColour;
    Ref<View> m_boundDepth;
};

class SwapChain final : public IGpuSwapChain {
public:
    SwapChain(Device* device, const SwapChainDesc& desc);
    ~SwapChain() override;
    HResult Present(uint32_t syncInterval, uint32_t flags) override;
    HResult ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format, uint32_t flags) override;
    HResult ResizeTarget(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return S_OK; }
    HResult SetFullscreenState(bool fullscreen, int32_t) override;
    HResult GetFullscreenState(bool* fullscreen) override {
        if (fullscreen == nullptr) return E_INVALIDARG;
        *fullscreen = !m_desc.windowed;
        return S_OK;
    }
    HResult GetBuffer(uint32_t index, GpuTexture** out) override {
        if (out == nullptr || index >= m_buffers.size()) return kErrorInvalidCall;
        m_buffers[index]->AddRef();
        *out = m_buffers[index];
        return S_OK;
    }
    const SwapChainDesc& Desc() const override { return m_desc; }
    HResult MakeBuffers();

private:
    /// The window presents go to: the one the description names (the window layer's
    /// handle is the SDL window id), else the window the context was made on; null when
    /// headless or when the named window is gone.
    void* TargetWindow() const;

    Device* m_device;
    SwapChainDesc m_desc;
    std::vector<Texture*> m_buffers;
};

// --- the device ------------------------------------------------------------------------------

class Device final : public IGpuDevice {
public:
    Device() = default;
    // The core (thread and context) ends with the last object that holds it.
    ~Device() override {
        if (m_immediate != nullptr) m_immediate->Release();
    }

    bool Start(const GlDeviceOptions& options, std::string* error);

    HResult CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, GpuBuffer** out) override;
    HResult CreateTexture(const TextureDesc& desc, const SubresourceData* initial, GpuTexture** out) override;
    HResult CreateView(ViewKind kind, GpuObject* resource, const ViewDesc* desc, GpuView** out) override;
    HResult CreateRasterizerState(const RasterizerDesc& desc, GpuStateObject** out) override {
        auto* s = new StateObject(this, ObjectKind::RasterizerState);
        s->rasterizer = desc;
        *out = s;
        return S_OK;
    }
    HResult CreateBlendState(const BlendDesc& desc, GpuStateObject** out) override {
        auto* s = new StateObject(this, ObjectKind::BlendState);
        s->blend = desc;
        *out = s;
        return S_OK;
    }
    HResult CreateDepthStencilState(const DepthStencilDesc& desc, GpuStateObject** out) override {
        auto* s = new StateObject(this, ObjectKind::DepthStencilState);
        s->depthStencil = desc;
        *out = s;
        return S_OK;
    }
    HResult CreateSamplerState(const SamplerDesc& desc, GpuStateObject** out) override;
    /// A view of a buffer: structured, raw and unordered-access views bind the buffer's
    /// bytes as a storage buffer; a typed shader-resource view is a buffer texture.
    HResult CreateBufferView(ViewKind kind, Buffer* buffer, const ViewDesc& desc, GpuView** out);
    HResult CreateShader(ShaderStage stage, const void* code, size_t size, GpuShader** out) override;
    /// A geometry program whose entries are captured through transform feedback (see
    /// gl_stream_output.h); rasterizedStream none discards the rasterizing. GL rasterizes
    /// stream 0 only: another rasterized stream is refused.
    HResult CreateShaderWithStreamOutput(const void* code, size_t size, const StreamOutEntry* entries, uint32_t count,
                                         const uint32_t* strides, uint32_t strideCount, uint32_t rasterizedStream,
                                         GpuShader** out) override;
    HResult CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, size_t size,
                              GpuInputLayout** out) override;
    HResult CreateQuery(QueryType type, GpuQuery** out) override;
    HResult CreateDeferredContext(IGpuContext** out) override {
        *out = new Context(this, false);
        return S_OK;
    }
    void GetImmediateContext(IGpuContext** out) override {
        m_immediate->AddRef();
        *out = m_immediate;
    }
    HResult CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) override;
    HResult GetCompositionRefreshRate(uint32_t*, uint32_t*) override { return E_NOTIMPL; }
    HResult FindClosestRefreshRate(uint32_t, uint32_t, uint32_t, uint32_t* numerator, uint32_t* denominator) override;
    HResult GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) override;
    HResult CheckFormatSupport(uint32_t format, uint32_t* support) override;
    HResult CheckMultisampleQualityLevels(uint32_t format, uint32_t samples, uint32_t* levels) override {
        if (levels == nullptr) return E_INVALIDARG;
        *levels = GlFormatOf(format).internalFormat != 0 && (samples == 1 || samples == 2 || samples == 4 || samples == 8) ? 1 : 0;
        return S_OK;
    }
    bool SetMultithreadProtected(bool on) override {
        m_protected = on;
        return on;
    }
    bool GetMultithreadProtected() const override { return m_protected; }

    GlThread& Thread() { return m_core->thread; }
    void* Window() const { return m_core->window; }
    const std::string& Renderer() const { return m_renderer; }
    const std::shared_ptr<Core>& SharedCore() const { return m_core; }

private:
    std::shared_ptr<Core> m_core = std::make_shared<Core>();
    Context* m_immediate = nullptr;
    std::string m_renderer;
    bool m_protected = false;
    bool m_pipelineStatistics = false;  // the driver counts pipeline statistics
    uint32_t m_storageAlignment = 256;         // of storage-buffer range offsets
    uint32_t m_textureBufferAlignment = 256;   // of buffer-texture offsets
};

std::shared_ptr<Core> CoreOf(Device* device) { return device->SharedCore(); }

SwapChain::SwapChain(Device* device, const SwapChainDesc& desc) : m_device(device), m_desc(desc) { m_device->AddRef(); }

SwapChain::~SwapChain() {
    for (Texture* t : m_buffers) t->Release();
    m_device->Release();
}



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

// The executor keeps raw pointers of bound objects; the interface's callers keep them alive
// while bound, as the Windows API's bindings do.

HResult Context::Map(GpuObject* resource, uint32_t subresource, MapType type, uint32_t flags, MappedSubresource* out) {
    (void)flags;
    if (resource == nullptr || out == nullptr) return E_INVALIDARG;
    const bool read = type == MapType::Read || type == MapType::ReadWrite;
    if (!m_immediate && type != MapType::WriteDiscard && type != MapType::WriteNoOverwrite) return kErrorInvalidCall;
    if (resource->Kind() == ObjectKind::Buffer) {
        auto* buffer = static_cast<Buffer*>(resource);
        if (subresource != 0) return E_INVALIDARG;
        buffer->staging.resize(buffer->Desc().byteWidth);
        if (read || type == MapType::Write) {
            Ref<Buffer> b(buffer);
            m_device->Thread().Call([b] { glGetNamedBufferSubData(b->name, 0, static_cast<GLsizeiptr>(b->staging.size()), b->staging.data()); });
        }
        out->data = buffer->staging.data();
        out->rowPitch = out->depthPitch = buffer->Desc().byteWidth;
        m_mappedType = type;
        return S_OK;
    }
    auto* texture = static_cast<Texture*>(resource);
    const TextureDesc& d = texture->Desc();
    const uint32_t mips = texture->Mips();
    const uint32_t mip = subresource % mips;
    const uint32_t slice = subresource / mips;
    if (slice >= (d.dimension == TextureDimension::Texture3D ? 1 : d.arraySize)) return E_INVALIDARG;
    const uint32_t w = std::max(1u, d.width >> mip), h = std::max(1u, d.height >> mip);
    const uint32_t depth = d.dimension == TextureDimension::Texture3D ? std::max(1u, d.depth >> mip) : 1;
    const uint32_t pitch = FormatRowPitch(d.format, w), rows = FormatRowCount(d.format, h);
    if (texture->staging.size() < static_cast<size_t>(mips) * d.arraySize) texture->staging.resize(static_cast<size_t>(mips) * d.arraySize);
    std::vector<uint8_t>& bytes = texture->staging[subresource];
    bytes.assign(static_cast<size_t>(pitch) * rows * depth, 0);
    if (read) {
        Ref<Texture> t(texture);
        m_device->Thread().Call([t, mip, slice, w, h, depth, &bytes] {
            const GlFormat& f = t->format;
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            const bool layered = t->Target() != GL_TEXTURE_2D && t->Target() != GL_TEXTURE_3D;
            if (f.compressed) {
                glGetCompressedTextureSubImage(t->name, static_cast<GLint>(mip), 0, 0, layered ? static_cast<GLint>(slice) : 0,
                                               static_cast<GLsizei>(w), static_cast<GLsizei>(h), static_cast<GLsizei>(depth),
                                               static_cast<GLsizei>(bytes.size()), bytes.data());
            } else {
                glGetTextureSubImage(t->name, static_cast<GLint>(mip), 0, 0, layered ? static_cast<GLint>(slice) : 0,
                                     static_cast<GLsizei>(w), static_cast<GLsizei>(h), static_cast<GLsizei>(depth),
                                     f.pixelFormat, f.pixelType, static_cast<GLsizei>(bytes.size()), bytes.data());
            }
            CheckGl("reading a texture back");
        });
    }
    out->data = bytes.data();
    out->rowPitch = pitch;
    out->depthPitch = pitch * rows;
    m_mappedType = type;
    return S_OK;
}

void Context::Unmap(GpuObject* resource, uint32_t subresource) {
    if (resource == nullptr) return;
    const MapType type = m_mappedType;
    if (type == MapType::Read) return;
    if (resource->Kind() == ObjectKind::Buffer) {
        Ref<Buffer> b(static_cast<Buffer*>(resource));
        std::vector<uint8_t> bytes = b->staging;
        Emit([b, bytes = std::move(bytes), type] {
            // Discard: the old storage is orphaned; no-overwrite: the writer promises not to
            // touch what queued draws read, so the map does not wait for them.
            const GLbitfield access = GL_MAP_WRITE_BIT | (type == MapType::WriteDiscard ? GL_MAP_INVALIDATE_BUFFER_BIT : 0u) |
                                      (type == MapType::WriteNoOverwrite ? GL_MAP_UNSYNCHRONIZED_BIT : 0u);
            void* p = glMapNamedBufferRange(b->name, 0, static_cast<GLsizeiptr>(bytes.size()), access);
            if (p != nullptr) {
                std::memcpy(p, bytes.data(), bytes.size());
                glUnmapNamedBuffer(b->name);
            }
        });
        return;
    }
    auto* texture = static_cast<Texture*>(resource);
    if (subresource >= texture->staging.size()) return;
    const TextureDesc& d = texture->Desc();
    UpdateSubresource(resource, subresource, texture->staging[subresource].data(),
                      FormatRowPitch(d.format, std::max(1u, d.width >> (subresource % texture->Mips()))), 0);
}

void Context::UpdateSubresource(GpuObject* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                                uint32_t) {
    if (resource == nullptr || data == nullptr) return;
    if (resource->Kind() == ObjectKind::Buffer) {
        Ref<Buffer> b(static_cast<Buffer*>(resource));
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + b->Desc().byteWidth);
        Emit([b, bytes = std::move(bytes)] { glNamedBufferSubData(b->name, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data()); });
        return;
    }
    Ref<Texture> t(static_cast<Texture*>(resource));
    const TextureDesc& d = t->Desc();
    const uint32_t mips = t->Mips();
    const uint32_t mip = subresource % mips, slice = subresource / mips;
    const uint32_t w = std::max(1u, d.width >> mip), h = std::max(1u, d.height >> mip);
    const uint32_t depth = d.dimension == TextureDimension::Texture3D ? std::max(1u, d.depth >> mip) : 1;
    const uint32_t pitch = FormatRowPitch(d.format, w), rows = FormatRowCount(d.format, h);
    std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * rows * depth);
    for (uint32_t z = 0; z < depth; ++z) {
        for (uint32_t r = 0; r < rows; ++r) {
            std::memcpy(bytes.data() + (static_cast<size_t>(z) * rows + r) * pitch,
                        static_cast<const uint8_t*>(data) + (static_cast<size_t>(z) * rows + r) * rowPitch, pitch);
        }
    }
    Emit([t, bytes = std::move(bytes), mip, slice, w, h, depth] { UploadTexture(t.get(), mip, slice, w, h, depth, bytes.data()); });
}

void Context::CopyResource(GpuObject* destination, GpuObject* source) {
    if (destination == nullptr || source == nullptr || destination->Kind() != source->Kind()) return;
    if (destination->Kind() == ObjectKind::Buffer) {
        Ref<Buffer> d(static_cast<Buffer*>(destination)), s(static_cast<Buffer*>(source));
        Emit([d, s] {
            glCopyNamedBufferSubData(s->name, d->name, 0, 0,
                                     static_cast<GLsizeiptr>(std::min(s->Desc().byteWidth, d->Desc().byteWidth)));
        });
        return;
    }
    Ref<Texture> d(static_cast<Texture*>(destination)), s(static_cast<Texture*>(source));
    Emit([d, s] {
        const TextureDesc& desc = s->Desc();
        const uint32_t layers = desc.dimension == TextureDimension::Texture3D ? desc.depth : desc.arraySize;
        for (uint32_t m = 0; m < std::min(s->Mips(), d->Mips()); ++m) {
            glCopyImageSubData(s->name, s->Target(), static_cast<GLint>(m), 0, 0, 0, d->name, d->Target(),
                               static_cast<GLint>(m), 0, 0, 0, static_cast<GLsizei>(std::max(1u, desc.width >> m)),
                               static_cast<GLsizei>(std::max(1u, desc.height >> m)), static_cast<GLsizei>(layers));
        }
    });
}

void Context::CopySubresourceRegion(GpuObject* destination, uint32_t destinationSubresource, uint32_t x, uint32_t y,
                                    uint32_t z, GpuObject* source, uint32_t sourceSubresource, const uint32_t* box) {
    if (destination == nullptr || source == nullptr) return;
    if (destination->Kind() == ObjectKind::Buffer && source->Kind() == ObjectKind::Buffer) {
        Ref<Buffer> d(static_cast<Buffer*>(destination)), s(static_cast<Buffer*>(source));
        const uint32_t from = box != nullptr ? box[0] : 0;
        const uint32_t to = box != nullptr ? box[3] : s->Desc().byteWidth;
        Emit([d, s, from, to, x] { glCopyNamedBufferSubData(s->name, d->name, from, x, static_cast<GLsizeiptr>(to - from)); });
        return;
    }
    if (destination->Kind() != ObjectKind::Texture || source->Kind() != ObjectKind::Texture) return;
    Ref<Texture> d(static_cast<Texture*>(destination)), s(static_cast<Texture*>(source));
    const uint32_t sm = sourceSubresource % s->Mips(), ss = sourceSubresource / s->Mips();
    const uint32_t dm = destinationSubresource % d->Mips(), ds = destinationSubresource / d->Mips();
    uint32_t b[6] = {0, 0, 0, std::max(1u, s->Desc().width >> sm), std::max(1u, s->Desc().height >> sm), 1};
    if (box != nullptr) std::copy(box, box + 6, b);
    Emit([d, s, sm, ss, dm, ds, x, y, z, b] {
        glCopyImageSubData(s->name, s->Target(), static_cast<GLint>(sm), static_cast<GLint>(b[0]), static_cast<GLint>(b[1]),
                           static_cast<GLint>(b[2] + ss), d->name, d->Target(), static_cast<GLint>(dm),
                           static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLint>(z + ds),
                           static_cast<GLsizei>(b[3] - b[0]), static_cast<GLsizei>(b[4] - b[1]),
                           static_cast<GLsizei>(b[5] - b[2]));
    });
}

void Context::Begin(GpuQuery* query) {
    auto* q = static_cast<Query*>(query);
    if (q == nullptr) return;
    Ref<Query> r(q);
    if (q->Type() == QueryType::Occlusion) {
        Emit([r] { glBeginQuery(GL_SAMPLES_PASSED, r->name); });
    } else if (q->Type() == QueryType::PipelineStatistics && q->counters[0] != 0) {
        Emit([r] {
            for (size_t i = 0; i < 11; ++i) glBeginQuery(kStatisticsTargets[i], r->counters[i]);
        });
    }
}

void Context::End(GpuQuery* query) {
    auto* q = static_cast<Query*>(query);
    if (q == nullptr) return;
    Ref<Query> r(q);
    Emit([r] {
        switch (r->Type()) {
        case QueryType::Event:
            if (r->fence != nullptr) glDeleteSync(r->fence);
            r->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            break;
        case QueryType::Timestamp: glQueryCounter(r->name, GL_TIMESTAMP); break;
        case QueryType::Occlusion: glEndQuery(GL_SAMPLES_PASSED); break;
        case QueryType::PipelineStatistics:
            if (r->counters[0] != 0) {
                for (GLenum target : kStatisticsTargets) glEndQuery(target);
            }
            break;
        default: break;
        }
        r->issued = true;
    });
}

HResult Context::GetData(GpuQuery* query, void* data, uint32_t size, uint32_t) {
    auto* q = static_cast<Query*>(query);
    if (q == nullptr || !m_immediate) return kErrorInvalidCall;
    HResult hr = S_FALSE;
    Ref<Query> r(q);
    m_device->Thread().Call([&] {
        if (!r->issued) return;  // nothing to wait for yet
        switch (r->Type()) {
        case QueryType::Event: {
            const GLenum status = glClientWaitSync(r->fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
            if (status == GL_TIMEOUT_EXPIRED) return;
            hr = S_OK;
            if (data != nullptr && size >= 4) *static_cast<uint32_t*>(data) = 1;
            return;
        }
        case QueryType::TimestampDisjoint: {
            hr = S_OK;
            TimestampDisjoint answer{1000000000ull, 0};  // GL timestamps are nanoseconds
            if (data != nullptr && size >= sizeof answer) std::memcpy(data, &answer, sizeof answer);
            return;
        }
        case QueryType::PipelineStatistics: {
            // Without the driver's counters every count answers zero.
            uint64_t values[11] = {};
            if (r->counters[0] != 0) {
                GLuint ready = 0;
                glGetQueryObjectuiv(r->counters[10], GL_QUERY_RESULT_AVAILABLE, &ready);
                if (ready == 0) {
                    glFlush();
                    return;
                }
                for (size_t i = 0; i < 11; ++i) glGetQueryObjectui64v(r->counters[i], GL_QUERY_RESULT, &values[i]);
            }
            hr = S_OK;
            if (data != nullptr && size >= sizeof(PipelineStatistics)) std::memcpy(data, values, sizeof values);
            return;
        }
        default: {
            GLuint ready = 0;
            glGetQueryObjectuiv(r->name, GL_QUERY_RESULT_AVAILABLE, &ready);
            if (ready == 0) {
                glFlush();
                return;
            }
            GLuint64 value = 0;
            glGetQueryObjectui64v(r->name, GL_QUERY_RESULT, &value);
            hr = S_OK;
            if (data != nullptr && size >= 8) std::memcpy(data, &value, 8);
        }
        }
    });
    return hr;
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

HResult SwapChain::MakeBuffers() {
    for (Texture* t : m_buffers) t->Release();
    m_buffers.clear();
    TextureDesc desc;
    desc.width = m_desc.width;
    desc.height = m_desc.height;
    desc.format = m_desc.format == kFormatB8G8R8A8UnormSrgb ? kFormatB8G8R8A8Typeless
                  : m_desc.format == kFormatR8G8B8A8UnormSrgb ? kFormatR8G8B8A8Typeless
                  : m_desc.format == kFormatB8G8R8A8Unorm    ? kFormatB8G8R8A8Typeless
                  : m_desc.format == kFormatR8G8B8A8Unorm    ? kFormatR8G8B8A8Typeless
                                                             : m_desc.format;
    desc.bindFlags = kBindRenderTarget | kBindShaderResource;
    GpuTexture* texture = nullptr;
    if (const HResult hr = m_device->CreateTexture(desc, nullptr, &texture); FAILED(hr)) return hr;
    // Every buffer index hands out the one texture: presenting copies it out.
    m_buffers.push_back(static_cast<Texture*>(texture));
    return S_OK;
}

HResult SwapChain::ResizeBuffers(uint32_t, uint32_t width, uint32_t height, uint32_t format, uint32_t flags) {
    for (Texture* t : m_buffers) {
        if (t->RefCount() > 1) return kErrorInvalidCall;  // a buffer is still referenced
    }
    if (width != 0) m_desc.width = width;
    if (height != 0) m_desc.height = height;
    if (format != kFormatUnknown) m_desc.format = format;
    m_desc.flags = flags;
    return MakeBuffers();
}

HResult SwapChain::SetFullscreenState(bool fullscreen, int32_t) {
    void* window = TargetWindow();
    if (window != nullptr) {
        m_device->Thread().Call([&] {
            SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        });
    }
    m_desc.windowed = !fullscreen;
    return S_OK;
}

void* SwapChain::TargetWindow() const {
    if (m_device->Window() == nullptr) return nullptr;  // headless: no SDL video at all
    if (m_desc.window != 0) return SDL_GetWindowFromID(static_cast<Uint32>(m_desc.window));
    return m_device->Window();
}

HResult SwapChain::Present(uint32_t syncInterval, uint32_t flags) {
    if ((flags & 1u) != 0) return S_OK;  // a test present shows nothing
    if (m_buffers.empty()) return kErrorInvalidCall;
    Ref<Texture> buffer(m_buffers[0]);
    void* window = TargetWindow();
    Core* core = m_device->SharedCore().get();
    const uint32_t width = m_desc.width, height = m_desc.height;
    HResult hr = S_OK;
    m_device->Thread().Call([&, buffer] {
        if (window == nullptr) {
            glFlush();  // headless, or the window is gone: nothing to show
        } else {
            auto* sdl = static_cast<SDL_Window*>(window);
            if (core->presentedWindow != window) {
                // The context moves to the window presented into (made GL-capable by the
                // window layer); the engine's drawing goes to textures, not to a window.
                if (SDL_GL_MakeCurrent(sdl, core->sdlContext) != 0) {
                    std::fprintf(stderr, "[gpu] cannot present into window %llu: %s\n",
                                 static_cast<unsigned long long>(m_desc.window), SDL_GetError());
                    hr = kErrorInvalidCall;
                    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(core->window), core->sdlContext);
                    core->presentedWindow = core->window;
                    return;
                }
                core->presentedWindow = window;
            }
            // The window's framebuffer has its origin at the bottom: the copy flips rows.
            GLuint read = 0;
            glCreateFramebuffers(1, &read);
            glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, buffer->name, 0);
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(sdl, &w, &h);
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_FRAMEBUFFER_SRGB);  // the bytes are already what the screen shows
            glBlitNamedFramebuffer(read, 0, 0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, h, w, 0,
                                   GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glEnable(GL_FRAMEBUFFER_SRGB);
            glEnable(GL_SCISSOR_TEST);
            glDeleteFramebuffers(1, &read);
            SDL_GL_SetSwapInterval(syncInterval > 0 ? 1 : 0);
            SDL_GL_SwapWindow(sdl);
        }
        if (CheckGl("presenting")) hr = kErrorDeviceRemoved;
    });
    return hr;
}

} // namespace gl_detail

namespace gl_detail {

void UploadTexture(Texture* t, uint32_t mip, uint32_t slice, uint32_t w, uint32_t h, uint32_t depth, const void* bytes) {
    const GlFormat& f = t->format;
    const TextureDesc& d = t->Desc();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint m = static_cast<GLint>(mip);
    const auto size = static_cast<GLsizei>(FormatRowPitch(d.format, w) * FormatRowCount(d.format, h) * depth);
    switch (t->Target()) {
    case GL_TEXTURE_1D:
        glTextureSubImage1D(t->name, m, 0, static_cast<GLsizei>(w), f.pixelFormat, f.pixelType, bytes);
        break;
    case GL_TEXTURE_2D:
        if (f.compressed) {
            glCompressedTextureSubImage2D(t->name, m, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), f.internalFormat, size, bytes);
        } else {
            glTextureSubImage2D(t->name, m, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), f.pixelFormat, f.pixelType, bytes);
        }
        break;
    case GL_TEXTURE_3D:
        if (f.compressed) {
            glCompressedTextureSubImage3D(t->name, m, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                          static_cast<GLsizei>(depth), f.internalFormat, size, bytes);
        } else {
            glTextureSubImage3D(t->name, m, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                static_cast<GLsizei>(depth), f.pixelFormat, f.pixelType, bytes);
        }
        break;
    default:  // arrays and cubes: one layer
        if (f.compressed) {
            glCompressedTextureSubImage3D(t->name, m, 0, 0, static_cast<GLint>(slice), static_cast<GLsizei>(w),
                                          static_cast<GLsizei>(h), 1, f.internalFormat, size, bytes);
        } else {
            glTextureSubImage3D(t->name, m, 0, 0, static_cast<GLint>(slice), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                                1, f.pixelFormat, f.pixelType, bytes);
        }
        break;
    }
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

HResult Device::CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, GpuBuffer** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (desc.byteWidth == 0) return E_INVALIDARG;
    auto* buffer = new Buffer(this, desc);
    bool failed = false;
    m_core->thread.Call([&] {
        glCreateBuffers(1, &buffer->name);
        const GLbitfield flags = GL_DYNAMIC_STORAGE_BIT | GL_MAP_WRITE_BIT | GL_MAP_READ_BIT;
        glNamedBufferStorage(buffer->name, desc.byteWidth, initial != nullptr ? initial->data : nullptr, flags);
        failed = CheckGl("creating a buffer");
    });
    if (failed) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    *out = buffer;
    return S_OK;
}

HResult Device::CreateTexture(const TextureDesc& desc, const SubresourceData* initial, GpuTexture** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    TextureDesc d = desc;
    if (d.width == 0 || d.height == 0 || d.depth == 0 || d.arraySize == 0) return E_INVALIDARG;
    if (d.mipLevels == 0) {
        uint32_t size = std::max({d.width, d.height, d.dimension == TextureDimension::Texture3D ? d.depth : 1u});
        d.mipLevels = 1;
        while (size > 1) {
            size >>= 1;
            ++d.mipLevels;
        }
    }
    const GlFormat format = GlFormatOf(d.format, (d.bindFlags & kBindDepthStencil) != 0);
    if (format.internalFormat == 0) return E_INVALIDARG;
    auto* texture = new Texture(this, d);
    texture->format = format;
    bool failed = false;
    m_core->thread.Call([&] {
        const GLenum target = texture->Target();
        glCreateTextures(target, 1, &texture->name);
        const auto w = static_cast<GLsizei>(d.width), h = static_cast<GLsizei>(d.height);
        const auto mips = static_cast<GLsizei>(d.mipLevels);
        switch (target) {
        case GL_TEXTURE_1D: glTextureStorage1D(texture->name, mips, format.internalFormat, w); break;
        case GL_TEXTURE_1D_ARRAY: glTextureStorage2D(texture->name, mips, format.internalFormat, w, static_cast<GLsizei>(d.arraySize)); break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(texture->name, mips, format.internalFormat, w, h); break;
        case GL_TEXTURE_2D_MULTISAMPLE:
            glTextureStorage2DMultisample(texture->name, static_cast<GLsizei>(d.sampleCount), format.internalFormat, w, h, GL_TRUE);
            break;
        case GL_TEXTURE_3D: glTextureStorage3D(texture->name, mips, format.internalFormat, w, h, static_cast<GLsizei>(d.depth)); break;
        default: glTextureStorage3D(texture->name, mips, format.internalFormat, w, h, static_cast<GLsizei>(d.arraySize)); break;
        }
        if (initial == nullptr && !format.compressed) {
            // A texture never written reads back as zeros, not as what the memory held.
            for (uint32_t m = 0; m < d.mipLevels; ++m) {
                glClearTexImage(texture->name, static_cast<GLint>(m), format.pixelFormat, format.pixelType, nullptr);
            }
        }
        if (initial != nullptr) {
            const uint32_t slices = d.dimension == TextureDimension::Texture3D ? 1 : d.arraySize;
            for (uint32_t s = 0; s < slices; ++s) {
                for (uint32_t m = 0; m < d.mipLevels; ++m) {
                    const SubresourceData& sub = initial[s * d.mipLevels + m];
                    if (sub.data == nullptr) continue;
                    const uint32_t mw = std::max(1u, d.width >> m), mh = std::max(1u, d.height >> m);
                    const uint32_t md = d.dimension == TextureDimension::Texture3D ? std::max(1u, d.depth >> m) : 1;
                    const uint32_t pitch = FormatRowPitch(d.format, mw), rows = FormatRowCount(d.format, mh);
                    std::vector<uint8_t> packed(static_cast<size_t>(pitch) * rows * md);
                    for (uint32_t z = 0; z < md; ++z) {
                        for (uint32_t r = 0; r < rows; ++r) {
                            std::memcpy(packed.data() + (static_cast<size_t>(z) * rows + r) * pitch,
                                        static_cast<const uint8_t*>(sub.data) + static_cast<size_t>(z) * sub.slicePitch +
                                            static_cast<size_t>(r) * sub.rowPitch,
                                        pitch);
                        }
                    }
                    UploadTexture(texture, m, s, mw, mh, md, packed.data());
                }
            }
        }
        failed = CheckGl("creating a texture");
    });
    if (failed) {
        texture->Release();
        return E_OUTOFMEMORY;
    }
    *out = texture;
    return S_OK;
}

HResult Device::CreateView(ViewKind kind, GpuObject* resource, const ViewDesc* desc, GpuView** out) {
    if (out == nullptr || resource == nullptr) return E_INVALIDARG;
    *out = nullptr;
    const ViewDesc d = desc != nullptr ? *desc : ViewDesc{};
    if (resource->Kind() == ObjectKind::Buffer) return CreateBufferView(kind, static_cast<Buffer*>(resource), d, out);
    auto* texture = static_cast<Texture*>(resource);
    const TextureDesc& td = texture->Desc();
    const uint32_t format = d.format != kFormatUnknown ? d.format : td.format;
    const GlFormat viewFormat = GlFormatOf(format, kind == ViewKind::DepthStencil || IsDepthFormat(format));
    if (viewFormat.internalFormat == 0) return E_INVALIDARG;
    auto* view = new View(this, kind, resource, d);
    view->mip = d.firstMip;
    view->slice = d.firstSlice;
    view->attachment = viewFormat.depth ? (viewFormat.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                        : GL_COLOR_ATTACHMENT0;
    if (kind == ViewKind::UnorderedAccess) view->imageFormat = viewFormat.internalFormat;
    bool failed = false;
    m_core->thread.Call([&] {
        const bool sameFormat = viewFormat.internalFormat == texture->format.internalFormat;
        const bool whole = d.firstMip == 0 && (d.mipCount == 0 || d.mipCount == texture->Mips()) && d.firstSlice == 0 &&
                           (d.sliceCount == 0 || d.sliceCount == td.arraySize);
        if (kind == ViewKind::ShaderResource && (!sameFormat || !whole)) {
            // A texture view: another format of the same class (sRGB), or a part.
            glGenTextures(1, &view->ownName);
            const uint32_t mips = d.mipCount != 0 ? d.mipCount : texture->Mips() - d.firstMip;
            const uint32_t slices = d.sliceCount != 0 ? d.sliceCount : td.arraySize - d.firstSlice;
            glTextureView(view->ownName, texture->Target(), texture->name, viewFormat.internalFormat, d.firstMip, mips,
                          d.firstSlice, slices);
            view->name = view->ownName;
        } else if (kind != ViewKind::ShaderResource && !sameFormat && !viewFormat.depth) {
            // A target view of another format (sRGB encoding on write): a one-mip view.
            glGenTextures(1, &view->ownName);
            const uint32_t slices = d.sliceCount != 0 ? d.sliceCount : 1;
            glTextureView(view->ownName, td.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, texture->name,
                          viewFormat.internalFormat, d.firstMip, 1, d.firstSlice, slices);
            view->name = view->ownName;
            view->mip = 0;
            view->slice = 0;
            view->layered = td.arraySize > 1;
        } else {
            view->name = texture->name;
            view->layered = kind != ViewKind::ShaderResource && (td.arraySize > 1 || td.dimension == TextureDimension::Texture3D);
        }
        failed = CheckGl("creating a view");
    });
    if (failed) {
        view->Release();
        return E_INVALIDARG;
    }
    *out = view;
    return S_OK;
}

HResult Device::CreateBufferView(ViewKind kind, Buffer* buffer, const ViewDesc& d, GpuView** out) {
    // Elements: the structure stride of a structured buffer, 4 bytes for a raw view, else the
    // view format's size.
    const BufferDesc& b = buffer->Desc();
    const bool structured = (b.miscFlags & kMiscBufferStructured) != 0 && b.structureByteStride != 0;
    const bool raw = (d.flags & 1) != 0;
    const bool typed = !structured && !raw && d.format != kFormatUnknown;
    const uint32_t element = structured ? b.structureByteStride
                             : typed    ? FormatBitsPerElement(d.format) / 8
                                        : 4u;
    if (element == 0) return E_INVALIDARG;
    const uint64_t offset = static_cast<uint64_t>(d.firstElement) * element;
    const uint64_t size = d.elementCount != 0 ? static_cast<uint64_t>(d.elementCount) * element
                                              : b.byteWidth - std::min<uint64_t>(offset, b.byteWidth);
    if (offset >= b.byteWidth || size == 0 || offset + size > b.byteWidth) return E_INVALIDARG;
    const bool storage = kind == ViewKind::UnorderedAccess || !typed;
    // The GL binds buffer ranges only from aligned offsets.
    const uint32_t alignment = storage ? m_storageAlignment : m_textureBufferAlignment;
    if (offset % alignment != 0) {
        std::fprintf(stderr, "[gpu] a buffer view starts at byte %llu, not a multiple of %u\n",
                     static_cast<unsigned long long>(offset), alignment);
        return E_INVALIDARG;
    }
    auto* view = new View(this, kind, buffer, d);
    view->byteOffset = offset;
    view->byteSize = size;
    view->storage = storage;
    if (view->storage) {
        *out = view;
        return S_OK;
    }
    // A typed view is read through a buffer texture of its format.
    const GlFormat format = GlFormatOf(d.format);
    if (format.internalFormat == 0 || format.compressed) {
        view->Release();
        return E_INVALIDARG;
    }
    bool failed = false;
    m_core->thread.Call([&] {
        glCreateTextures(GL_TEXTURE_BUFFER, 1, &view->ownName);
        glTextureBufferRange(view->ownName, format.internalFormat, buffer->name, static_cast<GLintptr>(offset),
                             static_cast<GLsizeiptr>(size));
        view->name = view->ownName;
        failed = CheckGl("creating a typed buffer view");
    });
    if (failed) {
        view->Release();
        return E_INVALIDARG;
    }
    *out = view;
    return S_OK;
}

HResult Device::CreateSamplerState(const SamplerDesc& desc, GpuStateObject** out) {
    if (out == nullptr) return E_INVALIDARG;
    auto* s = new StateObject(this, ObjectKind::SamplerState);
    m_core->thread.Call([&] {
        glCreateSamplers(1, &s->sampler);
        // Filter bits: 0x1 mip linear, 0x4 mag linear, 0x10 min linear, 0x40 anisotropic, 0x80 comparison.
        const bool anisotropic = (desc.filter & 0x40) != 0;
        const bool minLinear = anisotropic || (desc.filter & 0x10) != 0, magLinear = anisotropic || (desc.filter & 0x4) != 0;
        const bool mipLinear = anisotropic || (desc.filter & 0x1) != 0;
        glSamplerParameteri(s->sampler, GL_TEXTURE_MIN_FILTER,
                            minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                      : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
        glSamplerParameteri(s->sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(s->sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(desc.addressU)));
        glSamplerParameteri(s->sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(desc.addressV)));
        glSamplerParameteri(s->sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(desc.addressW)));
        glSamplerParameterf(s->sampler, GL_TEXTURE_LOD_BIAS, desc.mipLodBias);
        glSamplerParameterf(s->sampler, GL_TEXTURE_MIN_LOD, std::max(desc.minLod, -1000.0f));
        glSamplerParameterf(s->sampler, GL_TEXTURE_MAX_LOD, std::min(desc.maxLod, 1000.0f));
        glSamplerParameterfv(s->sampler, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
        if (anisotropic) glSamplerParameterf(s->sampler, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(desc.maxAnisotropy));
        if ((desc.filter & 0x80) != 0) {
            glSamplerParameteri(s->sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glSamplerParameteri(s->sampler, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(Comparison(desc.comparisonFunc)));
        }
    });
    *out = s;
    return S_OK;
}

namespace {

/// The name a program's text gives itself on its first line ("// program: name").
std::string ProgramName(const std::string& source) {
    if (source.rfind("// program: ", 0) != 0) return "unnamed";
    return source.substr(12, source.find('\n') - 12);
}

/// Whether a program linked; prints its log with its name when not (GL thread).
bool Linked(GLuint program, const std::string& name) {
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, std::max(length, 1), nullptr, log.data());
    std::fprintf(stderr, "[gpu] program \"%s\" did not compile or link:\n%s\n", name.c_str(), log.c_str());
    return false;
}

/// The named outputs of a linked program and their locations (GL thread).
std::vector<GlslOutput> ProgramOutputs(GLuint program) {
    std::vector<GlslOutput> outputs;
    GLint count = 0;
    glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        glGetProgramResourceName(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), sizeof name, nullptr, name);
        const GLenum property = GL_LOCATION;
        GLint location = -1;
        glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, static_cast<GLuint>(i), 1, &property, 1, nullptr, &location);
        outputs.push_back({name, location});
    }
    return outputs;
}

/// The bytes of a uniform of a GL type: a vector's components, a matrix's columns at its
/// matrix stride (0 for a type a constant buffer cannot hold).
uint32_t UniformTypeSize(GLenum type, GLint matrixStride) {
    struct TypeSize {
        GLenum type;
        uint32_t columns, rows;
    };
    static const TypeSize kTypes[] = {
        {GL_FLOAT, 1, 1}, {GL_FLOAT_VEC2, 1, 2}, {GL_FLOAT_VEC3, 1, 3}, {GL_FLOAT_VEC4, 1, 4},
        {GL_INT, 1, 1}, {GL_INT_VEC2, 1, 2}, {GL_INT_VEC3, 1, 3}, {GL_INT_VEC4, 1, 4},
        {GL_UNSIGNED_INT, 1, 1}, {GL_UNSIGNED_INT_VEC2, 1, 2}, {GL_UNSIGNED_INT_VEC3, 1, 3}, {GL_UNSIGNED_INT_VEC4, 1, 4},
        {GL_BOOL, 1, 1}, {GL_BOOL_VEC2, 1, 2}, {GL_BOOL_VEC3, 1, 3}, {GL_BOOL_VEC4, 1, 4},
        {GL_FLOAT_MAT2, 2, 2}, {GL_FLOAT_MAT3, 3, 3}, {GL_FLOAT_MAT4, 4, 4},
        {GL_FLOAT_MAT2x3, 2, 3}, {GL_FLOAT_MAT2x4, 2, 4}, {GL_FLOAT_MAT3x2, 3, 2},
        {GL_FLOAT_MAT3x4, 3, 4}, {GL_FLOAT_MAT4x2, 4, 2}, {GL_FLOAT_MAT4x3, 4, 3},
    };
    for (const TypeSize& t : kTypes) {
        if (t.type != type) continue;
        if (t.columns == 1) return t.rows * 4;
        return (t.columns - 1) * static_cast<uint32_t>(std::max(matrixStride, 0)) + t.rows * 4;
    }
    return 0;
}

/// A resource's name as the source calls it: without its block's prefix ("Block.") and
/// an array's "[0]".
std::string SourceName(std::string name) {
    if (const size_t dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
    return name;
}

/// A program resource's name (GL thread).
std::string ResourceName(GLuint program, GLenum interface, GLuint index) {
    char name[256] = {};
    glGetProgramResourceName(program, interface, index, sizeof name, nullptr, name);
    return name;
}

/// Properties of a program resource (GL thread).
template <size_t N>
void ResourceProperties(GLuint program, GLenum interface, GLuint index, const GLenum (&properties)[N], GLint (&out)[N]) {
    glGetProgramResourceiv(program, interface, index, static_cast<GLsizei>(N), properties, static_cast<GLsizei>(N), nullptr, out);
}

/// What a linked program reads, in the registers of the stage by the fixed binding table:
/// its constant buffers with their variables (offsets and sizes as the GL laid them out),
/// its textures and storage buffers, and a compute program's group size (GL thread).
ShaderReflection ReadLinkedReflection(GLuint program, ShaderStage stage) {
    ShaderReflection r;
    r.stage = stage;
    GLint blocks = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint b = 0; b < blocks; ++b) {
        const GLenum blockProps[3] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE, GL_NUM_ACTIVE_VARIABLES};
        GLint block[3] = {};
        ResourceProperties(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(b), blockProps, block);
        const GLint first = static_cast<GLint>(UniformBinding(stage, 0));
        if (block[0] < first || block[0] >= first + static_cast<GLint>(kConstantSlotsPerStage)) continue;
        ShaderConstantBuffer buffer;
        buffer.name = ResourceName(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(b));
        buffer.size = static_cast<uint32_t>(block[1]);
        buffer.bindPoint = static_cast<uint32_t>(block[0] - first);
        std::vector<GLint> members(static_cast<size_t>(std::max(block[2], 0)));
        const GLenum activeVariables = GL_ACTIVE_VARIABLES;
        if (!members.empty()) {
            glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(b), 1, &activeVariables,
                                   static_cast<GLsizei>(members.size()), nullptr, members.data());
        }
        for (GLint m : members) {
            const GLenum props[5] = {GL_OFFSET, GL_TYPE, GL_ARRAY_SIZE, GL_ARRAY_STRIDE, GL_MATRIX_STRIDE};
            GLint v[5] = {};
            ResourceProperties(program, GL_UNIFORM, static_cast<GLuint>(m), props, v);
            const std::string name = ResourceName(program, GL_UNIFORM, static_cast<GLuint>(m));
            const uint32_t one = UniformTypeSize(static_cast<GLenum>(v[1]), v[4]);
            const bool array = name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0;
            const uint32_t elements = array ? static_cast<uint32_t>(v[2]) : 0;
            const uint32_t bytes = elements > 1 ? (elements - 1) * static_cast<uint32_t>(v[3]) + one : one;
            buffer.variables.push_back({SourceName(name), static_cast<uint32_t>(v[0]), bytes, elements, 2});
        }
        std::sort(buffer.variables.begin(), buffer.variables.end(),
                  [](const ShaderVariable& a, const ShaderVariable& b) { return a.offset < b.offset; });
        r.constantBuffers.push_back(std::move(buffer));
    }
    // By slot, each with its binding in the same order (the k-th binding is the k-th buffer's).
    std::sort(r.constantBuffers.begin(), r.constantBuffers.end(),
              [](const ShaderConstantBuffer& a, const ShaderConstantBuffer& b) { return a.bindPoint < b.bindPoint; });
    for (const ShaderConstantBuffer& buffer : r.constantBuffers) {
        r.bindings.push_back({buffer.name, kBindingConstantBuffer, buffer.bindPoint, 1, 0});
    }
    // Textures (samplers and images) by their unit.
    GLint uniforms = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint u = 0; u < uniforms; ++u) {
        const GLenum props[3] = {GL_BLOCK_INDEX, GL_LOCATION, GL_TYPE};
        GLint v[3] = {};
        ResourceProperties(program, GL_UNIFORM, static_cast<GLuint>(u), props, v);
        if (v[0] != -1 || v[1] < 0 || UniformTypeSize(static_cast<GLenum>(v[2]), 0) != 0) continue;
        GLint unit = 0;
        glGetUniformiv(program, v[1], &unit);
        const std::string name = ResourceName(program, GL_UNIFORM, static_cast<GLuint>(u));
        const GLint first = static_cast<GLint>(TextureUnit(stage, 0));
        if (unit >= first && unit < first + static_cast<GLint>(kSlotsPerStage)) {
            r.bindings.push_back({SourceName(name), kBindingTexture, static_cast<uint32_t>(unit - first), 1, 0});
        } else if (unit >= 0 && unit < static_cast<GLint>(kUnorderedAccessSlots)) {
            r.bindings.push_back({SourceName(name), kBindingUavTyped, static_cast<uint32_t>(unit), 1, 0});
        }
    }
    // Storage buffers: unordered access below binding 8, structured reads above.
    GLint storage = 0;
    glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storage);
    for (GLint b = 0; b < storage; ++b) {
        const GLenum binding = GL_BUFFER_BINDING;
        GLint at = 0;
        glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(b), 1, &binding, 1, nullptr, &at);
        const std::string name = ResourceName(program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(b));
        const GLint first = static_cast<GLint>(StorageResourceBinding(stage, 0));
        if (at >= 0 && at < static_cast<GLint>(kUnorderedAccessSlots)) {
            r.bindings.push_back({name, kBindingUavStructured, static_cast<uint32_t>(at), 1, 0});
        } else if (at >= first && at < first + static_cast<GLint>(kStorageResourceSlotsPerStage)) {
            r.bindings.push_back({name, kBindingStructured, static_cast<uint32_t>(at - first), 1, 0});
        }
    }
    if (stage == ShaderStage::Compute) {
        GLint group[3] = {};
        glGetProgramiv(program, GL_COMPUTE_WORK_GROUP_SIZE, group);
        for (int i = 0; i < 3; ++i) r.threadGroup[i] = static_cast<uint32_t>(group[i]);
    }
    return r;
}

} // namespace

HResult Device::CreateShader(ShaderStage stage, const void* code, size_t size, GpuShader** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    ShaderReflection reflection;
    std::string error;
    if (!ParseShaderBlob(code, size, &reflection, &error) || reflection.stage != stage) return E_INVALIDARG;
    std::string source(reflection.code.begin(), reflection.code.end());
    const std::string name = ProgramName(source);
    static const GLenum kTypes[kShaderStageCount] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                                     GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
    auto* shader = new Shader(this, stage);
    bool linked = false;
    m_core->thread.Call([&] {
        const char* text = source.c_str();
        shader->program = glCreateShaderProgramv(kTypes[static_cast<int>(stage)], 1, &text);
        linked = Linked(shader->program, name);
        if (linked) shader->SetLinkedReflection(ReadLinkedReflection(shader->program, stage));
    });
    if (!linked) {
        shader->Release();
        return E_INVALIDARG;
    }
    *out = shader;
    return S_OK;
}


HResult Device::CreateShaderWithStreamOutput(const void* code, size_t size, const StreamOutEntry* entries, uint32_t count,
                                             const uint32_t* strides, uint32_t strideCount, uint32_t rasterizedStream,
                                             GpuShader** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (count > kMaxStreamOutEntries || (count != 0 && entries == nullptr) || strideCount > 4 ||
        (strideCount != 0 && strides == nullptr) || (rasterizedStream > 3 && rasterizedStream != kNoRasterizedStream)) {
        return E_INVALIDARG;
    }
    ShaderReflection reflection;
    if (!ParseShaderBlob(code, size, &reflection, nullptr) || reflection.stage != ShaderStage::Geometry) return E_INVALIDARG;
    const std::string source(reflection.code.begin(), reflection.code.end());
    const std::string name = ProgramName(source);
    if (rasterizedStream != 0 && rasterizedStream != kNoRasterizedStream) {
        std::fprintf(stderr, "[gpu] program \"%s\": only stream 0 can be rasterized\n", name.c_str());
        return E_INVALIDARG;
    }
    auto* shader = new Shader(this, ShaderStage::Geometry);
    shader->rasterizerDiscard = rasterizedStream == kNoRasterizedStream;
    bool made = false;
    m_core->thread.Call([&] {
        // The program's outputs and their locations come from a first link without capture.
        const char* text = source.c_str();
        const GLuint probe = glCreateShaderProgramv(GL_GEOMETRY_SHADER, 1, &text);
        if (!Linked(probe, name)) {
            glDeleteProgram(probe);
            return;
        }
        const std::vector<GlslOutput> outputs = ProgramOutputs(probe);
        GLint outputType = GL_TRIANGLE_STRIP;
        glGetProgramiv(probe, GL_GEOMETRY_OUTPUT_TYPE, &outputType);
        glDeleteProgram(probe);
        GlStreamOutPlan plan;
        if (!PlanStreamOutput(source, reflection, outputs, entries, count, strides, strideCount, &plan)) {
            std::fprintf(stderr, "[gpu] program \"%s\": stream output refused: %s\n", name.c_str(), plan.error.c_str());
            return;
        }
        shader->captures = count != 0;
        shader->captureMode = outputType == GL_POINTS ? GL_POINTS : outputType == GL_LINE_STRIP ? GL_LINES : GL_TRIANGLES;
        const GLuint stage = glCreateShader(GL_GEOMETRY_SHADER);
        const char* captured = plan.source.c_str();
        glShaderSource(stage, 1, &captured, nullptr);
        glCompileShader(stage);
        shader->program = glCreateProgram();
        glProgramParameteri(shader->program, GL_PROGRAM_SEPARABLE, GL_TRUE);
        glAttachShader(shader->program, stage);
        std::vector<const char*> varyings;
        for (const std::string& v : plan.varyings) varyings.push_back(v.c_str());
        if (!varyings.empty()) {
            glTransformFeedbackVaryings(shader->program, static_cast<GLsizei>(varyings.size()), varyings.data(), GL_INTERLEAVED_ATTRIBS);
        }
        glLinkProgram(shader->program);
        glDetachShader(shader->program, stage);
        glDeleteShader(stage);
        made = Linked(shader->program, name) && !CheckGl("making a stream-output program");
        if (made) shader->SetLinkedReflection(ReadLinkedReflection(shader->program, ShaderStage::Geometry));
    });
    if (!made) {
        shader->Release();
        return E_INVALIDARG;
    }
    *out = shader;
    return S_OK;
}

HResult Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, size_t size,
                                  GpuInputLayout** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    ShaderReflection reflection;
    if (!ParseShaderBlob(code, size, &reflection, nullptr)) return E_INVALIDARG;
    auto* layout = new InputLayout(this);
    uint32_t runningOffset[32] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const InputElementDesc& e = elements[i];
        if (e.inputSlot >= 32 || e.semanticName == nullptr) {
            layout->Release();
            return E_INVALIDARG;
        }
        const uint32_t offset = e.alignedByteOffset == 0xFFFFFFFFu ? runningOffset[e.inputSlot] : e.alignedByteOffset;
        runningOffset[e.inputSlot] = offset + FormatBitsPerElement(e.format) / 8;
        for (const SignatureElement& input : reflection.inputs) {
            if (input.semanticIndex != e.semanticIndex || strcasecmp(input.semantic.c_str(), e.semanticName) != 0) continue;
            layout->elements.push_back({input.reg, e.inputSlot, offset, e.format, e.perInstance != 0 ? std::max(1u, e.instanceDataStepRate) : 0});
        }
    }
    m_core->thread.Call([&] {
        glCreateVertexArrays(1, &layout->vao);
        for (const LayoutElement& e : layout->elements) {
            const GlFormat f = GlFormatOf(e.format);
            GLint components = 4;
            switch (f.pixelFormat) {
            case GL_RED: case GL_RED_INTEGER: components = 1; break;
            case GL_RG: case GL_RG_INTEGER: components = 2; break;
            case GL_RGB: case GL_RGB_INTEGER: components = 3; break;
            case GL_BGRA: components = GL_BGRA; break;
            default: components = 4; break;
            }
            glEnableVertexArrayAttrib(layout->vao, e.location);
            const bool integer = f.pixelFormat == GL_RED_INTEGER || f.pixelFormat == GL_RG_INTEGER ||
                                 f.pixelFormat == GL_RGBA_INTEGER || f.pixelFormat == GL_RGB_INTEGER;
            if (integer) {
                glVertexArrayAttribIFormat(layout->vao, e.location, components, f.pixelType, e.offset);
            } else {
                const bool normalized = f.pixelType != GL_FLOAT && f.pixelType != GL_HALF_FLOAT;
                glVertexArrayAttribFormat(layout->vao, e.location, components, f.pixelType, normalized ? GL_TRUE : GL_FALSE, e.offset);
            }
            glVertexArrayAttribBinding(layout->vao, e.location, e.slot);
            glVertexArrayBindingDivisor(layout->vao, e.slot, e.divisor);
        }
    });
    *out = layout;
    return S_OK;
}

HResult Device::CreateQuery(QueryType type, GpuQuery** out) {
    if (out == nullptr) return E_INVALIDARG;
    auto* q = new Query(this, type);
    if (type == QueryType::Timestamp || type == QueryType::Occlusion) {
        m_core->thread.Call([&] { glCreateQueries(type == QueryType::Timestamp ? GL_TIMESTAMP : GL_SAMPLES_PASSED, 1, &q->name); });
    } else if (type == QueryType::PipelineStatistics && m_pipelineStatistics) {
        m_core->thread.Call([&] {
            // Named now, typed by their first Begin (some drivers make no such query ahead).
            glGenQueries(11, q->counters);
        });
    }
    *out = q;
    return S_OK;
}

HResult Device::CreateSwapChain(const SwapChainDesc& desc, IGpuSwapChain** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (desc.width == 0 || desc.height == 0) return E_INVALIDARG;
    auto* chain = new SwapChain(this, desc);
    if (const HResult hr = chain->MakeBuffers(); FAILED(hr)) {
        chain->Release();
        return hr;
    }
    *out = chain;
    return S_OK;
}

HResult Device::FindClosestRefreshRate(uint32_t, uint32_t, uint32_t, uint32_t* numerator, uint32_t* denominator) {
    if (numerator == nullptr || denominator == nullptr) return E_INVALIDARG;
    void* window = m_core->window;
    if (window == nullptr) {
        // Headless: every mode of the fixed list runs at 60 Hz.
        *numerator = 60;
        *denominator = 1;
        return S_OK;
    }
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window));
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0 || mode.refresh_rate <= 0) return E_FAIL;
    *numerator = static_cast<uint32_t>(mode.refresh_rate);
    *denominator = 1;
    return S_OK;
}

namespace {

/// Whether the screen shows a format: R8G8B8A8 and B8G8R8A8, linear and sRGB.
bool IsDisplayFormat(uint32_t format) {
    return format == kFormatR8G8B8A8Unorm || format == kFormatR8G8B8A8UnormSrgb || format == kFormatB8G8R8A8Unorm ||
           format == kFormatB8G8R8A8UnormSrgb;
}

/// The modes of a headless device: the common sizes of a 1920x1080 screen at 60 Hz.
std::vector<DisplayModeDesc> HeadlessModes(uint32_t format) {
    static constexpr std::pair<uint32_t, uint32_t> kSizes[] = {
        {640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1366, 768}, {1600, 900}, {1920, 1080},
    };
    std::vector<DisplayModeDesc> modes;
    for (const auto& [w, h] : kSizes) modes.push_back({w, h, 60, 1, format, 0, 0});
    return modes;
}

/// The modes of the display a window is on (SDL's video thread), smallest first, each size
/// and rate once (SDL lists the largest first and may repeat one per pixel format).
std::vector<DisplayModeDesc> WindowDisplayModes(SDL_Window* window, uint32_t format) {
    std::vector<DisplayModeDesc> modes;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    const int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode sdl = {};
        if (SDL_GetDisplayMode(display, i, &sdl) != 0 || SDL_BITSPERPIXEL(sdl.format) < 24 || sdl.w <= 0 || sdl.h <= 0) continue;
        modes.push_back({static_cast<uint32_t>(sdl.w), static_cast<uint32_t>(sdl.h),
                         static_cast<uint32_t>(std::max(sdl.refresh_rate, 0)), 1, format, 0, 0});
    }
    const auto key = [](const DisplayModeDesc& m) { return std::make_tuple(m.width, m.height, m.refreshNumerator); };
    std::sort(modes.begin(), modes.end(), [&](const DisplayModeDesc& a, const DisplayModeDesc& b) { return key(a) < key(b); });
    modes.erase(std::unique(modes.begin(), modes.end(), [&](const DisplayModeDesc& a, const DisplayModeDesc& b) { return key(a) == key(b); }),
                modes.end());
    return modes;
}

} // namespace

HResult Device::GetDisplayModeList(uint32_t format, uint32_t* count, DisplayModeDesc* modes) {
    if (count == nullptr) return E_INVALIDARG;
    std::vector<DisplayModeDesc> all;
    if (IsDisplayFormat(format)) {
        void* window = m_core->window;
        all = window == nullptr ? HeadlessModes(format) : WindowDisplayModes(static_cast<SDL_Window*>(window), format);
    }
    const auto available = static_cast<uint32_t>(all.size());
    if (modes == nullptr) {
        *count = available;
        return S_OK;
    }
    const uint32_t written = std::min(*count, available);
    std::copy_n(all.begin(), written, modes);
    *count = written;
    return written < available ? kErrorMoreData : S_OK;
}

HResult Device::CheckFormatSupport(uint32_t format, uint32_t* support) {
    if (support == nullptr) return E_INVALIDARG;
    const GlFormat f = GlFormatOf(format);
    *support = 0;
    if (f.internalFormat == 0) return E_FAIL;
    *support = kFormatSupportTexture2D | kFormatSupportTexture3D | kFormatSupportTextureCube;
    if (IsDepthFormat(format)) *support = kFormatSupportTexture2D | kFormatSupportDepthStencil;
    else if (!f.compressed) *support |= kFormatSupportRenderTarget | kFormatSupportBuffer;
    return S_OK;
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
