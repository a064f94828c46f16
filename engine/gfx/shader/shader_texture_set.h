#pragma once
// CShaderTextureSet: the counted list of textures a draw hands to a shader with its
// texture-stage description; entries of the description name textures by index.
//
//   CShaderTextureSet* set = CShaderTextureSet::Create({&diffuse, &normal});
//   shader->BindParamsAndResource(&description, set, 0);   // the shader takes a reference
//   set->Release();

#include "engine/core/services/resource_base.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace jxgl {

struct STextureSlot;

class CShaderTextureSet final : public CResource {
public:
    /// A set of `textures` with one reference (the caller's).
    static CShaderTextureSet* Create(std::initializer_list<const STextureSlot*> textures) {
        auto* set = new CShaderTextureSet();
        set->m_textures.assign(textures.begin(), textures.end());
        set->m_refCount = 1;
        return set;
    }
    void OnFinalRelease() override { delete this; }
    int32_t Count() const { return static_cast<int32_t>(m_textures.size()); }
    /// Texture `index`, or null at or past the count.
    const STextureSlot* Texture(uint32_t index) const { return index < m_textures.size() ? m_textures[index] : nullptr; }

private:
    CShaderTextureSet() = default;
    std::vector<const STextureSlot*> m_textures;
};

} // namespace jxgl
