#pragma once
// CreateShaderInstance<T>: the maker of shader class T. One zero-filled allocation holds
// everything the shader owns, each region at a 16-byte boundary: the object (T, or
// CShaderDecorator<T> when the package's features name registered factories), the feature
// chain, the parameter table, the six program-slot arrays and the two technique blocks.
//
//   package->IncrementRefCount();                   // the maker consumes this reference
//   CTreeShader* tree = CreateShaderInstance<CTreeShader>(device, package, 0, nullptr, heap,
//                                                         true, false, nullptr);
//   ...
//   tree->Release();                                // the block goes back to `heap`
//
// T::GetParameterMetadata() gives the rows T adds (null: none). The package reference the
// caller hands over is dropped on every path; the result holds one reference.

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/shader/chain/feature_chain.h"
#include "engine/gfx/shader/chain/shader_decorator.h"
#include "engine/gfx/shader/classes/shadowmap_initializer.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"

#include <cstdint>
#include <new>

namespace jxgl {

class CGraphicsDevice;
class CShaderContext;

namespace shader_instance {

constexpr uint64_t RoundUp16(uint64_t n) { return (n + 15u) & ~uint64_t{15}; }

/// The rows a descriptor chain holds (0 for none).
inline uint32_t RowsOf(const ParameterDescriptor* d) { return d != nullptr ? d->inheritedCount + d->ownCount : 0; }

/// Where each region of an instance block starts.
struct SInstanceLayout {
    uint64_t chain = 0, table = 0, slots = 0, techniques = 0, total = 0;
    uint32_t rows = 0;
};

/// The regions for an object of `objectBytes`, `chainBytes` of features and `rows` rows.
SInstanceLayout LayoutInstance(const CShaderPackage* package, uint64_t objectBytes, uint32_t chainBytes, uint32_t rows);

/// Initialise, then the programs; on failure the shader is released. Answers the shader or
/// null; drops the package reference the maker was handed in every case.
CShader* FinishInstance(CShader* shader, uint8_t* block, const SInstanceLayout& layout, CGraphicsDevice* device,
                        CShaderPackage* package, const ParameterDescriptor* descriptor, uint32_t tableCount,
                        CShaderParameterTable* const* tables, IMemoryAllocator* allocator, bool createPrograms,
                        bool releaseSources, CShaderContext* context);

} // namespace shader_instance

/// Makes a shader of class T over `package` (see the top of this file).
template <class T>
T* CreateShaderInstance(CGraphicsDevice* device, CShaderPackage* package, uint32_t tableCount,
                        CShaderParameterTable* const* tables, IMemoryAllocator* allocator, bool createPrograms,
                        bool releaseSources, CShaderContext* context) {
    using namespace shader_instance;
    if (package == nullptr) return nullptr;
    uint32_t chainBytes = 0, featureRows = 0;
    if (allocator == nullptr || !package->ComputeParameterSizes(&chainBytes, &featureRows)) {
        package->Release();
        return nullptr;
    }
    const ParameterDescriptor* metadata = T::GetParameterMetadata();
    const bool decorated = chainBytes != 0;
    const uint64_t objectBytes = decorated ? sizeof(CShaderDecorator<T>) : sizeof(T);
    const SInstanceLayout layout = LayoutInstance(package, objectBytes, chainBytes, featureRows + RowsOf(metadata));
    auto* block = static_cast<uint8_t*>(allocator->AllocateZeroed(layout.total, SAllocTag{6}));
    if (block == nullptr) {
        package->Release();
        return nullptr;
    }
    if (!decorated) {
        T* shader = new (block) T();
        return static_cast<T*>(FinishInstance(shader, block, layout, device, package, metadata, tableCount, tables,
                                              allocator, createPrograms, releaseSources, context));
    }
    auto* shader = new (block) CShaderDecorator<T>();
    shader->flags &= ~shader_state::kCommitting;
    const auto fail = [&]() -> T* {
        shader->allocator = allocator;  // the destroy gives the block back there
        shader->Release();
        package->Release();
        return nullptr;
    };
    if (!BuildShaderFeatureChain(block + layout.chain, package, 0, nullptr)) {
        shader->featureChain = reinterpret_cast<ShaderFeature*>(block + layout.chain);
        return fail();
    }
    shader->featureChain = reinterpret_cast<ShaderFeature*>(block + layout.chain);
    const ParameterDescriptor* descriptor = AttachShaderFeatureChain(shader->featureChain, metadata);
    // A feature whose attach adds more rows than it declared would overrun the table.
    if (RowsOf(descriptor) > layout.rows) return fail();
    CShaderParameterTable* all[4] = {};
    const uint32_t blocks = CollectFeatureResources(shader->featureChain, all, allocator);
    if (blocks + tableCount > 4) {
        for (uint32_t i = 0; i < blocks && i < 4; ++i) all[i]->Release();
        return fail();
    }
    for (uint32_t i = 0; i < tableCount; ++i) all[blocks + i] = tables[i];
    T* made = static_cast<T*>(FinishInstance(shader, block, layout, device, package, descriptor, blocks + tableCount,
                                             all, allocator, createPrograms, releaseSources, context));
    // The shader holds its own references to the features' blocks now.
    for (uint32_t i = 0; i < blocks; ++i) all[i]->Release();
    return made;
}

/// Makes a shadow-map shader of class T with `init`'s table after the caller's shared tables
/// (at most three). The caller keeps its own references to the package and to `init`; the
/// shader keeps one more on `init`. A null allocator means the engine's allocator.
template <class T>
T* CreateShadowmapShaderInstance(CGraphicsDevice* device, CShaderPackage* package, CShadowmapInitializer* init,
                                 uint32_t tableCount, CShaderParameterTable* const* tables,
                                 IMemoryAllocator* allocator, bool createPrograms, CShaderContext* context) {
    allocator = DefaultShaderAllocator(allocator);
    if (package == nullptr || init == nullptr || tableCount > 3) return nullptr;
    CShaderParameterTable* all[4] = {};
    for (uint32_t i = 0; i < tableCount; ++i) all[i] = tables[i];
    all[tableCount] = init->Table();
    package->IncrementRefCount();
    T* shader = CreateShaderInstance<T>(device, package, tableCount + 1, all, allocator, createPrograms, false, context);
    if (shader != nullptr) shader->SetInitializer(init);
    return shader;
}

} // namespace jxgl
