// Object databases of the scene object and animation object families (see
// scene_type_database_writer.h).

#include "tools/scene/scene_type_database_writer.h"

#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/scene/anim/player/animation_types.h"
#include "engine/scene/object/scene_object_types.h"
#include "engine/scene/placeable/empty_type_info.h"
#include "tools/anim/g1a_writer.h"

#include <cstring>

namespace tools {

namespace scene_type_database_writer {

// The model data every player of the animation database plays: joint 2 slides along x from
// 0 to 8 over 2 s (kind 4, one raw segment per curve).
std::vector<uint8_t> SlideG1A() {
    const G1ACurveKeys zero{{2.0f}, {}, {0.0f, 0.0f, 0.0f, 0.0f}};
    const G1ACurveKeys one{{2.0f}, {}, {0.0f, 0.0f, 0.0f, 1.0f}};
    const G1ACurveKeys slide{{2.0f}, {}, {0.0f, 0.0f, 8.0f, 0.0f}};
    return WriteG1A({G1AChannel{2, 4, {zero, zero, zero, one, slide, zero, zero}}}, 2.0f, 0);
}

ObjectEntrySpec DataEntry() {
    return InstanceEntry(animation_entries::kData, quon::impl_jxgl::kModelMemoryAnimationDataHash,
                         {NamedBytes("ByteCode", SlideG1A())});
}

int32_t FloatBits(float f) {
    int32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return bits;
}

} // namespace scene_type_database_writer

ObjectDatabaseSpec AnimationTypesDatabase() {
    using namespace animation_entries;
    const uint32_t data = kData;
    ObjectDatabaseSpec db;
    auto add = [&](uint32_t name, uint32_t type, std::vector<PropertySpec> properties) {
        db.entries.push_back(InstanceEntry(name, type, std::move(properties)));
    };
    db.entries.push_back(scene_type_database_writer::DataEntry());
    add(kDefault, quon::kDefaultPlayerTypeHash, {NamedU32("FrameCount", {30}), NamedU32("FPS", {60})});
    add(kAnimationParams, quon::kAnimationParamsTypeHash,
        {NamedU32("AnimationFlag", {1}), NamedS32("LoopPosition", {scene_type_database_writer::FloatBits(0.75f)}),
         NamedF32("FrameOffset", {30.0f})});
    add(kBlendPlayer, quon::kBlendPlayerTypeHash,
        {NamedU32("SrcAnimationDataObjectNameHash", {data}), NamedU32("DstAnimationDataObjectNameHash", {data}),
         NamedU32("BlendType", {1})});
    add(kFaceData, quon::kFaceDataTypeHash, {NamedBytes("ByteCode", {1, 2, 3})});
    add(kFace, quon::kFaceTypeHash, {NamedBytes("ByteCode", {9}), NamedU32("FaceDataObjectNameHash", {kFaceData})});
    add(kFullbodyIK, quon::kFullbodyIKTypeHash,
        {NamedU32("BaseAnimationDataObjectNameHash", {data}), NamedU32("ByLinkFCurveAnimationDataObjectNameHash", {data}),
         NamedU32("FCurveAnimation2LinkID", {3}), NamedU32("FCurveAnimation2ConstraintFlag", {1})});
    add(kFootStamp, quon::kFootStampTypeHash,
        {NamedF32("StampFrameArray", {0, 10, 25}), NamedF32("FootPositionArray", {1, 2, 3, 4, 6, 8, 5, 5, 5})});
    add(kGeneralFBIKController, quon::kGeneralFBIKControllerTypeHash,
        {NamedU32("IterationNum", {4}), NamedF32("FootToToeOffset", {1, 2, 3, 4})});
    add(kLinkTree, quon::kLinkTreeTypeHash, {NamedU32("LinkTreeType", {1}), NamedU32("ObjectIDArray", {7, 8, 9})});
    // Any object stands in for the script code object here.
    add(kMotionGraph, quon::kMotionGraphTypeHash, {NamedU32("ScriptCodeObjectNameHash", {kFaceData})});
    add(kMultiplePlayer, quon::kMultiplePlayerTypeHash, {NamedU32("AnimationDataObjectNameHashArray", {data, data})});
    add(kScript, quon::kScriptPlayerTypeHash,
        {NamedU32("ScriptCodeObjectNameHash", {kFaceData}), NamedU32("FrameCount", {60}), NamedU32("FPS", {30})});
    add(kSequentialPlayer, quon::kSequentialPlayerTypeHash,
        {NamedU32("AnimationDataObjectNameHashArray", {data, data})});
    add(kSpecifiedFramePlayer, quon::kSpecifiedFramePlayerTypeHash,
        {NamedU32("AnimationDataObjectNameHash", {data}), NamedF32("SpecifiedFrame", {0.5f})});
    add(kUniformlyAccelerated, quon::kUniformlyAcceleratedTypeHash,
        {NamedF32("Acceleration", {0, -980, 0}), NamedF32("InitialVelocity", {10}), NamedU32("FrameCount", {120}),
         NamedU32("FPS", {60})});
    add(kVisualizer, quon::kVisualizerTypeHash, {});
    return db;
}

ObjectDatabaseSpec DamagedAnimationTypesDatabase() {
    using namespace animation_entries;
    const uint32_t data = kData;
    const uint32_t missing = 0xA1DA7AFFu;
    ObjectDatabaseSpec db;
    uint32_t name = 0xA1DA7B00u;
    auto add = [&](uint32_t type, std::vector<PropertySpec> properties) {
        db.entries.push_back(InstanceEntry(name++, type, std::move(properties)));
    };
    db.entries.push_back(scene_type_database_writer::DataEntry());
    add(quon::kDefaultPlayerTypeHash, {NamedU32("FPS", {0})});
    add(quon::kScriptPlayerTypeHash, {NamedU32("FPS", {0})});
    add(quon::kUniformlyAcceleratedTypeHash, {NamedU32("FPS", {0})});
    add(quon::kFootStampTypeHash, {NamedF32("StampFrameArray", {4})});
    add(quon::kLinkTreeTypeHash, {NamedU32("ObjectIDArray", {7})});
    add(quon::kBlendPlayerTypeHash, {NamedU32("SrcAnimationDataObjectNameHash", {data})});
    add(quon::kSpecifiedFramePlayerTypeHash, {NamedU32("AnimationDataObjectNameHash", {missing})});
    add(quon::kFullbodyIKTypeHash,
        {NamedU32("BaseAnimationDataObjectNameHash", {data}), NamedU32("ByLinkFCurveAnimationDataObjectNameHash", {data}),
         NamedU32("FCurveAnimation2LinkID", {1, 2}), NamedU32("FCurveAnimation2ConstraintFlag", {0})});
    add(quon::kFaceDataTypeHash, {});
    add(quon::kMotionGraphTypeHash, {});
    return db;
}

ObjectDatabaseSpec SceneObjectTypesDatabase() {
    using namespace scene_entries;
    ObjectDatabaseSpec db;
    auto add = [&](uint32_t name, uint32_t type, std::vector<PropertySpec> properties) {
        db.entries.push_back(InstanceEntry(name, type, std::move(properties)));
    };
    add(kEmpty, quon::kEmptyPlaceableTypeHash, {NamedF32("WorldPosition", {1, 2, 3})});
    add(kCoordinate, quon::kCoordinateTypeHash, {NamedF32("WorldScale", {2, 2, 2})});
    add(kGlobalEmpty, quon::kGlobalEmptyTypeHash, {});
    add(kNull, quon::kNullTypeHash,
        {NamedF32("WorldPosition", {1, 2, 3}), NamedF32("WorldQuaternion", {0, 0, 0, 0}), NamedF32("WorldScale", {2, 0, 2})});
    add(kRelease, quon::kReleaseTypeHash, {});
    add(kColorBox, quon::kColorBoxTypeHash, {NamedU32("Color", {0x11223344u})});
    add(kColorSphere, quon::kColorSphereTypeHash, {NamedF32("Radius", {5})});
    add(kGeometryScene, quon::kGeometrySceneTypeHash, {NamedU32("Placeables", {kNull, 0x5CE0E0FFu, kEmpty})});
    add(kGVDCollisionScene, quon::kGVDCollisionSceneTypeHash, {NamedU32("Placeables", {kNull}), NamedU32("GroupMask", {6})});
    add(kUnionBox, quon::kUnionBoxTypeHash, {NamedU32("Placeables", {kNull, kEmpty}), NamedS32("AttachmentID", {4})});
    add(kConstraint, quon::kConstraintTypeHash,
        {NamedU32("ConstraintAxisPerm", {15}), NamedBytes("ConstraintIsPin", {1}), NamedU32("ConstraintFlag", {0xFF}),
         NamedU32("ConstraintType", {2})});
    add(kProjectionMap, quon::kProjectionMapTypeHash, {NamedF32("SliceIndex", {2}), NamedBytes("DrawType", {3})});
    add(kOctree, quon::kOctreeTypeHash, {NamedU32("MaxPlaceables", {100000})});
    add(kOctreeUpdatedContainer, quon::kOctreeUpdatedContainerTypeHash, {});
    add(kOctreeManager, quon::kOctreeManagerTypeHash, {});
    add(kStaticConstraintUtil, quon::kStaticConstraintUtilTypeHash,
        {NamedU32("PlaceableObjectNameHash", {kNull}), NamedU32("ConstraintObjectNameHash", {kConstraint}),
         NamedS32("ObjectID", {5})});
    add(kVisibilitySetFlag, quon::kVisibilitySetFlagTypeHash, {NamedU32("Visible", {1})});
    add(kVisibilitySet, quon::kVisibilitySetTypeHash,
        {NamedU32("AutoClear", {1}), NamedU32("VisibilitySetFlags", {kVisibilitySetFlag})});
    return db;
}

ObjectDatabaseSpec DamagedSceneObjectTypesDatabase() {
    ObjectDatabaseSpec db;
    db.entries.push_back(InstanceEntry(0x5CE0E100u, quon::kOctreeTypeHash, {NamedF32("WorldScale", {0.5f, 1, 1})}));
    db.entries.push_back(InstanceEntry(0x5CE0E101u, quon::kOctreeTypeHash, {NamedU32("MaxPlaceables", {0})}));
    db.entries.push_back(InstanceEntry(0x5CE0E102u, quon::kConstraintTypeHash,
                                       {NamedU32("PositionGainObjectNameHash", {scene_entries::kNull}),
                                        NamedU32("OrientationGainObjectNameHash", {0x5CE0E1FFu})}));
    return db;
}

} // namespace tools
