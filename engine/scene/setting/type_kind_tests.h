#pragma once
// Kind tests over type paths: whether a type info derives from (or is) one of the engine's
// well-known types, asked by walking the base hashes every type reports through the type
// registry. Any thread may ask once registration has closed.
//
//   if (quon::IsOrDerivesFromPlaceable(record->typeInfo, system)) ...   // a placeable
//   if (quon::IsKindOfPointLight(type, system)) ...                     // strictly derived
//
// A "derives from" test ignores the type's own hash; "is or derives from" also accepts it.
// Base hashes without a registered type info are compared but not walked further.

#include <cstdint>

namespace quon {

class CQuonSystem;
class ITypeInfo;

/// Target hashes of the kind tests (type path hashes).
inline constexpr std::uint32_t kShapeAnimationDataTypeHash = 0x2F1255DAu;   ///< ...::Animation::Data::Shape
inline constexpr std::uint32_t kPlaceableKindTypeHash = 0x3390F7D7u;        ///< TypeInfo::Object::3D::Placeable (kPlaceableTypeHash)
inline constexpr std::uint32_t kChainTypeHash = 0x6FF0B438u;                ///< ...::Placeable::Chain
inline constexpr std::uint32_t kEntityUnitTypeHash = 0xC48ECC39u;           ///< ...::Physics::EntityUnit
inline constexpr std::uint32_t kModelAnimationDataTypeHash = 0xD7806262u;   ///< ...::Animation::Data::Model
inline constexpr std::uint32_t kSoundEffectTypeHash = 0xBF58EEA6u;          ///< ...::Placeable::Sound::SoundEffect
inline constexpr std::uint32_t kAnimationParamsTypeHash = 0x788ACCCBu;      ///< ...::Animation::Util::AnimationParams
inline constexpr std::uint32_t kAreaWindTypeHash = 0x3CBF21A2u;             ///< ...::Placeable::Wind::Area
inline constexpr std::uint32_t kEffectDopeSheetTypeHash = 0xA99DFA37u;      ///< ...::DopeSheet::Effect
inline constexpr std::uint32_t kPlaceableEmptyTypeHash = 0x7B4B0CC4u;       ///< ...::Placeable::Empty
inline constexpr std::uint32_t kLODModelTypeHash = 0x7EDA1FC0u;             ///< ...::Displayset::LODModel
inline constexpr std::uint32_t kMaterialTypeHash = 0xA8F14404u;             ///< ...::Render::Material
inline constexpr std::uint32_t kDisplaysetModelTypeHash = 0xD40B3C8Fu;      ///< ...::Displayset::Model
inline constexpr std::uint32_t kModelDopeSheetTypeHash = 0x0FE035D1u;       ///< ...::DopeSheet::Model
inline constexpr std::uint32_t kFootstepGeneratorTypeHash = 0x38B68188u;    ///< ...::Generator::FootstepGenerator
inline constexpr std::uint32_t kShakeGeneratorTypeHash = 0x5A49C4CEu;       ///< ...::Generator::ShakeGenerator
inline constexpr std::uint32_t kSwingGeneratorTypeHash = 0x09754DD6u;       ///< ...::Generator::SwingGenerator
inline constexpr std::uint32_t kPhysicsSceneTypeHash = 0xE8C11C6Cu;         ///< ...::Physics::Scene
inline constexpr std::uint32_t kPointLightTypeHash = 0x0AB9B5DDu;           ///< ...::Placeable::Light::Point
inline constexpr std::uint32_t kPointWindTypeHash = 0xEFD13E9Fu;            ///< ...::Placeable::Wind::Point
inline constexpr std::uint32_t kSoundDopeSheetTypeHash = 0xD8004A77u;       ///< ...::DopeSheet::Sound
inline constexpr std::uint32_t kSpotLightTypeHash = 0x2D4D9F2Fu;            ///< ...::Placeable::Light::Spot
inline constexpr std::uint32_t kSpotWindTypeHash = 0x7D51E30Du;             ///< ...::Placeable::Wind::Spot
inline constexpr std::uint32_t kRenderStateTypeHash = 0x772ED4ECu;          ///< ...::Render::State
inline constexpr std::uint32_t kStaticTextureTypeHash = 0xFF7DBFD4u;        ///< ...::Render::Texture::Static

/// Whether some base of `type`, or a base of a base, has `target` (not the type itself).
bool DerivesFromTypeHash(ITypeInfo* type, CQuonSystem* system, std::uint32_t target);
/// DerivesFromTypeHash, or the type's own hash is `target`.
bool IsOrDerivesFromTypeHash(ITypeInfo* type, CQuonSystem* system, std::uint32_t target);

#define QUON_KIND_TEST(Name, Hash)                                              \
    /** Whether the type derives from the Name type. */                          \
    inline bool IsKindOf##Name(ITypeInfo* type, CQuonSystem* system) {           \
        return DerivesFromTypeHash(type, system, Hash);                          \
    }
#define QUON_KIND_TESTS(Name, Hash)                                             \
    QUON_KIND_TEST(Name, Hash)                                                  \
    /** Whether the type is, or derives from, the Name type. */                  \
    inline bool IsOrDerivesFrom##Name(ITypeInfo* type, CQuonSystem* system) {    \
        return IsOrDerivesFromTypeHash(type, system, Hash);                      \
    }

QUON_KIND_TESTS(ShapeAnimationData, kShapeAnimationDataTypeHash)
QUON_KIND_TESTS(Placeable, kPlaceableKindTypeHash)
QUON_KIND_TEST(Chain, kChainTypeHash)
QUON_KIND_TESTS(EntityUnit, kEntityUnitTypeHash)
QUON_KIND_TEST(ModelAnimationData, kModelAnimationDataTypeHash)
QUON_KIND_TEST(SoundEffect, kSoundEffectTypeHash)
QUON_KIND_TESTS(AnimationParams, kAnimationParamsTypeHash)
QUON_KIND_TESTS(AreaWind, kAreaWindTypeHash)
QUON_KIND_TESTS(EffectDopeSheet, kEffectDopeSheetTypeHash)
QUON_KIND_TESTS(Empty, kPlaceableEmptyTypeHash)
QUON_KIND_TESTS(LODModel, kLODModelTypeHash)
QUON_KIND_TEST(Material, kMaterialTypeHash)
QUON_KIND_TESTS(Model, kDisplaysetModelTypeHash)
QUON_KIND_TEST(ModelDopeSheet, kModelDopeSheetTypeHash)
QUON_KIND_TEST(FootstepGenerator, kFootstepGeneratorTypeHash)
QUON_KIND_TEST(ShakeGenerator, kShakeGeneratorTypeHash)
QUON_KIND_TEST(SwingGenerator, kSwingGeneratorTypeHash)
QUON_KIND_TEST(Scene, kPhysicsSceneTypeHash)
QUON_KIND_TEST(PointLight, kPointLightTypeHash)
QUON_KIND_TESTS(PointWind, kPointWindTypeHash)
QUON_KIND_TEST(SoundDopeSheet, kSoundDopeSheetTypeHash)
QUON_KIND_TEST(SpotLight, kSpotLightTypeHash)
QUON_KIND_TESTS(SpotWind, kSpotWindTypeHash)
QUON_KIND_TEST(RenderState, kRenderStateTypeHash)
QUON_KIND_TEST(StaticTexture, kStaticTextureTypeHash)

#undef QUON_KIND_TESTS
#undef QUON_KIND_TEST

} // namespace quon
