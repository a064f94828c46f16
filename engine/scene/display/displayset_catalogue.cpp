// The displayset type catalogue.

#include "engine/scene/display/displayset_catalogue.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/display/displayset_instance.h"
#include "engine/scene/display/displayset_setup.h"
#include "engine/scene/display/lod_model_displayset.h"
#include "engine/scene/display/shader_bind_tables_displayset.h"
#include "engine/scene/display/model_displayset.h"
#include "engine/scene/setting/setting_type_install.h"

#include <array>
#include <new>
#include <utility>

namespace quon {

namespace displayset_catalogue {

constexpr std::uint32_t kU32 = 0x5000001u, kU32Array = 0x5000000u, kS32 = 0x4000001u, kF32 = 0x8000001u,
                        kF32x3 = 0x8000003u, kColor = 0x8000004u, kF32x9 = 0x8000009u, kF32x12 = 0x800000Cu,
                        kF32Array = 0x8000000u, kU8 = 0x1000001u, kS8 = 1u;

const SDisplaysetProperty kBlendMap[] = {{"JXGLShaderObjectHash", kU32}, {"PositionArray", kF32x9}, {"Color", kColor}};
const SDisplaysetProperty kCylinder[] = {{"JXGLShaderObjectHash", kU32}, {"Radius", kF32}, {"Height", kF32},
                                         {"Slices", kS32}, {"Stacks", kS32}};
const SDisplaysetProperty kDestruction[] = {
    {"JXGLShaderBindTableResourceHash", kU32}, {"TexturesRenderStateObjectHash", kU32},
    {"JXGLPhysicsDataResourceHash", kU32},     {"JXGLCollisionDataExResourceHash", kU32},
    {"JXGLModelDataExResourceHash", kU32},     {"BankObjectNameHash", kU32},
    {"ProgId", kU32}};
const SDisplaysetProperty kEffect[] = {
    {"JXGLEffectDataResourceHash", kU32}, {"JXGLEffectMeshDataResourceHash", kU32}, {"JXGLShaderObjectHash", kU32},
    {"TexturesRenderStateObjectHash", kU32}, {"JXGLEffectSystemID", kU32}, {"WorldPosition", kF32x3},
    {"WorldQuaternion", kColor}, {"Flag", kU32}, {"SourceLifeSpan", kF32}, {"SourceScale", kF32},
    {"SourceMass", kF32}, {"SourceAirResistance", kF32}, {"SourceCharge", kF32}, {"SourceSpeed", kF32},
    {"SourceRed", kF32}, {"SourceGreen", kF32}, {"SourceBlue", kF32}, {"SourceAlpha", kF32},
    {"WorldScale", kF32x3}, {"SourceUser0", kF32}, {"SourceUser1", kF32}};
const SDisplaysetProperty kFracture[] = {{"JXGLCollisionDataExResourceHash", kU32}};
const SDisplaysetProperty kGrass[] = {{"JXGLShaderObjectHash", kU32}, {"GrassTexturesRenderStateObjectHash", kU32},
                                      {"GrassDisplayMaxNum", kU32},   {"IsEnablePBS", kU32},
                                      {"IsEnablePB2", kU32},          {"IsEnableNormalMap", kU32},
                                      {"IsEnableSpecularMap", kU32}};
const SDisplaysetProperty kGrassModel[] = {{"JXGLModelDataResourceHash", kU32}, {"JXGLShaderBindTableResourceHash", kU32},
                                           {"TexturesRenderStateObjectHash", kU32}, {"GrassDisplayMaxNum", kU32}};
const SDisplaysetProperty kLodModel[] = {{"DisplaysetObjectNameHash", kU32Array}};
const SDisplaysetProperty kLineList[] = {{"JXGLShaderObjectHash", kU32}, {"PositionArray", kF32Array},
                                         {"LineColor", kColor}, {"IsAlphaPrimitive", kS8}};
const SDisplaysetProperty kModel[] = {
    {"JXGLModelDataResourceHash", kU32},
    {"JXGLShaderBindTableResourceHash", kU32},
    {"TexturesRenderStateObjectHash", kU32},
    {"RealtimeRigScriptCodeObjectHash", kU32},
    {"JXGLPartsModelGroupBindTableResourceHash", kU32},
    {"JXGLMaterialGroupBindTableResourceHash", kU32},
    {"PartsSetObjectNameHash", kU32Array},
    {"FbIKLinkTreeObjectNameHash", kU32},
    {"JXGLSwingDataResourceHash", kU32},
    {"PartsSetContainerObjectNameHash", kU32},
    {"BVHCollisionResourceNameHash", kU32Array},
    {"ClothFunctionCurveHash", kU32},
    {"ClothParamSoftly", kF32Array},
    {"ClothParamVivid", kF32Array},
    {"G1COCollisionResourceNameHash", kU32Array},
    {"ForceRegisterNormalZDistance", kF32},
    {"AutomatonRigScriptCodeObjectHash", kU32},
    {"RigAnimationDataObjectNameHash", kU32},
    {"PartsSetTypeContainerObjectNameHash", kU32},
    {"SDFResourceHash", kU32},
    {"PhysEntityTreeObjectHash", kU32},
    {"JXGLOIDBindTableExResourceHash", kU32},
    {"G1COCollisionResourcePartsType", kU32Array},
    {"G1COCollisionResourceAttachedOIDNameHashArray", kU32Array},
    {"JXGLShaderBindTableResourceHashForSwap", kU32Array},
    {"CommonJXGLShaderBindTableObjectHashForSwap", kU32},
    {"RegisterNormalZDistanceBias", kF32},
    {"ClipDistance", kF32},
    {"ShadowClipDistance", kF32},
    {"LevelOfDetailMidPartsDistance", kF32},
    {"LevelOfDetailLowPartsDistance", kF32},
    {"JXGLRBFDataResourceHash", kU32},
    {"MotionSoundContainerObjectNameHash", kU32},
    {"JXGLRigBinResourceHash", kU32Array},
    {"RTRigValidatorHash", kU32Array},
    {"NoUseTextures", kU32},
    {"ShadowClipScaleBiasMin", kF32x3},
    {"ShadowClipScaleBiasMax", kF32x3},
    {"OccluderAttachmentNameHash", kU32Array},
    {"OccluderShapeType", kU32Array},
    {"OccluderRadius", kF32Array},
    {"JXGLG1iiResourceHash", kU32},
    {"LowTexturesRenderStateObjectHash", kU32},
    {"ResourceSetMaterialsReference", kU32Array}};
const SDisplaysetProperty kProjection[] = {
    {"JXGLShaderObjectHash", kU32}, {"TexturesRenderStateObjectHash", kU32}, {"AlbedoScale", kF32x3},
    {"ReflectanceScale", kF32},     {"GlossinessScale", kF32},                {"TransparencyScale", kF32},
    {"DrawType", kU8},              {"AlphaThreshold", kU8}};
const SDisplaysetProperty kQuadrangle[] = {{"JXGLShaderObjectHash", kU32}, {"PositionArray", kF32x12}, {"Color", kColor}};
const SDisplaysetProperty kScreenShape[] = {{"JXGLShaderObjectHash", kU32}, {"ScreenLayoutShapeInfoResourceHash", kU32}};
const SDisplaysetProperty kBindTables[] = {{"JXGLShaderBindTableResourceHash", kU32Array}};
const SDisplaysetProperty kRiver[] = {{"JXGLShaderObjectHash", kU32}, {"TexturesRenderStateObjectHash", kU32},
                                      {"PositionArray", kF32x9}, {"Color", kColor}};
const SDisplaysetProperty kTriangleList[] = {{"JXGLShaderObjectHash", kU32}, {"PositionArray", kF32Array},
                                             {"TriangleColor", kColor}};
const SDisplaysetProperty kTriangles[] = {{"JXGLShaderObjectHash", kU32}, {"PositionArray", kF32Array},
                                          {"TriangleColor", kColor}, {"PrimitiveType", kU32}};
const SDisplaysetProperty kTrianglesEx[] = {{"JXGLShaderObjectHash", kU32}};

constexpr std::uint32_t kDs = kDisplaysetFolderTypeHash;

const SDisplaysetTypeRow kRows[] = {
    {"BlendMap", 0xB9EEA163u, kDs, kBlendMap, 1},
    {"CylinderPrimitive", 0x8DBADC47u, kDs, kCylinder, 1},
    {"DestructionModel", 0x3EDE08EFu, kDs, kDestruction, 3},
    {"Effect", 0xEC5647E9u, kDs, kEffect, 1},
    {"FracturePattern", 0x1CC1E54Au, kDs, kFracture, 2},
    {"Grass", 0x916EAAA2u, kDs, kGrass, 1},
    {"GrassModel", 0xC32486ABu, kDs, kGrassModel, 3},
    {"LODModel", kLodModelDisplaysetTypeHash, kDs, kLodModel, 2},
    {"LineList", 0xB527C14Au, kDs, kLineList, 1},
    {"Model", kModelDisplaysetTypeHash, kDs, kModel, 5},
    {"ProjectionMapPlane", 0x45207EA7u, kDs, kProjection, 1},
    {"Quadrangle", 0x295BCA80u, kDs, kQuadrangle, 1},
    {"QuadrangleEx", 0x37D6E4D3u, kDs, kQuadrangle, 1},
    {"ScreenLayoutFreeShape", 0x82C549B9u, kDs, kScreenShape, 1},
    {"ShaderBindTables", kShaderBindTablesTypeHash, k3DFolderTypeHash, kBindTables, 1},
    {"StreamWaterRiver", 0x3BC0342Du, kDs, kRiver, 1},
    {"TriangleList", 0xA9B3C11Eu, kDs, kTriangleList, 1},
    {"Triangles", 0x63BA13CDu, kDs, kTriangles, 1},
    {"TrianglesEx", 0x0118E31Au, kDs, kTrianglesEx, 1},
};
constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];

// Every descriptor's fourth field: one shared empty text.
const char* const kEmptyAnnotation = "";

// The instance of a type whose own create comes later: nothing to draw.
class CEmptyDisplaysetInstance final : public DisplaysetInstance {
public:
    void GetDrawItems(std::uint32_t, float, const DrawItem** items, std::uint32_t* count) override {
        *items = nullptr;
        *count = 0;
    }
};

constexpr jxgl::SAllocTag kTag{kObjectSystemRequester, 0, nullptr};

CDisplaysetTypeInfo* TypeInfos() {
    static CDisplaysetTypeInfo* infos = [] {
        static std::aligned_storage_t<sizeof(CDisplaysetTypeInfo), alignof(CDisplaysetTypeInfo)> storage[kRowCount];
        auto* first = reinterpret_cast<CDisplaysetTypeInfo*>(storage);
        for (std::size_t i = 0; i < kRowCount; ++i) new (&first[i]) CDisplaysetTypeInfo(&kRows[i]);
        return first;
    }();
    return infos;
}

template <std::size_t I>
ITypeInfo* RowTypeInfo() {
    return &TypeInfos()[I];
}

template <std::size_t... I>
std::array<STypeInfoRow, kRowCount> MakeInstallRows(std::index_sequence<I...>) {
    return {STypeInfoRow{kRows[I].hash, &RowTypeInfo<I>}...};
}

} // namespace displayset_catalogue

std::span<const SDisplaysetTypeRow> DisplaysetTypeRows() { return displayset_catalogue::kRows; }

const SDisplaysetTypeRow* FindDisplaysetTypeRow(std::uint32_t hash) {
    for (const SDisplaysetTypeRow& row : displayset_catalogue::kRows) {
        if (row.hash == hash) return &row;
    }
    return nullptr;
}

CDisplaysetTypeInfo* GetDisplaysetTypeInfo(std::uint32_t hash) {
    for (std::size_t i = 0; i < displayset_catalogue::kRowCount; ++i) {
        if (displayset_catalogue::kRows[i].hash == hash) return &displayset_catalogue::TypeInfos()[i];
    }
    return nullptr;
}

std::uint32_t CDisplaysetTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                  std::uint32_t first) {
    std::uint32_t written = 0;
    const auto& properties = m_row->properties;
    for (std::uint32_t i = first; i < properties.size() && written < maxCount; ++i, ++written) {
        const SDisplaysetProperty& p = properties[i];
        MakePropertyDescriptor(&out[written], TypePathHash(p.name), &p.name, (p.typeCode >> 24) & 0xFu,
                               p.typeCode & 0xFFFFFFu, &displayset_catalogue::kEmptyAnnotation);
    }
    return written;
}

const char** CDisplaysetTypeInfo::GetName(const char** out) {
    *out = m_row->typeName;
    return out;
}

bool CDisplaysetTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                 const PropertyValueList* values) {
    using displayset_catalogue::CEmptyDisplaysetInstance;
    if (m_row->hash == kModelDisplaysetTypeHash) return CreateModelDisplayset(this, context, system, record, values);
    if (m_row->hash == kShaderBindTablesTypeHash)
        return CreateShaderBindTablesDisplayset(this, context, system, record, values);
    if (m_row->hash == kLodModelDisplaysetTypeHash) return CreateLodModelDisplayset(this, context, system, record, values);
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(CEmptyDisplaysetInstance), displayset_catalogue::kTag)
                                        : nullptr;
    if (memory == nullptr) {
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
        return false;
    }
    record->instance = static_cast<DisplaysetInstance*>(new (memory) CEmptyDisplaysetInstance);
    SetPendingSetupSteps(record->state, 0, m_row->setupSteps);
    return true;
}

void CDisplaysetTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (m_row->hash == kModelDisplaysetTypeHash) {
        DestroyModelDisplayset(this, context, system, record);
        return;
    }
    if (m_row->hash == kShaderBindTablesTypeHash) {
        DestroyShaderBindTablesDisplayset(this, context, system, record);
        return;
    }
    if (m_row->hash == kLodModelDisplaysetTypeHash) {
        DestroyLodModelDisplayset(this, context, system, record);
        return;
    }
    if (auto* instance = static_cast<DisplaysetInstance*>(record->instance)) {
        instance->~DisplaysetInstance();
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind)) {
            allocator->Free(instance);
        }
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

bool CDisplaysetTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                       std::uint32_t* step, std::uint8_t* failed) {
    const SDisplaysetSetupCall call{system, context, record, failed};
    return RunDisplaysetSetup(call, m_row->hash, step);
}

std::uint32_t InstallDisplaysetTypeRegistrationSteps() {
    static const auto rows =
        displayset_catalogue::MakeInstallRows(std::make_index_sequence<displayset_catalogue::kRowCount>{});
    return InstallTypeInfoRows(rows);
}

} // namespace quon
