#pragma once
// Hashes the model placeable and its component types are known by: their own type paths,
// the types a model tests the objects it meets against, the fixed object names a create
// falls back to and the extra values it reads from a value list outside every table.

#include <cstdint>

namespace quon {

/// TypeInfo::Object::3D::Placeable::Model::WorldPQ, the model placeable.
inline constexpr std::uint32_t kModelPlaceableTypeHash = 0xC4B9B28Du;
/// TypeInfo::Object::3D::Placeable::Model, the folder type of the model family.
inline constexpr std::uint32_t kModelFolderTypeHash = 0xC5CDD5E0u;
/// TypeInfo::Object::3D::Placeable::Chain, the second parent (objects that attach as children).
inline constexpr std::uint32_t kPlaceableChainTypeHash = 0x6FF0B438u;

/// Component types beside the model.
inline constexpr std::uint32_t kClothCollisionTypeHash = 0x58562535u;
inline constexpr std::uint32_t kManipulateBoneTypeHash = 0x64DD27B6u;
inline constexpr std::uint32_t kModelIllusionParamsTypeHash = 0x658D05C8u;
inline constexpr std::uint32_t kModelRenderPartsSetTypeContainerTypeHash = 0x6C01215Eu;
inline constexpr std::uint32_t kModelPropertyAnimationTypeHash = 0xA1E036DEu;
inline constexpr std::uint32_t kModelPropertyTypeHash = 0xA9A72FFAu;
inline constexpr std::uint32_t kSortedContainerTypeHash = 0x1A10453Du;
inline constexpr std::uint32_t kInstancesContainerTypeHash = 0x188A7042u;

/// Types a model recognises among the objects it refers to.
inline constexpr std::uint32_t kDestructionModelDisplaysetTypeHash = 0x3EDE08EFu;
inline constexpr std::uint32_t kActiveHandlesTypeHash = 0xD6E52252u;
inline constexpr std::uint32_t kSequentialPlayerTypeHash = 0x11A85121u;
/// TypeInfo::Object::Animation::Util::BlendPlayer (the direction blend needs the model).
inline constexpr std::uint32_t kBlendPlayerObjectTypeHash = 0x7BDD07F3u;

/// Objects a create uses when the properties name none.
inline constexpr std::uint32_t kDefaultPhysicsSceneObjectHash = 0xF43035BEu;
inline constexpr std::uint32_t kFallbackDisplaysetObjectHash = 0x8611B1F0u;
inline constexpr std::uint32_t kCollisionVisualizerObjectHash = 0xC26A9D87u;
inline constexpr std::uint32_t kVisibilitySetObjectHash = 0x663A6507u;

/// Extra values found by name hash and element type in a model's value list.
inline constexpr std::uint32_t kPulseKeyValueHash = 0x49C620F7u;        ///< s32
inline constexpr std::uint32_t kPulseModeValueHash = 0x4A96FDA9u;       ///< s32
inline constexpr std::uint32_t kPulseTimingBValueHash = 0x22211C16u;    ///< f32
inline constexpr std::uint32_t kPulseParamsBValueHash = 0xFF59278Fu;    ///< f32
inline constexpr std::uint32_t kPulseTimingAValueHash = 0x830E0AFCu;    ///< f32
inline constexpr std::uint32_t kPulseParamsAValueHash = 0x000D20E3u;    ///< f32
inline constexpr std::uint32_t kAttachedTimeScaleValueHash = 0x96058F5Au;  ///< f32

/// Memory requester tag of model allocations.
inline constexpr std::uint16_t kModelRequesterTag = 0x3069;

} // namespace quon
