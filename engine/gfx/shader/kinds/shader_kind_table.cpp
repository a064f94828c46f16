// The rows of the 3D shader kinds (shader_kind_table.h).

#include "engine/gfx/shader/kinds/shader_kind_table.h"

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
    bool shadowMap;
    std::initializer_list<SKindBindStepEntry> steps;
};

using namespace jxgl;
using CPhysicallyBased2Standard = CPhysicallyBased2ShaderBase<CShader>;

const SGroup kGroups[] = {
    {1, 1, &Make<CStandardShader>, C::Ramp, false, {kDefaults}},
    {2, 2, &Make<CAnisotropicStandardShader>, C::Ramp, false, {kDefaults}},
    {3, 3, &Make<CTwinkleEyeShader>, C::Ramp, false, {kDefaults}},
    {4, 4, &Make<CTwinkleEyeTranslucenceShader>, C::Ramp, false, {kDefaults}},
    {5, 5, &Make<CFurShader>, C::Ramp, false, {kDefaults}},
    {6, 6, &Make<CStaticIlluminationShader>, C::Ramp, false, {kDefaults}},
    {7, 7, &Make<CNDFShader>, C::Ramp, false, {kDefaults}},
    {8, 8, &Make<CHairShader>, C::Ramp, false, {kDefaults}},
    {9, 9, &Make<CCurvatureSkinShader>, C::CurvatureSkin, false, {kDefaults, {S::CurvatureSkin}}},
    {10, 10, &Make<CStandardShader>, C::Ramp, false, {kDefaults}},
    {11, 13, &Make<CPhysicallyBasedStandardShader>, C::Ramp, false, {kDefaults, Switch(1, kK), kAmbient}},
    {14, 16, &Make<CPhysicallyBasedStandardShader>, C::BlockThenRamp, false,
     {Block(1, 0x100), kDefaults, Switch(1, kK), kAmbient}},
    {17, 19, &Make<CPhysicallyBasedStandardShader>, C::Ramp, false,
     {kDefaults, Switch(1, kK), Switch(3, 2), kAmbient}},
    {20, 22, &Make<CPhysicallyBasedAnisotropicShader>, C::Ramp, false, {kDefaults, Switch(1, kK), kAmbient}},
    {23, 25, &Make<CPhysicallyBasedTreeShader>, C::Ramp, false, {kDefaults, Switch(1, kK), kAmbient}},
    {26, 37, &Make<CPhysicallyBasedTreeShader>, C::Ramp, false,
     {kDefaults, Switch(0, kT), Switch(1, kK), kAmbient}},
    {38, 41, &Make<CPhysicallyBased2TreeShader>, C::Ramp, false, {Switch(0, kT), kDefaults}},
    {42, 44, &Make<CPhysicallyBasedTree2Shader>, C::Ramp, false, {kDefaults, Switch(10, kK), kAmbient, kWind}},
    {45, 45, &Make<CPhysicallyBased2Tree2Shader>, C::RampThenBlock, false, {Block(0, 0), kDefaults, kWind}},
    {46, 46, &Make<CPhysicallyBasedFurShader>, C::Ramp, false, {kDefaults, kAmbient}},
    {47, 47, &Make<CPhysicallyBased2FurShader>, C::RampThenBlock, false, {Block(0, 0), kDefaults}},
    {48, 50, &Make<CPhysicallyBasedGrassShader>, C::Ramp, false, {kDefaults, Switch(9, kK), kAmbient, kFlagBytes}},
    {51, 51, &Make<CPhysicallyBased2GrassShader>, C::RampThenBlock, false, {Block(0, 0), kDefaults, kFlagBytes}},
    {52, 52, &Make<CPhysicallyBased2Standard>, C::RampThenBlock, false, {Block(0, 0), kDefaults}},
    {53, 53, &Make<CGenerateFilteredMipMapShader>, C::Ramp, false, {kDefaults}},
    {54, 54, &Make<CPicturePaneShader>, C::PicturePane, false, {{S::PicturePane}}},
    {55, 55, &Make<CBlurPaneShader>, C::BlurPane, false, {{S::BlurPane}}},
    {56, 56, &Make<CEffDistPaneShader>, C::None, false, {}},
    {57, 57, &Make<CRadialBlurPaneShader>, C::RadialBlurPane, false, {{S::RadialBlurPane}}},
    {58, 58, &Make<CNearZShader>, C::None, false, {}},
    {59, 59, &Make<CConstantNoWriteZShader>, C::None, false, {}},
    {60, 60, &Make<CNoiseShader>, C::None, false, {}},
    {61, 61, &Make<CTessellatedHairShader>, C::None, false, {}},
    {62, 66, &Make<CTessellatedHairShadowmapShader>, C::None, true, {}},
    {67, 67, &Make<CESMShader>, C::None, false, {}},
    {68, 68, &Make<CCalmWaterShader>, C::Ramp, false, {kDefaults}},
    {69, 69, &Make<CCalmWater2Shader>, C::Ramp, false, {kDefaults}},
    {70, 70, &Make<CStreamWaterShader>, C::None, false, {Switch(1, 0), Switch(0, 0)}},
    {71, 71, &Make<CPhysicallyBased2StreamWaterShader>, C::RampThenBlock, false, {Block(0, 0x100), kDefaults}},
    {72, 76, &Make<CShadowmapShader>, C::None, true, {}},
    {77, 77, &Make<CReflectiveShadowmapShader>, C::None, true, {}},
    {78, 78, &Make<CPhysicallyBasedReflectiveShadowmapShader>, C::None, true, {}},
    {79, 79, &Make<CTreeShader>, C::Ramp, false, {kDefaults}},
    {80, 84, &Make<CTreeShadowmapShader>, C::None, true, {}},
    {85, 85, &Make<CTreeShader>, C::Ramp, false, {Switch(0, kT), kDefaults}},
    {86, 90, &Make<CTreeShadowmapShader>, C::None, true, {Switch(3, kT)}},
    {91, 91, &Make<CTreeShader>, C::Ramp, false, {Switch(0, kT), kDefaults}},
    {92, 96, &Make<CTreeShadowmapShader>, C::None, true, {Switch(3, kT)}},
    {97, 97, &Make<CTreeShader>, C::Ramp, false, {Switch(0, kT), kDefaults}},
    {98, 102, &Make<CTreeShadowmapShader>, C::None, true, {Switch(3, kT)}},
    {103, 103, &Make<CTreeShader>, C::Ramp, false, {Switch(0, kT), kDefaults}},
    {104, 108, &Make<CTreeShadowmapShader>, C::None, true, {Switch(3, kT)}},
    {109, 113, &Make<CTree2ShadowmapShader>, C::None, true, {kWind}},
    {114, 114, &Make<CStandardShader>, C::Ramp, false, {kDefaults}},
    {115, 115, &Make<CPhysicallyBasedStandardShader>, C::Ramp, false, {kDefaults, kAmbient}},
    {116, 116, &Make<CPhysicallyBased2Standard>, C::Ramp, false, {kDefaults}},
    {117, 117, &Make<CLandscapeShader>, C::Ramp, false, {kDefaults}},
    {118, 118, &Make<CPhysicallyBasedLandscapeShader>, C::Ramp, false, {kDefaults, kAmbient}},
    {119, 119, &Make<CPhysicallyBased2Standard>, C::Ramp, false, {kDefaults}},
    {120, 120, &Make<CLandConstantColorShader>, C::Ramp, false, {kDefaults}},
    {121, 121, &Make<CGrassVertexDisplacementShader>, C::None, false, {}},
    {122, 122, &Make<CTree2WindShader>, C::None, false, {}},
    {123, 123, &Make<CSnowDeformShader>, C::None, false, {}},
    {124, 124, &Make<CFluidSSShader>, C::Ramp, false, {kDefaults}},
    {125, 125, &Make<CPBParticleManipulatorShader>, C::Ramp, false, {kDefaults}},
    {126, 126, &Make<COutlineShader>, C::None, false, {}},
    {127, 127, &Make<CWriteDepthShader>, C::RampThenBlock, false, {{S::WriteDepth, 0, 1}, kDefaults}},
    {128, 128, &Make<CWriteDepthShader>, C::RampThenBlock, false, {{S::WriteDepth, 0x400, 0}, kDefaults}},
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
                row.shadowMap = group.shadowMap;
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
