#pragma once
// Type infos: the per-type singletons the object system asks about everything a type can
// do, and the records through which properties travel.
//
// Every type (a scene object, a render pass, a frame task, a resource file, a host function,
// a folder of the type tree) is one type info implementing ITypeInfo, IObjectTypeInfo (types
// with instances made from property values) or IResourceTypeInfo (types loaded from files),
// registered with the system object under the hash of its type path:
//
//   class CFolderType final : public quon::ITypeInfo { ... GetHash() { return 0x63026395; } };
//   static CFolderType s_folder;                      // built once, read-only afterwards
//   quon::RegisterTypeInfo(system, s_folder.GetHash(), &s_folder);
//
// Operations are declared in slot order. Type infos are immutable after registration, so
// every query may run on any thread.
//
// Type code (u32) of descriptors and values: bits 0..23 element count (0: a list whose
// length the value carries), bits 24..27 element type (table in kElementTypes), bit 30 a
// record descriptor whose value lives in the record, bit 31 a copied or extra value.

#include "engine/core/object/hash_index.h"
#include "engine/core/object/type_path_hash.h"

#include <cstddef>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
class IInputStream;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct SResourceLoadRequest;

/// Element types of a type code (bits 24..27).
enum EPropertyElementType : std::uint32_t {
    E_PropertyInt8 = 0,
    E_PropertyUInt8 = 1,
    E_PropertyInt16 = 2,
    E_PropertyUInt16 = 3,
    E_PropertyInt32 = 4,
    E_PropertyUInt32 = 5,  ///< also every name or object hash
    E_PropertyInt64 = 6,
    E_PropertyUInt64 = 7,
    E_PropertyFloat = 8,
    E_PropertyDouble = 9,
    E_PropertyVector4 = 10,
    E_PropertyMatrix44 = 11,
    E_PropertyPair = 12,    ///< two 4-byte components
    E_PropertyTriple = 13,  ///< three 4-byte components
    E_PropertyNone = 14,    ///< the unset marker
};

/// Type-code bit: a record descriptor whose value lives in the record's own data area.
inline constexpr std::uint32_t kTypeCodeInRecord = 0x40000000u;
/// Type-code bit: an extra value copied into the record / a descriptor copied from one.
inline constexpr std::uint32_t kTypeCodeCopied = 0x80000000u;
/// The type code a descriptor holds before a type info fills it (type 14, count 0).
inline constexpr std::uint32_t kTypeCodeUnset = 0x0E000000u;

/// Makes a type code from an element type and count.
constexpr std::uint32_t MakeTypeCode(std::uint32_t elementType, std::uint32_t count) {
    return (elementType & 0xFu) << 24 | (count & 0xFFFFFFu);
}
/// The element type (bits 24..27) of a type code.
constexpr std::uint32_t TypeCodeElementType(std::uint32_t typeCode) { return (typeCode >> 24) & 0xFu; }
/// The element count (bits 0..23) of a type code.
constexpr std::uint32_t TypeCodeCount(std::uint32_t typeCode) { return typeCode & 0xFFFFFFu; }

/// Bytes of one element of the type code's element type (0 for 14 and 15).
std::uint32_t GetPropertyElementSize(std::uint32_t typeCode);
/// Alignment of one element (0 for 14 and 15).
std::uint32_t GetPropertyElementAlignment(std::uint32_t typeCode);
/// 4-byte components per element (0 for 14 and 15).
std::uint32_t GetPropertyComponentCount(std::uint32_t typeCode);
/// What the script layer is told: 2 for the integer types 0..4, 3 for float, else 0.
std::uint32_t GetPropertyScriptKind(std::uint32_t typeCode);
/// count * element size.
std::uint32_t GetPropertyValueSize(std::uint32_t typeCode);

/// One property as a type info describes it (24 bytes).
struct PropertyDescriptor {
    std::uint32_t typeCode = kTypeCodeUnset;  ///< element type and count, bits 30/31 as above
    std::uint32_t nameHash = 0;               ///< type path hash of the property name
    const char* name = nullptr;               ///< constant name text (or a value's third field)
    /// GetDescriptors: address of the annotation text (an XML fragment for tools);
    /// GetLayoutDescriptors: byte offset in the instance; record descriptors: byte offset
    /// from the record's start.
    std::uintptr_t annotation = 0;
};
static_assert(sizeof(PropertyDescriptor) == 24, "descriptors are 24 bytes");

/// One creation value (32 bytes): the descriptor fields, then the value's data. A null
/// annotation or bit 31 in the type code marks an extra value the record keeps a copy of.
struct PropertyValue {
    std::uint32_t typeCode = kTypeCodeUnset;
    std::uint32_t nameHash = 0;
    const char* name = nullptr;
    std::uintptr_t annotation = 0;
    const void* data = nullptr;  ///< count * element size bytes
};
static_assert(sizeof(PropertyValue) == 32, "values are 32 bytes");

/// A list of creation values; it owns neither the records nor their data.
struct PropertyValueList {
    std::uint32_t count = 0;
    const PropertyValue* values = nullptr;
};

/// The first value of `list` whose name hash is `nameHash` and whose element type is
/// `elementType` (count and other bits not compared); null when none or the list is null.
const PropertyValue* FindPropertyValue(const PropertyValueList* list, std::uint32_t nameHash,
                                       std::uint32_t elementType);

/// The base interface of every type info (operations in slot order).
class ITypeInfo {
public:
    /// Slot 0. Type infos are statics destroyed at process exit; they release nothing.
    virtual ~ITypeInfo() = default;
    /// Slot 1: called once by RegisterTypeInfo; false refuses the registration.
    virtual bool Attach(CQuonSystem* system);
    /// Slot 2: called once for every registered type when the system shuts down.
    virtual void Detach(CQuonSystem* system);
    /// Slot 3: the descriptor named `nameHash` into `out`; walks GetDescriptors from index 0
    /// until it writes none.
    virtual bool FindDescriptor(std::uint32_t nameHash, PropertyDescriptor* out);
    /// Slot 4: writes up to `maxCount` descriptors from index `first`; answers how many.
    virtual std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                         std::uint32_t first) = 0;
    /// Slot 5: the type's own name (the last path component) into `out`; answers `out`.
    virtual const char** GetName(const char** out) = 0;
    /// Slot 6: the type's own type path hash.
    virtual std::uint32_t GetHash() = 0;
    /// Slot 7: the number of parent types.
    virtual std::uint32_t GetParentCount() = 0;
    /// Slot 8: the hash of parent `index`; 0 at or beyond the count.
    virtual std::uint32_t GetParentHash(std::uint32_t index) = 0;
    /// Slot 9: the description text into `out` (empty in the base); answers `out`.
    virtual const char** GetDescription(const char** out);
    /// Slot 10: true for types without instances (folders, host functions, null types).
    virtual bool IsNullType();
    /// Slot 11: instance memory of memory kind 1 (the system's main allocator).
    virtual jxgl::IMemoryAllocator* GetInstanceAllocator(CQuonSystem* system);
    /// Slot 12: temporary memory of memory kind 1 (the system's second allocator).
    virtual jxgl::IMemoryAllocator* GetScratchAllocator(CQuonSystem* system);
    /// Slot 13: instance memory of memory kind 2 (none in the base).
    virtual jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem* system);
    /// Slot 14: temporary memory of memory kind 2 (none in the base).
    virtual jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem* system);

protected:
    ITypeInfo() = default;
    ITypeInfo(const ITypeInfo&) = default;
    ITypeInfo& operator=(const ITypeInfo&) = default;
};

/// Types whose instances are loaded from resource files.
class IResourceTypeInfo : public ITypeInfo {
public:
    /// Slot 15: the loaded data, or null.
    virtual void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) = 0;
    /// Slot 16: releases what Load produced.
    virtual void Release(SResourceLoadRequest* request, void* data) = 0;
    /// Slot 17: a query of the resource layer; false in the base.
    virtual bool ResourceQuery();
};

/// Types whose instances the system creates from property values.
class IObjectTypeInfo : public ITypeInfo {
public:
    /// Slot 15: builds the instance and stores it in `record`.
    virtual bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                        const PropertyValueList* values) = 0;
    /// Slot 16: destroys the record's instance.
    virtual void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) = 0;
    /// Slot 17: a boolean hook of the object layer (most types answer true).
    virtual bool RecordHook(CObjectRecord* record, CQuonSystem* system) = 0;
    /// Slot 18: descriptors of the properties stored inside the instance; the fourth field is
    /// the byte offset in the instance.
    virtual std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                               std::uint32_t first) = 0;
    /// Slot 19: performs set-up steps from `*step`, advances `*step` past the steps done,
    /// sets `*failed` to give up; answers true once the object is ready.
    virtual bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                              std::uint32_t* step, std::uint8_t* failed) = 0;
    /// Slot 20: writes the object's current value of a property into the matching value.
    virtual bool ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash,
                                   PropertyValueList* values) = 0;
    /// Slot 21: creation with a caller argument; the base ignores it and calls Create.
    virtual bool CreateWithArgument(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                    const PropertyValueList* values, std::uint64_t argument);
    /// Slot 22: a new record with the object's current values, or null (the base).
    virtual CObjectRecord* CloneObject(CTaskContext* context, CQuonSystem* system, CObjectRecord* record);

    /// For each i < count: asks for descriptor i (stopping at the first missing one) and,
    /// when destination i and size i are set, the descriptor's value size is not 0 and the
    /// list holds a value with the same whole type code and name hash, copies size i bytes of
    /// the first such value. Answers the number of copies.
    std::uint32_t CopyPropertyValues(void* const* destinations, const std::uint32_t* sizes,
                                     std::uint32_t count, const PropertyValueList* values);
};

/// The hash of the type's path through its first-parent chain, or 0 when an ancestor on the
/// chain is not registered.
std::uint32_t ComputeTypePathHash(ITypeInfo* type, CQuonSystem* system);
/// The recursive step: appends the path of `type` ("::" between names) to `state`.
bool AppendTypePathHash(ITypeInfo* type, CQuonSystem* system, STypePathHashState& state);

/// Whether any ancestor of `type` (not the type itself) has hash `ancestor`; searches every
/// parent, depth first. An unregistered parent matches by its hash only and the search goes
/// on with the next parent; a parent chain past kMaxTypeDepth levels (a loop) answers false.
bool IsDerivedFromType(ITypeInfo* type, CQuonSystem* system, std::uint32_t ancestor);
/// IsDerivedFromType with TypeInfo::Object (0x6EDDB107).
bool IsDerivedFromObjectType(ITypeInfo* type, CQuonSystem* system);
/// IsDerivedFromType with TypeInfo::Object::3D::Placeable::Model::WorldPQ.
bool IsDerivedFromTypeHashC4B9B28D(ITypeInfo* type, CQuonSystem* system);
/// IsDerivedFromType with TypeInfo::Object::3D::Placeable::Effect::WorldPQ.
bool IsDerivedFromTypeHashE736B039(ITypeInfo* type, CQuonSystem* system);

/// The descriptor index a type with a long descriptor list keeps: keys are the descriptors'
/// name hashes, items the u32 descriptor numbers. Memory from the system's main allocator.
struct CDescriptorIndex {
    CHashIndex index;
    void* memory = nullptr;
};

/// Builds the index over `type`'s descriptors (a type's Attach); false when memory is short.
bool BuildDescriptorIndex(ITypeInfo* type, CDescriptorIndex& index, CQuonSystem* system);
/// Frees the index (a type's Detach).
void FreeDescriptorIndex(CDescriptorIndex& index, CQuonSystem* system);
/// The descriptor named `nameHash` through the index (a type's FindDescriptor).
bool FindDescriptorByHash(ITypeInfo* type, const CDescriptorIndex& index, std::uint32_t nameHash,
                          PropertyDescriptor* out);

/// Type path hashes the object system itself uses.
inline constexpr std::uint32_t kEmptyTypeHash = 0xF1FBFFBAu;             ///< TypeInfo::Object::Empty
inline constexpr std::uint32_t kFolderTypeHash = 0x63026395u;            ///< TypeInfo::Object::Folder
inline constexpr std::uint32_t kResourceKeeperTypeHash = 0xBB5CC587u;    ///< TypeInfo::Object::ResourceKeeper
inline constexpr std::uint32_t kResourceSystemTypeHash = 0x6961F4A5u;    ///< TypeInfo::Resource::System
inline constexpr std::uint32_t kObjectDatabaseFileTypeHash = 0x20A6A0BBu;///< ...::System::ObjectDatabaseFile
inline constexpr std::uint32_t kNameDatabaseFileTypeHash = 0xBF6B52C7u;  ///< ...::System::NameDatabaseFile
inline constexpr std::uint32_t kRenderGraphTypeHash = 0x60985F9Eu;       ///< TypeInfo::Object::System::RenderGraph
inline constexpr std::uint32_t kTaskGraphTypeHash = 0xAF57014Du;         ///< TypeInfo::Object::System::TaskGraph
inline constexpr std::uint32_t kSceneDatabaseTypeHash = 0x1DC64B2Fu;     ///< TypeInfo::Object::System::SceneDatabase
inline constexpr std::uint32_t kModelWorldPQTypeHash = 0xC4B9B28Du;      ///< ...::Placeable::Model::WorldPQ
inline constexpr std::uint32_t kEffectWorldPQTypeHash = 0xE736B039u;     ///< ...::Placeable::Effect::WorldPQ

} // namespace quon
