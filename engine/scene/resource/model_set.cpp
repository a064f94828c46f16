// G1MX model sets; see model_set.h.

#include "engine/scene/resource/model_set.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/g1m_reader.h"
#include "engine/scene/model/model_data.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/model_buffer_factory.h"

#include <cstring>
#include <new>
#include <vector>

namespace quon {

namespace model_set {

constexpr SAllocTag kSetTag{kResourceDataRequester, 0, nullptr};

bool Read(jxgl::IInputStream& stream, void* out, std::uint64_t bytes) {
    return bytes == 0 || stream.ReadBytes(out, 0, bytes) == bytes;
}

std::uint32_t U32(const std::uint8_t* p, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

void ReleaseModels(jxgl::CModelData** models, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (models[i] != nullptr) models[i]->Release();
    }
}

} // namespace model_set

void* LoadModelSetResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    using model_set::Read;
    using model_set::U32;
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return nullptr;
    std::uint8_t header[16];
    if (!Read(stream, header, 8)) return nullptr;
    std::uint64_t prefix = 0;
    if (U32(header, 0) == kModelSetPrefixMagic) {
        std::uint8_t more[8];
        if (!Read(stream, more, 8)) return nullptr;
        prefix = (std::uint64_t{U32(more, 4)} + 15) & ~std::uint64_t{15};
        // A short prefix goes through a small buffer, a long one is skipped unread.
        if (prefix < 512) {
            std::uint8_t scratch[512];
            if (!Read(stream, scratch, prefix)) return nullptr;
        } else if (stream.Skip(prefix) != prefix) {
            return nullptr;
        }
        if (!Read(stream, header, 16)) return nullptr;
    } else if (!Read(stream, header + 8, 8)) {
        return nullptr;
    }
    if (U32(header, 0) != kModelSetMagic) return nullptr;
    std::uint32_t count = 0;
    if (U32(header, 4) == 0x30303030u) {
        if (!Read(stream, &count, 4)) return nullptr;
    } else {
        std::uint8_t buffers[20], counts[16];
        if (!Read(stream, buffers, 20) || U32(buffers, 0) != kModelSetBufferMagic) return nullptr;
        if (!Read(stream, counts, 16) || U32(counts, 0) != kModelSetCountMagic) return nullptr;
        count = U32(counts, 12);
        // The shared model buffer builder is not available: every model gets its own buffers.
    }
    if (count < 1 || count > 0x7FFFFFFFu) return nullptr;
    const std::uint64_t skip = std::uint64_t{count} * 4;
    if (stream.Skip(skip) != skip) return nullptr;
    std::vector<jxgl::CModelData*> models;
    CModelBufferFactory factory(allocator);
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    for (std::uint32_t m = 0; m < count; ++m) {
        jxgl::CModelData* model = jxgl::LoadModelData(&stream, device, allocator, &factory);
        if (model == nullptr) {
            model_set::ReleaseModels(models.data(), static_cast<std::int64_t>(models.size()));
            return nullptr;
        }
        models.push_back(model);
    }
    void* objectMemory = allocator->AllocateZeroed(sizeof(SModelSetObject), model_set::kSetTag);
    auto* arrayMemory = static_cast<std::uint8_t*>(
        objectMemory != nullptr ? allocator->Allocate(std::uint64_t{count} * sizeof(void*) + prefix, model_set::kSetTag) : nullptr);
    if (arrayMemory == nullptr) {
        allocator->Free(objectMemory);
        model_set::ReleaseModels(models.data(), count);
        return nullptr;
    }
    auto* set = new (objectMemory) SModelSetObject();
    set->modelCount = static_cast<std::int32_t>(count);
    set->models = reinterpret_cast<jxgl::CModelData**>(arrayMemory);
    std::memcpy(set->models, models.data(), std::uint64_t{count} * sizeof(void*));
    if (prefix != 0) {
        set->textArea = reinterpret_cast<char*>(arrayMemory + std::uint64_t{count} * sizeof(void*));
        set->textArea[0] = '\0';
    }
    return set;
}

bool SplitOffLeadingModels(SModelSetObject* set, jxgl::IMemoryAllocator* allocator, std::int32_t n) {
    if (set == nullptr || set->splitOffCount != 0) return true;
    if (n <= 0) return true;
    // More models than the set holds: all of them.
    if (n > set->modelCount) n = set->modelCount;
    if (n == 0 || allocator == nullptr) return n == 0;
    auto* moved = static_cast<jxgl::CModelData**>(allocator->Allocate(std::uint64_t(n) * sizeof(void*), model_set::kSetTag));
    if (moved == nullptr) return false;
    std::memcpy(moved, set->models, std::uint64_t(n) * sizeof(void*));
    const std::int32_t rest = set->modelCount - n;
    std::memmove(set->models, set->models + n, std::uint64_t(rest) * sizeof(void*));
    std::memset(set->models + rest, 0, std::uint64_t(n) * sizeof(void*));
    set->splitOffModels = moved;
    set->splitOffCount = n;
    set->modelCount = rest;
    return true;
}

void ReleaseModelSetResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    auto* set = static_cast<SModelSetObject*>(data);
    if (allocator == nullptr || set == nullptr) return;
    model_set::ReleaseModels(set->models, set->modelCount);
    allocator->Free(set->models);
    if (set->splitOffModels != nullptr) {
        model_set::ReleaseModels(set->splitOffModels, set->splitOffCount);
        allocator->Free(set->splitOffModels);
    }
    set->~SModelSetObject();
    allocator->Free(set);
}

} // namespace quon
