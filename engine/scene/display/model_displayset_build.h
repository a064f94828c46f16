#pragma once
// The instance build of a Model displayset: everything it draws from, in one allocation.
// The set-up's first step gathers the loaded resources and calls it; other object types that
// draw a model the same way call it directly.
//
//   quon::SModelBuildInputs in;
//   in.renderSet = set;  in.shaderBindTable = table;
//   if (!quon::BuildModelDisplayset(instance, system, context, in, nullptr)) ...fail

#include <cstdint>

namespace jxgl {
class CModelData;
class IMemoryAllocator;
} // namespace jxgl

namespace quon {

class CQuonSystem;
class CTaskContext;
class ModelDisplaysetInstance;
struct ModelRenderSet;
struct SDisplaysetSetupCall;

/// The loaded data the build reads.
struct SModelBuildInputs {
    const ModelRenderSet* renderSet = nullptr;
    const void* shaderBindTable = nullptr;       ///< an SSortedIndex: material hash -> shader object hash
    const void* const* swapTables = nullptr;     ///< S tables, in property order (null: missing)
    std::uint32_t swapTableCount = 0;
    const void* const* commonSwapTables = nullptr;  ///< the common swap-table object's tables
    std::uint32_t commonSwapTableCount = 0;
    const void* sdfSource = nullptr;             ///< an SSdfSource, or null
    const void* const* referenced = nullptr;     ///< R referenced resources
    std::uint32_t referencedCount = 0;
    void* const* collisionData = nullptr;        ///< C collision resources' data (null: empty slot)
};

/// Render parts a model can switch (the bits of its part mask).
inline constexpr std::uint32_t kMaxRenderParts = 256;
/// The render-part table of a model resource: the meshes of its first kind-0 mesh group are
/// its parts, mesh i showing as part bit i (the first kMaxRenderParts of them). Writes the
/// name hashes ascending into `hashes` and their bits into `bits` (room for kMaxRenderParts
/// each; a name that repeats keeps its lowest bit); answers the count.
std::uint32_t BuildRenderPartNameTable(const jxgl::CModelData* data, std::uint32_t* hashes, std::uint8_t* bits);

/// Builds the instance's block: collision records, draw items copied group by group, SDF
/// binding, material and swap shader objects (referenced), referenced resources with their
/// bits, swap parameter set and item slots, swap table slots, the render-part name table; and
/// the skeleton fit. False
/// when the block cannot be had or the render set's runs pass its templates.
bool BuildModelDisplayset(ModelDisplaysetInstance* instance, CQuonSystem* system, CTaskContext* context,
                          const SModelBuildInputs& inputs, jxgl::IMemoryAllocator* allocatorOverride);

/// Gives every node the material object of the first resource-set pair whose key is the
/// node's name hash. Answers false (to be called again) while a named object is still
/// setting up; true once bound or when there is nothing to bind.
bool BindResourceSetMaterials(const SDisplaysetSetupCall& call, ModelDisplaysetInstance* instance);

} // namespace quon
