// The shape companion file reader.

#include "engine/scene/model/g1m/shape_set.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "platform/gpu/gpu_types.h"

#include <cstring>
#include <new>
#include <vector>

namespace jxgl {

namespace shape_set {

constexpr SAllocTag kTag{7, 0, nullptr};
// The typed-buffer format of four floats per element.
constexpr uint32_t kFloat4BufferFormat = 0;

// Counts what passes through, so entries can be found by their file offsets.
class CountingStream final : public IInputStream {
public:
    explicit CountingStream(IInputStream* inner) : m_inner(inner) {}
    bool ReadByte(uint8_t& out) override {
        const bool ok = m_inner->ReadByte(out);
        m_position += ok ? 1 : 0;
        return ok;
    }
    uint64_t ReadBytes(void* buffer, uint64_t offset, uint64_t length) override {
        const uint64_t n = m_inner->ReadBytes(buffer, offset, length);
        m_position += n;
        return n;
    }
    uint64_t Skip(uint64_t count) override {
        const uint64_t n = m_inner->Skip(count);
        m_position += n;
        return n;
    }
    bool Read(void* out, uint64_t bytes) { return bytes == 0 || ReadBytes(out, 0, bytes) == bytes; }
    /// Skips forward to `offset`; false when it lies behind or cannot be reached.
    bool SkipTo(uint64_t offset) {
        if (offset < m_position) return false;
        const uint64_t gap = offset - m_position;
        return Skip(gap) == gap;
    }
    uint64_t Position() const { return m_position; }

private:
    IInputStream* m_inner;
    uint64_t m_position = 0;
};

// The streams of a model's vertex layout `layoutIndex`; empty ones stay empty.
void ExtractStreams(const CModelData* model, uint32_t layoutIndex, IMemoryAllocator* heap, IModelLoadCallbacks* callbacks,
                    ShapeStreams* out) {
    if (model == nullptr || model->vertexLayouts == nullptr || layoutIndex >= model->vertexLayouts->count) return;
    const VertexLayout* layout = model->vertexLayouts->Layouts()[layoutIndex];
    if (layout->declaration == nullptr) return;
    SVertexElement elements[kMaxVertexElements];
    const uint32_t count = layout->declaration->GetElements(elements);
    for (uint32_t e = 0; e < count; ++e) {
        const bool position = elements[e].usage == 0 && elements[e].type == 2;
        const bool normal = elements[e].usage == 3 && elements[e].type == 2;
        if ((!position && !normal) || (position && out->positions != nullptr) || (normal && out->normals != nullptr)) {
            continue;
        }
        if (elements[e].stream >= layout->bufferCount) continue;
        const uint32_t bufferIndex = layout->bufferIndices[elements[e].stream];
        if (model->vertexBuffers == nullptr || bufferIndex >= model->vertexBuffers->count) continue;
        const VertexBufferSlot& slot = model->vertexBuffers->Slots()[bufferIndex];
        if (slot.buffer == nullptr || slot.stride == 0 || uint64_t{elements[e].offset} + 12u > slot.stride) continue;
        const uint64_t vertices = slot.buffer->byteSize / slot.stride;
        const void* mapped = nullptr;
        if (vertices == 0 || callbacks == nullptr || !callbacks->LockBuffer(&mapped, 0, slot.buffer)) continue;
        auto* stream = static_cast<float*>(heap->AllocateAlignedZeroed(vertices * 16u, 128, kTag));
        if (stream != nullptr) {
            for (uint64_t v = 0; v < vertices; ++v) {
                std::memcpy(stream + 4 * v, static_cast<const uint8_t*>(mapped) + v * slot.stride + elements[e].offset, 12);
            }
        }
        callbacks->UnlockBuffer(slot.buffer);
        if (stream == nullptr) continue;
        if (position) {
            out->positions = stream;
            out->positionCount = static_cast<uint32_t>(vertices);
            out->flags |= 1u;
        } else {
            out->normals = stream;
            out->normalCount = static_cast<uint32_t>(vertices);
            out->flags |= 2u;
        }
    }
}

void FreeStreams(IMemoryAllocator* heap, ShapeStreams* s) {
    heap->Free(s->positions);
    heap->Free(s->normals);
    *s = ShapeStreams{};
}

CGpuBuffer* TypedBuffer(CGraphicsDevice* device, const float* data, uint64_t bytes) {
    if (bytes == 0 || bytes > 0xFFFFFFFFu) return nullptr;
    return device->CreateTypedBuffer(data, static_cast<uint32_t>(bytes), kFloat4BufferFormat, UsageDefault,
                                     platform::gpu::kBindShaderResource, false);
}

// One all-shapes stream: vertexCount x modelCount slots, each shape's own stream or `fill`.
float* AllShapes(IMemoryAllocator* heap, const ShapeEntry& entry, uint32_t vertexCount, bool normals,
                 const float* fill) {
    const uint64_t bytes = uint64_t{vertexCount} * entry.modelCount * 16u;
    auto* all = static_cast<float*>(heap->AllocateAlignedZeroed(bytes == 0 ? 16 : bytes, 128, kTag));
    if (all == nullptr) return nullptr;
    for (uint32_t m = 0; m < entry.modelCount; ++m) {
        const ShapeStreams& s = entry.shapes[m];
        const float* source = normals ? s.normals : s.positions;
        const uint32_t count = normals ? s.normalCount : s.positionCount;
        if (source == nullptr || count < vertexCount) source = fill;
        if (source != nullptr) std::memcpy(all + uint64_t{m} * vertexCount * 4u, source, uint64_t{vertexCount} * 16u);
    }
    return all;
}

} // namespace shape_set

bool ShapeEntry::BuildGpuBuffers(CGraphicsDevice* graphicsContext) {
    using namespace shape_set;
    if ((flags & 1u) == 0 || base.positions == nullptr || graphicsContext == nullptr) return true;
    bool anyPositions = false, anyNormals = false;
    for (uint32_t m = 0; m < modelCount; ++m) {
        anyPositions = anyPositions || shapes[m].positions != nullptr;
        anyNormals = anyNormals || shapes[m].normals != nullptr;
    }
    bool ok = true;
    if (anyPositions && basePositions == nullptr) {
        float* all = AllShapes(m_allocator, *this, base.positionCount, false, nullptr);
        basePositions = TypedBuffer(graphicsContext, base.positions, uint64_t{base.positionCount} * 16u);
        allPositions = all != nullptr
                           ? TypedBuffer(graphicsContext, all, uint64_t{base.positionCount} * modelCount * 16u)
                           : nullptr;
        m_allocator->Free(all);
        ok = basePositions != nullptr && allPositions != nullptr;
    }
    if (ok && base.normals != nullptr && (anyNormals || anyPositions) && baseNormals == nullptr) {
        // A shape without normals takes the base model's.
        float* all = AllShapes(m_allocator, *this, base.normalCount, true, base.normals);
        baseNormals = TypedBuffer(graphicsContext, base.normals, uint64_t{base.normalCount} * 16u);
        allNormals = all != nullptr ? TypedBuffer(graphicsContext, all, uint64_t{base.normalCount} * modelCount * 16u)
                                    : nullptr;
        m_allocator->Free(all);
        ok = baseNormals != nullptr && allNormals != nullptr;
    }
    return ok;
}

void ShapeEntry::OnFinalRelease() {
    IMemoryAllocator* heap = m_allocator;
    shape_set::FreeStreams(heap, &base);
    for (uint32_t m = 0; shapes != nullptr && m < modelCount; ++m) shape_set::FreeStreams(heap, &shapes[m]);
    for (CGpuBuffer** b : {&basePositions, &allPositions, &baseNormals, &allNormals}) {
        if (*b != nullptr) (*b)->Release();
        *b = nullptr;
    }
    heap->Free(shapes);
    this->~ShapeEntry();
    heap->Free(this);
}

bool ShapeSet::BuildGpuBuffers(CGraphicsDevice* graphicsContext) {
    for (uint32_t i = 0; i < entryCount; ++i) {
        if (entries[i] != nullptr && !entries[i]->BuildGpuBuffers(graphicsContext)) return false;
    }
    return true;
}

void ShapeSet::OnFinalRelease() {
    IMemoryAllocator* heap = m_allocator;
    for (uint32_t i = 0; entries != nullptr && i < entryCount; ++i) {
        if (entries[i] != nullptr) entries[i]->Release();
    }
    heap->Free(values);
    heap->Free(valueSums);
    heap->Free(entries);
    this->~ShapeSet();
    heap->Free(this);
}

ShapeSet* LoadShapeSet(IInputStream* input, const CModelData* baseModel, CGraphicsDevice* graphicsContext,
                       IMemoryAllocator* allocator, IModelLoadCallbacks* callbacks, bool createGpuBuffers) {
    using namespace shape_set;
    if (input == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;
    CountingStream stream(input);
    uint32_t header[4] = {};
    if (!stream.Read(header, 16)) return nullptr;
    const uint32_t version = header[1], fileSize = header[2], entryCount = header[3] >> 16;
    if (header[0] != kShapeFileMagic || version < kShapeFirstVersion || version > kShapeLastVersion) return nullptr;
    uint32_t extra = 0;
    if (version > kShapeFirstVersion && !stream.Read(&extra, 4)) return nullptr;

    void* memory = allocator->Allocate(sizeof(ShapeSet), kTag);
    if (memory == nullptr) return nullptr;
    auto* set = new (memory) ShapeSet(allocator);
    auto fail = [set]() -> ShapeSet* {
        set->Release();
        return nullptr;
    };
    std::vector<uint32_t> offsets(entryCount);
    if (!stream.Read(offsets.data(), uint64_t{entryCount} * 4u)) return fail();
    if (!stream.SkipTo((stream.Position() + 15u) & ~uint64_t{15})) return fail();
    if (version == kShapeLastVersion) {
        uint16_t n = 0;
        if (!stream.Read(&n, 2)) return fail();
        set->values = static_cast<uint16_t*>(allocator->AllocateZeroed(uint64_t{n} * 2u + 2u, kTag));
        set->valueSums = static_cast<uint32_t*>(allocator->AllocateZeroed(uint64_t{n} * 4u + 4u, kTag));
        if (set->values == nullptr || set->valueSums == nullptr || !stream.Read(set->values, uint64_t{n} * 2u)) {
            return fail();
        }
        set->valueCount = n;
        uint32_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) {
            set->valueSums[i] = sum;
            sum += set->values[i];
        }
    }
    set->entries = static_cast<ShapeEntry**>(allocator->AllocateZeroed(uint64_t{entryCount} * sizeof(void*) + 8u, kTag));
    if (set->entries == nullptr) return fail();
    set->entryCount = static_cast<uint16_t>(entryCount);

    for (uint32_t i = 0; i < entryCount; ++i) {
        // Entries come in file order: an offset behind the reader is refused.
        if (!stream.SkipTo(offsets[i])) return fail();
        uint32_t head[5] = {};
        if (!stream.Read(head, 20) || head[0] != kShapeEntryMagic || head[1] != kShapeEntryVersion) return fail();
        void* entryMemory = allocator->Allocate(sizeof(ShapeEntry), kTag);
        if (entryMemory == nullptr) return fail();
        auto* entry = new (entryMemory) ShapeEntry(allocator);
        set->entries[i] = entry;
        entry->shapeIndex = static_cast<uint16_t>(head[3]);
        entry->modelCount = static_cast<uint16_t>(head[3] >> 16);
        entry->flags = createGpuBuffers ? 1u : 0u;
        entry->shapes = static_cast<ShapeStreams*>(
            allocator->AllocateZeroed(uint64_t{entry->modelCount} * sizeof(ShapeStreams) + 8u, kTag));
        if (entry->shapes == nullptr || !stream.SkipTo(stream.Position() + uint64_t{entry->modelCount} * 4u)) return fail();
        for (uint32_t m = 0; m < entry->modelCount; ++m) {
            CModelData* shape = LoadModelData(&stream, graphicsContext, allocator, callbacks);
            if (shape == nullptr) break;  // its streams stay empty; the next offset finds the next entry
            ExtractStreams(shape, 0, allocator, callbacks, &entry->shapes[m]);
            shape->Release();
        }
        ExtractStreams(baseModel, entry->shapeIndex, allocator, callbacks, &entry->base);
        const uint64_t next = i + 1 < entryCount ? offsets[i + 1] : fileSize;
        if (next > stream.Position() && !stream.SkipTo(next)) return fail();
        if (createGpuBuffers && !entry->BuildGpuBuffers(graphicsContext)) return fail();
    }
    return set;
}

} // namespace jxgl
