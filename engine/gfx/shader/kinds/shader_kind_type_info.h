#pragma once
// The type info of one named 3D shader kind ("Standard", "PhysicallyBasedMetal", ...): an
// object type under "TypeInfo::Object::Render::State::3D::Shader" whose objects name the
// kind's shader package ("G1SFileResourceHash") and the other kind objects they depend on
// ("JXGL3DShaderRenderStateObjectHash").
//
//   quon::impl_jxgl::C3DShaderKindTypeInfo standard("Standard", 0x840460B9u);
//   quon::RegisterTypeInfo(system, standard.GetHash(), &standard);
//
// Objects of a kind are ready at once and carry no shader yet: making the kind's shader
// from its package and dependencies is the kind's set-up, which grows on this type.

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon::impl_jxgl {

class C3DShaderKindTypeInfo final : public IObjectTypeInfo {
public:
    /// The parent of every kind: TypeInfo::Object::Render::State::3D::Shader.
    static constexpr std::uint32_t kParentHash = 0xADC31EB6u;
    /// "G1SFileResourceHash" (the quoted hash of the shader package property).
    static constexpr std::uint32_t kPackagePropertyHash = 0x193025DFu;

    /// A kind of that name (kept, not copied) and type hash.
    C3DShaderKindTypeInfo(const char* name, std::uint32_t hash) : m_name(name), m_hash(hash) {}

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

    /// Objects are ready at once with a shared empty instance.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return true; }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

private:
    const char* m_name;
    std::uint32_t m_hash;
};

} // namespace quon::impl_jxgl
