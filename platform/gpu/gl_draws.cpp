// The GL backend's draws, maps, updates and copies as a context records them.

#include "platform/gpu/gl_device_internal.h"

namespace platform::gpu {

namespace gl_detail {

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

void Context::Draw(uint32_t count, uint32_t start) {
    Emit([count, start] {
        GLenum mode;
        if (CurrentExecutor().PrepareDraw(&mode)) {
            glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(count));
            CurrentExecutor().FinishDraw();
        }
    });
}

void Context::DrawInstanced(uint32_t count, uint32_t instances, uint32_t start, uint32_t firstInstance) {
    Emit([count, instances, start, firstInstance] {
        GLenum mode;
        if (CurrentExecutor().PrepareDraw(&mode)) {
            glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(start), static_cast<GLsizei>(count),
                                              static_cast<GLsizei>(instances), firstInstance);
            CurrentExecutor().FinishDraw();
        }
    });
}

void Context::DrawIndexedInstanced(uint32_t count, uint32_t instances, uint32_t start, int32_t base,
                                   uint32_t firstInstance) {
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

void Context::DrawAuto() {
    Emit([] {
        GLenum mode;
        Executor& e = CurrentExecutor();
        const GLsizei vertices = e.CapturedVertices(static_cast<Buffer*>(e.State().vertexBuffers[0]));
        if (vertices == 0 || !e.PrepareDraw(&mode)) return;
        glDrawArrays(mode, 0, vertices);
        e.FinishDraw();
    });
}

void Context::Dispatch(uint32_t x, uint32_t y, uint32_t z) {
    Emit([x, y, z] {
        glDispatchCompute(x, y, z);
        CurrentExecutor().AfterShaderWrites(true);
    });
}

void Context::Indirect(GpuBuffer* arguments, uint32_t offset, bool indexed) {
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

} // namespace gl_detail

} // namespace platform::gpu
