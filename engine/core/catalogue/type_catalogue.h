#pragma once
// The type catalogue: every type the object system registers at start-up, as data. One row
// per registration step, in registration order, with the type's path, hash, parents, the
// form in which its step builds its type info and the block of the registration order it
// belongs to. tools/gen_type_catalogue.py generates the rows (type_catalogue_table.inc)
// from tools/type_catalogue.txt.
//
//   for (const quon::STypeCatalogueStep& step : quon::TypeCatalogue()) {
//       if (!quon::RunTypeCatalogueStep(system, step, arguments)) return false;
//   }
//
// A step registers, in this order of preference: the step a later subsystem installed for
// the row's hash (SetTypeRegistrationStep, for subsystems above engine/core), the real type
// info when engine/core implements the type, or else a default: a null type info for
// folders and script types, and the shared placeholder type info for every other type
// (type_info_placeholder.h). The shader-kinds row, which has no hash, takes its installed
// step from SetShaderKindRegistrationStep instead. Each type info is a function-local static built once, so a
// step that runs again registers the same object and the registry refuses it as a duplicate.

#include <cstdint>
#include <span>

namespace quon {

class CQuonSystem;

namespace impl_jxgl {
class IApplication;
}

/// What a step does.
enum ETypeStepKind : std::uint8_t {
    E_StepFolder,              ///< a folder: a null type info
    E_StepType,                ///< one type
    E_StepModelData,           ///< the model data resource type (two forms, by the options)
    E_StepStaticScreenLayout,  ///< the static screen-layout render node (two forms)
    E_StepPostEffectApply,     ///< the post-effect apply render node (two forms)
    E_StepScriptType,          ///< a script host function, enum, struct or intrinsic
    E_StepShaderKinds,         ///< the one step that registers the 128 named shader kinds
};

/// How the type's own step builds its type info.
enum ETypeInfoForm : std::uint8_t {
    E_FormNamed,        ///< the class's table, a name and a description
    E_FormTableOnly,    ///< nothing but the class's table
    E_FormConstructed,  ///< the type's own constructor
    E_FormScript,       ///< built by the script layer's registration routines
};

/// Which interface a type info of the row implements.
enum ETypeFlavour : std::uint8_t {
    E_FlavourNull,        ///< no instances (folders, script types)
    E_FlavourObject,      ///< IObjectTypeInfo
    E_FlavourResource,    ///< IResourceTypeInfo
    E_FlavourTaskNode,    ///< a task-node type
    E_FlavourRenderNode,  ///< a render-node type
};

/// The further argument a step receives besides the system object.
enum EStepArgument : std::uint8_t {
    E_ArgNone,
    E_ArgOptions,      ///< the registration options (the three option-dependent types)
    E_ArgNullPointer,  ///< the address of a null pointer
    E_ArgApplication,  ///< the address of the application pointer
};

/// One registration step.
struct STypeCatalogueStep {
    std::uint8_t block = 0;  ///< 1..26: the block of the registration order
    ETypeStepKind kind = E_StepType;
    ETypeInfoForm form = E_FormConstructed;
    ETypeFlavour flavour = E_FlavourObject;
    EStepArgument argument = E_ArgNone;
    std::uint32_t hash = 0;           ///< the hash the type registers under (0 for the shader-kind step)
    std::uint32_t parents[3] = {};    ///< first (path) parent, then further parents; 0 = none
    const char* path = nullptr;       ///< the full type path
    std::uint16_t nameOffset = 0;     ///< where the type's own name starts in `path`

    /// The last path component (which may itself hold "::").
    const char* Name() const { return path + nameOffset; }
    /// The number of non-zero parents.
    std::uint32_t ParentCount() const {
        return (parents[0] != 0 ? 1u : 0u) + (parents[1] != 0 ? 1u : 0u) + (parents[2] != 0 ? 1u : 0u);
    }
};

/// One named shader kind of the shader-kind step.
struct SShaderKindEntry {
    std::uint32_t hash = 0;
    const char* path = nullptr;
    std::uint16_t nameOffset = 0;
    const char* Name() const { return path + nameOffset; }
};

inline constexpr std::uint32_t kTypeCatalogueStepCount = 1276;
inline constexpr std::uint32_t kShaderKindCount = 128;
/// Type infos the whole sequence registers: every step one, the shader-kind step 128.
inline constexpr std::uint32_t kTypeCatalogueTypeInfoCount = kTypeCatalogueStepCount - 1 + kShaderKindCount;
inline constexpr std::uint32_t kTypeCatalogueBlockCount = 26;
/// TypeInfo::Object::Render::State::3D::Shader, the folder of the shader kinds.
inline constexpr std::uint32_t kShaderFolderTypeHash = 0xADC31EB6u;

/// Every step, in registration order.
std::span<const STypeCatalogueStep> TypeCatalogue();
/// The named shader kinds, in registration order.
std::span<const SShaderKindEntry> ShaderKinds();
/// The step that registers `hash`, or null (shader kinds are not steps: see FindShaderKind).
const STypeCatalogueStep* FindCatalogueStep(std::uint32_t hash);
/// The shader kind registered under `hash`, or null.
const SShaderKindEntry* FindShaderKind(std::uint32_t hash);

/// The registration options of the start-up chain (three words; the address may be null).
struct TypeRegistrationOptions {
    std::uint32_t flags = 0;                  ///< bit 0: kDisableModelGroupBuffer
    std::uint32_t postEffectApplyParam0 = 0;  ///< first creation value of the post-effect apply node
    std::uint32_t postEffectApplyParam1 = 0;  ///< its second; also the static screen-layout node's first
};
static_assert(sizeof(TypeRegistrationOptions) == 12, "three 32-bit words");
/// Options bit: model data resources load with "EnableModelGroupBuffer" forced to 0.
inline constexpr std::uint32_t kDisableModelGroupBuffer = 1u;

/// What RegisterAllTypeInfos hands every step besides the system object.
struct STypeStepArguments {
    const TypeRegistrationOptions* options = nullptr;      ///< may be null
    impl_jxgl::IApplication* const* application = nullptr;  ///< address of the application pointer
    const void* const* nullPointer = nullptr;               ///< address of a null pointer
};

/// A registration step: builds the row's type info once and registers it under
/// `step.hash`; answers the registry's verdict.
using TypeRegistrationStep = bool (*)(CQuonSystem* system, const STypeCatalogueStep& step,
                                      const STypeStepArguments& arguments);

/// Installs `function` as the step of the row registering `hash` (a subsystem above
/// engine/core replacing its placeholder with its real type info); null puts the default
/// back. False when no row registers `hash`. Call before the registration runs, on the
/// thread that runs it.
bool SetTypeRegistrationStep(std::uint32_t hash, TypeRegistrationStep function);
/// The step installed for `hash`, or null.
TypeRegistrationStep GetInstalledTypeRegistrationStep(std::uint32_t hash);

/// The step of the real engine-core type info registered under `hash`, or null when
/// engine/core does not implement that type (type_catalogue_core_types.cpp).
TypeRegistrationStep GetCoreTypeRegistrationStep(std::uint32_t hash);

/// Runs one row: the installed step, else the engine-core type info, else the default.
bool RunTypeCatalogueStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments& arguments);

/// The model data resource type's two forms: with `modelGroupBufferOff` (1 from the
/// options) and the twin that stores 0. Both register the same path; exactly one runs.
bool RegisterModelDataTypeInfo(CQuonSystem* system, std::uint32_t modelGroupBufferOff);
bool RegisterModelDataTypeInfoDefault(CQuonSystem* system);
/// The static screen-layout render node: (value, 0) from the options, or the twin's (1, 0).
bool RegisterStaticScreenLayoutTypeInfo(CQuonSystem* system, std::uint32_t value);
bool RegisterStaticScreenLayoutTypeInfoDefault(CQuonSystem* system);
/// The post-effect apply render node: two values from the options, or the twin's (0, 1).
bool RegisterPostEffectApplyTypeInfo(CQuonSystem* system, const std::uint32_t* values);
bool RegisterPostEffectApplyTypeInfoDefault(CQuonSystem* system);

/// Registers the 128 named shader kinds in order; false at the first refusal.
bool RegisterShaderKindTypeInfos(CQuonSystem* system);

/// The shader-kinds row's step: registers every named shader kind.
using ShaderKindRegistrationStep = bool (*)(CQuonSystem* system);
/// Installs `function` as the shader-kinds row's step (the graphics layer's real kinds in
/// place of the placeholders); null puts the placeholders back. The row has no hash of its
/// own, so SetTypeRegistrationStep cannot reach it. Call before the registration runs, on the
/// thread that runs it.
void SetShaderKindRegistrationStep(ShaderKindRegistrationStep function);
/// The installed shader-kinds step, or null.
ShaderKindRegistrationStep GetShaderKindRegistrationStep();

} // namespace quon
