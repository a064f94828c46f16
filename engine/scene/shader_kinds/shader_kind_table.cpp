// The rows of the 3D shader kinds (shader_kind_table.h).

#include "engine/scene/shader_kinds/shader_kind_table.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/gfx/shader/classes/shader_instance.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace quon::impl_jxgl {

namespace shader_kind_table {

using jxgl::CShader;

template <class T>
CShader* Make(jxgl::CGraphicsDevice* device, jxgl::CShaderPackage* package, jxgl::IMemoryAllocator* allocator,
              jxgl::CShaderContext* context) {
    return jxgl::CreateShaderInstance<T>(device, package, 0, nullptr, allocator, true, false, context);
}

template <class T>
CShader* MakeShadow(jxgl::CGraphicsDevice* device, jxgl::CShaderPackage* package, jxgl::CShadowmapInitializer* init,
                    jxgl::IMemoryAllocator* allocator, jxgl::CShaderContext* context) {
    return jxgl::CreateShadowmapShaderInstance<T>(device, package, init, 0, nullptr, allocator, true, context);
}

// Placeholders of a step value, resolved from the kind's name.
constexpr std::int32_t kK = 1000;  // Standard 0, Metal 1, Both 2
constexpr std::int32_t kT = 1001;  // TRBR 0, TRFR 1, TRLC 2, TRCP 3

using S = EKindBindStep;
using C = EKindCleanup;
constexpr SKindBindStepEntry kDefaults{S::Defaults};
constexpr SKindBindStepEntry kAmbient{S::Ambient};
constexpr SKindBindStepEntry kWind{S::Wind};
constexpr SKindBindStepEntry kFlagBytes{S::FlagBytes};
constexpr SKindBindStepEntry Block(std::int32_t a, std::int32_t b) { return {S::ControlBlock, a, b}; }
constexpr SKindBindStepEntry Switch(std::int32_t n, std::int32_t v) { return {S::Switch, n, v}; }

/// Kinds first..last (registration numbers, 1-based) that share a class and a configuration.
struct SGroup {
    std::uint8_t first, last;
    KindShaderMaker maker;
    C cleanup;
    KindShadowShaderMaker shadowMaker;  ///< the shadow-map kinds' maker (maker is null then)
    std::initializer_list<SKindBindStepEntry> steps;
};

using namespace jxgl;
using CPhysicallyBased2Standard = CPhysicallyBased2ShaderBase<CShader>;

const SGroup kGroups[] = {
    {1, 1, &Make<CStandardShader>, C::Ramp, nullptr, {kDefaults}},
    {2, 2, &Make<CAnisotropicStandardShader>, C::Ramp, nullptr, {kDefaults}},
    {3, 3, &Make<CTwinkleEyeShader>, C::Ramp, nullptr, {kDefaults}},
    {4, 4, &Make<CTwinkleEyeTranslucenceShader>, C::Ramp, nullptr, {kDefaults}},
    {5, 5, &Make<CFurShader>, C::Ramp, nullptr, {kDefaults}},
    {6, 6, &Make<CStaticIlluminationShader>, C::Ramp, nullptr, {kDefaults}},
    {7, 7, &Make<CNDFShader>, C::Ramp, nullptr, {kDefaults}},
    {8, 8, &Make<CHairShader>, C::Ramp, nullptr, {kDefaults}},
    {9, 9, &Make<CCurvatureSkinShader>, C::CurvatureSkin, nullptr, {kDefaults, {S::CurvatureSkin}}},
    {10, 10, &Make<CStandardShader>, C::Ramp, nullptr, {kDefaults}},
    {11, 13, &Make<CPhysicallyBasedStandardShader>, C::Ramp, nullptr, {kDefaults, Switch(1, kK), kAmbient}},
    {14, 16, &Make<CPhysicallyBasedStandardShader>, C::BlockThenRamp, nullptr,
     {Block(1, 0x100), kDefaults, Switch(1, kK), kAmbient}},
    {17, 19, &Make<CPhysicallyBasedStandardShader>, C::Ramp, nullptr,
     {kDefaults, Switch(1, kK), Switch(3, 2), kAmbient}},
    {20, 22, &Make<CPhysicallyBasedAnisotropicShader>, C::Ramp, nullptr, {kDefaults, Switch(1, kK), kAmbient}},
    {23, 25, &Make<CPhysicallyBasedTreeShader>, C::Ramp, nullptr, {kDefaults, Switch(1, kK), kAmbient}},
    {26, 37, &Make<CPhysicallyBasedTreeShader>, C::Ramp, nullptr,
     {kDefaults, Switch(0, kT), Switch(1, kK), kAmbient}},
    {38, 41, &Make<CPhysicallyBased2TreeShader>, C::Ramp, nullptr, {Switch(0, kT), kDefaults}},
    {42, 44, &Make<CPhysicallyBasedTree2Shader>, C::Ramp, nullptr, {kDefaults, Switch(10, kK), kAmbient, kWind}},
    {45, 45, &Make<CPhysicallyBased2Tree2Shader>, C::RampThenBlock, nullptr, {Block(0, 0), kDefaults, kWind}},
    {46, 46, &Make<CPhysicallyBasedFurShader>, C::Ramp, nullptr, {kDefaults, kAmbient}},
    {47, 47, &Make<CPhysicallyBased2FurShader>, C::RampThenBlock, nullptr, {Block(0, 0), kDefaults}},
    {48, 50, &Make<CPhysicallyBasedGrassShader>, C::Ramp, nullptr, {kDefaults, Switch(9, kK), kAmbient, kFlagBytes}},
    {51, 51, &Make<CPhysicallyBased2GrassShader>, C::RampThenBlock, nullptr, {Block(0, 0), kDefaults, kFlagBytes}},
    {52, 52, &Make<CPhysicallyBased2Standard>, C::RampThenBlock, nullptr, {Block(0, 0), kDefaults}},
    {53, 53, &Make<CGenerateFilteredMipMapShader>, C::Ramp, nullptr, {kDefaults}},
    {54, 54, &Make<CPicturePaneShader>, C::PicturePane, nullptr, {{S::PicturePane}}},
    {55, 55, &Make<CBlurPaneShader>, C::BlurPane, nullptr, {{S::BlurPane}}},
    {56, 56, &Make<CEffDistPaneShader>, C::None, nullptr, {}},
    {57, 57, &Make<CRadialBlurPaneShader>, C::RadialBlurPane, nullptr, {{S::RadialBlurPane}}},
    {58, 58, &Make<CNearZShader>, C::None, nullptr, {}},
    {59, 59, &Make<CConstantNoWriteZShader>, C::None, nullptr, {}},
    {60, 60, &Make<CNoiseShader>, C::None, nullptr, {}},
    {61, 61, &Make<CTessellatedHairShader>, C::None, nullptr, {}},
    {62, 66, nullptr, C::None, &MakeShadow<CTessellatedHairShadowmapShader>, {}},
    {67, 67, &Make<CESMShader>, C::None, nullptr, {}},
    {68, 68, &Make<CCalmWaterShader>, C::Ramp, nullptr, {kDefaults}},
    {69, 69, &Make<CCalmWater2Shader>, C::Ramp, nullptr, {kDefaults}},
    {70, 70, &Make<CStreamWaterShader>, C::None, nullptr, {Switch(1, 0), Switch(0, 0)}},
    {71, 71, &Make<CPhysicallyBased2StreamWaterShader>, C::RampThenBlock, nullptr, {Block(0, 0x100), kDefaults}},
    {72, 76, nullptr, C::None, &MakeShadow<CShadowmapShader>, {}},
    {77, 77, nullptr, C::None, &MakeShadow<CReflectiveShadowmapShader>, {}},
    {78, 78, nullptr, C::None, &MakeShadow<CPhysicallyBasedReflectiveShadowmapShader>, {}},
    {79, 79, &Make<CTreeShader>, C::Ramp, nullptr, {kDefaults}},
    {80, 84, nullptr, C::None, &MakeShadow<CTreeShadowmapShader>, {}},
    {85, 85, &Make<CTreeShader>, C::Ramp, nullptr, {Switch(0, kT), kDefaults}},
    {86, 90, nullptr, C::None, &MakeShadow<CTreeShadowmapShader>, {Switch(3, kT)}},
    {91, 91, &Make<CTreeShader>, C::Ramp, nullptr, {Switch(0, kT), kDefaults}},
    {92, 96, nullptr, C::None, &MakeShadow<CTreeShadowmapShader>, {Switch(3, kT)}},
    {97, 97, &Make<CTreeShader>, C::Ramp, nullptr, {Switch(0, kT), kDefaults}},
    {98, 102, nullptr, C::None, &MakeShadow<CTreeShadowmapShader>, {Switch(3, kT)}},
    {103, 103, &Make<CTreeShader>, C::Ramp, nullptr, {Switch(0, kT), kDefaults}},
    {104, 108, nullptr, C::None, &MakeShadow<CTreeShadowmapShader>, {Switch(3, kT)}},
    {109, 113, nullptr, C::None, &MakeShadow<CTree2ShadowmapShader>, {kWind}},
    {114, 114, &Make<CStandardShader>, C::Ramp, nullptr, {kDefaults}},
    {115, 115, &Make<CPhysicallyBasedStandardShader>, C::Ramp, nullptr, {kDefaults, kAmbient}},
    {116, 116, &Make<CPhysicallyBased2Standard>, C::Ramp, nullptr, {kDefaults}},
    {117, 117, &Make<CLandscapeShader>, C::Ramp, nullptr, {kDefaults}},
    {118, 118, &Make<CPhysicallyBasedLandscapeShader>, C::Ramp, nullptr, {kDefaults, kAmbient}},
    {119, 119, &Make<CPhysicallyBased2Standard>, C::Ramp, nullptr, {kDefaults}},
    {120, 120, &Make<CLandConstantColorShader>, C::Ramp, nullptr, {kDefaults}},
    {121, 121, &Make<CGrassVertexDisplacementShader>, C::None, nullptr, {}},
    {122, 122, &Make<CTree2WindShader>, C::None, nullptr, {}},
    {123, 123, &Make<CSnowDeformShader>, C::None, nullptr, {}},
    {124, 124, &Make<CFluidSSShader>, C::Ramp, nullptr, {kDefaults}},
    {125, 125, &Make<CPBParticleManipulatorShader>, C::Ramp, nullptr, {kDefaults}},
    {126, 126, &Make<COutlineShader>, C::None, nullptr, {}},
    {127, 127, &Make<CWriteDepthShader>, C::RampThenBlock, nullptr, {{S::WriteDepth, 0, 1}, kDefaults}},
    {128, 128, &Make<CWriteDepthShader>, C::RampThenBlock, nullptr, {{S::WriteDepth, 0x400, 0}, kDefaults}},
};

/// The value a placeholder stands for in kind `name`.
std::int32_t Resolve(std::int32_t value, const char* name) {
    if (value == kK) {
        if (std::strstr(name, "Metal") != nullptr) return 1;
        if (std::strstr(name, "Both") != nullptr) return 2;
        return 0;
    }
    if (value == kT) {
        static constexpr const char* kInfixes[4] = {"TRBR", "TRFR", "TRLC", "TRCP"};
        for (std::int32_t t = 0; t < 4; ++t) {
            if (std::strstr(name, kInfixes[t]) != nullptr) return t;
        }
        return 0;
    }
    return value;
}

} // namespace shader_kind_table

const SShaderKindRow* ShaderKindRow(std::uint32_t index) {
    using namespace shader_kind_table;
    // Built once, on the first use, from the groups and the kinds' names.
    static const std::array<SShaderKindRow, kShaderKindCount> s_rows = [] {
        std::array<SShaderKindRow, kShaderKindCount> rows{};
        const auto kinds = ShaderKinds();
        for (const SGroup& group : kGroups) {
            for (std::uint32_t number = group.first; number <= group.last; ++number) {
                SShaderKindRow& row = rows[number - 1];
                const char* name = kinds[number - 1].Name();
                row.maker = group.maker;
                row.cleanup = group.cleanup;
                row.shadowMaker = group.shadowMaker;
                row.shadowMap = group.shadowMaker != nullptr;
                // Groups of five run through the forms in name order; a lone kind is General.
                row.shadowForm = group.last == group.first ? jxgl::EShadowmapForm::General
                                                           : static_cast<jxgl::EShadowmapForm>(number - group.first);
                std::uint32_t i = 0;
                for (const SKindBindStepEntry& step : group.steps) {
                    row.steps[i++] = {step.op, step.a, Resolve(step.b, name)};
                }
            }
        }
        return rows;
    }();
    return index < kShaderKindCount ? &s_rows[index] : nullptr;
}

} // namespace quon::impl_jxgl
