// The bind and stage table resource types; see bind_table_types.h.

#include "engine/scene/bind_table/bind_table_types.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_registry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/bind_table/material_tables.h"

#include <memory>

namespace quon {

namespace bind_table_types {

struct SRow {
    const char* name;
    EBindTableFamily family;
};

constexpr SRow kRows[] = {
    {"OIDBindTableCSVFile", EBindTableFamily::Oid},
    {"OIDBindTableBinaryFile", EBindTableFamily::Oid},
    {"OIDBindTableCSVFileEx", EBindTableFamily::OidEx},
    {"OIDBindTableBinaryFileEx", EBindTableFamily::OidEx},
    {"ShaderBindTableCSVFile", EBindTableFamily::ShaderBind},
    {"PartsModelGroupBindTableCSVFile", EBindTableFamily::PartsModelGroup},
    {"PartsModelGroupBindTableBinaryFile", EBindTableFamily::PartsModelGroup},
    {"MaterialGroupBindTableCSVFile", EBindTableFamily::MaterialGroup},
    {"MaterialGroupBindTableBinaryFile", EBindTableFamily::MaterialGroup},
    {"TexStageTableCSVFile", EBindTableFamily::TexStage},
    {"TexStageTableBinaryFile", EBindTableFamily::TexStage},
    {"GBufferMaterialIDTableCSVFile", EBindTableFamily::GBufferMaterialId},
    {"GroundMaterialTypeTableCSVFile", EBindTableFamily::GroundMaterialType},
};

struct STypes {
    std::unique_ptr<CBindTableTypeInfo> types[std::size(kRows)];
    STypes() {
        for (std::size_t i = 0; i < std::size(kRows); ++i) {
            types[i] = std::make_unique<CBindTableTypeInfo>(*FindResourceKind(kRows[i].name), kRows[i].family);
        }
    }
};

STypes& Types() {
    static STypes types;
    return types;
}

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    CBindTableTypeInfo* type = GetBindTableTypeInfo(step.hash);
    return type != nullptr && RegisterTypeInfo(system, step.hash, type);
}

SCsvFileData* CsvTextOf(EBindTableFamily family, void* data) {
    switch (family) {
    case EBindTableFamily::Oid: return static_cast<SOidBindTable*>(data)->csvText;
    case EBindTableFamily::OidEx: return static_cast<SOidBindExTable*>(data)->csvText;
    case EBindTableFamily::MaterialGroup: return static_cast<SMaterialGroupBindTable*>(data)->csvText;
    case EBindTableFamily::PartsModelGroup: return static_cast<SPartsModelGroupTable*>(data)->csvText;
    case EBindTableFamily::TexStage: return static_cast<STexStageTable*>(data)->csvText;
    case EBindTableFamily::ShaderBind: return static_cast<SShaderBindTable*>(data)->csvText;
    case EBindTableFamily::GBufferMaterialId: return static_cast<SGBufferMaterialIdTable*>(data)->csvText;
    case EBindTableFamily::GroundMaterialType: return static_cast<SGroundMaterialTypeTable*>(data)->csvText;
    }
    return nullptr;
}

} // namespace bind_table_types

CBindTableTypeInfo::CBindTableTypeInfo(const SResourceKind& kind, EBindTableFamily family)
    : CResourceKindTypeInfo(kind), m_family(family) {}

void* CBindTableTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    jxgl::IMemoryAllocator* allocator = ResourceAllocator(request);
    jxgl::IMemoryAllocator* scratch = WorkAllocator(request);
    if (stream == nullptr || allocator == nullptr) return nullptr;
    const std::uint64_t length = StreamLength(request);
    const bool csv = Kind().csv;
    switch (m_family) {
    case EBindTableFamily::Oid:
        return csv ? static_cast<void*>(LoadOidBindTableCsv(*stream, allocator))
                   : LoadOidBindTableBinary(*stream, length, allocator, scratch);
    case EBindTableFamily::OidEx:
        return csv ? static_cast<void*>(LoadOidBindExTableCsv(*stream, allocator))
                   : LoadOidBindExTableBinary(*stream, length, allocator, scratch);
    case EBindTableFamily::MaterialGroup:
        return csv ? static_cast<void*>(LoadMaterialGroupBindTableCsv(*stream, allocator))
                   : LoadMaterialGroupBindTableBinary(*stream, length, allocator, scratch);
    case EBindTableFamily::PartsModelGroup:
        return csv ? static_cast<void*>(LoadPartsModelGroupTableCsv(*stream, allocator, scratch))
                   : LoadPartsModelGroupTableBinary(*stream, length, allocator, scratch);
    case EBindTableFamily::TexStage:
        return csv ? static_cast<void*>(LoadTexStageTableCsv(*stream, allocator))
                   : LoadTexStageTableBinary(*stream, length, allocator);
    case EBindTableFamily::ShaderBind: return LoadShaderBindTableCsv(*stream, allocator, scratch);
    case EBindTableFamily::GBufferMaterialId: return LoadGBufferMaterialIdTableCsv(*stream, allocator);
    case EBindTableFamily::GroundMaterialType: return LoadGroundMaterialTypeTableCsv(*stream, allocator, scratch);
    }
    return nullptr;
}

void CBindTableTypeInfo::Release(SResourceLoadRequest* request, void* data) {
    if (data == nullptr) return;
    if (m_family == EBindTableFamily::GroundMaterialType) {
        ReleaseGroundMaterialTypeTable(static_cast<SGroundMaterialTypeTable*>(data), ResourceAllocator(request));
        return;
    }
    ReleaseBindTable(data, bind_table_types::CsvTextOf(m_family, data), ResourceAllocator(request));
}

CBindTableTypeInfo* GetBindTableTypeInfo(std::uint32_t hash) {
    for (auto& type : bind_table_types::Types().types) {
        if (type->GetHash() == hash) return type.get();
    }
    return nullptr;
}

std::uint32_t InstallBindTableTypeRegistrationSteps() {
    std::uint32_t installed = 0;
    for (auto& type : bind_table_types::Types().types) {
        if (SetTypeRegistrationStep(type->GetHash(), &bind_table_types::RegisterStep)) ++installed;
    }
    return installed;
}

void RemoveBindTableTypeRegistrationSteps() {
    for (auto& type : bind_table_types::Types().types) SetTypeRegistrationStep(type->GetHash(), nullptr);
}

} // namespace quon
