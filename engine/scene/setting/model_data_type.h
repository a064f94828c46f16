#pragma once
// The model data resource type (TypeInfo::Resource::JXGL::ModelData): loads a model file into
// the render set that Model displaysets read, through the model reader with the model buffer
// factory (buffers on the process-wide graphics device; a mesh name "@hhhhhhhh" is its own
// hash in hexadecimal).
//
//   quon::InstallModelDataTypeRegistrationStep();   // before the start-up registration runs
//   ...                                             // resources of the type now load render sets
//
// Properties: "OIDResourceNameHash" (the model's OID bind table, kept in the set),
// "EnableModelGroupBuffer" (taken as 0 when the type was registered with model group buffers
// off) and "ShadowCasterAlphaThreshold" (s32, -1 when not given). A file may start with a
// G1H block ("_H1G", its size at byte 8) of shapes for the model that follows it: the block
// is read to memory, the model is read, then the shapes are read against it and kept in the
// set; a damaged block fails the load.

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/scene/resource/resource_kind.h"

#include <cstdint>

namespace quon {

class CRenderResourceCache;

/// TypeInfo::Resource::JXGL::ModelData.
inline constexpr std::uint32_t kModelDataResourceTypeHash = 0xF87C8956u;

/// The resource type: Load gives a ModelRenderSet (null on any failure), Release destroys it.
class CModelDataTypeInfo final : public CResourceKindTypeInfo {
public:
    /// `modelGroupBufferOff` comes from the registration options (bit 0: model group buffers off).
    explicit CModelDataTypeInfo(std::uint32_t modelGroupBufferOff)
        : CResourceKindTypeInfo(*FindResourceKind("ModelData")), m_modelGroupBufferOff(modelGroupBufferOff) {}
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
    /// The flag word: 1 when model group buffers are off whatever the properties say.
    std::uint32_t GetModelGroupBufferOff() const { return m_modelGroupBufferOff; }
    /// The cache the draw records take their references on: `cache`, or (null) the current
    /// renderer's.
    void SetRenderCache(CRenderResourceCache* cache) { m_cache = cache; }
    CRenderResourceCache* RenderCache() const;

private:
    std::uint32_t m_modelGroupBufferOff;
    CRenderResourceCache* m_cache = nullptr;
};

/// Drops one reference on the resource entry named `hash`; a hash naming no entry is ignored.
void ReleaseResourceRefByHash(CQuonSystem* system, std::uint32_t hash);

/// "_H1G": the first bytes of a G1H block.
inline constexpr std::uint32_t kG1HBlockMagic = 0x4731485Fu;

/// Installs the registration step that puts this type in the catalogue's model data row (its
/// form follows the options as the catalogue's own does); false when the row is missing.
bool InstallModelDataTypeRegistrationStep();
/// Puts the catalogue's placeholder back.
void RemoveModelDataTypeRegistrationStep();

} // namespace quon
