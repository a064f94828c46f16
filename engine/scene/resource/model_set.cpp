// G1MX model sets; see model_set.h.

#include "engine/scene/resource/model_set.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/g1m/g1m_reader.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/model_buffer_factory.h"
#include "engine/render/vantor_renderer.h"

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

CRenderResourceCache* g_cacheOverride = nullptr;

/// Gives back every draw record's references, the tables, the models and the object.
void Destroy(SModelSetObject* set, jxgl::IMemoryAllocator* allocator) {
    const std::uint64_t slots = std::uint64_t{set->slotModels} * set->drawSlotsPerModel;
    for (std::uint64_t i = 0; set->drawRecords != nullptr && i < slots; ++i) ReleaseModelDrawRecord(set->draw, &set->drawRecords[i]);
    allocator->Free(set->drawRecords);
    ReleaseModels(set->models, set->modelCount);
    allocator->Free(set->models);
    if (set->splitOffModels != nullptr) {
        ReleaseModels(set->splitOffModels, set->splitOffCount);
        allocator->Free(set->splitOffModels);
    }
    set->~SModelSetObject();
    allocator->Free(set);
}

/// Draws of the classes of group g of a model, in walk order, as one triple.
void GroupTriple(const jxgl::CModelData* model, std::uint32_t g, std::uint32_t* triple) {
    const jxgl::MeshGroup* a = ModelMeshGroup(model, 0, g);
    const jxgl::MeshGroup* b = ModelMeshGroup(model, 1, g);
    const std::uint32_t partA = a != nullptr ? a->meshCountA : 0;
    triple[0] = static_cast<std::uint32_t>(GroupDraws(a, 0, partA));
    triple[1] = static_cast<std::uint32_t>(GroupDraws(a, partA, a != nullptr ? a->MeshCount() : 0));
    triple[2] = static_cast<std::uint32_t>(GroupDraws(b, 0, b != nullptr ? b->MeshCount() : 0));
}

} // namespace model_set

CRenderResourceCache* ModelSetRenderCache() {
    if (model_set::g_cacheOverride != nullptr) return model_set::g_cacheOverride;
    impl_jxgl::CVantorRenderer* renderer = impl_jxgl::GetCurrentRenderer();
    return renderer != nullptr ? &renderer->GetRenderResourceCache() : nullptr;
}

void SetModelSetRenderCacheOverride(CRenderResourceCache* cache) { model_set::g_cacheOverride = cache; }

bool BuildModelSetTables(SModelSetObject* set, jxgl::IMemoryAllocator* allocator) {
    if (set == nullptr || allocator == nullptr || set->modelCount < 1) return false;
    const auto n = static_cast<std::uint32_t>(set->modelCount);
    std::uint32_t groups = 0;
    std::uint64_t slots = 0;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t m = 0; m < n; ++m) {
        const jxgl::CModelData* model = set->models[m];
        const std::uint32_t g0 = model->meshGroups != nullptr ? model->meshGroups->countOfKind[0] : 0;
        groups = g0 > groups ? g0 : groups;
        std::uint64_t draws = 0;
        for (std::uint32_t g = 0; g < g0; ++g) {
            const jxgl::MeshGroup* a = ModelMeshGroup(model, 0, g);
            draws += GroupDraws(a, 0, a->MeshCount());
            for (std::uint32_t k = 0; k < a->MeshCount(); ++k) {
                const std::uint32_t id = a->Meshes()[k]->nameHash;
                bool seen = false;
                for (std::uint32_t known : ids) seen = seen || known == id;
                if (!seen) ids.push_back(id);
            }
        }
        slots = draws > slots ? draws : slots;
    }
    const std::uint64_t records = std::uint64_t{n} * slots;
    if (records > 0xFFFFFFFFu || slots > 0xFFFFFFFFu) return false;
    const std::uint64_t bytes = records * sizeof(DrawItem) + 12u * std::uint64_t{groups} * n + 4u * ids.size() + 12u * groups;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAlignedZeroed(bytes > 0 ? bytes : 16, 16, model_set::kSetTag));
    if (block == nullptr) return false;
    set->drawRecords = reinterpret_cast<DrawItem*>(block);
    set->groupTriples = reinterpret_cast<std::uint32_t*>(block + records * sizeof(DrawItem));
    set->pieceIds = set->groupTriples + 3u * std::uint64_t{groups} * n;
    set->firstModelTriples = set->pieceIds + ids.size();
    set->groupCount = groups;
    set->pieceIdCount = static_cast<std::uint32_t>(ids.size());
    set->drawSlotsPerModel = static_cast<std::uint32_t>(slots);
    set->tripleStride = n;
    set->slotModels = n;
    if (!ids.empty()) std::memcpy(set->pieceIds, ids.data(), ids.size() * 4);
    return true;
}

bool BuildModelSetDraws(SModelSetObject* set) {
    if (set == nullptr || set->drawRecords == nullptr) return false;
    const auto n = static_cast<std::uint32_t>(set->modelCount);
    const std::uint32_t f = set->drawSlotsPerModel;
    for (std::uint32_t g = 0; g < set->groupCount; ++g) model_set::GroupTriple(set->models[0], g, set->firstModelTriples + 3u * g);
    // A model's draws count in walk order while its running number is below F.
    for (std::uint32_t m = 0; m < n; ++m) {
        std::uint64_t running = 0;
        for (std::uint32_t g = 0; g < set->groupCount; ++g) {
            std::uint32_t triple[3];
            model_set::GroupTriple(set->models[m], g, triple);
            std::uint32_t* out = set->groupTriples + 3u * (std::uint64_t{g} * set->tripleStride + m);
            for (int k = 0; k < 3; ++k) {
                const std::uint64_t room = running < f ? f - running : 0;
                out[k] = static_cast<std::uint32_t>(triple[k] < room ? triple[k] : room);
                running += triple[k];
            }
        }
    }
    SGroupDrawOptions options;
    options.modelSet = true;
    options.limit = f;
    bool ok = true;
    for (std::uint32_t m = 0; m < n && ok; ++m) {
        std::uint32_t running = 0;
        for (std::uint32_t g = 0; g < set->groupCount && ok; ++g) {
            ok = BuildGroupDrawRecords(set->draw, set->models[m], g, options, set->drawRecords + std::uint64_t{m} * f, &running,
                                       nullptr, nullptr);
        }
    }
    return ok;
}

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
    set->draw = SModelDrawContext{ModelSetRenderCache(), nullptr, 0};
    for (std::uint32_t m = 0; m < count; ++m) {
        if (!CheckModelDrawIndices(set->models[m])) {
            model_set::Destroy(set, allocator);
            return nullptr;
        }
    }
    if (!BuildModelSetTables(set, allocator) || !BuildModelSetDraws(set)) {
        model_set::Destroy(set, allocator);
        return nullptr;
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
    // The moved models' records go (every slot, so no group's references are left behind);
    // the others' slots and the triples of every group move down by n models.
    const std::uint64_t f = set->drawSlotsPerModel;
    if (set->drawRecords != nullptr) {
        for (std::uint64_t i = 0; i < std::uint64_t(n) * f; ++i) ReleaseModelDrawRecord(set->draw, &set->drawRecords[i]);
        std::memmove(set->drawRecords, set->drawRecords + std::uint64_t(n) * f, std::uint64_t(rest) * f * sizeof(DrawItem));
        std::memset(static_cast<void*>(set->drawRecords + std::uint64_t(rest) * f), 0, std::uint64_t(n) * f * sizeof(DrawItem));
        for (std::uint32_t g = 0; g < set->groupCount; ++g) {
            std::uint32_t* row = set->groupTriples + 3u * std::uint64_t{g} * set->tripleStride;
            std::memmove(row, row + 3u * n, 12u * std::uint64_t(rest));
            std::memset(row + 3u * rest, 0, 12u * std::uint64_t(n));
        }
    }
    set->splitOffModels = moved;
    set->splitOffCount = n;
    set->modelCount = rest;
    return true;
}

void ReleaseModelSetResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    auto* set = static_cast<SModelSetObject*>(data);
    if (allocator == nullptr || set == nullptr) return;
    model_set::Destroy(set, allocator);
}

} // namespace quon
