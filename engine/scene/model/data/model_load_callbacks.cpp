// The default load callbacks of the G1M reader: buffers from staged data on the device.

#include "engine/scene/model/data/model_load_callbacks.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scene/model/data/model_data.h"

#include <cstring>

namespace jxgl {

namespace model_load_callbacks {
// A buffer's bytes as the device takes them: at most 4 GiB - 1.
constexpr uint64_t kMaxBufferBytes = 0xFFFFFFFFu;
} // namespace model_load_callbacks

uint32_t HashModelName(const char* text, uint32_t maxLength) {
    if (text == nullptr || maxLength == 0) return 0;
    uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[0])));
    uint32_t m = 1;
    for (uint32_t i = 0; i < maxLength; ++i) {
        const int32_t c = static_cast<signed char>(text[i]);
        m *= 31u;
        h += static_cast<uint32_t>(c) * m;
        if (c == 0) break;
    }
    return h;
}

void* CDefaultModelLoadCallbacks::ReadStaging(IInputStream* stream, uint64_t bytes) {
    if (m_staging == nullptr || bytes == 0) return nullptr;
    void* block = m_staging->Allocate(bytes, SAllocTag{7, 0, nullptr});
    if (block == nullptr) return nullptr;
    if (stream->ReadBytes(block, 0, bytes) != bytes) {
        m_staging->Free(block);
        return nullptr;
    }
    return block;
}

void CDefaultModelLoadCallbacks::FreeStaging(void* block) { m_staging->Free(block); }

bool CDefaultModelLoadCallbacks::CreateVertexBuffer(VertexBufferSlot* slot, uint64_t* bytesRead,
                                                    const G1MVertexBufferHeader& header, IInputStream* stream,
                                                    CGraphicsDevice* graphicsContext) {
    *bytesRead = 0;
    const uint64_t size = uint64_t{header.stride} * header.vertexCount;
    if (graphicsContext == nullptr || size == 0 || size > model_load_callbacks::kMaxBufferBytes) return false;
    void* data = ReadStaging(stream, size);
    if (data == nullptr) return false;
    *bytesRead = size;
    CVertexBuffer* buffer =
        graphicsContext->CreateVertexBuffer(data, static_cast<uint32_t>(size), header.flags != 0 ? 1u : 0u);
    FreeStaging(data);
    if (buffer == nullptr) return false;
    slot->stride = header.stride;
    slot->zero = 0;
    slot->buffer = buffer;
    return true;
}

bool CDefaultModelLoadCallbacks::CreateIndexBuffer(IndexBufferSlot* slot, uint64_t* bytesRead,
                                                   const G1MIndexBufferHeader& header, IInputStream* stream,
                                                   CGraphicsDevice* graphicsContext) {
    *bytesRead = 0;
    if (header.bitsPerIndex != 16 && header.bitsPerIndex != 32) return false;
    const uint64_t size = uint64_t{header.bitsPerIndex / 8} * header.indexCount;
    if (graphicsContext == nullptr || size == 0 || size > model_load_callbacks::kMaxBufferBytes) return false;
    void* data = ReadStaging(stream, size);
    if (data == nullptr) return false;
    *bytesRead = size;
    CIndexBuffer* buffer = graphicsContext->CreateIndexBuffer(data, static_cast<uint32_t>(size),
                                                              header.bitsPerIndex / 16, header.flags != 0 ? 1u : 0u);
    FreeStaging(data);
    if (buffer == nullptr) return false;
    slot->indexCount = header.indexCount;
    slot->bitsPerIndex = header.bitsPerIndex;
    slot->buffer = buffer;
    return true;
}

bool CDefaultModelLoadCallbacks::LockBuffer(const void** out, uint32_t, CVertexBuffer*) {
    *out = nullptr;
    return false;
}

void CDefaultModelLoadCallbacks::UnlockBuffer(CVertexBuffer*) {}

int CDefaultModelLoadCallbacks::CompareNames(const char* a, const char* b) { return std::strcmp(a, b); }

} // namespace jxgl
