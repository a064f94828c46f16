// The immediate-mode batch of a graphics context: quads, triangles and lines written one by
// one into a dynamic vertex and index buffer pair and drawn together at the next change;
// inline vertex data drawn from the same vertex buffer; primitive lists drawn with
// generated quad and fan indices; and the draws that take their counts from a buffer.

#include "engine/gfx/device/context/graphics_context.h"

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "platform/gpu/gpu_device.h"

#include <cstring>
#include <vector>

namespace jxgl {

bool CGraphicsContext::CreateBatchBuffers(uint32_t capacity) {
    if (capacity == 0 || m_device == nullptr || m_gpu == nullptr) return true;
    m_batchVertexBuffer = m_device->CreateVertexBuffer(nullptr, capacity * static_cast<uint32_t>(sizeof(SBatchVertex)), 1);
    if (m_batchVertexBuffer == nullptr) return false;
    m_vertexCapacity = capacity;
    if (capacity > 3) {
        m_indexCapacity = capacity / 4 * 6;
        m_batchIndexBuffer = m_device->CreateIndexBuffer(nullptr, m_indexCapacity * 2, IndexType16, 1);
        if (m_batchIndexBuffer == nullptr) return false;
    }
    m_batchPrimitive = 4;
    ResetBatchPositions();
    return true;
}

void CGraphicsContext::ReleaseBatchBuffers() {
    if (m_mappedVertices != nullptr && m_gpu != nullptr) {
        m_gpu->Unmap(m_batchVertexBuffer->buffer, 0);
        if (m_mappedIndices != nullptr) m_gpu->Unmap(m_batchIndexBuffer->buffer, 0);
    }
    m_mappedVertices = nullptr;
    m_mappedIndices = nullptr;
    for (CVertexBuffer** b : {&m_batchVertexBuffer}) {
        if (*b != nullptr) (*b)->Release();
        *b = nullptr;
    }
    for (CIndexBuffer** b : {&m_batchIndexBuffer, &m_quadIndexBuffer, &m_fanIndexBuffer}) {
        if (*b != nullptr) (*b)->Release();
        *b = nullptr;
    }
    m_vertexCapacity = m_indexCapacity = m_quadCount = m_fanVertexCount = 0;
    ResetBatchPositions();
}

bool CGraphicsContext::OpenBatch() {
    if (m_gpu == nullptr || m_batchVertexBuffer == nullptr) return false;
    using platform::gpu::MapType;
    platform::gpu::MappedSubresource vertices, indices;
    if (platform::FAILED(m_gpu->Map(m_batchVertexBuffer->buffer, 0,
                                    m_batchStartVertex == 0 ? MapType::WriteDiscard : MapType::WriteNoOverwrite, 0,
                                    &vertices))) {
        return false;
    }
    if (m_batchIndexBuffer != nullptr &&
        platform::FAILED(m_gpu->Map(m_batchIndexBuffer->buffer, 0,
                                    m_batchStartIndex == 0 ? MapType::WriteDiscard : MapType::WriteNoOverwrite, 0,
                                    &indices))) {
        m_gpu->Unmap(m_batchVertexBuffer->buffer, 0);
        return false;
    }
    m_mappedVertices = static_cast<SBatchVertex*>(vertices.data);
    m_mappedIndices = m_batchIndexBuffer != nullptr ? static_cast<uint16_t*>(indices.data) : nullptr;
    return true;
}

bool CGraphicsContext::ReserveBatch(int32_t primitive, uint32_t n, uint32_t m, SBatchVertex** vertices,
                                    uint16_t** indices, uint16_t* base) {
    if (n > m_vertexCapacity || (m > 0 && (m_mappedIndices == nullptr && m_batchIndexBuffer == nullptr))) return false;
    if (m_batchVertexCount > m_vertexCapacity - n || (m > 0 && (m > m_indexCapacity || m_batchIndexCount > m_indexCapacity - m))) {
        FlushBatchIfOpen();
        ResetBatchPositions();  // the next map discards
    } else if (m_batchPrimitive != primitive) {
        FlushBatchIfOpen();
    }
    m_batchPrimitive = primitive;
    if (m_mappedVertices == nullptr && !OpenBatch()) return false;
    *vertices = m_mappedVertices + m_batchVertexCount;
    *indices = m_mappedIndices != nullptr ? m_mappedIndices + m_batchIndexCount : nullptr;
    *base = static_cast<uint16_t>(m_batchVertexCount);
    m_batchVertexCount += n;
    m_batchIndexCount += m;
    return true;
}

void CGraphicsContext::FlushBatch() {
    if (m_mappedVertices == nullptr) return;
    m_gpu->Unmap(m_batchVertexBuffer->buffer, 0);
    if (m_mappedIndices != nullptr) m_gpu->Unmap(m_batchIndexBuffer->buffer, 0);
    m_mappedVertices = nullptr;
    m_mappedIndices = nullptr;
    SetVertexBuffer(0, m_batchVertexBuffer, sizeof(SBatchVertex), 0, 1);
    if (m_batchPrimitive == 1) {
        const int32_t previous = m_state.builtinPixelShaderIndex;
        SelectBuiltinPixelShaderIndex(0);
        if (PrepareDraw(1)) m_gpu->Draw(m_batchVertexCount - m_batchStartVertex, m_batchStartVertex);
        SelectBuiltinPixelShaderIndex(previous);
    } else {
        if (m_batchIndexBuffer != nullptr) SetIndexBuffer(m_batchIndexBuffer);
        if (PrepareDraw(m_batchPrimitive)) m_gpu->DrawIndexed(m_batchIndexCount - m_batchStartIndex, m_batchStartIndex, 0);
    }
    ++m_flushCount;
    m_batchStartVertex = m_batchVertexCount;
    m_batchStartIndex = m_batchIndexCount;
}

void CGraphicsContext::AddQuadColors(const float corners[8], const float uv[8], const uint32_t colours[4], float z) {
    SBatchVertex* v = nullptr;
    uint16_t* ix = nullptr;
    uint16_t base = 0;
    if (!ReserveBatch(3, 4, 6, &v, &ix, &base)) return;
    static constexpr int kCornerOrder[4] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        const int c = kCornerOrder[i];
        v[i] = SBatchVertex{corners[2 * c], corners[2 * c + 1], z, colours[c], uv[2 * c], uv[2 * c + 1]};
    }
    const uint16_t indices[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                 base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
    std::memcpy(ix, indices, sizeof indices);
}

void CGraphicsContext::AddQuad(const float corners[8], const float uv[8], uint32_t colour, float z) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    AddQuadColors(corners, uv, colours, z);
}

void CGraphicsContext::AddRect(const float rect[4], const float uv[4], uint32_t colour, float z) {
    const float corners[8] = {rect[0], rect[1], rect[2], rect[1], rect[0], rect[3], rect[2], rect[3]};
    const float tex[8] = {uv[0], uv[1], uv[2], uv[1], uv[0], uv[3], uv[2], uv[3]};
    AddQuad(corners, tex, colour, z);
}

void CGraphicsContext::AddTriangleColors(const float points[6], const float uv[6], const uint32_t colours[3], float z) {
    SBatchVertex* v = nullptr;
    uint16_t* ix = nullptr;
    uint16_t base = 0;
    if (!ReserveBatch(3, 3, 3, &v, &ix, &base)) return;
    for (int i = 0; i < 3; ++i) v[i] = SBatchVertex{points[2 * i], points[2 * i + 1], z, colours[i], uv[2 * i], uv[2 * i + 1]};
    const uint16_t indices[3] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)};
    std::memcpy(ix, indices, sizeof indices);
}

void CGraphicsContext::AddTriangle(const float points[6], const float uv[6], uint32_t colour, float z) {
    const uint32_t colours[3] = {colour, colour, colour};
    AddTriangleColors(points, uv, colours, z);
}

void CGraphicsContext::AddLine(float x0, float y0, float x1, float y1, uint32_t colour, float z) {
    SBatchVertex* v = nullptr;
    uint16_t* ix = nullptr;
    uint16_t base = 0;
    if (!ReserveBatch(1, 2, 0, &v, &ix, &base)) return;
    v[0].x = x0 + 0.5f;
    v[0].y = y0 + 0.5f;
    v[0].z = z;
    v[0].colour = colour;
    v[1].x = x1 + 0.5f;
    v[1].y = y1 + 0.5f;
    v[1].z = z;
    v[1].colour = colour;
}

void CGraphicsContext::DrawInlineVertices(int32_t primitive, uint32_t count, uint32_t stride, const void* data) {
    if (m_gpu == nullptr || m_batchVertexBuffer == nullptr) return;
    const uint64_t bytes = static_cast<uint64_t>(count) * stride;
    const uint64_t n = (bytes + sizeof(SBatchVertex) - 1) / sizeof(SBatchVertex);
    if (n > m_vertexCapacity) return;
    // Batch vertices written but not yet drawn are drawn first, so the data lands behind them.
    FlushBatchIfOpen();
    if (m_batchStartVertex + n > m_vertexCapacity) {
        m_batchStartVertex = 0;
        m_batchVertexCount = 0;
    }
    using platform::gpu::MapType;
    platform::gpu::MappedSubresource mapped;
    if (const platform::HResult hr =
            m_gpu->Map(m_batchVertexBuffer->buffer, 0,
                       m_batchStartVertex == 0 ? MapType::WriteDiscard : MapType::WriteNoOverwrite, 0, &mapped);
        platform::FAILED(hr)) {
        if (m_device != nullptr) m_device->ReportError(hr, "mapping the batch vertex buffer");
        return;
    }
    const uint32_t offset = m_batchStartVertex * static_cast<uint32_t>(sizeof(SBatchVertex));
    std::memcpy(static_cast<uint8_t*>(mapped.data) + offset, data, bytes);
    m_gpu->Unmap(m_batchVertexBuffer->buffer, 0);
    m_batchStartVertex += static_cast<uint32_t>(n);
    m_batchVertexCount = m_batchStartVertex;
    SetVertexBuffer(0, m_batchVertexBuffer, stride, offset, 1);
    if (count == 0 || !PrepareDraw(primitive)) return;
    m_gpu->Draw(count, 0);
    ++m_drawCount;
}

CIndexBuffer* CGraphicsContext::GeneratedIndices(bool fan, uint32_t count) {
    CIndexBuffer*& buffer = fan ? m_fanIndexBuffer : m_quadIndexBuffer;
    uint32_t& built = fan ? m_fanVertexCount : m_quadCount;
    if (built >= count && buffer != nullptr) return buffer;
    if (m_device == nullptr) return nullptr;
    std::vector<uint16_t> indices;
    if (fan) {
        for (uint32_t j = 0; j + 2 < count; ++j) {
            indices.insert(indices.end(), {0, static_cast<uint16_t>(j + 1), static_cast<uint16_t>(j + 2)});
        }
    } else {
        for (uint32_t q = 0; q < count; ++q) {
            const auto b = static_cast<uint16_t>(4 * q);
            indices.insert(indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                           static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)});
        }
    }
    CIndexBuffer* made =
        m_device->CreateIndexBuffer(indices.data(), static_cast<uint32_t>(indices.size() * 2), IndexType16, 0);
    if (made == nullptr) return nullptr;
    if (m_indexBuffer == buffer) SetIndexBuffer(nullptr);
    if (buffer != nullptr) buffer->Release();
    buffer = made;
    built = count;
    return buffer;
}

void CGraphicsContext::DrawVertexBuffer(const SPrimitiveList* list, uint32_t start, uint32_t count) {
    if (list == nullptr || list->vertexBuffer == nullptr || m_gpu == nullptr) return;
    FlushBatchIfOpen();
    SetVertexBuffer(0, list->vertexBuffer, sizeof(SBatchVertex), 0, 1);
    switch (list->primitive) {
    case 6: {
        const uint32_t quads = count / 4;
        if (quads == 0 || quads * 4 > 65536) break;  // 16-bit indices reach 65536 vertices
        CIndexBuffer* indices = GeneratedIndices(false, quads);
        if (indices == nullptr) break;
        SetIndexBuffer(indices);
        if (PrepareDraw(3)) m_gpu->DrawIndexed(quads * 6, 0, 0);
        break;
    }
    case 5: {
        // A fan of fewer than three vertices has no triangle.
        if (count < 3 || count > 65536) break;
        CIndexBuffer* indices = GeneratedIndices(true, count);
        if (indices == nullptr) break;
        SetIndexBuffer(indices);
        if (PrepareDraw(3)) m_gpu->DrawIndexed(count * 3 - 6, 0, 0);
        break;
    }
    case 8: break;
    case 7:
        if (PrepareDraw(4)) m_gpu->Draw(count & ~3u, start);
        break;
    default:
        if (PrepareDraw(list->primitive)) m_gpu->Draw(count, start);
        break;
    }
    ++m_flushCount;
}

void CGraphicsContext::DrawIndexBufferInstanced(int32_t primitive, uint32_t instances) {
    if (m_indexBuffer == nullptr || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawIndexedInstanced(m_indexBuffer->indexCount, instances, 0, 0, 0);
    ++m_drawCount;
}

void CGraphicsContext::DrawInstancedIndirect(int32_t primitive, const CGpuBuffer* arguments, uint32_t offset) {
    if (arguments == nullptr || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawInstancedIndirect(arguments->buffer, offset);
    ++m_drawCount;
}

void CGraphicsContext::DrawIndexedInstancedIndirect(int32_t primitive, const CGpuBuffer* arguments, uint32_t offset) {
    if (arguments == nullptr || !PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawIndexedInstancedIndirect(arguments->buffer, offset);
    ++m_drawCount;
}

void CGraphicsContext::DrawAuto(int32_t primitive) {
    if (!PrepareDraw(primitive)) return;
    if (m_gpu != nullptr) m_gpu->DrawAuto();
    ++m_drawCount;
}

} // namespace jxgl
