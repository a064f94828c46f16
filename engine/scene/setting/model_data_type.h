#pragma once
// The model data resource type (TypeInfo::Resource::JXGL::ModelData): loads a model file into
// the render set that Model displaysets read, through the model reader with this type's load
// callbacks (buffers on the process-wide graphics device; a mesh name "@hhhhhhhh" is its own
// hash in hexadecimal).
//
//   quon::InstallModelDataTypeRegistrationStep();   // before the start-up registration runs
//   ...                                             // resources of the type now load render sets

#include "engine/core/catalogue/type_info_placeholder.h"
#include "engine/scene/model/model_load_callbacks.h"

#include <cstdint>

namespace quon {

/// TypeInfo::Resource::JXGL::ModelData.
inline constexpr std::uint32_t kModelDataResourceTypeHash = 0xF87C8956u;

/// The type's load callbacks: the reader's defaults with '@' names read as hexadecimal hashes.
class CModelDataLoadCallbacks final : public jxgl::CDefaultModelLoadCallbacks {
public:
    using CDefaultModelLoadCallbacks::CDefaultModelLoadCallbacks;
    /// "@" then hexadecimal digits (up to eight, within maxLength): that number; otherwise the
    /// reader's name hash.
    uint32_t HashName(const char* text, uint32_t maxLength) override;
};

/// The resource type: Load gives a ModelRenderSet (null on any failure), Release destroys it.
class CModelDataTypeInfo final : public TTypeInfoPlaceholder<IResourceTypeInfo> {
public:
    /// `modelGroupBufferOff` comes from the registration options (bit 0: model group buffers off).
    CModelDataTypeInfo(const STypeCatalogueStep& step, std::uint32_t modelGroupBufferOff)
        : TTypeInfoPlaceholder(step, modelGroupBufferOff, 0) {}
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    void Release(SResourceLoadRequest* request, void* data) override;
    std::uint32_t GetModelGroupBufferOff() const { return GetCreationValue(0); }
};

/// Installs the registration step that puts this type in the catalogue's model data row (its
/// form follows the options as the catalogue's own does); false when the row is missing.
bool InstallModelDataTypeRegistrationStep();
/// Puts the catalogue's placeholder back.
void RemoveModelDataTypeRegistrationStep();

} // namespace quon
