#pragma once
// The type info of one named 3D shader kind ("Standard", "PhysicallyBasedMetal", ...): an
// object type under "TypeInfo::Object::Render::State::3D::Shader" whose objects name the
// kind's shader package ("G1SFileResourceHash") and the other kind objects they depend on
// ("JXGL3DShaderRenderStateObjectHash").
//
//   quon::impl_jxgl::C3DShaderKindTypeInfo* standard = quon::impl_jxgl::Get3DShaderKindTypeInfo(0);
//   CObjectRecord* record = system->CreateObject(nullptr, standard, &values, 0);
//   while (!record->ProceedSetup(nullptr, system)) ...;   // dependencies, package, shader
//   jxgl::CShader* shader = static_cast<C3DShaderRenderStateObject*>(record->instance)->Shader();
//
// An object's life: Create references the dependencies that have instances and the package
// resource (the first reference requests its load) and leaves set-up steps 0 and 1 pending;
// the set-up advances the dependencies (step 0), then, once the package is loaded, makes the
// kind's shader through its class maker and publishes it with the dependencies' shaders as a
// 3D shader render state (kind 16) in the renderer's resource cache, and applies the kind's
// binding configuration (step 1). Destroy undoes all of it.

#include "engine/core/object/type_info.h"
#include "engine/scene/render_object/render_state_types.h"

#include <cstdint>

namespace jxgl {
class CShader;
class CShadowmapInitializer;
class CShaderPackage;
}

namespace quon::impl_jxgl {

struct SShaderKindRow;

/// The instance of a kind object: its 3D shader render state (null until bound) and its
/// dependencies' records; `dependencyCount` record pointers follow the object in its block.
class C3DShaderRenderStateObject final : public CRenderStateHolder {
public:
    explicit C3DShaderRenderStateObject(std::uint64_t count) : dependencyCount(count) {}
    /// Element 0 of the render state (the object's own shader), or null while unbound.
    jxgl::CShader* Shader() const;
    /// Dependency `i` (below dependencyCount): its record, or null for a name that did not
    /// resolve to an object with an instance. Each record held holds one reference and one user.
    CObjectRecord** Dependencies() { return reinterpret_cast<CObjectRecord**>(this + 1); }

    std::uint64_t dependencyCount;
};
static_assert(sizeof(C3DShaderRenderStateObject) % alignof(CObjectRecord*) == 0);

class C3DShaderKindTypeInfo final : public IObjectTypeInfo {
public:
    /// The parent of every kind: TypeInfo::Object::Render::State::3D::Shader.
    static constexpr std::uint32_t kParentHash = 0xADC31EB6u;
    /// "G1SFileResourceHash" (the quoted hash of the shader package property).
    static constexpr std::uint32_t kPackagePropertyHash = 0x193025DFu;
    /// Requester word of a kind object's allocations.
    static constexpr std::uint32_t kRequester = 12393;
    /// Dependency hashes copied per batch (shadow-map kinds: 16).
    static constexpr std::uint32_t kDependencyBatch = 32;
    static constexpr std::uint32_t kShadowDependencyBatch = 16;

    /// A kind of that name (kept, not copied) and type hash; `row` describes its shader
    /// class and binding (null: a kind whose objects make no shader).
    C3DShaderKindTypeInfo(const char* name, std::uint32_t hash, const SShaderKindRow* row = nullptr)
        : m_name(name), m_hash(hash), m_row(row) {}

    /// The two properties from index `first`: one u32 (the package's name hash), then the u32
    /// array of dependency names; answers how many were written.
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kParentHash : 0; }
    /// The type data every kind shares: a constant 8-byte zero value.
    static const void* GetTypeData();
    /// The kind's shader class and binding, or null.
    const SShaderKindRow* Row() const { return m_row; }

    /// The instance with its dependencies referenced and the package requested; false (the
    /// record without instance and resources) for a missing or unknown package, or when the
    /// instance cannot be allocated (creation mode 2 has no allocator).
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// The kind's clean-up on its shader, the render state released, the dependencies and the
    /// package given back, the instance freed.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    /// The two-step set-up (see the top of this file).
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

    /// Makes the kind's shader from the record's loaded package through the class maker;
    /// null when the package is missing, is not a shader package, or the maker fails.
    jxgl::CShader* CreateKindShader(CQuonSystem* system, CObjectRecord* record);
    /// The shadow-map form: the kind's shadow-map class made with `init` (which the caller
    /// keeps; the shader holds its own reference); null as above.
    jxgl::CShader* CreateKindShader(CQuonSystem* system, CObjectRecord* record, jxgl::CShadowmapInitializer* init);
    /// Publishes `shader` (whose creation reference it takes over) with the dependencies'
    /// shaders as the instance's render state and applies the kind's configuration; false
    /// (the shader released) when the render state cannot be had.
    bool BindKindShader(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                        C3DShaderRenderStateObject* instance, jxgl::CShader* shader);

private:
    /// The loaded package of the record's shader package resource, or null.
    jxgl::CShaderPackage* KindShaderPackage(CQuonSystem* system, CObjectRecord* record) const;

    const char* m_name;
    std::uint32_t m_hash;
    const SShaderKindRow* m_row;
};

/// The shader package behind a loaded "G1SFile" resource's data (the object reference record
/// its load produced), or null.
jxgl::CShaderPackage* LoadedShaderPackage(const void* resourceData);
/// Type path hash of "TypeInfo::Resource::JXGL::G1SFile".
std::uint32_t ShaderPackageResourceTypeHash();

} // namespace quon::impl_jxgl
