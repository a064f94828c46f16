// The seventeen animation type infos and their registration steps.

#include "engine/scene/anim/player/animation_types.h"

#include "engine/scene/anim/animation_data_runtime.h"

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/anim/player/animation_object_type_info.h"
#include "engine/scene/anim/player/animation_property_tables.h"
#include "engine/scene/anim/player/blend_player.h"
#include "engine/scene/anim/player/motion_noise_set.h"
#include "engine/scene/anim/player/sequential_player.h"
#include "engine/scene/anim/player/simple_players.h"
#include "engine/scene/anim/player/util_objects.h"

namespace quon {

namespace animation_types {

namespace t = animation_tables;
constexpr std::uint32_t kUtil = kAnimationUtilTypeHash;
constexpr std::uint32_t kModel = kModelAnimationTypeHash;

template <class Object, bool Model>
using TypeInfo = TAnimationObjectTypeInfo<Object, Model>;

TypeInfo<CAnimationParamsObject, false> s_animationParams{"AnimationParams", kAnimationParamsTypeHash, kUtil, 0,
                                                          t::kAnimationParams};
TypeInfo<CBlendAnimationPlayerObject, true> s_blendPlayer{"BlendPlayer", kBlendPlayerTypeHash, kUtil, kModel,
                                                          t::kBlendPlayer};
TypeInfo<CDefaultAnimationPlayerObject, true> s_default{"Default", kDefaultPlayerTypeHash, kUtil, kModel, t::kDefault};
TypeInfo<CFaceAnimationPlayerObject, true> s_face{"Face", kFaceTypeHash, kUtil, kModel, t::kFace};
TypeInfo<CFullbodyIKAnimationPlayerObject, true> s_fullbodyIK{"FullbodyIK", kFullbodyIKTypeHash, kUtil, kModel,
                                                              t::kFullbodyIK};
TypeInfo<CLinkTreeObject, false> s_linkTree{"LinkTree", kLinkTreeTypeHash, kUtil, 0, t::kLinkTree};
TypeInfo<CFootStampObject, false> s_footStamp{"FootStamp", kFootStampTypeHash, kUtil, 0, t::kFootStamp};
TypeInfo<CGeneralFBIKControllerObject, false> s_generalFBIK{"GeneralFBIKController", kGeneralFBIKControllerTypeHash,
                                                             kUtil, 0, t::kGeneralFBIKController};
TypeInfo<CMotionGraphAnimationPlayerObject, true> s_motionGraph{"MotionGraph", kMotionGraphTypeHash, kUtil, kModel,
                                                                t::kMotionGraph};
TypeInfo<CMultipleAnimationPlayerObject, true> s_multiple{"MultiplePlayer", kMultiplePlayerTypeHash, kUtil, kModel,
                                                          t::kMultiplePlayer};
TypeInfo<CScriptAnimationPlayerObject, true> s_script{"Script", kScriptPlayerTypeHash, kUtil, kModel, t::kScript};
TypeInfo<CSequentialAnimationPlayerObject, true> s_sequential{"SequentialPlayer", kSequentialPlayerTypeHash, kUtil,
                                                              kModel, t::kSequentialPlayer};
TypeInfo<CSpecifiedFrameAnimationPlayerObject, true> s_specifiedFrame{
    "SpecifiedFramePlayer", kSpecifiedFramePlayerTypeHash, kUtil, kModel, t::kSpecifiedFramePlayer};
TypeInfo<CUniformlyAcceleratedAnimationPlayerObject, true> s_uniform{
    "UniformlyAccelerated", kUniformlyAcceleratedTypeHash, kUtil, kModel, t::kUniformlyAccelerated};
TypeInfo<CFaceDataObject, false> s_faceData{"FaceData", kFaceDataTypeHash, kAnimationFolderTypeHash, 0, t::kFaceData};
TypeInfo<CVisualizerObject, false> s_visualizer{"Visualizer", kVisualizerTypeHash, kAnimationRTRigTypeHash, 0, {}};

ITypeInfo* const kAll[] = {&s_animationParams, &s_blendPlayer,  &s_default,    &s_face,           &s_fullbodyIK,
                           &s_linkTree,        &s_footStamp,    &s_generalFBIK, &s_motionGraph,   &s_multiple,
                           &s_script,          &s_sequential,   &s_specifiedFrame, &s_uniform,    &s_faceData,
                           &s_visualizer,      GetMotionNoiseSetTypeInfo()};

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    for (ITypeInfo* type : kAll) {
        if (type->GetHash() == step.hash) return RegisterTypeInfo(system, step.hash, type);
    }
    return false;
}

} // namespace animation_types

IObjectTypeInfo* GetAnimationTypeInfo(std::uint32_t hash) {
    for (ITypeInfo* type : animation_types::kAll) {
        if (type->GetHash() == hash) return dynamic_cast<IObjectTypeInfo*>(type);
    }
    return nullptr;
}

ITypeInfo* const* GetAnimationTypeInfos(std::uint32_t* count) {
    *count = static_cast<std::uint32_t>(std::size(animation_types::kAll));
    return animation_types::kAll;
}

std::uint32_t InstallAnimationTypeRegistrationSteps() {
    // The data types registered beside these read their blocks through the runtime.
    InstallAnimationDataRuntime();
    std::uint32_t installed = 0;
    for (ITypeInfo* type : animation_types::kAll) {
        installed += SetTypeRegistrationStep(type->GetHash(), animation_types::RegisterStep) ? 1u : 0u;
    }
    return installed;
}

} // namespace quon
