#pragma once
// Animation data types: six object types whose instances are the animation data objects of
// engine/core/data/animation/animation_data_object.h, under
// TypeInfo::Object::Animation::Data::<Model, Camera or Shape>::<G1A or Memory>.
//
// The model types' instances are IModelAnimationDataObject (their type infos are marked
// IModelAnimationTypeInfo), so players reach them through the animation interface.
//
// "G1A" types take the data from a G1A file resource named by "G1AFileResourceHash": the
// object holds a reference on the resource while it lives and binds the file's data once it
// has loaded (set-up step 0). "Memory" types copy the bytes of their "ByteCode" value at
// creation (a G1A file image, bound as spline curves) and are ready at once.
//
//   quon::RegisterTypeInfo(system, type->GetHash(), quon::GetModelG1AAnimationDataTypeInfo());
//   uint32_t file = 0x1234;                                   // a G1A file resource's name hash
//   quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt32, 1),
//                             quon::TypePathHash("G1AFileResourceHash"), nullptr, 0, &file};
//   quon::PropertyValueList values{1, &value};
//   CObjectRecord* record = system.CreateObject(nullptr, type, &values, 0);
//   while (!record->ProceedSetup(nullptr, &system)) ...;    // until the file has loaded

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <cstdint>
#include <type_traits>

namespace quon::impl_jxgl {

/// What the camera and shape types derive from in place of IModelAnimationTypeInfo.
struct SNotModelAnimationDataTypeInfo {};
/// The model types are marked as holding IModelAnimationDataObject instances.
template <class ObjectClass>
using TAnimationDataTypeMark = std::conditional_t<std::is_base_of_v<IModelAnimationDataObject, ObjectClass>,
                                                  IModelAnimationTypeInfo, SNotModelAnimationDataTypeInfo>;

/// The type info of the G1A-file animation data types.
template <class ObjectClass, std::uint32_t OwnHash, std::uint32_t ParentHash>
class CTemplateG1AAnimationDataObjectTypeInfo final : public TObjectTypeInfoBase<OwnHash, ParentHash, true>,
                                                      public TAnimationDataTypeMark<ObjectClass> {
public:
    /// "G1AFileResourceHash", "OptionFlag".
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// "G1A".
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// Step 0: binds the file's data once every held resource is loaded.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The type info of the in-memory animation data types.
template <class ObjectClass, std::uint32_t OwnHash, std::uint32_t ParentHash>
class CTemplateMemoryAnimationDataObjectTypeInfo final : public TObjectTypeInfoBase<OwnHash, ParentHash, true>,
                                                         public TAnimationDataTypeMark<ObjectClass> {
public:
    /// "ByteCode", "ResourceType", "OptionFlag".
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// "Memory".
    const char** GetName(const char** out) override;
    /// Fails, changing nothing, without a "ByteCode" value.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext*, CQuonSystem*, CObjectRecord*, std::uint32_t*, std::uint8_t*) override { return true; }
};

/// Type path hashes of the folders and the six types.
inline constexpr std::uint32_t kModelAnimationDataFolderHash = 0xD7806262u;   ///< ...::Data::Model
inline constexpr std::uint32_t kCameraAnimationDataFolderHash = 0xEA9062B4u;  ///< ...::Data::Camera
inline constexpr std::uint32_t kShapeAnimationDataFolderHash = 0x2F1255DAu;   ///< ...::Data::Shape
inline constexpr std::uint32_t kModelG1AAnimationDataHash = 0x34F2EC8Bu;
inline constexpr std::uint32_t kCameraG1AAnimationDataHash = 0x3B6F1DABu;
inline constexpr std::uint32_t kShapeG1AAnimationDataHash = 0x8C84E003u;
inline constexpr std::uint32_t kModelMemoryAnimationDataHash = 0x83EDB443u;
inline constexpr std::uint32_t kCameraMemoryAnimationDataHash = 0xCBCD4CF3u;
inline constexpr std::uint32_t kShapeMemoryAnimationDataHash = 0xDB7FA7BBu;

using CModelG1AAnimationDataTypeInfo =
    CTemplateG1AAnimationDataObjectTypeInfo<CG1AModelAnimationDataObject, kModelG1AAnimationDataHash,
                                            kModelAnimationDataFolderHash>;
using CCameraG1AAnimationDataTypeInfo =
    CTemplateG1AAnimationDataObjectTypeInfo<CG1ACameraAnimationDataObject, kCameraG1AAnimationDataHash,
                                            kCameraAnimationDataFolderHash>;
using CShapeG1AAnimationDataTypeInfo =
    CTemplateG1AAnimationDataObjectTypeInfo<CG1AShapeAnimationDataObject, kShapeG1AAnimationDataHash,
                                            kShapeAnimationDataFolderHash>;
using CModelMemoryAnimationDataTypeInfo =
    CTemplateMemoryAnimationDataObjectTypeInfo<CG1AModelAnimationDataObject, kModelMemoryAnimationDataHash,
                                               kModelAnimationDataFolderHash>;
using CCameraMemoryAnimationDataTypeInfo =
    CTemplateMemoryAnimationDataObjectTypeInfo<CG1ACameraAnimationDataObject, kCameraMemoryAnimationDataHash,
                                               kCameraAnimationDataFolderHash>;
using CShapeMemoryAnimationDataTypeInfo =
    CTemplateMemoryAnimationDataObjectTypeInfo<CG1AShapeAnimationDataObject, kShapeMemoryAnimationDataHash,
                                               kShapeAnimationDataFolderHash>;

/// The six instances (built on first use; register each under its own hash).
CModelG1AAnimationDataTypeInfo* GetModelG1AAnimationDataTypeInfo();
CCameraG1AAnimationDataTypeInfo* GetCameraG1AAnimationDataTypeInfo();
CShapeG1AAnimationDataTypeInfo* GetShapeG1AAnimationDataTypeInfo();
CModelMemoryAnimationDataTypeInfo* GetModelMemoryAnimationDataTypeInfo();
CCameraMemoryAnimationDataTypeInfo* GetCameraMemoryAnimationDataTypeInfo();
CShapeMemoryAnimationDataTypeInfo* GetShapeMemoryAnimationDataTypeInfo();

/// The instance registered under `hash` (one of the six), or null.
IObjectTypeInfo* FindAnimationDataTypeInfo(std::uint32_t hash);

} // namespace quon::impl_jxgl
