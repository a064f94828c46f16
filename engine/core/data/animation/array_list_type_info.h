#pragma once
// The array-list container type (TypeInfo::Object::Container::List::Array): its objects are
// quon::CArrayListContainerObject lists of other objects, named by hash at creation and
// found in the object name table.
//
//   uint32_t names[] = {0x11, 0x22};
//   quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt32, 2),
//                             quon::TypePathHash("NodeObjectNameHashArray"), nullptr, 0, names};
//   quon::PropertyValueList values{1, &value};
//   CObjectRecord* record = system.CreateObject(nullptr, quon::GetArrayListContainerObjectTypeInfo(), &values, 0);
//   while (!record->ProceedSetup(nullptr, &system)) ...;   // ready once every element is
//
// Properties: "ArrayMaxLength" (u32, default 16: the capacity unless more names are given),
// "ArrayExtendLength" (u32, default 16: the growth step), "NodeObjectNameHashArray" (u32
// list: the elements; names no object carries are skipped). Each element holds one
// reference on its record from creation until the object is destroyed.

#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

class CArrayListContainerObject;

/// The base of the object types whose instances the engine's system objects keep: their
/// instance memory comes from the render-state allocator (the main allocator when the system
/// has none).
class IFennicSystemObjectTypeInfo : public IObjectTypeInfo {
public:
    jxgl::IMemoryAllocator* GetInstanceAllocator(CQuonSystem* system) override;
};

/// TypeInfo::Object::Container::List and TypeInfo::Object::Container::List::Array.
inline constexpr std::uint32_t kListContainerFolderTypeHash = 0x3A683488u;
inline constexpr std::uint32_t kArrayListContainerTypeHash = 0x2EB79141u;

/// The array-list container type info; one instance (see GetArrayListContainerObjectTypeInfo).
template <class ObjectClass, std::uint32_t OwnHash, class BaseTypeInfo, std::uint32_t ParentHash>
class CTemplateArrayListContainerObjectTypeInfo final
    : public TObjectTypeInfoBase<OwnHash, ParentHash, true, BaseTypeInfo> {
public:
    /// Descriptors 0..2 in the order of the file comment.
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// "Array".
    const char** GetName(const char** out) override;
    /// Builds the list from the named objects; step 0 is left pending for ProceedSetup.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Drops the elements' references and frees the list.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// Step 0: polls every element's set-up; done once all of them are ready.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

/// The one instance's class.
using CArrayListContainerObjectTypeInfo =
    CTemplateArrayListContainerObjectTypeInfo<CArrayListContainerObject, kArrayListContainerTypeHash,
                                              IFennicSystemObjectTypeInfo, kListContainerFolderTypeHash>;

/// The array-list container type info (built on first use; register it under its hash).
CArrayListContainerObjectTypeInfo* GetArrayListContainerObjectTypeInfo();

} // namespace quon
