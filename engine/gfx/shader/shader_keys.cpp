// Selection keys and techniques of a shader (shader.h): choosing the package entry of each
// key, the technique blocks of key 7, and the requests derived from draw data (material
// colour options for key 4, skinning for key 3).

#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_package.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace shader_keys {

/// Calls the key's index setter when `p` is a new entry of its table.
template <class Setter>
bool Choose(CShader* shader, uint32_t key, int32_t p, bool exact, Setter&& set) {
    if (p >= 0 && static_cast<uint32_t>(p) != shader->keyPositions[key - 1] &&
        static_cast<uint32_t>(p) < shader->package->KeyCount(key)) {
        set(static_cast<uint32_t>(p));
    }
    return exact;
}

} // namespace shader_keys

bool CShader::SelectKey1(const SShaderKey1& key) {
    if (package == nullptr) return false;
    bool exact = false;
    const int32_t p = package->MatchKey1(key, &exact);
    return shader_keys::Choose(this, 1, p, exact, [&](uint32_t i) { SetKey1Index(i); });
}
bool CShader::SelectKey2(uint32_t key) {
    if (package == nullptr) return false;
    bool exact = false;
    const int32_t p = package->MatchKey2(key, &exact);
    return shader_keys::Choose(this, 2, p, exact, [&](uint32_t i) { SetKey2Index(i); });
}
bool CShader::SelectKey3(const SShaderKey3& key) {
    if (package == nullptr) return false;
    bool exact = false;
    const int32_t p = package->MatchKey3(key, &exact);
    return shader_keys::Choose(this, 3, p, exact, [&](uint32_t i) { SetKey3Index(i); });
}
bool CShader::SelectKey4(const SShaderKey4& key) {
    if (package == nullptr) return false;
    bool exact = false;
    const int32_t p = package->MatchKey4(key, &exact);
    return shader_keys::Choose(this, 4, p, exact, [&](uint32_t i) { SetKey4Index(i); });
}
bool CShader::SelectKey5(const SShaderKey5& key) {
    if (package == nullptr) return false;
    bool exact = false;
    const int32_t p = package->MatchKey5(key, &exact);
    return shader_keys::Choose(this, 5, p, exact, [&](uint32_t i) { SetKey5Index(i); });
}
bool CShader::SelectKey6(const SShaderKey6& key) {
    if (package == nullptr) return false;
    bool exact = false;
    const int32_t p = package->MatchKey6(key, &exact);
    return shader_keys::Choose(this, 6, p, exact, [&](uint32_t i) { SetKey6Index(i); });
}

namespace shader_keys {

/// Stores entry `p` of key `key` as the key's current value; false past the table.
bool TakeEntry(CShader* shader, uint32_t key, uint32_t p, void* value, uint32_t bytes) {
    const uint8_t* entry = shader->package != nullptr ? shader->package->KeyEntry(key, p) : nullptr;
    if (entry == nullptr) return false;
    shader->keyPositions[key - 1] = p;
    std::memcpy(value, entry, bytes);
    shader->flags |= shader_state::kCreatePrograms | shader_state::kLookupVariant;
    return true;
}

} // namespace shader_keys

bool CShader::SetKey1Index(uint32_t p) {
    if (shader_keys::TakeEntry(this, 1, p, &key1, sizeof key1)) RebuildSlotNames();
    return true;
}
bool CShader::SetKey2Index(uint32_t p) {
    shader_keys::TakeEntry(this, 2, p, &key2, sizeof key2);
    return true;
}
bool CShader::SetKey3Index(uint32_t p) {
    shader_keys::TakeEntry(this, 3, p, &key3, sizeof key3);
    return true;
}
bool CShader::SetKey4Index(uint32_t p) {
    shader_keys::TakeEntry(this, 4, p, &key4, sizeof key4);
    return true;
}
bool CShader::SetKey5Index(uint32_t p) {
    if (shader_keys::TakeEntry(this, 5, p, &key5, sizeof key5)) RebuildSlotNames();
    return true;
}
bool CShader::SetKey6Index(uint32_t p) {
    shader_keys::TakeEntry(this, 6, p, &key6, sizeof key6);
    return true;
}

bool CShader::SelectTechnique(uint32_t t) {
    if (package == nullptr) return true;
    const uint8_t* block = package->TechniqueBlock(t);
    const uint32_t size = package->Word(shader_package_word::kTechniqueBlockSize);
    if (block == nullptr) return true;  // no such technique: the current one stays
    keyPositions[6] = t;
    if (techniqueBlock != nullptr && size != 0) {
        std::memcpy(techniqueBlock, block, size);
        std::memcpy(requestedTechniqueBlock, block, size);
    }
    flags &= ~shader_state::kTechniquePending;
    flags |= shader_state::kCreatePrograms | shader_state::kLookupVariant;
    if ((flags & shader_state::kResolveOnTechnique) != 0) ResolveProgramVariant();
    return true;
}

bool CShader::ResolveVariant() {
    flags &= ~shader_state::kTechniquePending;
    if (package == nullptr || techniqueBlock == nullptr) return true;
    const uint32_t n = package->KeyCount(7);
    if (keyPositions[6] < n && IsTechniqueCompatible(techniqueBlock, requestedTechniqueBlock)) return true;
    for (uint32_t t = 0; t < n; ++t) {
        const uint8_t* block = package->TechniqueBlock(t);
        if (block == nullptr || !IsTechniqueCompatible(block, requestedTechniqueBlock)) continue;
        if (t != keyPositions[6]) SelectTechnique(t);
        return true;
    }
    OnNoTechnique();
    std::memcpy(requestedTechniqueBlock, techniqueBlock, package->Word(shader_package_word::kTechniqueBlockSize));
    return false;
}

bool CShader::CheckVariantOptions(uint32_t a, const float (*colours)[4]) {
    if (!HasKey(4)) return true;
    const uint32_t b = key4.value;
    const auto f = static_cast<uint32_t>(key4.flags);
    bool result = true;
    if (a != b && HasKeyChoice(4)) {
        bool serves = (a & ~b) == 0;
        for (uint32_t j = 0; j < 4 && serves; ++j) {
            const uint32_t bit = 2u << (4 * j);
            serves = (a & bit) == (b & bit) || (f >> j & 1u) != 0;
        }
        if (!serves) result = SelectKey4(SShaderKey4{0, a});
    }
    if (context != nullptr) context->ApplyVariantOptions(a, colours);
    return result;
}

bool CShader::SelectSkinningVariant(uint32_t a, uint32_t b, uint32_t o, uint32_t c) {
    if (!HasKey(3)) return true;
    bool result = true;
    if (!HasKeyChoice(3)) {
        b = std::min(b, key3.second);
    } else {
        const auto f = static_cast<uint32_t>(key3.flags);
        const bool serves = ((f & 0x4u) != 0 || (key3.second == 0) == (b == 0)) && (key3.second >= b || b < 2) &&
                            key3.third >= c && (key3.third == 0 || c != 0) && ((f & 0x1u) != 0 || a == key3.first) &&
                            ((o & 0x20u) != 0 || (f & 0x20u) == 0) && (f & 0xC0u) == (o & 0xC0u);
        if (!serves && !SelectKey3(SShaderKey3{static_cast<int32_t>(o & 0xE0u), a, b, c})) {
            b = std::min(b, key3.second);
            result = false;
        }
    }
    if (context == nullptr) return result;
    context->SetBoneInfluenceCount(a);
    // "mL2W" holds three float4 rows per bone (or per influence plus one without bones),
    // twice as many with the previous frame's matrices; never more than its storage holds.
    const uint32_t e = b != 0 ? b : a + 1;
    uint32_t r = 3 * e * ((o & 0x80u) != 0 ? 2u : 1u);
    CShaderParameterTable* transform = context->Table(kContextTransform);
    SShaderParameterRow& l2w = transform->Rows()[shader_context_row::kL2W];
    const uint32_t attached = l2w.HasStorage() ? static_cast<uint32_t>(l2w.reserved / 16) : 0;
    r = std::min(r, attached);
    l2w.elementCount = static_cast<uint16_t>(r);
    if (l2w.dirtyFirst < r) {
        l2w.dirtyCount = static_cast<uint16_t>(std::min<uint32_t>(l2w.dirtyCount, r - l2w.dirtyFirst));
    } else {
        l2w.dirtyFirst = 0;
        l2w.dirtyCount = 0;
        transform->dirtyMask &= ~(uint64_t{1} << shader_context_row::kL2W);
    }
    const float matIdx = b != 0 ? 1.0f : 0.0f;
    SetShaderParameterValue(context->Table(kContextShared), shader_context_row::kMatIdx, kShaderFloat, &matIdx);
    return result;
}

} // namespace jxgl
