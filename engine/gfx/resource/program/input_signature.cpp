// Input signatures and their input-layout caches: matching a declaration's elements to the
// program's inputs, filling inputs the declaration lacks from its first element, and the
// cache nodes (one per declaration, one slot per step-class combination).

#include "engine/gfx/resource/program/input_signature.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/lock_object.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/resource/program/vertex_declaration.h"
#include "platform/gpu/gpu_device.h"

#include <cstdlib>
#include <cstring>

namespace jxgl {

namespace input_signature_detail {

constexpr SAllocTag kNodeTag{5, 0, nullptr};

/// GPU formats of the vertex element types 0..30 (0 = none).
constexpr uint32_t kElementFormats[31] = {
    platform::gpu::kFormatR32Float,          platform::gpu::kFormatR32G32Float,
    platform::gpu::kFormatR32G32B32Float,    platform::gpu::kFormatR32G32B32A32Float,
    platform::gpu::kFormatR8G8Uint,          platform::gpu::kFormatR8G8B8A8Uint,
    platform::gpu::kFormatR16G16Sint,        platform::gpu::kFormatR16G16B16A16Sint,
    platform::gpu::kFormatR32G32Sint,        platform::gpu::kFormatR32G32B32A32Sint,
    platform::gpu::kFormatR16G16Float,       platform::gpu::kFormatR16G16B16A16Float,
    platform::gpu::kFormatR10G10B10A2Unorm,  platform::gpu::kFormatR8G8B8A8Unorm,
    platform::gpu::kFormatB8G8R8A8Unorm,     0, 0, 0, 0, 0, 0,
    platform::gpu::kFormatB5G6R5Unorm,       platform::gpu::kFormatB5G5R5A1Unorm,
    0, 0, 0, 0, 0, 0, 0,
    platform::gpu::kFormatR8G8B8A8Snorm,
};

} // namespace input_signature_detail

uint32_t VertexElementFormat(uint32_t type) {
    return type < 31 ? input_signature_detail::kElementFormats[type] : 0;
}

bool MakeLayoutKey(const CVertexDeclaration& declaration, const uint32_t* stepClasses, uint32_t* key) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < declaration.streamCount; ++i) {
        const uint32_t stepClass = stepClasses[declaration.streams[i]];
        if (stepClass > 1) return false;
        k |= stepClass << i;
    }
    *key = k;
    return true;
}

bool CInputSignature::Matches(const SInputRecord* other, uint32_t count) const {
    if (count != recordCount) return false;
    uint32_t used[8] = {};  // at most 256 records are compared; more never match
    if (count > 256) return false;
    for (uint32_t i = 0; i < count; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < recordCount && !found; ++j) {
            if ((used[j >> 5] & (1u << (j & 31))) == 0 && records[j] == other[i]) {
                used[j >> 5] |= 1u << (j & 31);
                found = true;
            }
        }
        if (!found) return false;
    }
    return true;
}

SLayoutCacheNode* CInputSignature::CreateCacheNode(CVertexDeclaration* declaration) {
    // One slot per step-class combination: more streams than this would need a huge node.
    if (declaration->streamCount > kMaxLayoutStreams) return nullptr;
    const uint32_t slots = 1u << declaration->streamCount;
    const size_t bytes = sizeof(SLayoutCacheNode) + sizeof(platform::gpu::GpuInputLayout*) * slots;
    void* block = allocator != nullptr ? allocator->AllocateAligned(bytes, 16, input_signature_detail::kNodeTag)
                                       : std::aligned_alloc(16, (bytes + 15) & ~static_cast<size_t>(15));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, bytes);
    auto* node = static_cast<SLayoutCacheNode*>(block);
    node->declaration = declaration;
    node->records = records;
    node->recordCount = recordCount;
    node->slotCount = slots;
    node->layouts = reinterpret_cast<platform::gpu::GpuInputLayout**>(node + 1);
    node->next = layoutCache;
    layoutCache = node;
    return node;
}

void CInputSignature::FreeNode(SLayoutCacheNode* node) {
    for (uint32_t i = 0; i < node->slotCount; ++i) platform::gpu::SafeRelease(node->layouts[i]);
    if (allocator != nullptr) {
        allocator->Free(node);
    } else {
        std::free(node);
    }
}

bool CInputSignature::RemoveDeclaration(const CVertexDeclaration* declaration) {
    for (SLayoutCacheNode** link = &layoutCache; *link != nullptr; link = &(*link)->next) {
        if ((*link)->declaration == declaration) {
            SLayoutCacheNode* node = *link;
            *link = node->next;
            FreeNode(node);
            return true;
        }
    }
    return false;
}

platform::gpu::GpuInputLayout* CInputSignature::GetInputLayout(CVertexDeclaration* declaration,
                                                               const CShaderProgram* vertexProgram,
                                                               const uint32_t* stepClasses, CLockObject* listLock) {
    if (declaration == nullptr || vertexProgram == nullptr) return nullptr;
    if (listLock != nullptr) listLock->Enter();
    SLayoutCacheNode* node = layoutCache;
    while (node != nullptr && node->declaration != declaration) node = node->next;
    if (node == nullptr) node = CreateCacheNode(declaration);
    if (listLock != nullptr) listLock->Leave();
    return node != nullptr ? BuildInputLayout(node, stepClasses, vertexProgram) : nullptr;
}

platform::gpu::GpuInputLayout* CInputSignature::BuildInputLayout(SLayoutCacheNode* node, const uint32_t* stepClasses,
                                                                 const CShaderProgram* vertexProgram) {
    const CVertexDeclaration& declaration = *node->declaration;
    uint32_t key = 0;
    if (!MakeLayoutKey(declaration, stepClasses, &key)) return nullptr;
    if (node->layouts[key] != nullptr) return node->layouts[key];

    platform::gpu::InputElementDesc descs[kMaxInputLayoutElements];
    uint32_t n = 0;
    bool matched[256] = {};
    const uint32_t records = node->recordCount < 256 ? node->recordCount : 256;
    for (uint32_t e = 0; e < declaration.elementCount; ++e) {
        const SVertexElement& element = declaration.elements[e];
        if (element.usage >= kUnknownVertexUsage) continue;
        uint32_t r = 0;
        while (r < records && (node->records[r].usage != element.usage ||
                               node->records[r].semanticIndex != element.usageIndex)) {
            ++r;
        }
        if (r == records) continue;  // the program does not read it
        if (n == kMaxInputLayoutElements) return nullptr;
        const bool perVertex = stepClasses[element.stream] == 1;
        platform::gpu::InputElementDesc& d = descs[n++];
        d.semanticName = VertexUsageSemantic(element.usage);
        d.semanticIndex = element.usageIndex;
        d.format = VertexElementFormat(element.type);
        d.inputSlot = element.stream;
        d.alignedByteOffset = element.offset;
        d.perInstance = perVertex ? 0 : 1;
        d.instanceDataStepRate = perVertex ? 0 : 1;
        matched[r] = true;
    }
    if (n > 0) {
        // Inputs the declaration does not feed read the first element's data.
        for (uint32_t r = 0; r < records; ++r) {
            if (matched[r] || node->records[r].usage >= kUnknownVertexUsage) continue;
            if (n == kMaxInputLayoutElements) return nullptr;
            descs[n] = descs[0];
            descs[n].semanticName = VertexUsageSemantic(node->records[r].usage);
            descs[n].semanticIndex = node->records[r].semanticIndex;
            ++n;
        }
    }
    SResourceServices* services = GetResourceServices();
    if (services->gpuDevice == nullptr) return nullptr;
    platform::gpu::GpuInputLayout* layout = nullptr;
    const platform::HResult hr =
        services->gpuDevice->CreateInputLayout(descs, n, vertexProgram->byteCode, vertexProgram->byteCodeLength, &layout);
    if (platform::FAILED(hr)) {
        services->Report(hr, "creating an input layout");
        return nullptr;
    }
    node->layouts[key] = layout;
    return layout;
}

CInputSignature::~CInputSignature() {
    while (layoutCache != nullptr) {
        SLayoutCacheNode* node = layoutCache;
        layoutCache = node->next;
        FreeNode(node);
    }
}

void CInputSignature::OnFinalRelease() {
    if (!EnterListForDestroy(this)) return;
    Unlink(&GetResourceServices()->signatures, this);
    LeaveList();
    DestroyThroughDevice();
}

} // namespace jxgl
