// The NoiseParameter and FontsetWriterParameter object types.

#include "engine/scene/render_object/parameter_types.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/system/quon_system.h"

#include <new>

namespace quon::impl_jxgl {

namespace parameter_types {

constexpr jxgl::SAllocTag kParameterTag{kObjectSystemRequester, 0, nullptr};

inline constexpr SRenderPropertyRow kNoiseRows[] = {
    {0x5000001u, "Octave"},      {0x8000001u, "Persistence"}, {0x8000001u, "FreqScaleU"},
    {0x8000001u, "FreqScaleV"},  {0x8000001u, "NoiseScale"},  {0x8000004u, "NoiseOffset"},
    {0x5000001u, "NoiseShaderObjectNameHash"}};
inline constexpr SRenderPropertyRow kFontsetRows[] = {{0x5000001u, "MaxPrintCharNum"}};

template <class Object>
Object* NewInstance(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(Object), kParameterTag) : nullptr;
    return memory != nullptr ? new (memory) Object() : nullptr;
}

template <class Object>
void DeleteInstance(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, Object* object) {
    object->~Object();
    if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
        allocator->Free(object);
    }
}

class CNoiseParameterObjectTypeInfo final : public TRenderObjectTypeInfo<0x1094AECCu, kRenderFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kNoiseRows, out, maxCount, first);
    }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        SNoiseBlock block;
        std::uint32_t shaderHash = 0;
        void* const destinations[7] = {&block.octave,     &block.persistence, &block.frequencyU, &block.frequencyV,
                                       &block.noiseScale, block.offset,       &shaderHash};
        const std::uint32_t sizes[7] = {4, 4, 4, 4, 4, 16, 4};
        CopyPropertyValues(destinations, sizes, 7, values);
        auto* object = NewInstance<CNoiseParameterObject>(this, system, record);
        if (object == nullptr) {
            record->instance = nullptr;
            FlushRecordResourceList(record, system);
            return false;
        }
        object->block = block;
        if (shaderHash != 0) {
            if (CObjectHandle* handle = system->FindObject(context, shaderHash)) {
                if (CObjectRecord* shader = GetHandleTarget(handle)) {
                    shader->AddRef();
                    object->shader = shader;
                }
                ReleaseObjectHandle(handle, context, system);
            }
        }
        record->instance = object;
        SetPendingSetupSteps(record->state, 0, object->shader != nullptr ? 1 : 0);
        return true;
    }
    /// Waits for the shader object; one without an instance fails the noise object.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override {
        auto* object = static_cast<CNoiseParameterObject*>(record->instance);
        if (object == nullptr || object->shader == nullptr) return true;
        if (!object->shader->ProceedSetup(context, system)) return false;
        if (object->shader->instance == nullptr) *failed = 1;
        *step = 1;
        return true;
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        if (auto* object = static_cast<CNoiseParameterObject*>(record->instance)) {
            if (object->shader != nullptr) object->shader->Release(context, system);
            DeleteInstance(this, system, record, object);
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
};

class CFontsetWriterParameterObjectTypeInfo final : public TRenderObjectTypeInfo<0xC40552A0u, kRenderFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kFontsetRows, out, maxCount, first);
    }
    bool Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record, const PropertyValueList* values) override {
        auto* object = NewInstance<CFontsetWriterParameterObject>(this, system, record);
        if (object == nullptr) {
            record->instance = nullptr;
            FlushRecordResourceList(record, system);
            return false;
        }
        object->maxPrintCharNum = CopyFirstWordValue(this, values);
        record->instance = object;
        SetPendingSetupSteps(record->state, 0, 0);
        return true;
    }
    void Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) override {
        if (auto* object = static_cast<CFontsetWriterParameterObject*>(record->instance)) {
            DeleteInstance(this, system, record, object);
        }
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
};

} // namespace parameter_types

IObjectTypeInfo* GetNoiseParameterObjectTypeInfo() {
    static parameter_types::CNoiseParameterObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetFontsetWriterParameterObjectTypeInfo() {
    static parameter_types::CFontsetWriterParameterObjectTypeInfo type;
    return &type;
}

} // namespace quon::impl_jxgl
