#pragma once
// The GL backend's executor (GL thread): the interface's bound state and how it becomes GL
// state at each draw, dispatch and clear.

#include "platform/gpu/gl_objects.h"

namespace platform::gpu {

namespace gl_detail {

/// Binding table: stage s, register r.
inline GLuint UniformBinding(ShaderStage s, uint32_t r) { return static_cast<GLuint>(s) * kConstantSlotsPerStage + r; }
inline GLuint TextureUnit(ShaderStage s, uint32_t r) { return static_cast<GLuint>(s) * kSlotsPerStage + r; }
/// Structured and raw buffers read at t (t < 12) of stage s: storage-buffer binding 8 + s * 12 + t,
/// after the eight unordered-access bindings.
inline GLuint StorageResourceBinding(ShaderStage s, uint32_t r) {
    return kUnorderedAccessSlots + static_cast<GLuint>(s) * kStorageResourceSlotsPerStage + r;
}

inline GLenum Comparison(uint32_t code) {
    static const GLenum kFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return code <= 8 ? kFunctions[code] : GL_ALWAYS;
}

inline GLenum BlendFactor(uint32_t code) {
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

inline GLenum BlendOp(uint32_t code) {
    switch (code) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

inline GLenum StencilOp(uint32_t code) {
    static const GLenum kOps[9] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return code <= 8 ? kOps[code] : GL_KEEP;
}

inline GLenum AddressMode(uint32_t code) {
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
extern thread_local Executor* t_executor;

/// The calling GL thread's executor: recorded calls reach their device's state through it,
/// so a queued call needs no pointer to the context that recorded it.
inline Executor& CurrentExecutor() { return *t_executor; }

/// Reports a GL error of a call (one line); answers whether there was one. GL thread.
bool CheckGl(const char* what);

} // namespace gl_detail

} // namespace platform::gpu
