#pragma once
// What each of the 128 named 3D shader kinds makes and does: the shader class its maker
// builds, the steps its binding applies to the new shader, the clean-up its destroy runs and
// whether it is a shadow-map kind. One row per kind, in registration order.
//
//   const SShaderKindRow& row = ShaderKindRow(32);           // "PhysicallyBasedTRCPMetal"
//   row.steps[1]                                              // {Switch, 0, 3}: switch 0 = t

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
class CShader;
class CShaderContext;
class CShaderPackage;
class CShadowmapInitializer;
class IMemoryAllocator;
enum class EShadowmapForm : std::uint8_t;
} // namespace jxgl

namespace quon::impl_jxgl {

/// One step of a binding configuration.
enum class EKindBindStep : std::uint8_t {
    End,            ///< no more steps
    Defaults,       ///< SetShaderMaterialDefaults
    ControlBlock,   ///< the 16-byte render-state control block with words a and b
    Switch,         ///< static switch a = b
    Ambient,        ///< the renderer's shared ambient parameter object
    Wind,           ///< the tree wind defaults
    FlagBytes,      ///< flag bytes 1, 0, 1
    CurvatureSkin,  ///< the curvature look-up texture as usage 128
    WriteDepth,     ///< control block {2, a | 0x100 when the package's flag word is set}; b: stop deriving switch 0
    PicturePane,    ///< pane system slot; the three pane work textures
    BlurPane,       ///< pane work-target size (0, 0), device and system slots; a one-slot binding table
    RadialBlurPane, ///< a one-slot binding table; pane system slot
};

/// What a kind's destroy does with its shader before the render state goes.
enum class EKindCleanup : std::uint8_t {
    Ramp,            ///< the ramp features' textures
    None,
    CurvatureSkin,   ///< the curvature texture's usage and reference, then Ramp
    RampThenBlock,   ///< Ramp, then the control block given back
    BlockThenRamp,
    PicturePane,     ///< the pane work textures released
    BlurPane,        ///< the shader's binding table released
    RadialBlurPane,
};

struct SKindBindStepEntry {
    EKindBindStep op = EKindBindStep::End;
    std::int32_t a = 0;
    std::int32_t b = 0;
};

/// A class maker: CreateShaderInstance<T> over the package (whose reference it consumes).
using KindShaderMaker = jxgl::CShader* (*)(jxgl::CGraphicsDevice* device, jxgl::CShaderPackage* package,
                                           jxgl::IMemoryAllocator* allocator, jxgl::CShaderContext* context);

/// A shadow-map class maker: CreateShadowmapShaderInstance<T> with the kind's initializer
/// (the package and initializer references stay the caller's).
using KindShadowShaderMaker = jxgl::CShader* (*)(jxgl::CGraphicsDevice* device, jxgl::CShaderPackage* package,
                                                 jxgl::CShadowmapInitializer* init, jxgl::IMemoryAllocator* allocator,
                                                 jxgl::CShaderContext* context);

struct SShaderKindRow {
    static constexpr std::uint32_t kMaxSteps = 6;
    KindShaderMaker maker = nullptr;
    EKindCleanup cleanup = EKindCleanup::Ramp;
    bool shadowMap = false;
    KindShadowShaderMaker shadowMaker = nullptr;
    jxgl::EShadowmapForm shadowForm{};  ///< the initializer form of a shadow-map kind
    SKindBindStepEntry steps[kMaxSteps] = {};
};

/// The row of kind `index` (0..127, registration order), with k (Standard 0, Metal 1, Both 2)
/// and t (TRBR 0, TRFR 1, TRLC 2, TRCP 3) taken from its name; null past the table.
const SShaderKindRow* ShaderKindRow(std::uint32_t index);

/// Name hash of the curvature-skin look-up texture object.
inline constexpr std::uint32_t kCurvatureSkinTextureName = 0xB5A2E543u;
/// Texture usage of the curvature-skin texture ("Shader0").
inline constexpr std::uint32_t kCurvatureSkinUsage = 128;

} // namespace quon::impl_jxgl
