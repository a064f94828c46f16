#pragma once
// Object databases of the seven view types for fixtures: a View with two ViewParams and three
// cameras (two sub-views), a View over 40 pairs (32 sub-views), a View whose values carry wrong
// type codes (their absent values apply), a View whose per-frame block is below its fixed
// tables (creation fails), and one object of each other view type.
//
//   tools::ObjectDatabaseSpec db = tools::ViewTypesDatabase();

#include "tools/base/object_database_writer.h"

#include <cstdint>

namespace tools {

namespace view_entries {
inline constexpr uint32_t kParamA = 0x71E30000u;     ///< DetailCullingRef 2.5, MaxLightNum 8, alpha methods {1, 14}
inline constexpr uint32_t kParamB = 0x71E30001u;     ///< no values
inline constexpr uint32_t kCameraA = 0x71E30002u;    ///< Perspective cameras without values
inline constexpr uint32_t kCameraB = 0x71E30003u;
inline constexpr uint32_t kCameraC = 0x71E30004u;
inline constexpr uint32_t kSetting = 0x71E30005u;    ///< CommonViewSetting: FrustumViewCullingType 2, EffectLightGroupID 3
inline constexpr uint32_t kView = 0x71E30006u;       ///< params {A, B}, cameras {A, B, C}, a 64 KiB block
inline constexpr uint32_t kViewMany = 0x71E30007u;   ///< 40 pairs of (A, A)
inline constexpr uint32_t kViewWrongCodes = 0x71E30008u;  ///< ClusterNum of one element, MaxHairNum as s32
inline constexpr uint32_t kViewSmallBlock = 0x71E30009u;  ///< TempBufferSize 4096: below the fixed tables
inline constexpr uint32_t kSdf = 0x71E3000Au;        ///< the four shader hashes 1..4
inline constexpr uint32_t kMaterialTable = 0x71E3000Bu;  ///< resource hash 0x1234
inline constexpr uint32_t kOccluderUnit = 0x71E3000Cu;   ///< NameHashArray {5, 6}
inline constexpr uint32_t kOcclusionManager = 0x71E3000Du;  ///< NameHashArray {7}, TargetOccluderId 9
} // namespace view_entries

/// The view type database above, in creation order.
ObjectDatabaseSpec ViewTypesDatabase();

} // namespace tools
