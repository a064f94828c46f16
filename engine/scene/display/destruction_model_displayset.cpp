// The DestructionModel displayset's draw items and shader binding; see
// destruction_model_displayset.h.

#include "engine/scene/display/destruction_model_displayset.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/shader/shader.h"
#include "engine/scene/display/displayset_setup.h"
#include "engine/scene/display/parameter_binding_set.h"
#include "engine/scene/model/data/model_data.h"

#include <vector>

namespace quon {

std::uint32_t DestructionModelInstance::GetCategoryStart(std::uint32_t category) const {
    std::uint32_t start = 0;
    for (std::uint32_t c = 0; c < category && c < 3; ++c) start += categoryCounts[c];
    return category < 3 ? start : 0;
}

void DestructionModelInstance::GetDrawItems(std::uint32_t category, float variant, const DrawItem** out,
                                            std::uint32_t* count) {
    *out = nullptr;
    *count = 0;
    if (category >= 3 || items == nullptr) return;
    const std::uint64_t start = GetCategoryStart(category) + (variant != 0.0f ? categoryCounts[2] : 0u);
    const std::uint64_t n = categoryCounts[category];
    if (start + n > itemCount) return;
    *out = items + start;
    *count = static_cast<std::uint32_t>(n);
}

bool BindDestructionModelShaders(DestructionModelInstance* m, CQuonSystem* system, CTaskContext* context,
                                 std::uint8_t* failed) {
    const SDisplaysetSetupCall call{system, context, nullptr, failed};
    if (!WaitForObject(call, m->texturesRecord)) return false;
    for (std::uint32_t i = 0; i < m->materialCount; ++i) {
        if (m->materialShaderObjects != nullptr && !WaitForObject(call, m->materialShaderObjects[i])) return false;
    }
    CRenderResourceCache* cache = GetDisplaysetRenderCache();
    RenderValue* textures = GetObjectValue(m->texturesRecord);
    const std::uint32_t coeffs = kCoeffsParameterHash;
    // An item reached twice (the copies' runs may overlap) would read its binding set as a
    // material parameter set: bind each item once.
    std::vector<bool> bound(m->itemCount, false);
    const std::uint32_t c0 = m->categoryCounts[0], c1 = m->categoryCounts[1], c2 = m->categoryCounts[2];
    for (std::uint32_t copy = 0; copy < m->copyCount; ++copy) {
        const std::uint64_t base = std::uint64_t(copy) * c2;
        const std::uint64_t starts[3] = {base, base + c0, base + c0 + c1};
        for (std::uint32_t category = 0; category < 3; ++category) {
            for (std::uint64_t k = 0; k < m->categoryCounts[category]; ++k) {
                const std::uint64_t index = starts[category] + k;
                if (index >= m->itemCount || bound[index]) continue;
                bound[index] = true;
                DrawItem& item = m->items[index];
                const auto hash = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item.shader));
                const auto* params = reinterpret_cast<const jxgl::MaterialParamSet*>(item.parameters);
                item.textures = textures;
                item.shader = nullptr;
                for (std::uint32_t mat = 0; mat < m->materialCount && m->materialHashes != nullptr; ++mat) {
                    if (m->materialHashes[mat] == hash && m->materialShaderObjects != nullptr) {
                        item.shader = GetObjectValue(m->materialShaderObjects[mat]);
                        break;
                    }
                }
                item.parameters = nullptr;
                if (params == nullptr) continue;
                void* programs[kMaxBindingPrograms] = {};
                const std::uint32_t count = GetShaderPrograms(item.shader, programs);
                for (std::uint32_t p = 0; p < count; ++p) {
                    const auto* program = static_cast<const jxgl::CShader*>(static_cast<jxgl::CResource*>(programs[p]));
                    if (program != nullptr && program->FindFeature("Dissolve") != nullptr) m->flags |= kDestructionFlagDissolve;
                }
                for (std::uint32_t r = 0; r < params->paramCount; ++r) {
                    const char* name = params->Params()[r].name;
                    if (name != nullptr && TypePathHash(name) == coeffs) m->flags |= kDestructionFlagCoeffs;
                }
                item.parameters =
                    BuildParameterBindingSet(cache, context, item.shader, params->Params(), params->paramCount);
            }
        }
    }
    return true;
}

} // namespace quon
