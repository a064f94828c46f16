// Object databases of the view types (see view_type_database_writer.h).

#include "tools/render/view_type_database_writer.h"

#include <vector>

namespace tools {

namespace view_type_database {

constexpr uint32_t kViewType = 0x97AF26FDu;
constexpr uint32_t kViewParamType = 0xB5EA88F0u;
constexpr uint32_t kCommonViewSettingType = 0xEF3D849Du;
constexpr uint32_t kPerspectiveCameraType = 0x23E7C64Eu;
constexpr uint32_t kSdfType = 0x71B26C2Fu;
constexpr uint32_t kMaterialTableType = 0xF6F3AFBDu;
constexpr uint32_t kOccluderUnitType = 0xDDD0E775u;
constexpr uint32_t kOcclusionManagerType = 0x36CE880Eu;

// Small buffers, so a test system's heap holds the View's four frames.
std::vector<PropertySpec> SmallBuffers(uint32_t block) {
    return {NamedU32("TempVertexBufferSize", {4096}), NamedU32("Temp4ByteIndexBufferSize", {1024}),
            NamedU32("Temp2ByteIndexBufferSize", {1024}), NamedU32("TempInstanceBufferSize", {2048}),
            NamedU32("TempBufferSize", {block}), NamedU32("MaxDisplaysetNum", {64}), NamedU32("MaxHairNum", {4})};
}

} // namespace view_type_database

using namespace view_type_database;

ObjectDatabaseSpec ViewTypesDatabase() {
    namespace e = view_entries;
    ObjectDatabaseSpec db;
    db.entries.push_back(InstanceEntry(e::kParamA, kViewParamType,
                                       {NamedF32("DetailCullingRef", {2.5f}), NamedU32("MaxLightNum", {8}),
                                        NamedBytes("AlphaPrimitiveSortMethod",
                                                   {1, 14, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15})}));
    db.entries.push_back(InstanceEntry(e::kParamB, kViewParamType, {}));
    for (uint32_t camera : {e::kCameraA, e::kCameraB, e::kCameraC}) {
        db.entries.push_back(InstanceEntry(camera, kPerspectiveCameraType, {}));
    }
    db.entries.push_back(InstanceEntry(e::kSetting, kCommonViewSettingType,
                                       {NamedU32("FrustumViewCullingType", {2}), NamedU32("EffectLightGroupID", {3})}));
    std::vector<PropertySpec> view = SmallBuffers(65536);
    view.push_back(NamedU32("ViewParamObjectNameHash", {e::kParamA, e::kParamB}));
    view.push_back(NamedU32("CameraObjectNameHash", {e::kCameraA, e::kCameraB, e::kCameraC}));
    db.entries.push_back(InstanceEntry(e::kView, kViewType, view));
    std::vector<PropertySpec> many = SmallBuffers(65536);
    many.push_back(NamedU32("ViewParamObjectNameHash", std::vector<uint32_t>(40, e::kParamA)));
    many.push_back(NamedU32("CameraObjectNameHash", std::vector<uint32_t>(40, e::kCameraA)));
    db.entries.push_back(InstanceEntry(e::kViewMany, kViewType, many));
    std::vector<PropertySpec> wrong = SmallBuffers(65536);
    wrong.push_back(NamedU32("ClusterNum", {4}));
    wrong.push_back(NamedS32("EffectParallelLightNum", {3}));
    db.entries.push_back(InstanceEntry(e::kViewWrongCodes, kViewType, wrong));
    db.entries.push_back(InstanceEntry(e::kViewSmallBlock, kViewType, SmallBuffers(4096)));
    db.entries.push_back(InstanceEntry(e::kSdf, kSdfType,
                                       {NamedU32("SDFUtilityShaderObjectNameHash", {1}),
                                        NamedU32("SDFOcclusionShaderObjectNameHash", {2}),
                                        NamedU32("ClusterBoxCullingShaderObjectNameHash", {3}),
                                        NamedU32("ObjectOcclusionShaderObjectNameHash", {4})}));
    db.entries.push_back(
        InstanceEntry(e::kMaterialTable, kMaterialTableType, {NamedU32("JXGLGBufferMaterialIDTableResourceHash", {0x1234})}));
    db.entries.push_back(InstanceEntry(e::kOccluderUnit, kOccluderUnitType, {NamedU32("NameHashArray", {5, 6})}));
    db.entries.push_back(InstanceEntry(e::kOcclusionManager, kOcclusionManagerType,
                                       {NamedU32("NameHashArray", {7}), NamedU32("TargetOccluderId", {9})}));
    return db;
}

} // namespace tools
