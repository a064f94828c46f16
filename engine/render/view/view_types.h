#pragma once
// The seven object types of a view as the type registry sees them: "View", "ViewParam",
// "SignedDistanceField", "CommonViewSetting", "GBufferMaterialIDTable", "OccluderUnit" and
// "OcclusionCullingManager". Each type info is built once and answers its property list, its
// member descriptors, its hashes and its creation from database values; the "View" type's
// creation builds a CViewObject (view_object.h). The "CommonViewSetting" type info keeps the
// last created setting's values, where View creation and the render code read them.
//
//   quon::InstallViewTypeRegistrationSteps();      // before the start-up registration runs
//   quon::IObjectTypeInfo* view = quon::GetViewTypeInfo(quon::E_ViewTypeView);
//
// Every descriptor's annotation points at one shared empty text.

#include "engine/core/object/type_info.h"
#include "engine/render/view/common_view_setting.h"

#include <cstdint>
#include <span>

namespace quon {

class CViewObject;

/// The seven view types, in catalogue order of this header.
enum EViewType : std::uint32_t {
    E_ViewTypeView,
    E_ViewTypeViewParam,
    E_ViewTypeSignedDistanceField,
    E_ViewTypeCommonViewSetting,
    E_ViewTypeGBufferMaterialIDTable,
    E_ViewTypeOccluderUnit,
    E_ViewTypeOcclusionCullingManager,
    E_ViewTypeCount,
};

inline constexpr std::uint32_t kViewTypeHash = 0x97AF26FDu;                  ///< TypeInfo::Object::3D::View
inline constexpr std::uint32_t kViewParamTypeHash = 0xB5EA88F0u;
inline constexpr std::uint32_t kSignedDistanceFieldTypeHash = 0x71B26C2Fu;
inline constexpr std::uint32_t kCommonViewSettingTypeHash = 0xEF3D849Du;
inline constexpr std::uint32_t kGBufferMaterialIDTableTypeHash = 0xF6F3AFBDu;
inline constexpr std::uint32_t kOccluderUnitTypeHash = 0xDDD0E775u;
inline constexpr std::uint32_t kOcclusionCullingManagerTypeHash = 0x36CE880Eu;
inline constexpr std::uint32_t kRenderViewCategoryTypeHash = 0x0996EDC2u;    ///< TypeInfo::Object::Render::View

/// Most sub-views a View holds.
inline constexpr std::uint32_t kMaxSubViews = 32;

/// One row of a property or member list.
struct SViewPropertyRow {
    const char* name;
    std::uint32_t typeCode;  ///< element type << 24 | count (0: a variable-length list)
    std::uint32_t offset;    ///< member rows: byte offset in the instance or its record
};

/// The record of a ViewParam object (fields in memory order).
struct SViewParamRecord {
    float detailCullingRef = 0.0f;
    std::uint32_t maxLightNum = 1024;
    std::uint32_t parallelSortLightUnitNum = 128;
    std::uint32_t parallelSortPrimitiveUnitNum = 128;
    std::uint8_t opaqueSortMethods[15] = {14, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    std::uint8_t alphaSortMethods[15] = {14, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    std::uint8_t shadowSortMethods[15] = {14, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
};

/// The values of a View's 53 properties after the absent values were applied.
struct SViewProperties {
    const std::uint32_t* viewParamHashes = nullptr;
    const std::uint32_t* cameraHashes = nullptr;
    std::uint32_t pairCount = 0;  ///< min of both list lengths and 32; 0 when either is absent
    std::uint32_t words[53] = {};  ///< scalar u32/s32/f32 properties by index (bit patterns)
    std::uint32_t clusterNum[3] = {};
    std::uint32_t tileNum[2] = {};
    std::uint32_t clusterDecalNum[3] = {};
    float shadowElevationClamp[2] = {-90.0f, 90.0f};
    std::uint32_t sdfInstanceCount = 0;  ///< from the common setting, else 8 x "ClusterMaxSDFNum"
};

/// The type info of `type`.
IObjectTypeInfo* GetViewTypeInfo(EViewType type);
/// The common setting kept by the CommonViewSetting type info (its record defaults until such
/// an object is created).
SCommonViewSetting* GetTypeCommonViewSetting();
/// Reads a View's property values with their absent values and the common setting's overrides.
SViewProperties ReadViewProperties(const PropertyValueList* values, const SCommonViewSetting* common);
/// Reads a ViewParam record.
SViewParamRecord ReadViewParamRecord(const PropertyValueList* values);

/// Installs the registration steps of the seven types where no other step is installed
/// (answers how many); removes them.
std::uint32_t InstallViewTypeRegistrationSteps();
void RemoveViewTypeRegistrationSteps();

} // namespace quon
