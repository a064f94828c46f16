#pragma once
// Object databases of the scene object and animation object families for fixtures: one
// object of every type with values whose effect a test can read back, and damaged variants
// whose creation must fail. Properties are named by their text (the type path hash of the
// name is the property's name hash) and typed as the types' tables declare them.
//
//   tools::ObjectDatabaseSpec db = tools::AnimationTypesDatabase();
//   // entry i: db.entries[i].nameHash, db.entries[i].typeHash, db.entries[i].properties
//   std::vector<uint8_t> bytes = tools::BuildObjectDatabase(db);
//
// Entries come in creation order: an object names only entries before it (by their name
// hash), so a reader that creates and names them one by one resolves every reference.

#include "tools/base/object_database_writer.h"

#include <cstdint>
#include <vector>

namespace tools {

/// Name hashes of the animation database's entries.
namespace animation_entries {
inline constexpr uint32_t kData = 0xA1DA7A00u;           ///< Model::Memory G1A data: joint 2 slides x 0 → 8 over 2 s
inline constexpr uint32_t kDefault = 0xA1DA7A01u;        ///< FrameCount 30, FPS 60: 0.5 s
inline constexpr uint32_t kAnimationParams = 0xA1DA7A02u;  ///< flag 1, loop at 0.75 s, offset 30 frames
inline constexpr uint32_t kBlendPlayer = 0xA1DA7A03u;    ///< data to data, BlendType 1
inline constexpr uint32_t kFaceData = 0xA1DA7A04u;       ///< ByteCode {1, 2, 3}
inline constexpr uint32_t kFace = 0xA1DA7A05u;           ///< ByteCode {9}, the face data
inline constexpr uint32_t kFullbodyIK = 0xA1DA7A06u;     ///< base and one per-link curve: the data
inline constexpr uint32_t kFootStamp = 0xA1DA7A07u;      ///< stamps {0, 10, 25}
inline constexpr uint32_t kGeneralFBIKController = 0xA1DA7A08u;  ///< 4 iterations
inline constexpr uint32_t kLinkTree = 0xA1DA7A09u;       ///< links {7, 8, 9}
inline constexpr uint32_t kMotionGraph = 0xA1DA7A0Au;    ///< the face data as its script code, no model
inline constexpr uint32_t kMultiplePlayer = 0xA1DA7A0Bu; ///< the data twice
inline constexpr uint32_t kScript = 0xA1DA7A0Cu;         ///< the face data as script code; 60 frames at 30: 2 s
inline constexpr uint32_t kSequentialPlayer = 0xA1DA7A0Du;  ///< the data twice: 4 s
inline constexpr uint32_t kSpecifiedFramePlayer = 0xA1DA7A0Eu;  ///< the data at 0.5 s
inline constexpr uint32_t kUniformlyAccelerated = 0xA1DA7A0Fu;  ///< FrameCount 120, FPS 60: 2 s
inline constexpr uint32_t kVisualizer = 0xA1DA7A10u;     ///< no values
} // namespace animation_entries

/// The model data object and one object of each of the sixteen animation object types.
ObjectDatabaseSpec AnimationTypesDatabase();
/// Entries whose creation fails: FPS 0 (Default, Script, UniformlyAccelerated), one foot
/// stamp, one link, a blend without destination, a missing animation, per-link arrays that
/// disagree, face data without its stream, a motion graph without its script code. The data
/// entry (kData) comes first, as above.
ObjectDatabaseSpec DamagedAnimationTypesDatabase();

/// Name hashes of the scene object database's entries.
namespace scene_entries {
inline constexpr uint32_t kEmpty = 0x5CE0E000u;          ///< WorldPosition (1, 2, 3)
inline constexpr uint32_t kCoordinate = 0x5CE0E001u;     ///< WorldScale (2, 2, 2)
inline constexpr uint32_t kGlobalEmpty = 0x5CE0E002u;    ///< no values
inline constexpr uint32_t kNull = 0x5CE0E003u;           ///< position (1, 2, 3), zero quaternion, scale (2, 0, 2)
inline constexpr uint32_t kRelease = 0x5CE0E004u;        ///< no values
inline constexpr uint32_t kColorBox = 0x5CE0E005u;       ///< Color 0x11223344
inline constexpr uint32_t kColorSphere = 0x5CE0E006u;    ///< Radius 5
inline constexpr uint32_t kGeometryScene = 0x5CE0E007u;  ///< Placeables {Null, a missing name, Empty}
inline constexpr uint32_t kGVDCollisionScene = 0x5CE0E008u;  ///< Placeables {Null}, GroupMask 6
inline constexpr uint32_t kUnionBox = 0x5CE0E009u;       ///< Placeables {Null, Empty}, AttachmentID 4
inline constexpr uint32_t kConstraint = 0x5CE0E00Au;     ///< perm 15, pin, flag 0xFF, type 2
inline constexpr uint32_t kProjectionMap = 0x5CE0E00Bu;  ///< SliceIndex 2, DrawType 3
inline constexpr uint32_t kOctree = 0x5CE0E00Cu;         ///< MaxPlaceables 100000 (clamped)
inline constexpr uint32_t kOctreeUpdatedContainer = 0x5CE0E00Du;
inline constexpr uint32_t kOctreeManager = 0x5CE0E00Eu;
inline constexpr uint32_t kStaticConstraintUtil = 0x5CE0E00Fu;  ///< the Null and the Constraint, ObjectID 5
inline constexpr uint32_t kVisibilitySetFlag = 0x5CE0E010u;     ///< Visible 1
inline constexpr uint32_t kVisibilitySet = 0x5CE0E011u;         ///< AutoClear 1, the flag
} // namespace scene_entries

/// One object of each of the eighteen scene object types.
ObjectDatabaseSpec SceneObjectTypesDatabase();
/// Entries whose creation fails: an Octree of scale 0.5, an Octree of 0 places, a
/// Constraint whose named gain is missing.
ObjectDatabaseSpec DamagedSceneObjectTypesDatabase();

} // namespace tools
