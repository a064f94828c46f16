// The model resource's lifetime: empty models, destruction and release of its GPU objects.

#include "engine/scene/model/data/model_data.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/vertex_declaration.h"

#include <cstring>
#include <new>

namespace jxgl {

namespace model_data {
// The table every empty model shares: no palettes.
alignas(16) const JointPaletteTable kEmptyPalettes{0, 0};
} // namespace model_data

uint32_t HairGroup::StrandCount() const {
    uint32_t v = 0;
    std::memcpy(&v, header + 4, 4);
    return v;
}

uint32_t HairGroup::ValueCount() const {
    uint32_t v = 0;
    std::memcpy(&v, header + 8, 4);
    return v;
}

uint32_t HairGroup::PointCount() const {
    uint32_t v = 0;
    std::memcpy(&v, header + 12, 4);
    return v;
}

float HairGroup::HeaderFloat(uint32_t i) const {
    float v = 0.0f;
    if (i < 19) std::memcpy(&v, header + 4 * i, 4);
    return v;
}

const JointPaletteTable* EmptyJointPaletteTable() { return &model_data::kEmptyPalettes; }

CModelData* CreateEmptyModelData(IMemoryAllocator* allocator) {
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(kModelDataHeaderSize, 16, SAllocTag{7, 0, nullptr});
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, kModelDataHeaderSize);
    auto* model = new (memory) CModelData(allocator);
    model->jointPalettes = const_cast<JointPaletteTable*>(EmptyJointPaletteTable());
    return model;
}

void DestroyModelData(CModelData* model) {
    if (model == nullptr) return;
    if (IndexBufferTable* table = model->indexBuffers) {
        for (uint32_t i = 0; i < table->count; ++i) {
            if (CIndexBuffer* buffer = table->Slots()[i].buffer) buffer->Release();
            table->Slots()[i].buffer = nullptr;
        }
        table->count = 0;
    }
    if (VertexLayoutTable* table = model->vertexLayouts) {
        for (uint32_t i = 0; i < table->count; ++i) {
            VertexLayout* layout = table->Layouts()[i];
            if (layout != nullptr && layout->declaration != nullptr) layout->declaration->Release();
            if (layout != nullptr) layout->declaration = nullptr;
        }
        table->count = 0;
    }
    if (VertexBufferTable* table = model->vertexBuffers) {
        for (uint32_t i = 0; i < table->count; ++i) {
            if (CVertexBuffer* buffer = table->Slots()[i].buffer) buffer->Release();
            table->Slots()[i].buffer = nullptr;
        }
        table->count = 0;
    }
    if (model->attachment != nullptr) {
        model->attachment->Release();
        model->attachment = nullptr;
    }
    if (model->renderHook != nullptr) {
        model->renderHook->OnModelDestroyed();
        model->renderHook = nullptr;
    }
    if (model->gpuCache != nullptr) {
        for (uint32_t i = 0; i < model->gpuCacheCount; ++i) {
            if (model->gpuCache[i] != nullptr) model->gpuCache[i]->Release();
        }
        model->allocator->Free(model->gpuCache);
        model->gpuCache = nullptr;
        model->gpuCacheCount = 0;
    }
}

void CModelData::OnFinalRelease() {
    IMemoryAllocator* heap = allocator;
    DestroyModelData(this);
    this->~CModelData();
    heap->Free(this);
}

} // namespace jxgl
