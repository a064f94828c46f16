// The seven view object types (see view_types.h).

#include "engine/render/view/view_types.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/render/view/view_object.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>

namespace quon {

namespace view_types {
#include "engine/render/view/view_type_tables.inc"

// The one empty annotation every descriptor of the view types points at.
constexpr char kEmptyAnnotation[] = "";

struct SSmallInstance {
    std::uint32_t words[4] = {};
    const std::uint32_t* list = nullptr;  // the database's list, valid while the database is
    std::uint32_t listCount = 0;
};

// The value of `row`: name hash and element type equal, and for a fixed count the count too.
const PropertyValue* FindRowValue(const PropertyValueList* values, const SViewTableRow& row) {
    if (values == nullptr || values->values == nullptr) return nullptr;
    const std::uint32_t hash = TypePathHash(row.name);
    const std::uint32_t count = TypeCodeCount(row.typeCode);
    for (std::uint32_t i = 0; i < values->count; ++i) {
        const PropertyValue& v = values->values[i];
        if (v.nameHash != hash || v.data == nullptr) continue;
        if (TypeCodeElementType(v.typeCode) != TypeCodeElementType(row.typeCode)) continue;
        if (count != 0 && TypeCodeCount(v.typeCode) != count) continue;
        return &v;
    }
    return nullptr;
}

// Copies `words` 32-bit words of the row's value, or leaves `out` at the absent value.
void ReadWords(const PropertyValueList* values, const SViewTableRow& row, std::uint32_t* out, std::uint32_t words) {
    const PropertyValue* v = FindRowValue(values, row);
    if (v != nullptr) {
        std::memcpy(out, v->data, std::size_t{words} * 4);
    } else {
        for (std::uint32_t i = 0; i < words; ++i) out[i] = row.absent;
    }
}

class CViewTypeInfo final : public IObjectTypeInfo {
public:
    CViewTypeInfo(EViewType type, const char* name, std::uint32_t hash, std::uint32_t parent0, std::uint32_t parent1,
                  std::span<const SViewTableRow> rows, std::span<const SViewPropertyRow> members, bool flag)
        : m_type(type), m_name(name), m_hash(hash), m_parents{parent0, parent1}, m_rows(rows), m_members(members),
          m_flag(flag) {}

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        for (std::uint32_t i = 0; i < maxCount; ++i) {
            const std::uint64_t k = std::uint64_t{first} + i;
            if (k >= m_rows.size()) return i;
            const SViewTableRow& row = m_rows[k];
            out[i] = {row.typeCode, TypePathHash(row.name), row.name, reinterpret_cast<std::uintptr_t>(kEmptyAnnotation)};
        }
        return maxCount;
    }
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        for (std::uint32_t i = 0; i < maxCount; ++i) {
            const std::uint64_t k = std::uint64_t{first} + i;
            if (k >= m_members.size()) return i;
            const SViewPropertyRow& row = m_members[k];
            out[i] = {row.typeCode | kTypeCodeCopied, TypePathHash(row.name), row.name, row.offset};
        }
        return maxCount;
    }
    const char** GetName(const char** out) override {
        *out = m_name;
        return out;
    }
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return m_parents[1] != 0 ? 2 : 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index < GetParentCount() ? m_parents[index] : 0; }
    bool RecordHook(CObjectRecord*, CQuonSystem*) override { return m_flag; }
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override { return true; }
    bool ReadPropertyValue(CObjectRecord*, std::uint32_t, PropertyValueList*) override { return false; }

    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        switch (m_type) {
        case E_ViewTypeView:
            return CreateViewObjectInstance(context, system, record, values);
        case E_ViewTypeViewParam: {
            auto* instance = new (std::nothrow) SViewParamRecord(ReadViewParamRecord(values));
            record->instance = instance;
            return instance != nullptr;
        }
        case E_ViewTypeCommonViewSetting: {
            // The values live in the type info, where View creation and the render code find them.
            SCommonViewSetting& s = m_setting;
            s = SCommonViewSetting::AbsentValues();
            for (std::uint32_t i = 0; i < E_CommonViewSettingPropertyCount; ++i) {
                const std::uint32_t words = CommonViewSettingWordOffset(i + 1) - CommonViewSettingWordOffset(i);
                ReadWords(values, kCommonViewSettingRows[i], s.WordPointer(i), words);
            }
            *s.WordPointer(E_CvsFlagEX2) |= 1u;
            for (std::uint32_t i : {E_CvsMaxSDFNum, E_CvsClusterMaxSDFInstanceNum, E_CvsClusterMaxPolyLightNum}) {
                if (static_cast<std::int32_t>(s.Word(i)) < 0) *s.WordPointer(i) = 0xFFFFFFFFu;
            }
            record->instance = &m_setting;
            return true;
        }
        default: {
            auto* instance = new (std::nothrow) SSmallInstance;
            if (instance == nullptr) return false;
            for (std::uint32_t i = 0; i < m_rows.size(); ++i) {
                if (TypeCodeCount(m_rows[i].typeCode) == 0) {
                    if (const PropertyValue* v = FindRowValue(values, m_rows[i])) {
                        instance->list = static_cast<const std::uint32_t*>(v->data);
                        instance->listCount = TypeCodeCount(v->typeCode);
                    }
                } else {
                    ReadWords(values, m_rows[i], &instance->words[std::min<std::size_t>(i, 3)], 1);
                }
            }
            record->instance = instance;
            return true;
        }
        }
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        switch (m_type) {
        case E_ViewTypeView:
            DestroyViewObjectInstance(context, system, record);
            break;
        case E_ViewTypeViewParam:
            delete static_cast<SViewParamRecord*>(record->instance);
            break;
        case E_ViewTypeCommonViewSetting:
            break;
        default:
            delete static_cast<SSmallInstance*>(record->instance);
            break;
        }
        record->instance = nullptr;
    }

    SCommonViewSetting m_setting = SCommonViewSetting::RecordDefaults();

private:
    EViewType m_type;
    const char* m_name;
    std::uint32_t m_hash;
    std::uint32_t m_parents[2];
    std::span<const SViewTableRow> m_rows;
    std::span<const SViewPropertyRow> m_members;
    bool m_flag;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const SViewPropertyRow kViewMembers[2] = {
    {"NextBeginRegisterLightShaderTime", 8u << 24 | 1, offsetof(CViewObject, nextBeginRegisterLightShaderTime)},
    {"OneCycleDeltaTime", 8u << 24 | 1, offsetof(CViewObject, oneCycleDeltaTime)},
};
#pragma GCC diagnostic pop

const SViewPropertyRow kViewParamMembers[7] = {
    {"DetailCullingRef", 8u << 24 | 1, offsetof(SViewParamRecord, detailCullingRef)},
    {"MaxLightNum", 5u << 24 | 1, offsetof(SViewParamRecord, maxLightNum)},
    {"ParallelSortPrimitiveUnitNum", 5u << 24 | 1, offsetof(SViewParamRecord, parallelSortPrimitiveUnitNum)},
    {"ParallelSortLightUnitNum", 5u << 24 | 1, offsetof(SViewParamRecord, parallelSortLightUnitNum)},
    {"OpaquePrimitiveSortMethod", 1u << 24 | 15, offsetof(SViewParamRecord, opaqueSortMethods)},
    {"AlphaPrimitiveSortMethod", 1u << 24 | 15, offsetof(SViewParamRecord, alphaSortMethods)},
    {"ShadowPrimitiveSortMethod", 1u << 24 | 15, offsetof(SViewParamRecord, shadowSortMethods)},
};

constexpr std::uint32_t k3D = 0x0E63FCF8u;

CViewTypeInfo* TypeInfos() {
    static CViewTypeInfo s_types[E_ViewTypeCount] = {
        {E_ViewTypeView, "View", kViewTypeHash, k3D, kRenderViewCategoryTypeHash, kViewRows, kViewMembers, true},
        {E_ViewTypeViewParam, "ViewParam", kViewParamTypeHash, k3D, 0, kViewParamRows, kViewParamMembers, true},
        {E_ViewTypeSignedDistanceField, "SignedDistanceField", kSignedDistanceFieldTypeHash, k3D, 0,
         kSignedDistanceFieldRows, {}, false},
        {E_ViewTypeCommonViewSetting, "CommonViewSetting", kCommonViewSettingTypeHash, kViewTypeHash, 0,
         kCommonViewSettingRows, {}, false},
        {E_ViewTypeGBufferMaterialIDTable, "GBufferMaterialIDTable", kGBufferMaterialIDTableTypeHash, k3D, 0,
         kGBufferMaterialIDTableRows, {}, false},
        {E_ViewTypeOccluderUnit, "OccluderUnit", kOccluderUnitTypeHash, k3D, 0, kOccluderUnitRows, {}, false},
        {E_ViewTypeOcclusionCullingManager, "OcclusionCullingManager", kOcclusionCullingManagerTypeHash, k3D, 0,
         kOcclusionCullingManagerRows, {}, false},
    };
    return s_types;
}

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    for (std::uint32_t i = 0; i < E_ViewTypeCount; ++i) {
        if (TypeInfos()[i].GetHash() == step.hash) return RegisterTypeInfo(system, step.hash, &TypeInfos()[i]);
    }
    return false;
}

} // namespace view_types

using namespace view_types;

IObjectTypeInfo* GetViewTypeInfo(EViewType type) { return type < E_ViewTypeCount ? &TypeInfos()[type] : nullptr; }

SCommonViewSetting* GetTypeCommonViewSetting() { return &TypeInfos()[E_ViewTypeCommonViewSetting].m_setting; }

SViewProperties ReadViewProperties(const PropertyValueList* values, const SCommonViewSetting* common) {
    SViewProperties p;
    for (std::uint32_t i = 0; i < 53; ++i) {
        const SViewTableRow& row = kViewRows[i];
        const std::uint32_t count = TypeCodeCount(row.typeCode);
        if (count == 1) ReadWords(values, row, &p.words[i], 1);
    }
    ReadWords(values, kViewRows[21], p.clusterNum, 3);
    ReadWords(values, kViewRows[28], p.tileNum, 2);
    ReadWords(values, kViewRows[33], p.clusterDecalNum, 3);
    std::uint32_t clamp[2] = {F(-90.0f), F(90.0f)};
    if (const PropertyValue* v = FindRowValue(values, kViewRows[23])) std::memcpy(clamp, v->data, 8);
    p.shadowElevationClamp[0] = std::bit_cast<float>(clamp[0]);
    p.shadowElevationClamp[1] = std::bit_cast<float>(clamp[1]);
    const PropertyValue* params = FindRowValue(values, kViewRows[0]);
    const PropertyValue* cameras = FindRowValue(values, kViewRows[1]);
    if (params != nullptr && cameras != nullptr) {
        p.viewParamHashes = static_cast<const std::uint32_t*>(params->data);
        p.cameraHashes = static_cast<const std::uint32_t*>(cameras->data);
        p.pairCount = std::min({TypeCodeCount(params->typeCode), TypeCodeCount(cameras->typeCode), kMaxSubViews});
    }
    p.sdfInstanceCount = 8 * p.words[42];
    if (common != nullptr) {
        auto take = [&](std::uint32_t viewIndex, std::uint32_t settingIndex) {
            if (common->Word(settingIndex) != 0) p.words[viewIndex] = common->Word(settingIndex);
        };
        take(9, E_CvsEffectDisplaylistDepthResolution);
        take(10, E_CvsEffectDisplaylistMaxPrimNum);
        const std::uint32_t group = common->Word(E_CvsEffectLightGroupID);
        if (group >= 1 && group <= 8) p.words[18] = group;
        take(47, E_CvsScreenLayoutDLVertexBufferSize);
        take(48, E_CvsScreenLayoutDLIndexBufferSize);
        take(49, E_CvsScreenLayoutDLMaxRegisterObjectNum);
        take(50, E_CvsScreenLayoutDLDataCopyBufferSize);
        if (common->Word(E_CvsMaxSDFNum) != 0xFFFFFFFFu) p.words[42] = common->Word(E_CvsMaxSDFNum);
        if (common->Word(E_CvsClusterMaxPolyLightNum) != 0xFFFFFFFFu) p.words[44] = common->Word(E_CvsClusterMaxPolyLightNum);
        if (common->Word(E_CvsClusterMaxSDFInstanceNum) != 0xFFFFFFFFu) {
            p.sdfInstanceCount = common->Word(E_CvsClusterMaxSDFInstanceNum);
        }
    }
    return p;
}

SViewParamRecord ReadViewParamRecord(const PropertyValueList* values) {
    SViewParamRecord r;
    ReadWords(values, kViewParamRows[0], reinterpret_cast<std::uint32_t*>(&r.detailCullingRef), 1);
    ReadWords(values, kViewParamRows[1], &r.maxLightNum, 1);
    ReadWords(values, kViewParamRows[2], &r.parallelSortLightUnitNum, 1);
    ReadWords(values, kViewParamRows[3], &r.parallelSortPrimitiveUnitNum, 1);
    std::uint8_t* lists[3] = {r.opaqueSortMethods, r.alphaSortMethods, r.shadowSortMethods};
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (const PropertyValue* v = FindRowValue(values, kViewParamRows[4 + i])) std::memcpy(lists[i], v->data, 15);
    }
    return r;
}

std::uint32_t InstallViewTypeRegistrationSteps() {
    std::uint32_t installed = 0;
    for (std::uint32_t i = 0; i < E_ViewTypeCount; ++i) {
        // A step another caller installed for the row stays (a test's refusing step, say).
        const TypeRegistrationStep present = GetInstalledTypeRegistrationStep(TypeInfos()[i].GetHash());
        if (present != nullptr && present != &RegisterStep) continue;
        installed += SetTypeRegistrationStep(TypeInfos()[i].GetHash(), &RegisterStep) ? 1u : 0u;
    }
    return installed;
}

void RemoveViewTypeRegistrationSteps() {
    for (std::uint32_t i = 0; i < E_ViewTypeCount; ++i) SetTypeRegistrationStep(TypeInfos()[i].GetHash(), nullptr);
}

} // namespace quon
