// The model buffer factory; see model_buffer_factory.h.

#include "engine/scene/resource/model_buffer_factory.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/data/model_data.h"

#include <cstring>

namespace quon {

namespace model_buffer_factory {

constexpr jxgl::SAllocTag kKeepTag{7, 0, nullptr};
// A buffer's bytes as the device takes them: at most 4 GiB - 1.
constexpr std::uint64_t kMaxBufferBytes = 0xFFFFFFFFu;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace model_buffer_factory

uint32_t CModelBufferFactory::HashName(const char* text, uint32_t maxLength) {
    using model_buffer_factory::HexDigit;
    if (text != nullptr && maxLength > 1 && text[0] == '@' && HexDigit(text[1]) >= 0) {
        uint32_t value = 0;
        for (uint32_t i = 1; i < maxLength && i <= 8; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) break;
            value = value << 4 | static_cast<uint32_t>(digit);
        }
        return value;
    }
    return jxgl::HashModelName(text, maxLength);
}

int CModelBufferFactory::CompareNames(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    if ((a[0] == '@') != (b[0] == '@')) {
        const uint32_t ha = HashName(a, 33), hb = HashName(b, 33);
        return ha == hb ? 0 : (ha < hb ? -1 : 1);
    }
    return std::strcmp(a, b);
}

void CModelBufferFactory::Keep(SList& list, void* data, std::uint64_t bytes, std::uint32_t count) {
    if (!m_keeping) {
        FreeStaging(data);
        return;
    }
    if (list.count == list.capacity) {
        const std::uint32_t capacity = list.capacity == 0 ? kKeptBufferListStart : list.capacity * 2;
        auto* grown = static_cast<SKeptBuffer*>(
            capacity > list.capacity ? m_staging->Allocate(std::uint64_t{capacity} * sizeof(SKeptBuffer),
                                                           model_buffer_factory::kKeepTag)
                                     : nullptr);
        if (grown == nullptr) {
            FreeStaging(data);
            FreeKeptLists();
            return;
        }
        if (list.count > 0) std::memcpy(grown, list.entries, std::uint64_t{list.count} * sizeof(SKeptBuffer));
        if (list.entries != nullptr) m_staging->Free(list.entries);
        list.entries = grown;
        list.capacity = capacity;
    }
    list.entries[list.count++] = {data, count != 0 ? static_cast<std::uint32_t>(bytes / count) : 0u, count};
}

bool CModelBufferFactory::CreateVertexBuffer(jxgl::VertexBufferSlot* slot, uint64_t* bytesRead,
                                             const jxgl::G1MVertexBufferHeader& header, jxgl::IInputStream* stream,
                                             jxgl::CGraphicsDevice* graphicsContext) {
    *bytesRead = 0;
    const std::uint64_t size = std::uint64_t{header.stride} * header.vertexCount;
    if (graphicsContext == nullptr || size == 0 || size > model_buffer_factory::kMaxBufferBytes) return false;
    void* data = ReadStaging(stream, size);
    if (data == nullptr) return false;
    *bytesRead = size;
    jxgl::CVertexBuffer* buffer =
        graphicsContext->CreateVertexBuffer(data, static_cast<uint32_t>(size), header.flags != 0 ? 1u : 0u);
    if (buffer == nullptr) {
        FreeStaging(data);
        return false;
    }
    Keep(m_vertex, data, size, header.vertexCount);
    slot->stride = header.stride;
    slot->zero = 0;
    slot->buffer = buffer;
    return true;
}

bool CModelBufferFactory::CreateIndexBuffer(jxgl::IndexBufferSlot* slot, uint64_t* bytesRead,
                                            const jxgl::G1MIndexBufferHeader& header, jxgl::IInputStream* stream,
                                            jxgl::CGraphicsDevice* graphicsContext) {
    *bytesRead = 0;
    if (header.bitsPerIndex != 16 && header.bitsPerIndex != 32) return false;
    const std::uint64_t size = std::uint64_t{header.bitsPerIndex / 8} * header.indexCount;
    if (graphicsContext == nullptr || size == 0 || size > model_buffer_factory::kMaxBufferBytes) return false;
    void* data = ReadStaging(stream, size);
    if (data == nullptr) return false;
    *bytesRead = size;
    jxgl::CIndexBuffer* buffer = graphicsContext->CreateIndexBuffer(data, static_cast<uint32_t>(size),
                                                                    header.bitsPerIndex / 16, header.flags != 0 ? 1u : 0u);
    if (buffer == nullptr) {
        FreeStaging(data);
        return false;
    }
    Keep(m_index, data, size, header.indexCount);
    slot->indexCount = header.indexCount;
    slot->bitsPerIndex = header.bitsPerIndex;
    slot->buffer = buffer;
    return true;
}

const SKeptBuffer* CModelBufferFactory::GetKeptBuffer(std::uint32_t index) const {
    return index < m_vertex.count ? &m_vertex.entries[index] : nullptr;
}

const SKeptBuffer* CModelBufferFactory::GetKeptIndexBuffer(std::uint32_t index) const {
    return index < m_index.count ? &m_index.entries[index] : nullptr;
}

bool CModelBufferFactory::FinishKeptBufferList(const jxgl::CModelData* model) {
    if (!m_keeping) return false;
    const std::uint32_t vertexBuffers = model != nullptr && model->vertexBuffers != nullptr ? model->vertexBuffers->count : 0;
    const std::uint32_t indexBuffers = model != nullptr && model->indexBuffers != nullptr ? model->indexBuffers->count : 0;
    if (vertexBuffers != m_vertex.count || indexBuffers != m_index.count) {
        FreeKeptLists();
        return false;
    }
    return true;
}

void CModelBufferFactory::FreeKeptLists() {
    for (SList* list : {&m_vertex, &m_index}) {
        for (std::uint32_t i = 0; i < list->count; ++i) FreeStaging(list->entries[i].data);
        if (list->entries != nullptr) m_staging->Free(list->entries);
        *list = SList{};
    }
    m_keeping = false;
}

} // namespace quon
