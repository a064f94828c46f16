// The G1M container: header, G1MF, block plan and the chunk loop.

#include "engine/scene/model/g1m/g1m_reader.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "engine/scene/model/g1m/g1m_chunk_io.h"
#include "engine/scene/model/g1m/g1m_format.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace g1m {

void* ModelBlock::TakeFront(uint64_t bytes, uint64_t alignment) {
    const uintptr_t start = (reinterpret_cast<uintptr_t>(front) + alignment - 1) & ~uintptr_t(alignment - 1);
    const uintptr_t limit = reinterpret_cast<uintptr_t>(back);
    if (start > limit || bytes > limit - start) return nullptr;
    front = reinterpret_cast<uint8_t*>(start + bytes);
    void* at = reinterpret_cast<void*>(start);
    std::memset(at, 0, bytes);
    return at;
}

void* ModelBlock::TakeBack(uint64_t bytes, uint64_t alignment) {
    const uintptr_t top = reinterpret_cast<uintptr_t>(back);
    const uintptr_t bottom = reinterpret_cast<uintptr_t>(front);
    if (bytes > top - bottom) return nullptr;
    const uintptr_t start = (top - bytes) & ~uintptr_t(alignment - 1);
    if (start < bottom) return nullptr;
    back = reinterpret_cast<uint8_t*>(start);
    void* at = reinterpret_cast<void*>(start);
    std::memset(at, 0, bytes);
    return at;
}

} // namespace g1m

namespace g1m_reader {

// Releases what a failed load made and gives the block back.
CModelData* Abandon(CModelData* model) {
    IMemoryAllocator* heap = model->allocator;
    DestroyModelData(model);
    model->~CModelData();
    heap->Free(model);
    return nullptr;
}

} // namespace g1m_reader

CModelData* LoadModelData(IInputStream* stream, CGraphicsDevice* graphicsContext, IMemoryAllocator* allocator,
                          IModelLoadCallbacks* callbacks) {
    using namespace g1m;
    if (stream == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;
    const ChunkStream in{stream};

    uint32_t header[6] = {};
    if (!in.Read(header, sizeof header)) return nullptr;
    if (header[0] != kFileMagic || header[1] < kFirstFileVersion || header[1] > kLastFileVersion) return nullptr;
    // The first chunk cannot start inside the file header.
    if (header[3] < kFileHeaderBytes || !in.Skip(header[3] - kFileHeaderBytes)) return nullptr;
    const uint32_t chunkCount = header[5];

    uint32_t chunk[3] = {};
    if (!in.Read(chunk, sizeof chunk) || chunk[0] != kChunkG1MF) return nullptr;
    uint32_t words[kG1MFWords] = {};
    if (!in.Read(words, G1MFPayloadBytes(chunk[1]))) return nullptr;

    const uint64_t blockBytes = ModelBlockBytes(words);
    if (blockBytes > kMaxModelBlockBytes) return nullptr;
    void* memory = allocator->AllocateAligned(blockBytes, 16, SAllocTag{7, 0, nullptr});
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, kModelDataHeaderSize);
    auto* model = new (memory) CModelData(allocator);

    CDefaultModelLoadCallbacks defaults(allocator);
    LoadContext context{in,
                        ModelBlock{static_cast<uint8_t*>(memory) + kModelDataHeaderSize,
                                   static_cast<uint8_t*>(memory) + blockBytes},
                        model,
                        SkeletonSlots{},
                        ParamValueRegion{},
                        words[kWordParamValueBytes],
                        0,
                        graphicsContext,
                        callbacks != nullptr ? callbacks : &defaults};

    for (uint32_t i = 1; i < chunkCount; ++i) {
        if (!in.Read(chunk, sizeof chunk)) return g1m_reader::Abandon(model);
        const uint32_t id = chunk[0], version = chunk[1], size = chunk[2];
        bool ok = false;
        if (size < kChunkHeaderBytes) return g1m_reader::Abandon(model);
        switch (id) {
        case kChunkG1MS: ok = ReadSkeletonChunk(context, size); break;
        case kChunkG1MM: ok = ReadMatrixChunk(context, size); break;
        case kChunkG1MG: {
            float geometry[9] = {};
            if (!in.Read(geometry, sizeof geometry)) return g1m_reader::Abandon(model);
            std::memcpy(model->boundsMin, geometry + 2, 12);
            std::memcpy(model->boundsMax, geometry + 5, 12);
            model->boundsMin[3] = 1.0f;
            model->boundsMax[3] = 1.0f;
            uint32_t sections = 0;
            std::memcpy(&sections, geometry + 8, 4);
            context.geometryVersion = version;
            ok = ReadGeometryChunk(context, version, sections);
            break;
        }
        case kChunkCOLL:
        case kChunkEXTR:
        case kChunkHAIR:
        case kChunkNUNO:
        case kChunkNUNS:
        case kChunkNUNV:
        case kChunkSOFT: ok = ReadSimulationChunk(context, id, version, size); break;
        default: ok = in.Skip(size - kChunkHeaderBytes); break;
        }
        if (!ok) return g1m_reader::Abandon(model);
    }
    if (!FinishMeshGroups(context)) return g1m_reader::Abandon(model);
    return model;
}

} // namespace jxgl
