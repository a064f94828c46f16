// The type catalogue's rows and the default registration steps.

#include "engine/core/catalogue/type_catalogue.h"

#include "engine/core/object/null_type_info.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/catalogue/type_info_placeholder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace quon {
namespace {

// --- Default steps -----------------------------------------------------------------------

// One instantiation per row: its function-local static is the row's type info, built on the
// first call under the language's thread-safe guard and destroyed at process exit.
template <ETypeStepKind Kind, ETypeFlavour Flavour, std::uint32_t Hash, std::uint32_t P0, std::uint32_t P1,
          std::uint32_t P2>
bool DefaultStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments& arguments) {
    if constexpr (Kind == E_StepFolder) {
        static CNullTypeInfo<Hash, P0, P1, P2> s_type(step.Name(), "");
        return RegisterTypeInfo(system, Hash, &s_type);
    } else if constexpr (Kind == E_StepScriptType) {
        static CNullTypeInfoPlaceholder s_type(step);
        return RegisterTypeInfo(system, Hash, &s_type);
    } else if constexpr (Kind == E_StepShaderKinds) {
        return RegisterShaderKindTypeInfos(system);
    } else if constexpr (Kind == E_StepModelData) {
        const TypeRegistrationOptions* options = arguments.options;
        if (options != nullptr && (options->flags & kDisableModelGroupBuffer) != 0) {
            return RegisterModelDataTypeInfo(system, 1);
        }
        return RegisterModelDataTypeInfoDefault(system);
    } else if constexpr (Kind == E_StepStaticScreenLayout) {
        if (arguments.options != nullptr) {
            return RegisterStaticScreenLayoutTypeInfo(system, arguments.options->postEffectApplyParam1);
        }
        return RegisterStaticScreenLayoutTypeInfoDefault(system);
    } else if constexpr (Kind == E_StepPostEffectApply) {
        if (arguments.options != nullptr) {
            return RegisterPostEffectApplyTypeInfo(system, &arguments.options->postEffectApplyParam0);
        }
        return RegisterPostEffectApplyTypeInfoDefault(system);
    } else if constexpr (Flavour == E_FlavourResource) {
        static CResourceTypeInfoPlaceholder s_type(step);
        return RegisterTypeInfo(system, Hash, &s_type);
    } else if constexpr (Flavour == E_FlavourTaskNode) {
        static CTaskNodeTypeInfoPlaceholder s_type(step);
        return RegisterTypeInfo(system, Hash, &s_type);
    } else if constexpr (Flavour == E_FlavourRenderNode) {
        static CRenderNodeTypeInfoPlaceholder s_type(step);
        return RegisterTypeInfo(system, Hash, &s_type);
    } else {
        static CTypeInfoPlaceholder s_type(step);
        return RegisterTypeInfo(system, Hash, &s_type);
    }
}

struct SCatalogueRow {
    STypeCatalogueStep step;
    TypeRegistrationStep defaultStep;
};

#define QUON_CATALOGUE_STEP(block, kind, form, flavour, argument, hash, p0, p1, p2, path, nameOffset)          \
    SCatalogueRow{STypeCatalogueStep{block, kind, form, flavour, argument, hash, {p0, p1, p2}, path, nameOffset}, \
                  &DefaultStep<kind, flavour, hash, p0, p1, p2>},
constexpr SCatalogueRow kRows[] = {
#include "engine/core/catalogue/type_catalogue_table.inc"
};
#undef QUON_CATALOGUE_STEP
static_assert(std::size(kRows) == kTypeCatalogueStepCount, "the catalogue's step count");

#define QUON_SHADER_KIND(hash, path, nameOffset) SShaderKindEntry{hash, path, nameOffset},
constexpr SShaderKindEntry kShaderKinds[] = {
#include "engine/core/catalogue/type_catalogue_table.inc"
};
#undef QUON_SHADER_KIND
static_assert(std::size(kShaderKinds) == kShaderKindCount, "the shader kind count");

template <std::size_t... I>
std::array<STypeCatalogueStep, sizeof...(I)> StepsOf(std::index_sequence<I...>) {
    return {kRows[I].step...};
}
const std::array<STypeCatalogueStep, kTypeCatalogueStepCount> g_steps =
    StepsOf(std::make_index_sequence<kTypeCatalogueStepCount>{});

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
            if (g_steps[i].kind != E_StepShaderKinds) index[n++] = {g_steps[i].hash, i};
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

const STypeCatalogueStep& RowOf(std::uint32_t hash) { return g_steps[FindRowIndex(hash)]; }

} // namespace

// --- Lookups -----------------------------------------------------------------------------

std::span<const STypeCatalogueStep> TypeCatalogue() { return {g_steps.data(), g_steps.size()}; }

std::span<const SShaderKindEntry> ShaderKinds() { return {kShaderKinds, std::size(kShaderKinds)}; }

const STypeCatalogueStep* FindCatalogueStep(std::uint32_t hash) {
    const std::uint32_t i = FindRowIndex(hash);
    return i < kTypeCatalogueStepCount ? &g_steps[i] : nullptr;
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

TypeRegistrationStep GetInstalledTypeRegistrationStep(std::uint32_t hash) {
    const std::uint32_t i = FindRowIndex(hash);
    return i < kTypeCatalogueStepCount ? g_installed[i] : nullptr;
}

bool RunTypeCatalogueStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments& arguments) {
    // Only the catalogue's own rows run (std::less: a total order even across objects).
    const STypeCatalogueStep* first = g_steps.data();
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
    return kRows[i].defaultStep(system, step, arguments);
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
    static const STypeCatalogueStep& s_row = *std::find_if(g_steps.begin(), g_steps.end(), [](const auto& step) {
        return step.kind == E_StepStaticScreenLayout;
    });
    return s_row;
}
const STypeCatalogueStep& PostEffectApplyRow() {
    static const STypeCatalogueStep& s_row = *std::find_if(g_steps.begin(), g_steps.end(), [](const auto& step) {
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

namespace {
template <std::size_t... I>
std::array<CTypeInfoPlaceholder, sizeof...(I)> MakeShaderKinds(std::index_sequence<I...>) {
    return {CTypeInfoPlaceholder(kShaderKinds[I])...};
}
} // namespace

bool RegisterShaderKindTypeInfos(CQuonSystem* system) {
    static auto s_kinds = MakeShaderKinds(std::make_index_sequence<kShaderKindCount>{});
    for (CTypeInfoPlaceholder& kind : s_kinds) {
        if (!RegisterTypeInfo(system, kind.GetHash(), &kind)) return false;
    }
    return true;
}

} // namespace quon
