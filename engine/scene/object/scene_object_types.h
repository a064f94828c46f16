#pragma once
// The type infos of the generic scene objects (scene_objects.h): GlobalEmpty, Null, Release,
// ColorBox, ColorSphere, GeometryScene, GVDCollisionScene, UnionBox, Constraint,
// ProjectionMap, Octree, OctreeUpdatedContainer (placeables), and OctreeManager,
// StaticConstraintUtil, VisibilitySetFlag, VisibilitySet (plain objects under
// TypeInfo::Object::3D). One table row per type: name, hash, property table, set-up steps,
// member descriptors and write-back, and its create and destroy.
//
//   quon::InstallSceneObjectTypeRegistrationSteps();    // before the start-up registration
//   quon::IObjectTypeInfo* null = quon::GetSceneObjectTypeInfo(quon::kNullTypeHash);
//
// Failed creates give back every object they kept and every byte they took.

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

inline constexpr std::uint32_t kGlobalEmptyTypeHash = 0x94D04521u;
inline constexpr std::uint32_t kNullTypeHash = 0x603A7CD0u;
inline constexpr std::uint32_t kReleaseTypeHash = 0xD56988BEu;
inline constexpr std::uint32_t kColorBoxTypeHash = 0xC870838Fu;
inline constexpr std::uint32_t kColorSphereTypeHash = 0xE93EB6C7u;
inline constexpr std::uint32_t kGeometrySceneTypeHash = 0x8F601AB1u;
inline constexpr std::uint32_t kGVDCollisionSceneTypeHash = 0x82CB14E6u;
inline constexpr std::uint32_t kUnionBoxTypeHash = 0x30736F3Bu;
inline constexpr std::uint32_t kConstraintTypeHash = 0x1236947Au;
inline constexpr std::uint32_t kProjectionMapTypeHash = 0x5F98C084u;
inline constexpr std::uint32_t kOctreeTypeHash = 0x2C012245u;
inline constexpr std::uint32_t kOctreeUpdatedContainerTypeHash = 0x5E6109DFu;
inline constexpr std::uint32_t kOctreeManagerTypeHash = 0x29B5E2DDu;
inline constexpr std::uint32_t kStaticConstraintUtilTypeHash = 0x8F1100E5u;
inline constexpr std::uint32_t kVisibilitySetFlagTypeHash = 0x74B0F49Cu;
inline constexpr std::uint32_t kVisibilitySetTypeHash = 0xCF8972E8u;

/// Octree limits: MaxPlaceables is kept at or below this.
inline constexpr std::uint32_t kOctreeMaxPlaceables = 0xFFFDu;

/// The type info registered under `hash` (one of the sixteen), or null.
IObjectTypeInfo* GetSceneObjectTypeInfo(std::uint32_t hash);
/// The sixteen in table order; `count` receives the number.
IObjectTypeInfo* const* GetSceneObjectTypeInfos(std::uint32_t* count);
/// Installs their registration steps; answers how many were installed.
std::uint32_t InstallSceneObjectTypeRegistrationSteps();

} // namespace quon
