// Static, StaticForPym, Video and CombinedArray texture object types: textures taken from
// loaded containers, filled from an image resource, shown from a video object, or combined
// into one array from the containers a bind table names.

#include "engine/scene/render_object/resource_texture_types.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/database/data_file_types.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scene/bind_table/texture_bind_table.h"

#include <cstring>
#include <new>
#include <vector>

namespace quon::impl_jxgl {

namespace resource_texture_types {

constexpr jxgl::SAllocTag kInstanceTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kU8 = 0x1000001u, kS32 = 0x4000001u, kU32 = 0x5000001u, kU16Array = 0x3000000u;

inline constexpr SRenderPropertyRow kStaticRows[] = {{kU32, "JXGLTexContextResourceHash"}, {kS32, "TID"}};
inline constexpr SRenderPropertyRow kVideoRows[] = {
    {kU8, "ColorSpace"}, {kU8, "AddressU"}, {kU8, "AddressV"}, {kU8, "MagFilter"}, {kU8, "MinFilter"}};
inline constexpr SRenderPropertyRow kCombinedRows[] = {{kU32, "TextureBindTableCSVFileResourceHash"},
                                                      {kU16Array, "ResourceIndexArray"}};

/// StaticForPym's rows: Plane's 15, then the initial image.
std::span<const SRenderPropertyRow> StaticForPymRows() {
    static const auto rows = [] {
        std::vector<SRenderPropertyRow> out(PlaneTexturePropertyRows().begin(), PlaneTexturePropertyRows().end());
        out.push_back({kU32, "InitColorResourceObjNameHash"});
        return out;
    }();
    return rows;
}

jxgl::STextureSlot* NewFreeSlot(jxgl::CGraphicsDevice* device) {
    jxgl::STextureSlot* slot = device != nullptr ? jxgl::AllocTextureSlot(device) : nullptr;
    return slot != nullptr ? new (slot) jxgl::STextureSlot{} : nullptr;
}

/// Copies descriptors' values (each `sizes[i]` bytes) into `destinations`.
template <std::size_t N>
void CopyValues(IObjectTypeInfo* type, void* (&destinations)[N], const std::uint32_t (&sizes)[N],
                const PropertyValueList* values) {
    type->CopyPropertyValues(destinations, sizes, static_cast<std::uint32_t>(N), values);
}

/// The named object's record with one reference taken, or null.
CObjectRecord* FindRecord(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash) {
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();
    ReleaseObjectHandle(handle, context, system);
    return record;
}

template <class T>
T* AllocateInstance(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, std::size_t extra = 0) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(T) + extra, kInstanceTag) : nullptr;
    return memory != nullptr ? new (memory) T : nullptr;
}

/// Queues the instance's GPU objects, destroys and frees it, and gives back its resources.
template <class T>
void FreeInstance(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record, T* object) {
    if (object != nullptr) {
        QueueTextureObjectGpuObjects(context, object);
        object->~T();
        if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
            allocator->Free(object);
        }
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

/// Mid-create failure: nothing left on the record.
bool FailCreate(CQuonSystem* system, CObjectRecord* record) {
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

/// 0, 1 or 2 (any other value) for a colour space code.
std::uint32_t ViewMode(std::uint32_t colorSpace) { return colorSpace <= 1 ? colorSpace : 2u; }

// --- Static ----------------------------------------------------------------------------------

class CStaticTypeInfo final : public TRenderObjectTypeInfo<kStaticTextureTypeHash, kRenderTextureFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kStaticRows, out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        std::uint32_t hash = 0;
        std::int32_t tid = 0;
        void* destinations[2] = {&hash, &tid};
        const std::uint32_t sizes[2] = {4, 4};
        CopyValues(this, destinations, sizes, values);
        CResourceHeader* entry = system->FindResourceByHash(hash);
        if (entry == nullptr) return FailCreate(system, record);
        AddResourceRef(entry, system);
        jxgl::STextureSlot* slot = NewFreeSlot(jxgl::GetGraphicsDevice());
        auto* object = slot != nullptr ? AllocateInstance<CStaticTextureObject>(this, system, record) : nullptr;
        if (object == nullptr || !BuildRecordResourceList(record, system, &entry, 1)) {
            if (object != nullptr) FreeInstance<CStaticTextureObject>(this, nullptr, system, record, object);
            if (slot != nullptr) jxgl::FreeTextureSlot(slot, jxgl::GetGraphicsDevice());
            ReleaseResourceRef(entry, system);
            return FailCreate(system, record);
        }
        object->slot = slot;
        object->textureIndex = static_cast<std::uint32_t>(tid);
        record->instance = static_cast<ITextureObject*>(object);
        SetPendingSetupSteps(record->state, 0, 1);
        return true;
    }
    bool ProceedSetup(CTaskContext*, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CStaticTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object == nullptr) return true;
        if (!AreRecordResourcesReady(record, system)) return false;
        CResourceHeader* entry = GetFirstRecordResource(record);
        auto* container = static_cast<jxgl::CBindingTable*>(
            GetTypedValuePointer(entry != nullptr ? entry->data.load(std::memory_order_acquire) : nullptr));
        const std::uint32_t index = object->textureIndex & 0x7FFFFFFFu;
        if (container == nullptr || index >= container->count || container->slots[index] == nullptr) {
            *failed = 1;
            return true;
        }
        jxgl::CopyTextureSlot(container->slots[index], object->slot);
        *step = 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CStaticTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object != nullptr && object->slot != nullptr) jxgl::FreeTextureSlot(object->slot, jxgl::GetGraphicsDevice());
        FreeInstance(this, context, system, record, object);
    }
};

// --- StaticForPym ----------------------------------------------------------------------------

class CStaticForPymTypeInfo final : public TRenderObjectTypeInfo<0u, kRenderTextureFolderHash> {
public:
    std::uint32_t GetHash() override { return Hash(); }
    std::uint32_t GetParentCount() override { return 2; }
    std::uint32_t GetParentHash(std::uint32_t index) override {
        return index == 0 ? kRenderTextureFolderHash : index == 1 ? kStaticTextureTypeHash : 0u;
    }
    const char** GetName(const char** out) override {
        *out = "StaticForPym";
        return out;
    }
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(StaticForPymRows(), out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        jxgl::CTexture* texture = CreatePlaneTextureFromProperties(this, values);
        if (texture == nullptr) return FailCreate(system, record);
        const PropertyValue* init =
            FindPropertyValue(values, TypePathHash("InitColorResourceObjNameHash"), E_PropertyUInt32);
        std::uint32_t hash = 0;
        // A value must hold its word: one with no elements names no image.
        if (init != nullptr && init->data != nullptr && TypeCodeCount(init->typeCode) >= 1) std::memcpy(&hash, init->data, 4);
        CResourceHeader* entry = hash != 0 ? system->FindResourceByHash(hash) : nullptr;
        auto* object = hash == 0 || entry != nullptr ? AllocateInstance<CStaticForPymTextureObject>(this, system, record)
                                                     : nullptr;
        if (object == nullptr) {
            texture->Release();
            return FailCreate(system, record);
        }
        object->slot = &texture->slot;
        object->texture = texture;
        object->initColourHash = hash;
        if (entry != nullptr) {
            AddResourceRef(entry, system);
            object->holdsImage = 1;
        }
        record->instance = static_cast<ITextureObject*>(object);
        SetPendingSetupSteps(record->state, 0, hash != 0 ? 1 : 0);
        return true;
    }
    bool ProceedSetup(CTaskContext*, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t*) override {
        auto* object = static_cast<CStaticForPymTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object == nullptr || object->initColourHash == 0) return true;
        CResourceHeader* entry = system->FindResourceByHash(object->initColourHash);
        if (entry != nullptr && GetResourceIfReady(entry, system) == nullptr) return false;
        *step = 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CStaticForPymTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object != nullptr) {
            if (object->applied == 0) ApplyInitialColour(object, system);
            // An image that never loaded still has this object's reference: give it back.
            if (object->holdsImage != 0) {
                if (CResourceHeader* entry = system->FindResourceByHash(object->initColourHash)) {
                    ReleaseResourceRef(entry, system);
                }
                object->holdsImage = 0;
            }
        }
        FreeInstance(this, context, system, record, object);
    }

private:
    static std::uint32_t Hash() {
        static const std::uint32_t hash = TypePathHash("TypeInfo::Object::Render::Texture::StaticForPym");
        return hash;
    }
};

// --- Video -----------------------------------------------------------------------------------

class CVideoTypeInfo final : public TRenderObjectTypeInfo<0xBBC7BF3Du, kRenderTextureFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kVideoRows, out, maxCount, first);
    }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        std::uint8_t p[5] = {1, 1, 1, 1, 1};
        void* destinations[5] = {&p[0], &p[1], &p[2], &p[3], &p[4]};
        const std::uint32_t sizes[5] = {1, 1, 1, 1, 1};
        CopyValues(this, destinations, sizes, values);
        jxgl::STextureSlot* slot = NewFreeSlot(jxgl::GetGraphicsDevice());
        if (slot == nullptr) return FailCreate(system, record);
        CObjectRecord* video = FindRecord(context, system, kVideoTextureObjectName);
        ITypeInfo* type = video != nullptr ? video->typeInfo : nullptr;
        const bool isTexture = type != nullptr && (type->GetHash() == kRenderTextureFolderHash ||
                                                   IsDerivedFromType(type, system, kRenderTextureFolderHash));
        auto* object = isTexture ? AllocateInstance<CVideoTextureObject>(this, system, record) : nullptr;
        if (object == nullptr) {
            if (video != nullptr) video->Release(context, system);
            jxgl::FreeTextureSlot(slot, jxgl::GetGraphicsDevice());
            return FailCreate(system, record);
        }
        object->slot = slot;
        object->video = video;
        object->sampling = (p[0] & 15u) | (p[1] & 15u) << 4 | (p[2] & 15u) << 8 | (p[3] & 15u) << 12 | (p[4] & 15u) << 16;
        record->instance = static_cast<ITextureObject*>(object);
        SetPendingSetupSteps(record->state, 0, 1);
        return true;
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CVideoTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object == nullptr) return true;
        if (!object->video->ProceedSetup(context, system)) return false;
        if (object->video->instance == nullptr) {
            *failed = 1;
            return true;
        }
        RefreshVideoSlot(object, nullptr);
        *step = 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CVideoTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object != nullptr) {
            if (object->slot != nullptr) jxgl::FreeTextureSlot(object->slot, jxgl::GetGraphicsDevice());
            if (object->video != nullptr) object->video->Release(context, system);
        }
        FreeInstance(this, context, system, record, object);
    }
};

// --- CombinedArray ---------------------------------------------------------------------------

class CCombinedArrayTypeInfo final : public TRenderObjectTypeInfo<0xEB1BE016u, kRenderTextureFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kCombinedRows, out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        std::uint32_t hash = 0;
        void* destination = &hash;
        const std::uint32_t size = 4;
        CopyPropertyValues(&destination, &size, 1, values);
        CResourceHeader* entry = system->FindResourceByHash(hash);
        if (entry == nullptr) return FailCreate(system, record);
        AddResourceRef(entry, system);
        const PropertyValue* list = FindPropertyValue(values, TypePathHash("ResourceIndexArray"), E_PropertyUInt16);
        const std::uint32_t n = list != nullptr && list->data != nullptr ? TypeCodeCount(list->typeCode) : 0u;
        jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
        auto* object = AllocateInstance<CCombinedArrayTextureObject>(this, system, record,
                                                                     std::size_t{n} * (sizeof(CObjectRecord*) + 2));
        jxgl::CBindingTable* placeholder = object != nullptr && device != nullptr ? device->CreateBindingTable(1) : nullptr;
        jxgl::STextureSlot* slot = placeholder != nullptr ? NewFreeSlot(device) : nullptr;
        if (slot == nullptr || !BuildRecordResourceList(record, system, &entry, 1)) {
            if (slot != nullptr) jxgl::FreeTextureSlot(slot, device);
            if (placeholder != nullptr) placeholder->Release();
            if (object != nullptr) FreeInstance<CCombinedArrayTextureObject>(this, nullptr, system, record, object);
            ReleaseResourceRef(entry, system);
            return FailCreate(system, record);
        }
        object->members = reinterpret_cast<CObjectRecord**>(object + 1);
        object->indices = reinterpret_cast<std::uint16_t*>(object->members + n);
        object->count = n;
        for (std::uint32_t i = 0; i < n; ++i) object->members[i] = nullptr;
        if (n != 0) std::memcpy(object->indices, list->data, std::size_t{n} * 2);
        object->array = placeholder;
        object->slot = slot;
        record->instance = static_cast<ITextureObject*>(object);
        SetPendingSetupSteps(record->state, 0, 2);
        return true;
    }
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CCombinedArrayTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object == nullptr) return true;
        if (*step == 0) {
            if (!AreRecordResourcesReady(record, system)) return false;
            CResourceHeader* entry = GetFirstRecordResource(record);
            const auto* table = static_cast<const STextureBindTable*>(
                entry != nullptr ? entry->data.load(std::memory_order_acquire) : nullptr);
            if (table == nullptr) {
                *failed = 1;
                return true;
            }
            for (std::uint32_t i = 0; i < object->count; ++i) {
                const std::uint32_t name = FindIntByHash(table, object->indices[i]);
                CObjectRecord* member = name != 0 ? FindRecord(context, system, name) : nullptr;
                if (member == nullptr) {
                    *failed = 1;
                    return true;
                }
                object->members[i] = member;
            }
            *step = 1;
        }
        for (std::uint32_t i = 0; i < object->count; ++i) {
            if (!object->members[i]->ProceedSetup(context, system)) return false;
        }
        if (object->count > 0) {
            jxgl::CBindingTable* array = BuildCombinedTextureArray(this, system, record, object);
            if (array == nullptr) {
                *failed = 1;
                return true;
            }
            object->array->Release();
            if (object->slotOwned) jxgl::FreeTextureSlot(object->slot, jxgl::GetGraphicsDevice());
            object->array = array;
            object->slot = array->count > 0 ? array->slots[0] : nullptr;
            object->slotOwned = false;
            ReleaseMembers(context, system, object);
        }
        *step = 2;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        auto* object = static_cast<CCombinedArrayTextureObject*>(static_cast<ITextureObject*>(record->instance));
        if (object != nullptr) {
            ReleaseMembers(context, system, object);
            if (object->slotOwned && object->slot != nullptr) jxgl::FreeTextureSlot(object->slot, jxgl::GetGraphicsDevice());
            object->slot = nullptr;
        }
        FreeInstance(this, context, system, record, object);
    }

private:
    static void ReleaseMembers(CTaskContext* context, CQuonSystem* system, CCombinedArrayTextureObject* object) {
        for (std::uint32_t i = 0; i < object->count; ++i) {
            if (object->members[i] != nullptr) object->members[i]->Release(context, system);
            object->members[i] = nullptr;
        }
    }
};

} // namespace resource_texture_types

jxgl::CGpuResource* CStaticForPymTextureObject::TakeGpuObject() {
    jxgl::CGpuResource* taken = texture;
    texture = nullptr;
    return taken;
}

jxgl::CGpuResource* CCombinedArrayTextureObject::TakeGpuObject() {
    jxgl::CGpuResource* taken = array;
    array = nullptr;
    return taken;
}

void ApplyInitialColour(CStaticForPymTextureObject* instance, CQuonSystem* system) {
    if (instance == nullptr || instance->applied != 0 || instance->initColourHash == 0 || instance->texture == nullptr) {
        return;
    }
    CResourceHeader* entry = system->FindResourceByHash(instance->initColourHash);
    void* data = entry != nullptr && entry->GetRefCount() != 0 ? entry->data.load(std::memory_order_acquire) : nullptr;
    if (data == nullptr) return;  // not loaded yet: later
    const auto* image = static_cast<const SImageRecord*>(GetFirstMember(data));
    void* texels = nullptr;
    const std::uint32_t pitch = instance->texture->Lock(&texels, 0, jxgl::LockDiscard);
    if (pitch > 0 && texels != nullptr) {
        const std::uint64_t bytes = std::uint64_t{instance->slot->width} * instance->slot->height * 4;
        CopyImageRows(image, texels, bytes, pitch, 0);
        instance->texture->Unlock(0);
    }
    if (instance->holdsImage != 0) ReleaseResourceRef(entry, system);
    instance->holdsImage = 0;
    instance->applied = 1;
}

void RefreshVideoSlot(CVideoTextureObject* instance, IVideoFrameSource* source) {
    jxgl::STextureSlot* frame = source != nullptr ? source->GetCurrentFrameSlot() : nullptr;
    if (frame != nullptr) {
        instance->fromObject = 1;
        source->WriteFrameState(instance->sourceState);
    } else {
        if (instance->fromObject == 0) return;
        auto* video = instance->video != nullptr ? static_cast<ITextureObject*>(instance->video->instance) : nullptr;
        frame = video != nullptr ? video->GetSlot() : nullptr;
        instance->fromObject = 0;
        std::memset(instance->sourceState, 0, sizeof instance->sourceState);
    }
    if (frame == nullptr) return;
    jxgl::CopyTextureSlot(frame, instance->slot);
    const std::uint32_t s = instance->sampling;
    instance->slot->SelectView(jxgl::GetGraphicsDevice(), resource_texture_types::ViewMode(s & 15u));
    std::uint32_t word0 = instance->slot->sampler.word0;
    word0 = (word0 & ~0xFC0Fu) | ((s >> 4) & 3u) | ((s >> 8) & 3u) << 2 | ((s >> 12) & 3u) << 10 |
            ((s >> 16) & 3u) << 12;  // no mip filtering
    instance->slot->sampler.word0 = static_cast<std::uint16_t>(word0);
}

jxgl::CBindingTable* BuildCombinedTextureArray(IObjectTypeInfo*, CQuonSystem*, CObjectRecord*,
                                               CCombinedArrayTextureObject* instance) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (device == nullptr || instance->count == 0) return nullptr;
    std::vector<jxgl::CMemoryInputStream> streams(instance->count);
    std::vector<jxgl::IInputStream*> pointers(instance->count);
    for (std::uint32_t i = 0; i < instance->count; ++i) {
        CObjectRecord* member = instance->members[i];
        CResourceHeader* entry = member != nullptr ? GetFirstRecordResource(member) : nullptr;
        const auto* file = static_cast<const SBinaryFileData*>(
            entry != nullptr ? entry->data.load(std::memory_order_acquire) : nullptr);
        if (file == nullptr || !jxgl::OpenMemoryInputStream(streams[i], file->data, 0, file->size)) return nullptr;
        pointers[i] = &streams[i];
    }
    jxgl::CBindingTable* array = device->CreateCombinedTextureArray(pointers.data(), instance->count);
    for (jxgl::CMemoryInputStream& stream : streams) stream.Close();
    return array;
}

IObjectTypeInfo* GetStaticTextureObjectTypeInfo() {
    static resource_texture_types::CStaticTypeInfo type;
    return &type;
}

IObjectTypeInfo* GetStaticForPymTextureObjectTypeInfo() {
    static resource_texture_types::CStaticForPymTypeInfo type;
    return &type;
}

IObjectTypeInfo* GetVideoTextureObjectTypeInfo() {
    static resource_texture_types::CVideoTypeInfo type;
    return &type;
}

IObjectTypeInfo* GetCombinedArrayTextureObjectTypeInfo() {
    static resource_texture_types::CCombinedArrayTypeInfo type;
    return &type;
}

} // namespace quon::impl_jxgl
