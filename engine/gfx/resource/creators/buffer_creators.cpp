// The device's buffer creators: index, vertex, typed, raw, structured and constant buffers
// with their views, and the shared vertex declarations. Arguments the GPU would refuse are
// refused here first, without a GPU call. Part of the engine_gfx library (the creators are
// device members).

#include "engine/core/services/lock_object.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "platform/gpu/gpu_device.h"

#include <cstring>

namespace jxgl {

namespace buffer_creators_detail {

platform::gpu::Usage UsageOf(uint32_t code) { return static_cast<platform::gpu::Usage>(code & 3); }

uint32_t CpuAccessOf(uint32_t code) {
    switch (code) {
    case UsageDynamic: return platform::gpu::kCpuAccessWrite;
    case UsageStaging: return platform::gpu::kCpuAccessWrite | platform::gpu::kCpuAccessRead;
    default: return 0;
    }
}

/// The description of a typed, raw or structured buffer.
platform::gpu::BufferDesc GpuBufferDesc(uint32_t byteSize, uint32_t usage, uint32_t bindFlags, uint32_t miscFlags,
                                        uint32_t stride) {
    platform::gpu::BufferDesc desc;
    desc.byteWidth = byteSize;
    desc.usage = UsageOf(usage);
    desc.cpuAccessFlags = CpuAccessOf(usage);
    desc.bindFlags = bindFlags;
    desc.miscFlags = miscFlags;
    desc.structureByteStride = stride;
    return desc;
}

} // namespace buffer_creators_detail

platform::gpu::GpuBuffer* CGraphicsDevice::CreateRawBuffer(const platform::gpu::BufferDesc& desc, const void* initialData,
                                                           const char* what) {
    if (m_gpuDevice == nullptr) return nullptr;
    platform::gpu::SubresourceData data;
    data.data = initialData;
    data.rowPitch = desc.byteWidth;
    platform::gpu::GpuBuffer* buffer = nullptr;
    if (const platform::HResult hr = m_gpuDevice->CreateBuffer(desc, initialData != nullptr ? &data : nullptr, &buffer);
        platform::FAILED(hr)) {
        ReportError(hr, what);
        return nullptr;
    }
    return buffer;
}

CIndexBuffer* CGraphicsDevice::CreateIndexBuffer(const void* initialData, uint32_t byteSize, uint32_t indexType,
                                                 uint32_t dynamic) {
    if (dynamic >= 2 || IndexTypeGpuFormat(indexType) == 0) return nullptr;
    auto* object = CGpuResource::Make<CIndexBuffer>(m_allocator, 0);
    if (object == nullptr) return nullptr;
    platform::gpu::BufferDesc desc;
    desc.byteWidth = byteSize;
    desc.usage = dynamic != 0 ? platform::gpu::Usage::Dynamic : platform::gpu::Usage::Default;
    desc.bindFlags = platform::gpu::kBindIndexBuffer;
    desc.cpuAccessFlags = dynamic != 0 ? static_cast<uint32_t>(platform::gpu::kCpuAccessWrite) : 0u;
    object->buffer = CreateRawBuffer(desc, initialData, "creating an index buffer");
    if (object->buffer == nullptr) {
        object->DestroyThroughDevice();
        return nullptr;
    }
    object->indexFormat = IndexTypeGpuFormat(indexType);
    object->indexCount = byteSize / IndexTypeBytes(indexType);
    object->dynamic = static_cast<uint8_t>(dynamic);
    // Counted as whole indices, the amount its destroyer takes off again.
    m_resources.Add(dynamic != 0 ? E_MemoryCounter::D_Buffer : E_MemoryCounter::S_Buffer,
                    static_cast<int64_t>(object->indexCount) * IndexTypeBytes(indexType));
    return object;
}

CVertexBuffer* CGraphicsDevice::CreateVertexBuffer(const void* initialData, uint32_t byteSize, uint32_t dynamic) {
    return CreateVertexBufferEx(initialData, byteSize, dynamic, false);
}

CVertexBuffer* CGraphicsDevice::CreateStreamOutVertexBuffer(const void* initialData, uint32_t byteSize,
                                                            uint32_t dynamic) {
    return CreateVertexBufferEx(initialData, byteSize, dynamic, true);
}

CVertexBuffer* CGraphicsDevice::CreateVertexBufferEx(const void* initialData, uint32_t byteSize, uint32_t dynamic,
                                                     bool streamOut) {
    if (dynamic >= 2) return nullptr;
    platform::gpu::BufferDesc desc;
    desc.byteWidth = byteSize;
    desc.usage = dynamic != 0 ? platform::gpu::Usage::Dynamic : platform::gpu::Usage::Default;
    desc.bindFlags = platform::gpu::kBindVertexBuffer | (streamOut ? platform::gpu::kBindStreamOutput : 0u);
    desc.cpuAccessFlags = dynamic != 0 ? static_cast<uint32_t>(platform::gpu::kCpuAccessWrite) : 0u;
    platform::gpu::GpuBuffer* buffer = CreateRawBuffer(desc, initialData, "creating a vertex buffer");
    if (buffer == nullptr) return nullptr;
    CVertexBuffer* object = WrapVertexBuffer(buffer, byteSize, dynamic, false);
    buffer->Release();  // the wrapper holds its own reference
    return object;
}

CVertexBuffer* CGraphicsDevice::WrapVertexBuffer(platform::gpu::GpuBuffer* buffer, uint64_t byteSize, uint32_t dynamic,
                                                 bool uncounted) {
    auto* object = CGpuResource::Make<CVertexBuffer>(m_allocator, 0);
    if (object == nullptr) return nullptr;
    buffer->AddRef();
    object->buffer = buffer;
    object->byteSize = byteSize;
    object->dynamic = static_cast<uint8_t>(dynamic != 0);
    object->uncounted = static_cast<uint8_t>(uncounted);
    if (!uncounted) {
        m_resources.Add(dynamic != 0 ? E_MemoryCounter::D_Buffer : E_MemoryCounter::S_Buffer,
                        static_cast<int64_t>(byteSize));
    }
    return object;
}

CGpuBuffer* CGraphicsDevice::CreateTypedBuffer(const void* initialData, uint32_t byteSize, uint32_t bufferFormat,
                                               uint32_t usage, uint32_t bindFlags, bool indirectArgs) {
    const uint32_t elementBytes = BufferFormatBytes(bufferFormat);
    if (elementBytes == 0 || usage > UsageStaging) return nullptr;
    const platform::gpu::BufferDesc desc = buffer_creators_detail::GpuBufferDesc(
        byteSize, usage, bindFlags, indirectArgs ? platform::gpu::kMiscDrawIndirectArgs : 0u, 0);
    platform::gpu::ViewDesc view;
    view.format = BufferFormatGpuFormat(bufferFormat);
    view.elementCount = byteSize / elementBytes;
    const bool srv = (bindFlags & platform::gpu::kBindShaderResource) != 0;
    const bool uav = (bindFlags & platform::gpu::kBindUnorderedAccess) != 0;
    return CreateGpuBuffer(desc, srv ? &view : nullptr, uav ? &view : nullptr, initialData, usage);
}

CGpuBuffer* CGraphicsDevice::CreateByteAddressBuffer(const void* initialData, uint32_t byteSize, uint32_t usage,
                                                     uint32_t bindFlags, bool indirectArgs) {
    if (usage > UsageStaging) return nullptr;
    const platform::gpu::BufferDesc desc = buffer_creators_detail::GpuBufferDesc(
        byteSize, usage, bindFlags,
        platform::gpu::kMiscBufferAllowRawViews | (indirectArgs ? platform::gpu::kMiscDrawIndirectArgs : 0u), 0);
    platform::gpu::ViewDesc view;
    view.format = platform::gpu::kFormatR32Typeless;
    view.elementCount = byteSize / 4;
    view.flags = 1;  // raw
    const bool srv = (bindFlags & platform::gpu::kBindShaderResource) != 0;
    const bool uav = (bindFlags & platform::gpu::kBindUnorderedAccess) != 0;
    return CreateGpuBuffer(desc, srv ? &view : nullptr, uav ? &view : nullptr, initialData, usage);
}

CGpuBuffer* CGraphicsDevice::CreateStructuredBuffer(const void* initialData, uint32_t byteSize, uint32_t elementStride,
                                                    uint32_t usage, uint32_t bindFlags) {
    // A stride of 0 has no element count; the GPU would refuse it.
    if (elementStride == 0 || usage > UsageStaging) return nullptr;
    const platform::gpu::BufferDesc desc = buffer_creators_detail::GpuBufferDesc(
        byteSize, usage, bindFlags, platform::gpu::kMiscBufferStructured, elementStride);
    platform::gpu::ViewDesc view;
    view.format = platform::gpu::kFormatUnknown;
    view.elementCount = byteSize / elementStride;
    const bool srv = (bindFlags & platform::gpu::kBindShaderResource) != 0;
    const bool uav = (bindFlags & platform::gpu::kBindUnorderedAccess) != 0;
    return CreateGpuBuffer(desc, srv ? &view : nullptr, uav ? &view : nullptr, initialData, usage);
}

CGpuBuffer* CGraphicsDevice::CreateGpuBuffer(const platform::gpu::BufferDesc& desc, const platform::gpu::ViewDesc* srv,
                                             const platform::gpu::ViewDesc* uav, const void* initialData, uint32_t usage) {
    platform::gpu::GpuBuffer* buffer = CreateRawBuffer(desc, initialData, "creating a GPU buffer");
    if (buffer == nullptr) return nullptr;
    CGpuBuffer* object = WrapGpuBuffer(buffer, desc.byteWidth, usage, srv, uav, false);
    buffer->Release();
    if (object == nullptr) return nullptr;
    if ((desc.bindFlags & platform::gpu::kBindVertexBuffer) != 0) {
        object->vertexView = WrapVertexBuffer(object->buffer, desc.byteWidth, usage == UsageDynamic ? 1 : 0, true);
        if (object->vertexView == nullptr) {
            object->Release();
            return nullptr;
        }
    }
    return object;
}

CGpuBuffer* CGraphicsDevice::WrapGpuBuffer(platform::gpu::GpuBuffer* buffer, uint64_t byteSize, uint32_t usage,
                                           const platform::gpu::ViewDesc* srv, const platform::gpu::ViewDesc* uav,
                                           bool uncounted) {
    platform::gpu::GpuView* shaderView = nullptr;
    platform::gpu::GpuView* uavView = nullptr;
    if (srv != nullptr) {
        if (const platform::HResult hr =
                m_gpuDevice->CreateView(platform::gpu::ViewKind::ShaderResource, buffer, srv, &shaderView);
            platform::FAILED(hr)) {
            ReportError(hr, "creating a buffer's shader view");
            return nullptr;
        }
    }
    if (uav != nullptr) {
        if (const platform::HResult hr =
                m_gpuDevice->CreateView(platform::gpu::ViewKind::UnorderedAccess, buffer, uav, &uavView);
            platform::FAILED(hr)) {
            ReportError(hr, "creating a buffer's unordered-access view");
            platform::gpu::SafeRelease(shaderView);
            return nullptr;
        }
    }
    auto* object = CGpuResource::Make<CGpuBuffer>(m_allocator, 0);
    if (object == nullptr) {
        platform::gpu::SafeRelease(shaderView);
        platform::gpu::SafeRelease(uavView);
        return nullptr;
    }
    buffer->AddRef();
    object->buffer = buffer;
    object->byteSize = byteSize;
    object->usage = usage;
    object->shaderView = shaderView;
    object->uav = uavView;
    object->uncounted = static_cast<uint8_t>(uncounted);
    if (!uncounted) {
        m_resources.Add(usage == UsageImmutable ? E_MemoryCounter::S_Buffer : E_MemoryCounter::D_Buffer,
                        static_cast<int64_t>(byteSize));
    }
    return object;
}

CConstantBuffer* CGraphicsDevice::CreateConstantBuffer(const void* initialData, uint32_t byteSize) {
    platform::gpu::BufferDesc desc;
    desc.byteWidth = (byteSize + 15) & ~15u;
    desc.usage = platform::gpu::Usage::Dynamic;
    desc.bindFlags = platform::gpu::kBindConstantBuffer;
    desc.cpuAccessFlags = platform::gpu::kCpuAccessWrite;
    // The GPU copy is rounded up to 16 bytes: initial data of the requested size is padded.
    std::vector<uint8_t> padded;
    if (initialData != nullptr && desc.byteWidth != byteSize) {
        padded.assign(desc.byteWidth, 0);
        std::memcpy(padded.data(), initialData, byteSize);
    }
    platform::gpu::GpuBuffer* buffer =
        CreateRawBuffer(desc, padded.empty() ? initialData : padded.data(), "creating a constant buffer");
    if (buffer == nullptr) return nullptr;
    auto* object = CGpuResource::Make<CConstantBuffer>(m_allocator, byteSize);
    if (object == nullptr) {
        buffer->Release();
        return nullptr;
    }
    object->byteSize = byteSize;
    object->buffer = buffer;
    object->shadow = static_cast<uint8_t*>(object->Extra());
    // The shadow starts as the buffer does, so a first partial update keeps the rest.
    if (initialData != nullptr) std::memcpy(object->shadow, initialData, byteSize);
    m_resources.Add(E_MemoryCounter::D_Buffer, byteSize);
    return object;
}

CVertexDeclaration* CGraphicsDevice::FindOrCreateVertexDeclaration(const SVertexElement* elements, uint32_t count) {
    if (count > kMaxVertexElements || (count > 0 && elements == nullptr)) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // Stream numbers index the contexts' 32 streams.
        if (elements[i].stream > kMaxVertexStream) return nullptr;
    }
    const uint32_t hash = HashVertexElements(elements, count);
    CLockObject* lock = m_resources.listLock;
    if (lock != nullptr) lock->Enter();
    for (CVertexDeclaration* d = m_resources.declarations; d != nullptr; d = d->next) {
        if (d->hash == hash && d->elementCount == count &&
            std::memcmp(d->elements, elements, sizeof(SVertexElement) * count) == 0) {
            d->AddRef();
            if (lock != nullptr) lock->Leave();
            return d;
        }
    }
    if (lock != nullptr) lock->Leave();
    auto* declaration = CGpuResource::Make<CVertexDeclaration>(m_allocator, 0);
    if (declaration == nullptr) return nullptr;
    declaration->hash = hash;
    declaration->elementCount = count;
    if (count > 0) std::memcpy(declaration->elements, elements, sizeof(SVertexElement) * count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto stream = static_cast<uint8_t>(elements[i].stream & 0xFF);
        bool seen = false;
        for (uint32_t j = 0; j < declaration->streamCount && !seen; ++j) seen = declaration->streams[j] == stream;
        if (!seen) declaration->streams[declaration->streamCount++] = stream;
    }
    if (lock != nullptr) lock->Enter();
    declaration->next = m_resources.declarations;
    m_resources.declarations = declaration;
    if (lock != nullptr) lock->Leave();
    return declaration;
}

} // namespace jxgl
