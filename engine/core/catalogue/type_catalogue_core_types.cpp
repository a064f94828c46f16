// The catalogued types engine/core implements itself: their rows register the real type
// info in place of the placeholder. A subsystem in engine/core that implements another
// catalogued type adds its row here; subsystems above engine/core install theirs with
// SetTypeRegistrationStep.

#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/core/data/animation/array_list_type_info.h"
#include "engine/core/data/curve/curve_object.h"
#include "engine/core/data/curve/curve_value_object.h"
#include "engine/core/database/data_file_types.h"
#include "engine/core/data/graph/graph_file_type_info.h"
#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/data/rig/rig_validator.h"
#include "engine/core/task/stack_object.h"
#include "engine/core/data/graph/task_graph_types.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_path_hash.h"

#include <iterator>

namespace quon {
namespace {

// A type info built once by default construction.
template <class T>
bool StaticStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    static T s_type;
    return RegisterTypeInfo(system, step.hash, &s_type);
}

// A type info some other engine-core code already owns, reached through its accessor.
template <auto Accessor>
bool AccessorStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    return RegisterTypeInfo(system, step.hash, Accessor());
}

template <std::uint32_t Count>
bool CurveValueStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    static CFCurveValueTypeInfo s_type(Count);
    return RegisterTypeInfo(system, step.hash, &s_type);
}

struct SCoreType {
    std::uint32_t hash;
    TypeRegistrationStep step;
};

const SCoreType kCoreTypes[] = {
    {kNameDatabaseFileTypeHash, &StaticStep<CNameDatabaseFileTypeInfo>},
    {kObjectDatabaseFileTypeHash, &StaticStep<CObjectDatabaseFileTypeInfo>},
    {CRenderGraphFileTypeInfo::kHash, &StaticStep<CRenderGraphFileTypeInfo>},
    {CCsvFileTypeInfo::kHash, &StaticStep<CCsvFileTypeInfo>},
    {CBinaryFileTypeInfo::kHash, &StaticStep<CBinaryFileTypeInfo>},
    {kEmptyTypeHash, &StaticStep<CEmptyObjectTypeInfo>},
    {kFolderTypeHash, &StaticStep<CFolderTypeInfo>},
    {kRenderGraphTypeHash, &StaticStep<CRenderGraphTypeInfo>},
    {kSceneDatabaseTypeHash, &StaticStep<CSceneDatabaseTypeInfo>},
    {0xBB29546Eu, &AccessorStep<&GetStackObjectTypeInfo>},  // TypeInfo::Object::Container::Stack
    {kEmptyTaskNodeTypeHash, &AccessorStep<&GetEmptyTaskNodeTypeInfo>},
    {kBeginEmptyTaskNodeTypeHash, &AccessorStep<&GetBeginEmptyTaskNodeTypeInfo>},
    {kEndEmptyTaskNodeTypeHash, &AccessorStep<&GetEndEmptyTaskNodeTypeInfo>},
    {CFCurveTypeInfo::kHash, &StaticStep<CFCurveTypeInfo>},
    {0xB1D45D29u, &CurveValueStep<1>},  // TypeInfo::Object::Animation::Util::FCurveValue
    {0xFB67FAB7u, &CurveValueStep<2>},  // ...::FCurveValue2
    {0x35329C96u, &CurveValueStep<3>},  // ...::FCurveValue3
    {CValidatorTypeInfo::kHash, &StaticStep<CValidatorTypeInfo>},
    {kResourceKeeperTypeHash, &StaticStep<CResourceKeeperTypeInfo>},
    {kTaskGraphTypeHash, &AccessorStep<&GetTaskGraphObjectTypeInfo>},
    {kTaskGraphFileTypeHash, &AccessorStep<&GetTaskGraphFileTypeInfo>},
    {kArrayListContainerTypeHash, &AccessorStep<&GetArrayListContainerObjectTypeInfo>},
    {0x34F2EC8Bu, &AccessorStep<&impl_jxgl::GetModelG1AAnimationDataTypeInfo>},     // ...::Model::G1A
    {0x3B6F1DABu, &AccessorStep<&impl_jxgl::GetCameraG1AAnimationDataTypeInfo>},    // ...::Camera::G1A
    {0x8C84E003u, &AccessorStep<&impl_jxgl::GetShapeG1AAnimationDataTypeInfo>},     // ...::Shape::G1A
    {0x83EDB443u, &AccessorStep<&impl_jxgl::GetModelMemoryAnimationDataTypeInfo>},  // ...::Model::Memory
    {0xCBCD4CF3u, &AccessorStep<&impl_jxgl::GetCameraMemoryAnimationDataTypeInfo>}, // ...::Camera::Memory
    {0xDB7FA7BBu, &AccessorStep<&impl_jxgl::GetShapeMemoryAnimationDataTypeInfo>},  // ...::Shape::Memory
};

} // namespace

TypeRegistrationStep GetCoreTypeRegistrationStep(std::uint32_t hash) {
    for (const SCoreType& type : kCoreTypes) {
        if (type.hash == hash) return type.step;
    }
    return nullptr;
}

} // namespace quon
