// The model group buffer; see model_group_buffer.h.

#include "engine/scene/resource/model_group_buffer.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/resource/model_buffer_factory.h"
#include "engine/scene/resource/model_draw_records.h"
#include "engine/scene/resource/resource_kind.h"

#include <cmath>
#include <cstring>
#include <new>

namespace quon {

namespace model_group_buffer {

constexpr jxgl::SAllocTag kTag{kResourceDataRequester, 0, nullptr};

/// One element the packing copies: where it is read and how many bytes each vertex gives.
struct SSource {
    const SKeptBuffer* buffer = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t components = 0;   ///< floats, or index values
    std::uint32_t componentBytes = 4;
};

/// What one packed vertex buffer gathers from its layout.
struct SPlan {
    bool planned = false;
    SSource position;
    SSource texCoords[8];
    std::uint32_t texCount = 0;
    SSource weights[2];
    std::uint32_t weightCount = 0;
    SSource indices[2];
    std::uint32_t indexCount = 0;
    bool index16 = false;
};

/// The source of `element` in a layout, or false when its buffer or range is not there.
bool SourceOf(const jxgl::VertexLayout& layout, const jxgl::SVertexElement& element, const CModelBufferFactory& factory,
              std::uint32_t components, std::uint32_t componentBytes, std::uint32_t vertexCount, SSource* out) {
    if (element.stream >= layout.bufferCount) return false;
    const SKeptBuffer* buffer = factory.GetKeptBuffer(layout.bufferIndices[element.stream]);
    if (buffer == nullptr || buffer->data == nullptr || buffer->count < vertexCount) return false;
    // An element must lie inside its buffer's vertex.
    if (std::uint64_t{element.offset} + std::uint64_t{components} * componentBytes > buffer->elementSize) return false;
    *out = {buffer, element.offset, components, componentBytes};
    return true;
}

/// Fills the plan of the buffer that holds the layout's positions; false on a bad element.
bool PlanLayout(const jxgl::VertexLayout& layout, const CModelBufferFactory& factory, SPlan* plans, std::uint32_t planCount) {
    const jxgl::CVertexDeclaration* declaration = layout.declaration;
    if (declaration == nullptr) return true;
    const jxgl::SVertexElement* position = nullptr;
    for (std::uint32_t e = 0; e < declaration->elementCount && position == nullptr; ++e) {
        const jxgl::SVertexElement& element = declaration->elements[e];
        if (element.usage == kUsagePosition && (element.type == 2 || element.type == 3)) position = &element;
    }
    if (position == nullptr) return true;  // nothing to pack from this layout
    if (position->stream >= layout.bufferCount) return false;
    const std::uint32_t target = layout.bufferIndices[position->stream];
    if (target >= planCount) return false;
    SPlan& plan = plans[target];
    if (plan.planned) return true;  // the first layout over a buffer decides its packing
    const SKeptBuffer* kept = factory.GetKeptBuffer(target);
    if (kept == nullptr) return false;
    const std::uint32_t n = kept->count;
    plan = SPlan{};
    if (!SourceOf(layout, *position, factory, 3, 4, n, &plan.position)) return false;
    for (std::uint32_t e = 0; e < declaration->elementCount; ++e) {
        const jxgl::SVertexElement& element = declaration->elements[e];
        if (element.usage == kUsageTexCoord && element.type == 1 && element.usageIndex < 8 && plan.texCount < 8) {
            if (!SourceOf(layout, element, factory, 2, 4, n, &plan.texCoords[plan.texCount++])) return false;
        } else if (element.usage == kUsageBlendWeight && element.type <= 3 && element.usageIndex < 2 && plan.weightCount < 2) {
            if (!SourceOf(layout, element, factory, element.type + 1u, 4, n, &plan.weights[plan.weightCount++])) return false;
        } else if (element.usage == kUsageBlendIndices && element.usageIndex < 2 && plan.indexCount < 2) {
            const bool wide = element.type == 7;
            if (!wide && element.type != 5 && element.type != 13) continue;  // not an index format
            if (!SourceOf(layout, element, factory, 4, wide ? 2u : 1u, n, &plan.indices[plan.indexCount++])) return false;
            plan.index16 = plan.index16 || wide;
        }
    }
    plan.planned = true;
    return true;
}

float ReadFloat(const SSource& s, std::uint32_t v, std::uint32_t k) {
    float value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(s.buffer->data) + std::uint64_t{v} * s.buffer->elementSize + s.offset + 4u * k, 4);
    return value;
}

std::uint32_t ReadIndex(const SSource& s, std::uint32_t v, std::uint32_t k) {
    const std::uint8_t* at = static_cast<const std::uint8_t*>(s.buffer->data) + std::uint64_t{v} * s.buffer->elementSize + s.offset;
    if (s.componentBytes == 1) return at[k];
    std::uint16_t value;
    std::memcpy(&value, at + 2u * k, 2);
    return value;
}

/// Packs one buffer per its plan into a new block; false when memory is short.
bool Pack(const SPlan& plan, std::uint32_t count, jxgl::IMemoryAllocator* allocator, SModelGroupVertexCopy* copy,
          SModelGroupBox* box, SModelGroupLayout* layout) {
    std::uint32_t weights = 0;
    for (std::uint32_t i = 0; i < plan.weightCount; ++i) weights += plan.weights[i].components;
    const std::uint32_t indexBytes = plan.indexCount * 4u * (plan.index16 ? 2u : 1u);
    const std::uint32_t stride = 12u + 8u * plan.texCount + 4u * weights + indexBytes;
    *layout = SModelGroupLayout{};
    layout->texCoordCount = plan.texCount;
    if (plan.texCount > 0) layout->texCoordOffset = 12;
    if (weights > 0) {
        layout->weightOffset = 12u + 8u * plan.texCount;
        layout->weightCount = weights;
    }
    if (indexBytes > 0) {
        layout->indexOffset = 12u + 8u * plan.texCount + 4u * weights;
        layout->indexBytes = indexBytes;
        layout->index16 = plan.index16 ? 1u : 0u;
    }
    copy->stride = stride;
    copy->count = count;
    if (count == 0) return true;
    auto* out = static_cast<std::uint8_t*>(allocator->Allocate(std::uint64_t{stride} * count, kTag));
    if (out == nullptr) return false;
    copy->data = out;
    for (int k = 0; k < 3; ++k) {
        box->min[k] = INFINITY;
        box->max[k] = -INFINITY;
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        std::uint8_t* at = out + std::uint64_t{stride} * v;
        float p[3];
        for (std::uint32_t k = 0; k < 3; ++k) {
            p[k] = ReadFloat(plan.position, v, k);
            box->min[k] = p[k] < box->min[k] ? p[k] : box->min[k];
            box->max[k] = p[k] > box->max[k] ? p[k] : box->max[k];
        }
        std::memcpy(at, p, 12);
        at += 12;
        for (std::uint32_t t = 0; t < plan.texCount; ++t, at += 8) {
            const float uv[2] = {ReadFloat(plan.texCoords[t], v, 0), ReadFloat(plan.texCoords[t], v, 1)};
            std::memcpy(at, uv, 8);
        }
        for (std::uint32_t w = 0; w < plan.weightCount; ++w) {
            for (std::uint32_t k = 0; k < plan.weights[w].components; ++k, at += 4) {
                const float value = ReadFloat(plan.weights[w], v, k);
                std::memcpy(at, &value, 4);
            }
        }
        for (std::uint32_t i = 0; i < plan.indexCount; ++i) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint32_t value = ReadIndex(plan.indices[i], v, k);
                if (plan.index16) {
                    const auto wide = static_cast<std::uint16_t>(value);
                    std::memcpy(at, &wide, 2);
                    at += 2;
                } else {
                    *at++ = static_cast<std::uint8_t>(value);
                }
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (box->min[k] >= box->max[k]) box->max[k] = box->min[k] + std::fabs(box->min[k]) * kEmptyAxisGrowth;
    }
    return true;
}

} // namespace model_group_buffer

void FreeModelGroupBuffer(SModelGroupBuffer* buffer) {
    if (buffer == nullptr) return;
    jxgl::IMemoryAllocator* allocator = buffer->allocator;
    if (allocator != nullptr) {
        for (std::uint32_t i = 0; buffer->indices != nullptr && i < buffer->indexCount; ++i) allocator->Free(buffer->indices[i].data);
        for (std::uint32_t i = 0; buffer->vertices != nullptr && i < buffer->vertexCount; ++i) allocator->Free(buffer->vertices[i].data);
        allocator->Free(buffer->indices);
        allocator->Free(buffer->vertices);
        allocator->Free(buffer->boxes);
        allocator->Free(buffer->layouts);
    }
    *buffer = SModelGroupBuffer{};
}

bool BuildModelGroupBuffer(SModelGroupBuffer* out, const jxgl::CModelData* model, const CModelBufferFactory& factory,
                           jxgl::IMemoryAllocator* allocator) {
    using model_group_buffer::kTag;
    if (out == nullptr) return false;
    *out = SModelGroupBuffer{};
    if (model == nullptr || allocator == nullptr) return false;
    const std::uint32_t indexCount = factory.KeptIndexCount(), vertexCount = factory.KeptVertexCount();
    out->allocator = allocator;
    out->indices = static_cast<SModelGroupIndexCopy*>(allocator->AllocateZeroed(std::uint64_t{indexCount} * sizeof(SModelGroupIndexCopy) + 8, kTag));
    out->vertices = static_cast<SModelGroupVertexCopy*>(allocator->AllocateZeroed(std::uint64_t{vertexCount} * sizeof(SModelGroupVertexCopy) + 8, kTag));
    out->boxes = static_cast<SModelGroupBox*>(allocator->AllocateZeroed(std::uint64_t{vertexCount} * sizeof(SModelGroupBox) + 8, kTag));
    out->layouts = static_cast<SModelGroupLayout*>(allocator->AllocateZeroed(std::uint64_t{vertexCount} * sizeof(SModelGroupLayout) + 8, kTag));
    if (out->indices == nullptr || out->vertices == nullptr || out->boxes == nullptr || out->layouts == nullptr) {
        FreeModelGroupBuffer(out);
        return false;
    }
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        const SKeptBuffer* kept = factory.GetKeptIndexBuffer(i);
        const std::uint64_t bytes = std::uint64_t{kept->elementSize} * kept->count;
        void* copy = bytes > 0 ? allocator->Allocate(bytes, kTag) : nullptr;
        if (bytes > 0 && copy == nullptr) {
            FreeModelGroupBuffer(out);
            return false;
        }
        if (bytes > 0) std::memcpy(copy, kept->data, bytes);
        out->indices[i] = {copy, kept->elementSize, kept->count};
        out->indexCount = i + 1;
    }
    // Each vertex buffer takes the packing of the first submesh layout that positions it.
    auto* plans = new (std::nothrow) model_group_buffer::SPlan[vertexCount > 0 ? vertexCount : 1];
    if (plans == nullptr) {
        FreeModelGroupBuffer(out);
        return false;
    }
    bool ok = true;
    const jxgl::SubmeshTable* submeshes = model->submeshes;
    const jxgl::VertexLayoutTable* layouts = model->vertexLayouts;
    for (std::uint32_t s = 0; ok && submeshes != nullptr && s < submeshes->count; ++s) {
        const std::uint32_t l = submeshes->Submeshes()[s]->words[SubmeshLayout];
        if (layouts == nullptr || l >= layouts->count) continue;  // no layout: nothing packed
        ok = model_group_buffer::PlanLayout(*layouts->Layouts()[l], factory, plans, vertexCount);
    }
    out->vertexCount = vertexCount;
    for (std::uint32_t b = 0; ok && b < vertexCount; ++b) {
        out->layouts[b] = SModelGroupLayout{};
        out->vertices[b] = SModelGroupVertexCopy{};
        if (!plans[b].planned) continue;
        ok = model_group_buffer::Pack(plans[b], factory.GetKeptBuffer(b)->count, allocator, &out->vertices[b], &out->boxes[b],
                                      &out->layouts[b]);
    }
    delete[] plans;
    if (!ok) FreeModelGroupBuffer(out);
    return ok;
}

} // namespace quon
