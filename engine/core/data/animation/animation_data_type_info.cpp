// Animation data types (see animation_data_type_info.h).

#include "engine/core/data/animation/animation_data_type_info.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/data/animation/array_list_type_info.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"

#include <cstring>
#include <new>

namespace quon::impl_jxgl {
namespace animation_data_type_info {

constexpr SAllocTag kAnimationTag{kObjectSystemRequester, 0, nullptr};

struct SDescriptorText {
    std::uint32_t typeCode;
    const char* name;
    const char* annotation;
};

const SDescriptorText kG1ADescriptors[] = {
    {MakeTypeCode(E_PropertyUInt32, 1), "G1AFileResourceHash",
     "<Comment>Hash value of G1A file resource name.</Comment><Type Optional=\"FALSE\" Shared=\"TRUE\" "
     "QueryCondition=\"\">TypeInfo::Resource::JXGL::G1AFile</Type><UnitCount>1</UnitCount>"},
    {MakeTypeCode(E_PropertyUInt32, 1), "OptionFlag",
     "<Comment>Option flag.</Comment><DefaultValues>\"0\"</DefaultValues><UnitCount>1</UnitCount>"},
};

const SDescriptorText kMemoryDescriptors[] = {
    {MakeTypeCode(E_PropertyUInt8, 0), "ByteCode", "<Comment>Animation data byte code</Comment><UnitCount>0</UnitCount>"},
    {MakeTypeCode(E_PropertyUInt32, 1), "ResourceType",
     "<Comment>Enum of QUON_ANIMATION_RESOURCE_TYPE.</Comment><EnumName>QUON_ANIMATION_RESOURCE_TYPE</EnumName>"
     "<DefaultValues>\"0\"</DefaultValues><UnitCount>1</UnitCount>"},
    {MakeTypeCode(E_PropertyUInt32, 1), "OptionFlag",
     "<Comment>Option flag.</Comment><DefaultValues>\"0\"</DefaultValues><UnitCount>1</UnitCount>"},
};

template <std::size_t N>
std::uint32_t WriteDescriptors(const SDescriptorText (&table)[N], PropertyDescriptor* out, std::uint32_t maxCount,
                               std::uint32_t first) {
    std::uint32_t written = 0;
    for (std::uint32_t i = first; i < N && written < maxCount; ++i, ++written) {
        const SDescriptorText& text = table[i];
        MakePropertyDescriptor(&out[written], TypePathHash(text.name), &text.name, TypeCodeElementType(text.typeCode),
                               TypeCodeCount(text.typeCode), &text.annotation);
    }
    return written;
}

// Binds the file's data with the flags its production mode asks for (camera data takes no
// flags: it is always spline curves).
template <class Object>
void BindByMode(Object* object, const SG1AFileResource& file) {
    const bool flagA = file.mode != 0 && file.mode != 2;
    // A file image's size is its header's size field.
    if constexpr (requires { object->Bind(file.data, std::uint64_t{0}, flagA, flagA); }) {
        object->Bind(file.data, std::uint64_t{0}, flagA, file.mode == 2);
    } else {
        object->Bind(file.data, std::uint64_t{0});
    }
}

// Binds a Memory object's copy of its bytes (a G1A file image).
template <class Object>
void BindMemory(Object* object, const void* copy, std::uint64_t size) {
    if constexpr (requires { object->Bind(copy, size, false, false); }) {
        object->Bind(copy, size, false, false);
    } else {
        object->Bind(copy, size);
    }
}

// Where a Memory object's copy of the bytes starts in its block: after the object, 16-aligned.
template <class Object>
constexpr std::uint64_t kCopyOffset = (sizeof(Object) + 15u) & ~std::uint64_t{15};

bool FailCreation(CObjectRecord* record, CQuonSystem* system, const char* why) {
    jxgl::DebugPrintf("animation data not created: %s\n", why);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

} // namespace animation_data_type_info

using namespace animation_data_type_info;

// --- G1A file types ----------------------------------------------------------------------

template <class O, std::uint32_t H, std::uint32_t P>
std::uint32_t CTemplateG1AAnimationDataObjectTypeInfo<O, H, P>::GetDescriptors(PropertyDescriptor* out,
                                                                               std::uint32_t maxCount,
                                                                               std::uint32_t first) {
    return WriteDescriptors(kG1ADescriptors, out, maxCount, first);
}

template <class O, std::uint32_t H, std::uint32_t P>
const char** CTemplateG1AAnimationDataObjectTypeInfo<O, H, P>::GetName(const char** out) {
    *out = "G1A";
    return out;
}

template <class O, std::uint32_t H, std::uint32_t P>
bool CTemplateG1AAnimationDataObjectTypeInfo<O, H, P>::Create(CTaskContext* context, CQuonSystem* system,
                                                              CObjectRecord* record, const PropertyValueList* values) {
    std::uint32_t fileHash = 0;
    std::uint32_t option = 0;
    void* const destinations[2] = {&fileHash, &option};
    const std::uint32_t sizes[2] = {4, 4};
    this->CopyPropertyValues(destinations, sizes, 2, values);

    CResourceHeader* entry = fileHash != 0 ? system->FindResourceByHash(fileHash) : nullptr;
    if (entry != nullptr && entry->typeHash != kG1AFileTypeHash) {
        // Another type's data is not laid out as a G1A file: bind nothing rather than misread it.
        jxgl::DebugPrintf("animation data: resource %08X is not a G1A file (type %08X); no data bound\n", fileHash,
                          entry->typeHash);
        entry = nullptr;
    }

    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(O), kAnimationTag) : nullptr;
    if (memory == nullptr) return FailCreation(record, system, "no memory for the object");
    O* object = new (memory) O;
    object->SetOptionFlag(option);

    if (entry == nullptr) {
        object->Bind(nullptr, false);
        record->instance = object;
        SetPendingSetupSteps(record->state, 1, 1);
        return true;
    }
    AddResourceRef(entry, system);  // the first reference requests the load
    record->instance = object;
    if (!BuildRecordResourceList(record, system, &entry, 1)) {
        ReleaseResourceRef(entry, system);
        object->~O();
        allocator->Free(object);
        return FailCreation(record, system, "no memory for the held-resource list");
    }
    SetPendingSetupSteps(record->state, 0, 1);
    record->ProceedSetup(context, system);  // binds at once when the file is already loaded
    return true;
}

template <class O, std::uint32_t H, std::uint32_t P>
bool CTemplateG1AAnimationDataObjectTypeInfo<O, H, P>::ProceedSetup(CTaskContext* /*context*/, CQuonSystem* system,
                                                                    CObjectRecord* record, std::uint32_t* step,
                                                                    std::uint8_t* /*failed*/) {
    if (*step != 0) return *step == 1;
    if (!AreRecordResourcesReady(record, system)) return false;
    CResourceHeader* entry = GetFirstRecordResource(record);
    const auto* file = entry != nullptr ? static_cast<const SG1AFileResource*>(GetResourceIfReady(entry, system)) : nullptr;
    auto* object = static_cast<O*>(record->instance);
    if (file == nullptr || object == nullptr) return false;
    BindByMode(object, *file);
    *step = 1;
    return true;
}

template <class O, std::uint32_t H, std::uint32_t P>
void CTemplateG1AAnimationDataObjectTypeInfo<O, H, P>::Destroy(CTaskContext* /*context*/, CQuonSystem* system,
                                                               CObjectRecord* record) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (auto* object = static_cast<O*>(record->instance)) {
        object->OnRelease();
        object->~O();
        if (allocator != nullptr) allocator->Free(object);
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);  // gives the reference on the file back
}

// --- in-memory types -----------------------------------------------------------------------

template <class O, std::uint32_t H, std::uint32_t P>
std::uint32_t CTemplateMemoryAnimationDataObjectTypeInfo<O, H, P>::GetDescriptors(PropertyDescriptor* out,
                                                                                  std::uint32_t maxCount,
                                                                                  std::uint32_t first) {
    return WriteDescriptors(kMemoryDescriptors, out, maxCount, first);
}

template <class O, std::uint32_t H, std::uint32_t P>
const char** CTemplateMemoryAnimationDataObjectTypeInfo<O, H, P>::GetName(const char** out) {
    *out = "Memory";
    return out;
}

template <class O, std::uint32_t H, std::uint32_t P>
bool CTemplateMemoryAnimationDataObjectTypeInfo<O, H, P>::Create(CTaskContext* /*context*/, CQuonSystem* system,
                                                                 CObjectRecord* record,
                                                                 const PropertyValueList* values) {
    std::uint32_t resourceType = 0;  // declared for tools; takes no part in creation
    std::uint32_t option = 0;
    void* const destinations[3] = {nullptr, &resourceType, &option};
    const std::uint32_t sizes[3] = {0, 4, 4};
    this->CopyPropertyValues(destinations, sizes, 3, values);

    const PropertyValue* bytes = FindPropertyValue(values, TypePathHash(kMemoryDescriptors[0].name), E_PropertyUInt8);
    if (bytes == nullptr) {
        jxgl::DebugPrintf("animation data not created: no \"ByteCode\" value\n");
        return false;
    }
    const std::uint64_t size = GetPropertyValueSize(bytes->typeCode);
    if (size != 0 && bytes->data == nullptr) {
        jxgl::DebugPrintf("animation data not created: \"ByteCode\" of %llu bytes without data\n",
                          static_cast<unsigned long long>(size));
        return false;
    }
    // The object and its copy of the bytes share one block, so the copy always leaves with it.
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    auto* block = allocator != nullptr ? static_cast<std::uint8_t*>(allocator->Allocate(kCopyOffset<O> + size, kAnimationTag))
                                       : nullptr;
    if (block == nullptr) return FailCreation(record, system, "no memory for the object and its bytes");
    O* object = new (block) O;
    const void* copy = nullptr;
    if (size != 0) {
        std::memcpy(block + kCopyOffset<O>, bytes->data, size);
        copy = block + kCopyOffset<O>;
    }
    object->SetOptionFlag(option);
    BindMemory(object, copy, size);
    record->instance = object;
    SetPendingSetupSteps(record->state, 1, 1);
    return true;
}

template <class O, std::uint32_t H, std::uint32_t P>
void CTemplateMemoryAnimationDataObjectTypeInfo<O, H, P>::Destroy(CTaskContext* /*context*/, CQuonSystem* system,
                                                                  CObjectRecord* record) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (auto* object = static_cast<O*>(record->instance)) {
        object->~O();
        if (allocator != nullptr) allocator->Free(object);
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

template class CTemplateG1AAnimationDataObjectTypeInfo<CG1AModelAnimationDataObject, kModelG1AAnimationDataHash,
                                                       kModelAnimationDataFolderHash>;
template class CTemplateG1AAnimationDataObjectTypeInfo<CG1ACameraAnimationDataObject, kCameraG1AAnimationDataHash,
                                                       kCameraAnimationDataFolderHash>;
template class CTemplateG1AAnimationDataObjectTypeInfo<CG1AShapeAnimationDataObject, kShapeG1AAnimationDataHash,
                                                       kShapeAnimationDataFolderHash>;
template class CTemplateMemoryAnimationDataObjectTypeInfo<CG1AModelAnimationDataObject, kModelMemoryAnimationDataHash,
                                                          kModelAnimationDataFolderHash>;
template class CTemplateMemoryAnimationDataObjectTypeInfo<CG1ACameraAnimationDataObject, kCameraMemoryAnimationDataHash,
                                                          kCameraAnimationDataFolderHash>;
template class CTemplateMemoryAnimationDataObjectTypeInfo<CG1AShapeAnimationDataObject, kShapeMemoryAnimationDataHash,
                                                          kShapeAnimationDataFolderHash>;

CModelG1AAnimationDataTypeInfo* GetModelG1AAnimationDataTypeInfo() {
    static CModelG1AAnimationDataTypeInfo s_type;
    return &s_type;
}
CCameraG1AAnimationDataTypeInfo* GetCameraG1AAnimationDataTypeInfo() {
    static CCameraG1AAnimationDataTypeInfo s_type;
    return &s_type;
}
CShapeG1AAnimationDataTypeInfo* GetShapeG1AAnimationDataTypeInfo() {
    static CShapeG1AAnimationDataTypeInfo s_type;
    return &s_type;
}
CModelMemoryAnimationDataTypeInfo* GetModelMemoryAnimationDataTypeInfo() {
    static CModelMemoryAnimationDataTypeInfo s_type;
    return &s_type;
}
CCameraMemoryAnimationDataTypeInfo* GetCameraMemoryAnimationDataTypeInfo() {
    static CCameraMemoryAnimationDataTypeInfo s_type;
    return &s_type;
}
CShapeMemoryAnimationDataTypeInfo* GetShapeMemoryAnimationDataTypeInfo() {
    static CShapeMemoryAnimationDataTypeInfo s_type;
    return &s_type;
}

IObjectTypeInfo* FindAnimationDataTypeInfo(std::uint32_t hash) {
    switch (hash) {
    case kModelG1AAnimationDataHash: return GetModelG1AAnimationDataTypeInfo();
    case kCameraG1AAnimationDataHash: return GetCameraG1AAnimationDataTypeInfo();
    case kShapeG1AAnimationDataHash: return GetShapeG1AAnimationDataTypeInfo();
    case kModelMemoryAnimationDataHash: return GetModelMemoryAnimationDataTypeInfo();
    case kCameraMemoryAnimationDataHash: return GetCameraMemoryAnimationDataTypeInfo();
    case kShapeMemoryAnimationDataHash: return GetShapeMemoryAnimationDataTypeInfo();
    default: return nullptr;
    }
}

} // namespace quon::impl_jxgl
