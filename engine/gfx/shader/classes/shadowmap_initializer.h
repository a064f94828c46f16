#pragma once
// Shadow-map initializers: the reference-counted object a shadow-map shader is made with. It
// carries the shadow map's form and a parameter table of its own, which the shadow-map maker
// hands to the shader as one of its shared tables. One block holds the object and its table.
//
//   jxgl::CShadowmapInitializer* init = jxgl::CreateShadowmapInitializer(jxgl::EShadowmapForm::Cube, heap);
//   auto* shader = jxgl::CreateShadowmapShaderInstance<jxgl::CTreeShadowmapShader>(
//       device, package, init, 0, nullptr, heap, true, nullptr);   // the shader keeps its own reference
//   init->Release();                                               // the maker's caller drops its own
//
// A null allocator means the engine's allocator.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"

#include <cstdint>

namespace jxgl {

/// The five shadow-map forms, in the order of a kind group's names (no suffix, "LSP",
/// "General", "GeneralLSP", "Cube").
enum class EShadowmapForm : uint8_t { Plain, LSP, General, GeneralLSP, Cube };

class CShadowmapInitializer : public CResource {
public:
    CShadowmapInitializer(EShadowmapForm form, IMemoryAllocator* allocator, CShaderParameterTable* table)
        : m_form(form), m_allocator(allocator), m_table(table) {
        m_refCount = 1;
    }
    /// The block goes back to the allocator it came from.
    void OnFinalRelease() override;

    EShadowmapForm Form() const { return m_form; }
    /// The initializer's own parameter table (lives in the initializer's block).
    CShaderParameterTable* Table() const { return m_table; }
    IMemoryAllocator* Allocator() const { return m_allocator; }

private:
    EShadowmapForm m_form;
    IMemoryAllocator* m_allocator;
    CShaderParameterTable* m_table;
};

/// The Cube form: the same object, its table over the Cube metadata.
class CCubeShadowmapInitializer final : public CShadowmapInitializer {
public:
    CCubeShadowmapInitializer(IMemoryAllocator* allocator, CShaderParameterTable* table)
        : CShadowmapInitializer(EShadowmapForm::Cube, allocator, table) {}
};

/// A Cube initializer whose table has the rows of `metadata` (null: a header only), with one
/// reference owned by the caller; null when allocation fails or the record has over 64 rows.
CCubeShadowmapInitializer* CreateCubeShadowmapInitializer(IMemoryAllocator* allocator,
                                                          const ParameterDescriptor* metadata);
/// An initializer of `form` with one reference owned by the caller (the Cube form through
/// CreateCubeShadowmapInitializer with its metadata); null when allocation fails.
CShadowmapInitializer* CreateShadowmapInitializer(EShadowmapForm form, IMemoryAllocator* allocator);

/// The engine's allocator when `allocator` is null.
IMemoryAllocator* DefaultShaderAllocator(IMemoryAllocator* allocator);

} // namespace jxgl
