// The table of the render object types, the descriptor writer they share, and the
// installation of their registration steps.

#include "engine/scene/render_object/render_object_types.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/object/type_registry.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/render_object/parameter_types.h"
#include "engine/scene/render_object/post_effect_types.h"
#include "engine/scene/render_object/render_params_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/scene/render_object/resource_texture_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/scene/bind_table/texture_bind_table_types.h"
#include "engine/scene/image/tga_file.h"

#include <array>
#include <iterator>
#include <utility>

namespace quon::impl_jxgl {

namespace render_object_types {

constexpr std::uint32_t kState = kRenderStateFolderHash;
constexpr std::uint32_t kTexture = kRenderTextureFolderHash;
constexpr std::uint32_t kTarget = kRenderTargetFolderHash;
constexpr std::uint32_t kRender = kRenderFolderHash;

const SRenderObjectType kTypes[31] = {
    {0x4B320191u, kState, "Rasterizer", "TypeInfo::Object::Render::State::Rasterizer"},
    {0xCD266273u, kState, "DepthStencil", "TypeInfo::Object::Render::State::DepthStencil"},
    {0x78E5679Du, kState, "Blend", "TypeInfo::Object::Render::State::Blend"},
    {0x71C4FDFBu, kState, "MRT", "TypeInfo::Object::Render::State::MRT"},
    {0xC1242145u, kState, "Material", "TypeInfo::Object::Render::State::Material"},
    {0xD4E265BFu, kState, "HLVertexShader", "TypeInfo::Object::Render::State::HLVertexShader"},
    {0x847BF693u, kState, "HLPixelShader", "TypeInfo::Object::Render::State::HLPixelShader"},
    {0x1D8D8BB6u, kState, "PostEffectShader", "TypeInfo::Object::Render::State::PostEffectShader"},
    {0xEA69FA13u, kState, "PostEffect3Shader", "TypeInfo::Object::Render::State::PostEffect3Shader"},
    {0xFF7DBFD4u, kTexture, "Static", "TypeInfo::Object::Render::Texture::Static"},
    {0u, kTexture, "StaticForPym", "TypeInfo::Object::Render::Texture::StaticForPym"},
    {0xBBC7BF3Du, kTexture, "Video", "TypeInfo::Object::Render::Texture::Video"},
    {0xA099841Eu, kTexture, "Plane", "TypeInfo::Object::Render::Texture::Plane"},
    {0x4ABDD02Du, kTexture, "Cube", "TypeInfo::Object::Render::Texture::Cube"},
    {0x8F4BD228u, kTexture, "Volume", "TypeInfo::Object::Render::Texture::Volume"},
    {0xEB1BE016u, kTexture, "CombinedArray", "TypeInfo::Object::Render::Texture::CombinedArray"},
    {0x0F841DE8u, kTarget, "Surface", "TypeInfo::Object::Render::Texture::RenderTarget::Surface"},
    {0x72233E17u, kTarget, "Plane", "TypeInfo::Object::Render::Texture::RenderTarget::Plane"},
    {0xF4ADC3E6u, kTarget, "Cube", "TypeInfo::Object::Render::Texture::RenderTarget::Cube"},
    {0xD8272294u, kTarget, "Array", "TypeInfo::Object::Render::Texture::RenderTarget::Array"},
    {0x04F7DD1Fu, kTarget, "CubeArray", "TypeInfo::Object::Render::Texture::RenderTarget::CubeArray"},
    {0x1BFEF619u, kTarget, "DefaultColor", "TypeInfo::Object::Render::Texture::RenderTarget::DefaultColor"},
    {0x7DB88A91u, kTarget, "CurrentColor", "TypeInfo::Object::Render::Texture::RenderTarget::CurrentColor"},
    {0xF3BD0179u, kTarget, "DefaultDepth", "TypeInfo::Object::Render::Texture::RenderTarget::DefaultDepth"},
    {0x557695F1u, kTarget, "CurrentDepth", "TypeInfo::Object::Render::Texture::RenderTarget::CurrentDepth"},
    {0x1094AECCu, kRender, "NoiseParameter", "TypeInfo::Object::Render::NoiseParameter"},
    {0x9C1CED03u, kRender, "FontParameter", "TypeInfo::Object::Render::FontParameter"},
    {0xC40552A0u, kRender, "FontsetWriterParameter", "TypeInfo::Object::Render::FontsetWriterParameter"},
    {0x675CE194u, kRender, "FullSpecForwardRenderingParams",
     "TypeInfo::Object::Render::FullSpecForwardRenderingParams"},
    {0x8361F814u, kRender, "OffScreenRenderingParams", "TypeInfo::Object::Render::OffScreenRenderingParams"},
    {0x9E5B35E9u, kRender, "GBuffers", "TypeInfo::Object::Render::GBuffers"},
};

/// The table with StaticForPym's hash filled in from its path.
struct STable {
    SRenderObjectType rows[31];
    STable() {
        for (int i = 0; i < 31; ++i) {
            rows[i] = kTypes[i];
            if (rows[i].hash == 0) rows[i].hash = TypePathHash(rows[i].path);
        }
    }
};

const STable& Table() {
    static const STable table;
    return table;
}

using Getter = IObjectTypeInfo* (*)();
struct SBuilt {
    std::uint32_t hash;
    Getter get;
};
const SBuilt kBuilt[] = {
    {0x4B320191u, GetRasterizerObjectTypeInfo},     {0xCD266273u, GetDepthStencilObjectTypeInfo},
    {0x78E5679Du, GetBlendObjectTypeInfo},          {0x71C4FDFBu, GetMRTObjectTypeInfo},
    {0xC1242145u, GetMaterialObjectTypeInfo},       {0xD4E265BFu, GetHLVertexShaderObjectTypeInfo},
    {0x847BF693u, GetHLPixelShaderObjectTypeInfo},  {0xA099841Eu, GetPlaneTextureObjectTypeInfo},
    {0x4ABDD02Du, GetCubeTextureObjectTypeInfo},    {0x8F4BD228u, GetVolumeTextureObjectTypeInfo},
    {0x72233E17u, GetPlaneRenderTargetObjectTypeInfo}, {0xF4ADC3E6u, GetCubeRenderTargetObjectTypeInfo},
    {0xD8272294u, GetArrayRenderTargetObjectTypeInfo}, {0x04F7DD1Fu, GetCubeArrayRenderTargetObjectTypeInfo},
    {0x0F841DE8u, GetSurfaceRenderTargetObjectTypeInfo}, {0x1BFEF619u, GetDefaultColorRenderTargetObjectTypeInfo},
    {0x7DB88A91u, GetCurrentColorRenderTargetObjectTypeInfo}, {0xF3BD0179u, GetDefaultDepthRenderTargetObjectTypeInfo},
    {0x557695F1u, GetCurrentDepthRenderTargetObjectTypeInfo}, {0x1094AECCu, GetNoiseParameterObjectTypeInfo},
    {0xC40552A0u, GetFontsetWriterParameterObjectTypeInfo}, {0xFF7DBFD4u, GetStaticTextureObjectTypeInfo},
    {0xBBC7BF3Du, GetVideoTextureObjectTypeInfo},   {0xEB1BE016u, GetCombinedArrayTextureObjectTypeInfo},
    {0x9E5B35E9u, GetGBuffersObjectTypeInfo},       {0x8361F814u, GetOffScreenRenderingParamsObjectTypeInfo},
    {0x675CE194u, GetFullSpecForwardRenderingParamsObjectTypeInfo}, {0x9C1CED03u, GetFontParameterObjectTypeInfo},
    {0x1D8D8BB6u, GetPostEffectShaderObjectTypeInfo}, {0xEA69FA13u, GetPostEffect3ShaderObjectTypeInfo},
    {0u, GetStaticForPymTextureObjectTypeInfo},  // hashed from its path
};

/// A built type's hash (StaticForPym's from its path).
std::uint32_t BuiltHash(const SBuilt& built) { return built.hash != 0 ? built.hash : built.get()->GetHash(); }

template <std::size_t I>
bool RegisterBuilt(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    return RegisterTypeInfo(system, step.hash, kBuilt[I].get());
}

template <std::size_t... I>
constexpr auto MakeSteps(std::index_sequence<I...>) {
    return std::array<TypeRegistrationStep, sizeof...(I)>{&RegisterBuilt<I>...};
}

} // namespace render_object_types

std::span<const SRenderObjectType> RenderObjectTypes() { return render_object_types::Table().rows; }

const SRenderObjectType* FindRenderObjectType(std::uint32_t hash) {
    for (const SRenderObjectType& row : RenderObjectTypes()) {
        if (row.hash == hash) return &row;
    }
    return nullptr;
}

std::uint32_t WriteRenderPropertyDescriptors(std::span<const SRenderPropertyRow> rows, PropertyDescriptor* out,
                                             std::uint32_t maxCount, std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < rows.size() && written < maxCount; ++i, ++written) {
        static const char* const kNoAnnotation = "";
        MakePropertyDescriptor(&out[written], TypePathHash(rows[i].name), &rows[i].name,
                               TypeCodeElementType(rows[i].typeCode), TypeCodeCount(rows[i].typeCode), &kNoAnnotation);
    }
    return written;
}

bool IsTextureObjectType(const ITypeInfo* type) {
    if (type == nullptr) return false;
    for (const auto& built : render_object_types::kBuilt) {
        if (built.get() != type) continue;
        const SRenderObjectType* row = FindRenderObjectType(render_object_types::BuiltHash(built));
        return row != nullptr && (row->folder == kRenderTextureFolderHash || row->folder == kRenderTargetFolderHash);
    }
    return false;
}

bool IsDerivedFromFolder(ITypeInfo* type, CQuonSystem* system) {
    return type != nullptr && IsDerivedFromType(type, system, kFolderTypeHash);
}

bool IsDerivedFromScriptCode(ITypeInfo* type, CQuonSystem* system) {
    return type != nullptr && IsDerivedFromType(type, system, kScriptCodeTypeHash);
}

std::uint32_t InstallRenderObjectTypeRegistrationSteps() {
    using namespace render_object_types;
    static constexpr auto kSteps = MakeSteps(std::make_index_sequence<std::size(kBuilt)>{});
    std::uint32_t installed = 0;
    for (std::size_t i = 0; i < std::size(kBuilt); ++i) {
        if (SetTypeRegistrationStep(BuiltHash(kBuilt[i]), kSteps[i])) ++installed;
    }
    // The resource types texture objects read: bind tables (CombinedArray) and images
    // (StaticForPym).
    installed += InstallTextureBindTableTypeRegistrationSteps();
    if (InstallTgaFileTypeRegistrationStep()) ++installed;
    return installed;
}

void UninstallRenderObjectTypeRegistrationSteps() {
    for (const auto& built : render_object_types::kBuilt) SetTypeRegistrationStep(render_object_types::BuiltHash(built), nullptr);
    SetTypeRegistrationStep(GetTextureBindTableBinaryFileTypeInfo()->GetHash(), nullptr);
    SetTypeRegistrationStep(GetTextureBindTableCsvFileTypeInfo()->GetHash(), nullptr);
    SetTypeRegistrationStep(GetTgaFileTypeInfo()->GetHash(), nullptr);
}

} // namespace quon::impl_jxgl
