// The GL backend's resources: buffers, textures and their views, state objects, programs
// with their reflection and stream output, and input layouts.

#include "platform/gpu/gl_device_internal.h"

namespace platform::gpu {

namespace gl_detail {

/// Gives a texture name the channel swizzle of its format. GL thread.
void SetSwizzle(GLuint name, GlSwizzle swizzle) {
    if (swizzle == GlSwizzle::Identity) return;
    GLint values[4];
    GlSwizzleValues(swizzle, values);
    glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, values);
}

Buffer::~Buffer() {
    const GLuint n = name, f = feedback;
    DeleteOnGlThread(core, [n, f] {
        if (f != 0 && t_executor != nullptr) t_executor->DropFeedback(f);
        glDeleteBuffers(1, &n);
    });
}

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
        SetSwizzle(texture->name, format.swizzle);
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
        const bool sameFormat = viewFormat.internalFormat == texture->format.internalFormat &&
                                viewFormat.swizzle == texture->format.swizzle;
        const bool whole = d.firstMip == 0 && (d.mipCount == 0 || d.mipCount == texture->Mips()) && d.firstSlice == 0 &&
                           (d.sliceCount == 0 || d.sliceCount == td.arraySize);
        if (kind == ViewKind::ShaderResource && (!sameFormat || !whole)) {
            // A texture view: another format of the same class (sRGB), or a part.
            glGenTextures(1, &view->ownName);
            const uint32_t mips = d.mipCount != 0 ? d.mipCount : texture->Mips() - d.firstMip;
            const uint32_t slices = d.sliceCount != 0 ? d.sliceCount : td.arraySize - d.firstSlice;
            glTextureView(view->ownName, texture->Target(), texture->name, viewFormat.internalFormat, d.firstMip, mips,
                          d.firstSlice, slices);
            SetSwizzle(view->ownName, viewFormat.swizzle);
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

} // namespace platform::gpu
