// Texture stages and texture slots of a shader (shader.h): the draw's texture-stage
// description and texture set turned into the sixteen pixel texture slots, their sampler
// values and names, the choice of selection key 5, and the binds recorded at each commit.

#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/shader_texture_set.h"

#include <algorithm>
#include <cstring>

namespace jxgl {

namespace shader_textures {

namespace row = shader_context_row;

/// The texture of `index` in the set (null without a set or past its count).
void* TextureAt(const CShaderTextureSet* set, uint32_t index) {
    return set != nullptr ? const_cast<STextureSlot*>(set->Texture(index)) : nullptr;
}

/// Entries in use and texture stages of a description, each at most 16.
uint32_t EntryCount(const STextureStageDesc& d) { return std::min<uint32_t>(d.entryCount, 16); }
uint32_t StageCount(const STextureStageDesc& d) { return std::min<uint32_t>(d.stageCount, EntryCount(d)); }

/// The slot a stage-binding entry names, the seventeenth (no slot) for anything else.
uint32_t SlotOf(const SStageBindingEntry* e) {
    return e != nullptr && e->slot >= 0 && e->slot < 16 ? static_cast<uint32_t>(e->slot) : CShader::kNoSlot;
}
/// The sampler value element an entry names; element 8 (none) for anything else.
uint32_t SamplerOf(const SStageBindingEntry* e) {
    return e != nullptr && e->samplerSlot >= 0 && e->samplerSlot < 16 ? static_cast<uint32_t>(e->samplerSlot) : 8u;
}

const SStageBindingEntry* FirstBank(const SStageBindingTable& t, uint32_t id) {
    const int32_t i = StageBindingEntryIndex(static_cast<int32_t>(id));
    return i < 0 ? nullptr : &t.first[i];
}
const SStageBindingEntry* SecondBank(const SStageBindingTable& t, uint32_t id) {
    const int32_t i = StageBindingEntryIndex(static_cast<int32_t>(id));
    return i < 0 ? nullptr : &t.second[i];
}

/// The map decode vector of an entry kind; halved for packages of an old pixel profile.
void DecodeVector(uint32_t kind, uint32_t pixelProfile, float out[4]) {
    static constexpr float kKind4[4] = {-128.0f / 127.0f, 255.0f / 128.0f, 0.0f, 255.0f / 127.0f};
    static constexpr float kKind2[4] = {0, 0, 1, 1};
    static constexpr float kKind0[4] = {1, 0, 1, 0};
    static constexpr float kOther[4] = {1, 1, 0, 0};
    const float* v = kind == 4 ? kKind4 : kind == 2 ? kKind2 : kind == 0 ? kKind0 : kOther;
    for (uint32_t i = 0; i < 4; ++i) out[i] = pixelProfile < 0x10010u ? v[i] * 0.5f : v[i];
}

} // namespace shader_textures

using namespace shader_textures;

void CShader::SetSharedFloat4(uint32_t r, const float value[4]) {
    if (context != nullptr) SetShaderParameterValue(context->Table(kContextShared), r, kShaderFloat4, value);
}

bool CShader::BindParamsAndResource(const STextureStageDesc* description, CShaderTextureSet* set,
                                    uint32_t indexOffset) {
    for (uint32_t i = 0; i < kTextureSlots; ++i) textureSlots[i] = kSlotNotSet;
    STextureStageDesc next = description != nullptr ? *description : STextureStageDesc{0, 0, -1, 0, {}};
    next.entryCount = static_cast<uint16_t>(EntryCount(next));
    next.stageCount = static_cast<uint16_t>(StageCount(next));
    for (uint32_t j = 0; j < next.entryCount; ++j) next.entries[j].textureIndex += static_cast<uint16_t>(indexOffset);
    if (HasKeyChoice(5) && (flags & shader_state::kStagesChanged) == 0 &&
        std::memcmp(&next, &stageDesc, sizeof next) != 0) {
        flags |= shader_state::kStagesChanged;
    }
    stageDesc = next;
    if (set != nullptr) set->IncrementRefCount();  // before the old one goes: the same set is safe
    if (textureSet != nullptr) textureSet->Release();
    textureSet = set;
    flags |= shader_state::kStageTextures | shader_state::kBindSlotTable;
    if (HasKey(1) && key1.values[3] != 0) {
        flags |= shader_state::kShadowTextures;
    } else {
        flags &= ~shader_state::kShadowTextures;
    }
    if (!HasKey(5) || (flags & shader_state::kTextureSetForm) != 0) return true;
    return SelectTextureStageVariant(stageDesc, textureSet);
}

void CShader::CommitResources() {
    if ((flags & shader_state::kStageTextures) != 0) {
        stageTextureCount = (flags & shader_state::kTextureSetForm) != 0
                                ? ComputeStageTextures(stageDesc, textureSet, samplerValues, textureSlots)
                                : ComputeStageTexturesSimple(stageDesc, textureSet, samplerValues, textureSlots);
        flags = (flags & ~shader_state::kStageTextures) | shader_state::kSamplerValues;
    }
    ResolveProgramVariant();
    if ((flags & shader_state::kBindSlotTable) != 0 && bindingTable.empty == 0) BindResourceSlotTable();
    flags &= ~shader_state::kBindSlotTable;
    // Shadow maps bind their textures through the light setup; without one nothing is due.
    flags &= ~shader_state::kShadowTextures;
    if ((flags & shader_state::kSamplerValues) != 0) UpdateSamplerValues();
    if (device == nullptr) return;
    for (uint32_t slot = 0; slot < kTextureSlots; ++slot) {
        if (textureSlots[slot] == kSlotNotSet) continue;
        device->RecordBindTextureCommand(static_cast<uint32_t>(EShaderStage::Pixel), slot,
                                         static_cast<const STextureSlot*>(textureSlots[slot]));
    }
}

uint32_t CShader::ComputeStageTexturesSimple(const STextureStageDesc& d, const CShaderTextureSet* set, float* v,
                                             void** p) {
    const uint32_t c = std::min<uint32_t>(HasKey(5) ? key5.count : 0, kTextureSlots);
    const auto f = static_cast<uint32_t>(key5.flags);
    v[0] = 0;
    uint32_t j = 0;
    if (set != nullptr) {
        for (; j < std::min(StageCount(d), c); ++j) {
            v[j] = d.entries[j].value;
            p[j] = TextureAt(set, d.entries[j].textureIndex);
        }
    }
    for (; j < c; ++j) {
        p[j] = nullptr;
        v[j] = static_cast<float>(j);
    }
    if ((f & 0x20u) != 0 && c < kTextureSlots) {
        const int32_t s = d.specialEntry;
        const bool take = set != nullptr && s >= 0 && s < 16 && (s != 0 || StageCount(d) == 0 || (f & 0x140u) == 0);
        p[c] = take ? TextureAt(set, d.entries[s].textureIndex) : nullptr;
        if ((f & 0x80u) != 0) v[c] = s >= 0 && s < 16 ? d.entries[s].value : 0.0f;
    }
    return stageSlotCount;
}

uint32_t CShader::ComputeStageTextures(const STextureStageDesc& d, const CShaderTextureSet* set, float* v,
                                       void** p) {
    const float zero = 0.0f;
    CShaderParameterTable* shared = context != nullptr ? context->Table(kContextShared) : nullptr;
    if (EntryCount(d) == 0) {
        SetShaderParameterValue(shared, row::kStageNum, kShaderFloat, &zero);
        return 0;
    }
    uint32_t c = std::min<uint32_t>(HasKey(5) ? key5.count : 0, kTextureSlots);
    if (set == nullptr) {
        for (uint32_t j = 0; j < c; ++j) {
            v[j] = 0;
            p[j] = nullptr;
        }
        return c;
    }
    uint32_t i = 0;
    if (d.entries[0].kind == 1 || d.entries[0].kind == 4) {
        float decode[4];
        DecodeVector(d.entries[0].kind, package != nullptr ? package->Word(shader_package_word::kPixelProfile) : 0,
                     decode);
        SetSharedFloat4(row::kSAMap, decode);
        v[0] = d.entries[0].value;
        p[0] = TextureAt(set, d.entries[0].textureIndex);
        i = 1;
    }
    bool outOfOrder = false;
    for (uint32_t j = 1; j < EntryCount(d) && i < kTextureSlots; ++j) {
        const STextureStageEntry& e = d.entries[j];
        if (e.kind != 1 || e.codeB != 4) continue;
        v[i] = e.value;
        p[i] = TextureAt(set, e.textureIndex);
        outOfOrder |= e.value != i;
        ++i;
    }
    const auto stages = static_cast<float>(i);
    SetShaderParameterValue(shared, row::kStageNum, kShaderFloat, &stages);
    if (HasKeyChoice(5) && (flags & shader_state::kStagesChanged) != 0) {
        flags &= ~shader_state::kStagesChanged;
        const auto f = static_cast<uint32_t>(key5.flags);
        const bool serves = c >= i && (c == i || (f & 1u) != 0) && (d.entries[0].kind != 4 || (f & 0x100u) != 0) &&
                            (!outOfOrder || (f & 0x208u) != 0);
        if (!serves) {
            SShaderKey5 request{};
            request.flags = static_cast<int32_t>((d.entries[0].kind == 4 ? 0x100u : 0u) | (outOfOrder ? 8u : 0u));
            request.count = i;
            auto* words = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(&request) + 8);
            for (uint32_t k = 0; k < std::min<uint32_t>(2 * i, 16); ++k) words[k] = 4;
            SelectKey5(request);
            c = std::min<uint32_t>(key5.count, kTextureSlots);
        }
    }
    for (uint32_t j = i; j < c; ++j) {
        v[j] = 0;
        p[j] = nullptr;
    }
    return std::max(i, c);
}

void CShader::BindResourceSlotTable() {
    const STextureStageDesc& d = stageDesc;
    for (uint32_t j = StageCount(d); j < EntryCount(d); ++j) {
        const STextureStageEntry& e = d.entries[j];
        auto* a = const_cast<SStageBindingEntry*>(FirstBank(bindingTable, e.firstBinding));
        auto* b = const_cast<SStageBindingEntry*>(SecondBank(bindingTable, e.kind));
        if (a != nullptr) a->cleared = j;
        if (b != nullptr) b->cleared = j;
        void* texture = TextureAt(textureSet, e.textureIndex);
        textureSlots[SlotOf(a)] = texture;
        textureSlots[SlotOf(b)] = texture;
        samplerValues[SamplerOf(a)] = e.value;
        samplerValues[SamplerOf(b)] = e.value;
        if (a != nullptr) slotNames[SlotOf(a)] = a->name;
        if (b != nullptr) slotNames[SlotOf(b)] = b->name;
    }
    if (bindingTable.count != 0) {
        flags |= shader_state::kSamplerValues;
    } else {
        flags &= ~shader_state::kSamplerValues;
    }
}

void CShader::UpdateSamplerValues() {
    flags &= ~shader_state::kSamplerValues;
    if ((static_cast<uint32_t>(key5.flags) & 0x208u) == 0 || context == nullptr) return;
    CShaderParameterTable* shared = context->Table(kContextShared);
    SShaderParameterRow& texIdx = shared->Rows()[row::kTexIdx];
    if (!texIdx.HasStorage()) return;
    const auto* stored = static_cast<float*>(texIdx.value.attached.data);
    const uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(texIdx.reserved / 4, kTextureSlots));
    const uint32_t tableCount = static_cast<uint32_t>(std::max<int32_t>(bindingTable.count, 0));
    const uint32_t n = std::min(std::max(std::min(tableCount, 8u), stageTextureCount), room);
    for (uint32_t k = 0; k < n; ++k) {
        if (stored[k] == samplerValues[k]) continue;  // a NaN on either side is a change
        shared->MarkDirty(row::kTexIdx);
        const uint32_t end = uint32_t{texIdx.dirtyFirst} + texIdx.dirtyCount;
        texIdx.dirtyFirst = 0;
        texIdx.dirtyCount = static_cast<uint16_t>(std::max(end, 2u));
        std::memcpy(texIdx.value.attached.data, samplerValues, std::min<uint32_t>(8, room) * 4);
        return;
    }
}

bool CShader::CheckTextureStageSlots(const STextureStageDesc& d) const {
    for (uint32_t j = StageCount(d); j < EntryCount(d); ++j) {
        const STextureStageEntry& e = d.entries[j];
        const SStageBindingEntry* a = FirstBank(bindingTable, e.firstBinding);
        const SStageBindingEntry* b = SecondBank(bindingTable, e.kind);
        for (const SStageBindingEntry* x : {a, b}) {
            if (x != nullptr && x->samplerSlot < 8 && x->samplerSlot != e.value) return false;
        }
    }
    return true;
}

bool CShader::CheckSpecialStage(const STextureStageDesc& d) const {
    const int32_t s = d.specialEntry;
    if (s < 0 || s >= 16) return true;
    if ((static_cast<uint32_t>(key5.flags) & 0x1C0u) == 0x80u) {
        return d.entries[s].value == bindingTable.second[2].samplerSlot;
    }
    return d.entries[s].value == 0;
}

bool CShader::SelectTextureStageVariant(const STextureStageDesc& d, const CShaderTextureSet* set) {
    const uint32_t n = StageCount(d);
    const int32_t s = d.specialEntry >= 16 ? -1 : d.specialEntry;
    const bool alternate = context != nullptr && context->alternateMode != 0;
    if (alternate != ((flags & shader_state::kAlternateMode) != 0)) flags |= shader_state::kStagesChanged;
    bool result = true;
    if (HasKeyChoice(5) && (flags & shader_state::kStagesChanged) != 0) {
        flags &= ~shader_state::kStagesChanged;
        const auto f = static_cast<uint32_t>(key5.flags);
        const uint32_t c = key5.count;
        bool outOfOrder = false;
        bool serves = (f & 1u) != 0 ? n <= c : n == c;
        if (n != 0) {
            const uint32_t codeB0 = d.entries[0].kind == 2 ? 0 : d.entries[0].codeB;
            if (key5.code == 0 && codeB0 != 0) serves = false;
            if ((f & 0x100u) == 0 && d.entries[0].kind == 4) serves = false;
            if ((f & 0x2u) == 0) {
                for (uint32_t j = 1; j < n; ++j) {
                    const bool pair = j - 1 < SShaderKey5::kMaxPairs &&
                                      d.entries[j].codeA == static_cast<uint16_t>(key5.pairs[j - 1][0]) &&
                                      d.entries[j].codeB == static_cast<uint16_t>(key5.pairs[j - 1][1]);
                    if (!pair) serves = false;
                }
            }
            for (uint32_t j = 0; j < n; ++j) outOfOrder |= d.entries[j].value != j;
            if ((f & 0x208u) == 0 && outOfOrder) serves = false;
        }
        if (n < EntryCount(d) && (f & 0x208u) == 0 && !CheckTextureStageSlots(d)) serves = false;
        if (s < 0) {
            if ((f & 0x10u) == 0 && (f & 0x60u) != 0) serves = false;
        } else if (s > 0 || n == 0) {
            if ((f & 0x20u) == 0 || ((f & 0x208u) == 0 && !CheckSpecialStage(d))) serves = false;
        } else if ((f & 0x288u) == 0x80u || (f & 0x160u) == 0) {
            serves = false;
        }
        if (((f & 0x800u) != 0) != alternate) serves = false;
        if (!serves) {
            SShaderKey5 request{};
            uint32_t requestFlags = 0;
            if (s >= 0 && (s > 0 || n == 0)) {
                requestFlags = d.entries[s].value != 0 ? 0xA0u : 0x20u;
            } else if (s == 0) {
                requestFlags = d.entries[0].kind == 4 ? 0x100u : 0x40u;
            }
            if (outOfOrder) requestFlags |= 8u;
            if (alternate) requestFlags |= 0x800u;
            request.flags = static_cast<int32_t>(requestFlags);
            request.count = n;
            // From byte 8: the code pair of every stage entry in order (eight pairs fit).
            auto* words = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(&request) + 8);
            for (uint32_t j = 0; j < std::min<uint32_t>(n, 8); ++j) {
                words[2 * j] = d.entries[j].codeA;
                words[2 * j + 1] = d.entries[j].codeB;
            }
            result = SelectKey5(request);
            const auto nf = static_cast<uint32_t>(key5.flags);
            bool again = false;
            if ((nf & 0x208u) == 0) {
                if (!CheckTextureStageSlots(d)) again = true;
                if (s >= 0) {
                    const int32_t wanted = (nf & 0x1C0u) == 0x80u ? bindingTable.second[2].samplerSlot : 0;
                    if (d.entries[s].value != wanted) again = true;
                }
            }
            if (again) {
                request.flags = static_cast<int32_t>(requestFlags | 8u);
                result = SelectKey5(request);
            }
        }
        flags = alternate ? flags | shader_state::kAlternateMode : flags & ~shader_state::kAlternateMode;
    }
    const float stages = set != nullptr ? static_cast<float>(n) : 0.0f;
    if (context != nullptr) {
        SetShaderParameterValue(context->Table(kContextShared), row::kStageNum, kShaderFloat, &stages);
    }
    const auto f = static_cast<uint32_t>(key5.flags);
    if ((f & 0x10u) != 0) {
        static constexpr float kNone[4] = {0, 0, 1, 1}, kFirst[4] = {0, 1, 0, 1}, kOther[4] = {1, 0, 1, 0};
        SetSharedFloat4(row::kSpMap, s < 0 ? kNone : (s == 0 && n > 0 && (f & 0x140u) != 0) ? kFirst : kOther);
    }
    if ((f & 0x102u) != 0) {
        float decode[4];
        DecodeVector(d.entries[0].kind, package != nullptr ? package->Word(shader_package_word::kPixelProfile) : 0, decode);
        SetSharedFloat4(row::kSAMap, decode);
    }
    return result;
}

} // namespace jxgl
