// The resource kinds and their type-info base; see resource_kind.h.

#include "engine/scene/resource/resource_kind.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/core/object/type_registry.h"
#include "engine/core/resource/resource_load_request.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace quon {

namespace resource_kind {

constexpr SResourceKindProperty kG1AProperties[] = {{"OIDResourceNameHash", kResourcePropertyU32},
                                                    {"AnimationDataFormat", kResourcePropertyU32}};
constexpr SResourceKindProperty kModelDataProperties[] = {{"OIDResourceNameHash", kResourcePropertyU32},
                                                          {"EnableModelGroupBuffer", kResourcePropertyU32},
                                                          {"ShadowCasterAlphaThreshold", kResourcePropertyS32}};
constexpr SResourceKindProperty kTexContextProperties[] = {{"ZeroLevel", kResourcePropertyU32},
                                                           {"CeilPower", kResourcePropertyU32}};
constexpr SResourceKindProperty kEffectDataProperties[] = {{"EFPLResourceNameHash", kResourcePropertyU32}};
constexpr SResourceKindProperty kMotionDataProperties[] = {{"OIDResourceNameHash", kResourcePropertyU32}};

constexpr SResourceKind Plain(const char* name, std::span<const SResourceKindProperty> properties = {}) {
    return SResourceKind{name, "JXGL", false, nullptr, properties, false};
}
constexpr SResourceKind Table(const char* name, bool csv, const char* group) {
    return SResourceKind{name, "JXGL", csv, group, {}, false};
}
constexpr SResourceKind Csv(const char* name) { return SResourceKind{name, "JXGL", true, nullptr, {}, false}; }
constexpr SResourceKind Sound(const char* name, const char* folder, bool direct = false) {
    return SResourceKind{name, folder, false, nullptr, {}, direct};
}

// Catalogue order.
constexpr SResourceKind kKinds[] = {
    Table("OIDBindTableCSVFile", true, "OIDBindTable"),
    Table("OIDBindTableBinaryFile", false, "OIDBindTable"),
    Table("OIDBindTableCSVFileEx", true, "OIDBindTableEx"),
    Table("OIDBindTableBinaryFileEx", false, "OIDBindTableEx"),
    Table("TextureBindTableCSVFile", true, "TextureBindTable"),
    Table("TextureBindTableBinaryFile", false, "TextureBindTable"),
    Csv("ShaderBindTableCSVFile"),
    Table("PartsModelGroupBindTableCSVFile", true, "PartsModelGroupBindTable"),
    Table("PartsModelGroupBindTableBinaryFile", false, "PartsModelGroupBindTable"),
    Table("MaterialGroupBindTableCSVFile", true, "MaterialGroupBindTable"),
    Table("MaterialGroupBindTableBinaryFile", false, "MaterialGroupBindTable"),
    Plain("G1AFile", kG1AProperties),
    Plain("G1SFile"),
    Plain("G1NFile"),
    Plain("JSCLFile"),
    Plain("StaticScreenLayoutTexInfoFile"),
    Plain("ScreenLayoutShapeInfoFile"),
    Plain("BVHFile"),
    Plain("G1COFile"),
    Plain("G1PFile"),
    Plain("G1COXFile"),
    Plain("G1MXFile"),
    Plain("FluFile"),
    Plain("G1IIFile"),
    Plain("TGAFile"),
    Plain("TexContext", kTexContextProperties),
    Plain("MotionData", kMotionDataProperties),
    Plain("ModelData", kModelDataProperties),
    Sound("StreamData", "JXGL::Sound", true),
    Sound("InMemoryStreamData", "JXGL::Sound"),
    Sound("BankData", "JXGL::Sound"),
    Sound("BankHeaderData", "JXGL::Sound"),
    Sound("GlobalConfiguration", "JXGL::Sound2"),
    Sound("AssetData", "JXGL::Sound2"),
    Sound("StreamAssetData", "JXGL::Sound2", true),
    Plain("VideoStreamset"),
    Plain("EffectData", kEffectDataProperties),
    Plain("EffectMeshData"),
    Plain("SwingData"),
    Table("TexStageTableCSVFile", true, "TexStageTable"),
    Table("TexStageTableBinaryFile", false, "TexStageTable"),
    Csv("GBufferMaterialIDTableCSVFile"),
    Plain("BlendMapPlacementData"),
    Plain("LandscapeQuadtree"),
    Csv("GroundMaterialTypeTableCSVFile"),
    Plain("RBFData"),
    Plain("RigBinFile"),
    Plain("BlendMap2TerrainData"),
};

std::string FolderPath(const SResourceKind& kind) { return std::string("TypeInfo::Resource::") + kind.folder; }

// The default every descriptor points at.
const std::uint64_t kSharedZero[2] = {0, 0};

jxgl::IMemoryAllocator* g_engineAllocator = nullptr;
jxgl::IMemoryAllocator* g_alternativeAllocator = nullptr;

} // namespace resource_kind

EResourceKindAllocator ResourceKindAllocatorOf(const SResourceKind& kind) {
    const std::string_view name = kind.name != nullptr ? kind.name : "";
    if (name == "G1SFile" || name == "ShaderBindTableCSVFile") return EResourceKindAllocator::Alternative;
    if (name == "G1NFile") return EResourceKindAllocator::Engine;
    return EResourceKindAllocator::General;
}

void SetResourceKindAllocators(jxgl::IMemoryAllocator* engine, jxgl::IMemoryAllocator* alternative) {
    resource_kind::g_engineAllocator = engine;
    resource_kind::g_alternativeAllocator = alternative;
}

std::span<const SResourceKind> ResourceKinds() { return resource_kind::kKinds; }

const SResourceKind* FindResourceKind(const char* name) {
    if (name == nullptr) return nullptr;
    for (const SResourceKind& kind : resource_kind::kKinds) {
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}

std::uint32_t ResourceKindHash(const SResourceKind& kind) {
    return TypePathHash((resource_kind::FolderPath(kind) + "::" + kind.name).c_str());
}

const SResourceKind* FindResourceKindByHash(std::uint32_t hash) {
    static const auto hashes = [] {
        std::array<std::uint32_t, std::size(resource_kind::kKinds)> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = ResourceKindHash(resource_kind::kKinds[i]);
        return out;
    }();
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == hash) return &resource_kind::kKinds[i];
    }
    return nullptr;
}

CResourceKindTypeInfo::CResourceKindTypeInfo(const SResourceKind& kind) : m_kind(kind), m_hash(ResourceKindHash(kind)) {
    m_parents[m_parentCount++] = TypePathHash(resource_kind::FolderPath(kind).c_str());
    if (kind.csv) m_parents[m_parentCount++] = kCsvFileResourceTypeHash;
    if (kind.group != nullptr) m_parents[m_parentCount++] = TypePathHash((std::string("TypeInfo::Resource::JXGL::") + kind.group).c_str());
}

bool CResourceKindTypeInfo::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

void CResourceKindTypeInfo::Detach(CQuonSystem* system) {
    if (m_system == system) m_system = nullptr;
}

std::uint32_t CResourceKindTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::size_t i = first; i < m_kind.properties.size() && written < maxCount; ++i, ++written) {
        const SResourceKindProperty& property = m_kind.properties[i];
        out[written].typeCode = property.typeCode;
        out[written].nameHash = TypePathHash(property.name);
        out[written].name = property.name;
        out[written].annotation = reinterpret_cast<std::uintptr_t>(&resource_kind::kSharedZero);
    }
    return written;
}

const char** CResourceKindTypeInfo::GetName(const char** out) {
    *out = m_kind.name;
    return out;
}

CQuonSystem* CResourceKindTypeInfo::SystemOf(const SResourceLoadRequest* request) const {
    return request != nullptr && request->system != nullptr ? request->system : m_system;
}

jxgl::IMemoryAllocator* CResourceKindTypeInfo::ResourceAllocator(const SResourceLoadRequest* request) {
    CQuonSystem* system = SystemOf(request);
    if (system == nullptr) return nullptr;
    switch (ResourceKindAllocatorOf(m_kind)) {
    case EResourceKindAllocator::Alternative:
        if (resource_kind::g_alternativeAllocator != nullptr) return resource_kind::g_alternativeAllocator;
        break;
    case EResourceKindAllocator::Engine:
        if (resource_kind::g_engineAllocator != nullptr) return resource_kind::g_engineAllocator;
        break;
    case EResourceKindAllocator::General:
        break;
    }
    return GetInstanceAllocator(system);
}

jxgl::IMemoryAllocator* CResourceKindTypeInfo::WorkAllocator(const SResourceLoadRequest* request) {
    CQuonSystem* system = SystemOf(request);
    return system != nullptr ? GetScratchAllocator(system) : nullptr;
}

std::uint32_t CResourceKindTypeInfo::PropertyU32(const SResourceLoadRequest* request, const char* name,
                                                 std::uint32_t fallback) {
    if (request == nullptr || request->properties == nullptr) return fallback;
    const std::uint32_t hash = TypePathHash(name);
    for (std::uint32_t type : {E_PropertyUInt32, E_PropertyInt32}) {
        const PropertyValue* value = FindPropertyValue(request->properties, hash, type);
        if (value != nullptr && value->data != nullptr) {
            std::uint32_t word = 0;
            std::memcpy(&word, value->data, sizeof(word));
            return word;
        }
    }
    return fallback;
}

std::uint64_t CResourceKindTypeInfo::StreamLength(const SResourceLoadRequest* request) {
    return request != nullptr ? request->unpackedSize : 0;
}

} // namespace quon
