// The type catalogue's rows and the default registration steps.

#include "engine/core/catalogue/type_catalogue.h"

#include "engine/core/system/quon_system.h"
#include "engine/core/catalogue/type_info_placeholder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>

namespace quon {
namespace {

// --- The rows ----------------------------------------------------------------------------

#define QUON_CATALOGUE_STEP(block, kind, form, flavour, argument, hash, p0, p1, p2, path, nameOffset) \
    STypeCatalogueStep{block, kind, form, flavour, argument, hash, {p0, p1, p2}, path, nameOffset},
constexpr STypeCatalogueStep kSteps[] = {
#include "engine/core/catalogue/type_catalogue_table.inc"
};
#undef QUON_CATALOGUE_STEP
static_assert(std::size(kSteps) == kTypeCatalogueStepCount, "the catalogue's step count");

#define QUON_SHADER_KIND(hash, path, nameOffset) SShaderKindEntry{hash, path, nameOffset},
constexpr SShaderKindEntry kShaderKinds[] = {
#include "engine/core/catalogue/type_catalogue_table.inc"
};
#undef QUON_SHADER_KIND
static_assert(std::size(kShaderKinds) == kShaderKindCount, "the shader kind count");

// --- Default steps -----------------------------------------------------------------------

/// A folder of the type path tree: a type without instances, named by its row.
class CCatalogueFolderTypeInfo final : public TTypeInfoPlaceholder<ITypeInfo> {
public:
    using TTypeInfoPlaceholder::TTypeInfoPlaceholder;
    bool Attach(CQuonSystem*) override { return true; }
    void Detach(CQuonSystem*) override {}
    const char** GetDescription(const char** out) override {
        *out = "";
        return out;
    }
    bool IsNullType() override { return true; }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem*) override { return nullptr; }
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem*) override { return nullptr; }
};

// Each row's default type info is built in the row's own slot on the row's first run (once,
// whichever thread gets there first) and lives until the process ends.
constexpr std::size_t kSlotBytes =
    std::max({sizeof(CCatalogueFolderTypeInfo), sizeof(CNullTypeInfoPlaceholder), sizeof(CResourceTypeInfoPlaceholder),
              sizeof(CTaskNodeTypeInfoPlaceholder), sizeof(CRenderNodeTypeInfoPlaceholder),
              sizeof(CTypeInfoPlaceholder)});

struct SRowSlot {
    std::once_flag once;
    ITypeInfo* type = nullptr;
    alignas(std::max_align_t) unsigned char bytes[kSlotBytes];
};
SRowSlot g_slots[kTypeCatalogueStepCount];

template <class T>
ITypeInfo* SlotTypeInfo(std::uint32_t row) {
    SRowSlot& slot = g_slots[row];
    std::call_once(slot.once, [&slot, row] { slot.type = ::new (static_cast<void*>(slot.bytes)) T(kSteps[row]); });
    return slot.type;
}

// The shader-kinds row's installed step (null: the placeholders). Written before
// registration on the registering thread, read by it afterwards.
ShaderKindRegistrationStep g_shaderKindStep = nullptr;

// The step every row runs unless a subsystem installed its own.
bool DefaultStep(CQuonSystem* system, std::uint32_t row, const STypeStepArguments& arguments) {
    const STypeCatalogueStep& step = kSteps[row];
    ITypeInfo* type = nullptr;
    switch (step.kind) {
    case E_StepFolder:
        type = SlotTypeInfo<CCatalogueFolderTypeInfo>(row);
        break;
    case E_StepScriptType:
        type = SlotTypeInfo<CNullTypeInfoPlaceholder>(row);
        break;
    case E_StepShaderKinds:
        return g_shaderKindStep != nullptr ? g_shaderKindStep(system) : RegisterShaderKindTypeInfos(system);
    case E_StepModelData:
        if (arguments.options != nullptr && (arguments.options->flags & kDisableModelGroupBuffer) != 0) {
            return RegisterModelDataTypeInfo(system, 1);
        }
        return RegisterModelDataTypeInfoDefault(system);
    case E_StepStaticScreenLayout:
        if (arguments.options != nullptr) {
            return RegisterStaticScreenLayoutTypeInfo(system, arguments.options->postEffectApplyParam1);
        }
        return RegisterStaticScreenLayoutTypeInfoDefault(system);
    case E_StepPostEffectApply:
        if (arguments.options != nullptr) {
            return RegisterPostEffectApplyTypeInfo(system, &arguments.options->postEffectApplyParam0);
        }
        return RegisterPostEffectApplyTypeInfoDefault(system);
    case E_StepType:
        switch (step.flavour) {
        case E_FlavourResource: type = SlotTypeInfo<CResourceTypeInfoPlaceholder>(row); break;
        case E_FlavourTaskNode: type = SlotTypeInfo<CTaskNodeTypeInfoPlaceholder>(row); break;
        case E_FlavourRenderNode: type = SlotTypeInfo<CRenderNodeTypeInfoPlaceholder>(row); break;
        default: type = SlotTypeInfo<CTypeInfoPlaceholder>(row); break;
        }
        break;
    }
    return type != nullptr && RegisterTypeInfo(system, step.hash, type);
}

// Hash -> row index, sorted by hash, for the lookups (the shader-kind row, hash 0, is left out).
struct SHashSlot {
    std::uint32_t hash;
    std::uint32_t index;
};

const std::array<SHashSlot, kTypeCatalogueStepCount - 1>& StepIndex() {
    static const auto s_index = [] {
        std::array<SHashSlot, kTypeCatalogueStepCount - 1> index{};
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < kTypeCatalogueStepCount; ++i) {
            if (kSteps[i].kind != E_StepShaderKinds) index[n++] = {kSteps[i].hash, i};
        }
        std::sort(index.begin(), index.end(), [](const SHashSlot& a, const SHashSlot& b) { return a.hash < b.hash; });
        return index;
    }();
    return s_index;
}

std::uint32_t FindRowIndex(std::uint32_t hash) {
    const auto& index = StepIndex();
    auto it = std::lower_bound(index.begin(), index.end(), hash,
                               [](const SHashSlot& slot, std::uint32_t key) { return slot.hash < key; });
    return it != index.end() && it->hash == hash ? it->index : kTypeCatalogueStepCount;
}

// Steps installed by subsystems above engine/core, by row. Written before registration on
// the registering thread, read by it afterwards.
TypeRegistrationStep g_installed[kTypeCatalogueStepCount] = {};

const STypeCatalogueStep& RowOf(std::uint32_t hash) { return kSteps[FindRowIndex(hash)]; }

} // namespace

// --- Lookups -----------------------------------------------------------------------------

std::span<const STypeCatalogueStep> TypeCatalogue() { return {kSteps, std::size(kSteps)}; }

std::span<const SShaderKindEntry> ShaderKinds() { return {kShaderKinds, std::size(kShaderKinds)}; }

const STypeCatalogueStep* FindCatalogueStep(std::uint32_t hash) {
    const std::uint32_t i = FindRowIndex(hash);
    return i < kTypeCatalogueStepCount ? &kSteps[i] : nullptr;
}

const SShaderKindEntry* FindShaderKind(std::uint32_t hash) {
    for (const SShaderKindEntry& kind : kShaderKinds) {
        if (kind.hash == hash) return &kind;
    }
    return nullptr;
}

// --- Running steps -----------------------------------------------------------------------

bool SetTypeRegistrationStep(std::uint32_t hash, TypeRegistrationStep function) {
    const std::uint32_t i = FindRowIndex(hash);
    if (i >= kTypeCatalogueStepCount) return false;
    g_installed[i] = function;
    return true;
}

void SetShaderKindRegistrationStep(ShaderKindRegistrationStep function) { g_shaderKindStep = function; }

ShaderKindRegistrationStep GetShaderKindRegistrationStep() { return g_shaderKindStep; }

TypeRegistrationStep GetInstalledTypeRegistrationStep(std::uint32_t hash) {
    const std::uint32_t i = FindRowIndex(hash);
    return i < kTypeCatalogueStepCount ? g_installed[i] : nullptr;
}

bool RunTypeCatalogueStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments& arguments) {
    // Only the catalogue's own rows run (std::less: a total order even across objects).
    const STypeCatalogueStep* first = kSteps;
    if (std::less<const STypeCatalogueStep*>{}(&step, first) ||
        !std::less<const STypeCatalogueStep*>{}(&step, first + kTypeCatalogueStepCount)) {
        return false;
    }
    const auto i = static_cast<std::uint32_t>(&step - first);
    if (g_installed[i] != nullptr) return g_installed[i](system, step, arguments);
    // The option-dependent rows keep their two forms here even where engine/core implements
    // the type: the options decide which form runs.
    if (step.kind == E_StepType) {
        if (TypeRegistrationStep core = GetCoreTypeRegistrationStep(step.hash)) return core(system, step, arguments);
    }
    return DefaultStep(system, i, arguments);
}

// --- Option-dependent forms --------------------------------------------------------------

namespace {
constexpr std::uint32_t kModelDataTypeHash = 0xF87C8956u;  // TypeInfo::Resource::JXGL::ModelData
} // namespace

bool RegisterModelDataTypeInfo(CQuonSystem* system, std::uint32_t modelGroupBufferOff) {
    static CResourceTypeInfoPlaceholder s_type(RowOf(kModelDataTypeHash), modelGroupBufferOff, 0);
    return RegisterTypeInfo(system, kModelDataTypeHash, &s_type);
}

bool RegisterModelDataTypeInfoDefault(CQuonSystem* system) {
    static CResourceTypeInfoPlaceholder s_type(RowOf(kModelDataTypeHash), 0, 0);
    return RegisterTypeInfo(system, kModelDataTypeHash, &s_type);
}

namespace {
const STypeCatalogueStep& StaticScreenLayoutRow() {
    static const STypeCatalogueStep& s_row = *std::find_if(std::begin(kSteps), std::end(kSteps), [](const auto& step) {
        return step.kind == E_StepStaticScreenLayout;
    });
    return s_row;
}
const STypeCatalogueStep& PostEffectApplyRow() {
    static const STypeCatalogueStep& s_row = *std::find_if(std::begin(kSteps), std::end(kSteps), [](const auto& step) {
        return step.kind == E_StepPostEffectApply;
    });
    return s_row;
}
} // namespace

bool RegisterStaticScreenLayoutTypeInfo(CQuonSystem* system, std::uint32_t value) {
    static CRenderNodeTypeInfoPlaceholder s_type(StaticScreenLayoutRow(), value, 0);
    return RegisterTypeInfo(system, StaticScreenLayoutRow().hash, &s_type);
}

bool RegisterStaticScreenLayoutTypeInfoDefault(CQuonSystem* system) {
    static CRenderNodeTypeInfoPlaceholder s_type(StaticScreenLayoutRow(), 1, 0);
    return RegisterTypeInfo(system, StaticScreenLayoutRow().hash, &s_type);
}

bool RegisterPostEffectApplyTypeInfo(CQuonSystem* system, const std::uint32_t* values) {
    // The type keeps a copy of both values as they were at its first construction.
    static CRenderNodeTypeInfoPlaceholder s_type(PostEffectApplyRow(), values != nullptr ? values[0] : 0,
                                                 values != nullptr ? values[1] : 1);
    return RegisterTypeInfo(system, PostEffectApplyRow().hash, &s_type);
}

bool RegisterPostEffectApplyTypeInfoDefault(CQuonSystem* system) {
    static CRenderNodeTypeInfoPlaceholder s_type(PostEffectApplyRow(), 0, 1);
    return RegisterTypeInfo(system, PostEffectApplyRow().hash, &s_type);
}

// --- Shader kinds ------------------------------------------------------------------------

bool RegisterShaderKindTypeInfos(CQuonSystem* system) {
    // Built together on the first call, like the rows' slots.
    alignas(CTypeInfoPlaceholder) static unsigned char s_bytes[kShaderKindCount * sizeof(CTypeInfoPlaceholder)];
    static CTypeInfoPlaceholder* const s_kinds = [] {
        auto* kinds = reinterpret_cast<CTypeInfoPlaceholder*>(s_bytes);
        for (std::uint32_t i = 0; i < kShaderKindCount; ++i) ::new (static_cast<void*>(kinds + i)) CTypeInfoPlaceholder(kShaderKinds[i]);
        return kinds;
    }();
    for (std::uint32_t i = 0; i < kShaderKindCount; ++i) {
        if (!RegisterTypeInfo(system, s_kinds[i].GetHash(), &s_kinds[i])) return false;
    }
    return true;
}

} // namespace quon
