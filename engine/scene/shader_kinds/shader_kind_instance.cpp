// A kind object's creation and destruction (shader_kind_type_info.h).

#include "engine/scene/shader_kinds/shader_kind_type_info.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/scene/shader_kinds/shader_kind_table.h"
#include "engine/render/render_resource_cache.h"
#include "engine/render/vantor_renderer.h"

#include <cstring>
#include <new>

namespace quon::impl_jxgl {

namespace shader_kind_instance {

/// The 8-byte zero value every kind shares as type data and as its descriptors' fourth field.
constexpr std::uint64_t kZero = 0;

constexpr const char* kDependencyName = "JXGL3DShaderRenderStateObjectHash";
constexpr const char* kPackageName = "G1SFileResourceHash";

std::uint32_t DependencyPropertyHash() {
    static const std::uint32_t hash = TypePathHash(kDependencyName);
    return hash;
}

/// The record's allocator: the type's instance allocator, the alternative one (none for these
/// types) for creation mode 2.
jxgl::IMemoryAllocator* RecordAllocator(IObjectTypeInfo* type, CQuonSystem* system, const CObjectRecord* record) {
    return GetTypeAllocatorOfKind(type, system, record->memoryKind);
}

/// A refused creation: no instance, no resources held.
bool Refuse(CQuonSystem* system, CObjectRecord* record) {
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

/// The dependency named `hash`: its record with one reference and one user, or null when the
/// hash is 0, names no object, or names an object without an instance.
CObjectRecord* ReferenceDependency(CTaskContext* context, CQuonSystem* system, std::uint32_t hash) {
    if (hash == 0) return nullptr;
    CObjectHandle* handle = system->FindObject(context, hash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* target = GetHandleTarget(handle);
    CObjectRecord* held = nullptr;
    if (target != nullptr && target->instance != nullptr) {
        target->AddRef();
        held = target;
    }
    ReleaseObjectHandle(handle, context, system);
    return held;
}

/// The ramp features' clean-up: their texture usages cleared.
void ReleaseRampFeatureTextures(jxgl::CShader* shader) {
    if (shader->FindFeature("OPRamp") != nullptr) shader->SetTextureForUsage(135, nullptr, nullptr);
    if (shader->FindFeature("IndexedRamp") != nullptr) shader->SetTextureForUsage(36, nullptr, nullptr);
}

/// The control block back to the allocator it came from.
void ReleaseControlBlock(jxgl::CShader* shader, jxgl::IMemoryAllocator* allocator) {
    if (shader->renderStateControlBlock != nullptr && allocator != nullptr) allocator->Free(shader->renderStateControlBlock);
    shader->renderStateControlBlock = nullptr;
    shader->renderStateControlBlockSize = 0;
}

/// The curvature texture's usage cleared and the reference its binding took given back.
void ReleaseCurvatureSkinTexture(CTaskContext* context, CQuonSystem* system, jxgl::CShader* shader) {
    shader->SetTextureForUsage(kCurvatureSkinUsage, nullptr, nullptr);
    auto* skin = static_cast<jxgl::CCurvatureSkinShader*>(shader);
    if (skin->curvatureTexture != nullptr) {
        static_cast<CObjectRecord*>(skin->curvatureTexture)->Release(context, system);
        skin->curvatureTexture = nullptr;
    }
}

void RunCleanup(EKindCleanup cleanup, CTaskContext* context, CQuonSystem* system, jxgl::CShader* shader,
                jxgl::IMemoryAllocator* allocator) {
    switch (cleanup) {
    case EKindCleanup::Ramp: ReleaseRampFeatureTextures(shader); break;
    case EKindCleanup::None: break;
    case EKindCleanup::CurvatureSkin:
        ReleaseCurvatureSkinTexture(context, system, shader);
        ReleaseRampFeatureTextures(shader);
        break;
    case EKindCleanup::RampThenBlock:
        ReleaseRampFeatureTextures(shader);
        ReleaseControlBlock(shader, allocator);
        break;
    case EKindCleanup::BlockThenRamp:
        ReleaseControlBlock(shader, allocator);
        ReleaseRampFeatureTextures(shader);
        break;
    case EKindCleanup::PicturePane: jxgl::ReleasePictureResources(); break;
    case EKindCleanup::BlurPane: static_cast<jxgl::CBlurPaneShader*>(shader)->ReleaseBindingTable(); break;
    case EKindCleanup::RadialBlurPane: static_cast<jxgl::CRadialBlurPaneShader*>(shader)->ReleaseBindingTable(); break;
    }
}

} // namespace shader_kind_instance

const void* C3DShaderKindTypeInfo::GetTypeData() { return &shader_kind_instance::kZero; }

std::uint32_t C3DShaderKindTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                    std::uint32_t first) {
    using namespace shader_kind_instance;
    std::uint32_t written = 0;
    for (std::uint32_t index = first; written < maxCount && index <= 1; ++index) {
        PropertyDescriptor& d = out[written++];
        d.typeCode = index == 0 ? MakeTypeCode(5, 1) : MakeTypeCode(5, 0);
        d.nameHash = index == 0 ? kPackagePropertyHash : DependencyPropertyHash();
        d.name = index == 0 ? kPackageName : kDependencyName;
        d.annotation = reinterpret_cast<std::uintptr_t>(&kZero);
    }
    return written;
}

jxgl::CShader* C3DShaderRenderStateObject::Shader() const {
    if (handle == nullptr || handle->Kind() != RenderValueShaderState || handle->Count() == 0) return nullptr;
    return handle->PointerAt<jxgl::CShader>(0);
}

jxgl::CShaderPackage* LoadedShaderPackage(const void* resourceData) {
    if (resourceData == nullptr) return nullptr;
    // The load's record: {the package as a counted resource, a word}.
    void* object = nullptr;
    std::memcpy(&object, resourceData, sizeof(object));
    return static_cast<jxgl::CShaderPackage*>(static_cast<jxgl::CResource*>(object));
}

std::uint32_t ShaderPackageResourceTypeHash() {
    static const std::uint32_t hash = TypePathHash("TypeInfo::Resource::JXGL::G1SFile");
    return hash;
}

bool C3DShaderKindTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                   const PropertyValueList* values) {
    using namespace shader_kind_instance;
    if (record == nullptr || system == nullptr) return false;
    jxgl::IMemoryAllocator* allocator = RecordAllocator(this, system, record);

    std::uint32_t packageHash = 0;
    void* destinations[1] = {&packageHash};
    const std::uint32_t sizes[1] = {4};
    CopyPropertyValues(destinations, sizes, 1, values);

    PropertyDescriptor dependencyDescriptor;
    GetDescriptors(&dependencyDescriptor, 1, 1);
    const PropertyValue* dependencies = FindPropertyValue(values, dependencyDescriptor.nameHash, 5);
    // A record without data names nothing, whatever count it claims.
    const std::uint64_t n =
        dependencies != nullptr && dependencies->data != nullptr ? TypeCodeCount(dependencies->typeCode) : 0;

    CResourceHeader* package = system->FindResourceByHash(packageHash);

    if (package == nullptr || allocator == nullptr) return Refuse(system, record);
    void* block = allocator->Allocate(sizeof(C3DShaderRenderStateObject) + n * sizeof(CObjectRecord*),
                                      jxgl::SAllocTag{kRequester});
    if (block == nullptr) return Refuse(system, record);
    auto* instance = new (block) C3DShaderRenderStateObject(n);

    // The hashes go through a stack buffer a batch at a time, read with the record's stride.
    const std::uint32_t batch = m_row != nullptr && m_row->shadowMap ? kShadowDependencyBatch : kDependencyBatch;
    const std::uint32_t stride = n != 0 ? GetPropertyElementSize(dependencies->typeCode) : 0;
    std::uint32_t hashes[kDependencyBatch];
    for (std::uint64_t done = 0; done < n;) {
        const auto take = static_cast<std::uint32_t>(n - done < batch ? n - done : batch);
        const auto* source = static_cast<const std::uint8_t*>(dependencies->data) + done * stride;
        for (std::uint32_t i = 0; i < take; ++i) std::memcpy(&hashes[i], source + std::uint64_t{i} * stride, 4);
        for (std::uint32_t i = 0; i < take; ++i) {
            instance->Dependencies()[done + i] = ReferenceDependency(context, system, hashes[i]);
        }
        done += take;
    }

    // The first reference on the package requests its load.
    AddResourceRef(package, system);
    if (!BuildRecordResourceList(record, system, &package, 1)) {
        ReleaseResourceRef(package, system);
        record->instance = instance;
        Destroy(context, system, record);
        return Refuse(system, record);
    }
    record->instance = instance;
    SetPendingSetupSteps(record->state, 0, 2);
    record->ProceedSetup(context, system);
    return true;
}

void C3DShaderKindTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    using namespace shader_kind_instance;
    if (record == nullptr) return;
    auto* instance = static_cast<C3DShaderRenderStateObject*>(record->instance);
    jxgl::IMemoryAllocator* allocator = RecordAllocator(this, system, record);
    if (instance != nullptr) {
        if (instance->handle != nullptr) {
            if (jxgl::CShader* shader = instance->Shader(); shader != nullptr && m_row != nullptr) {
                RunCleanup(m_row->cleanup, context, system, shader, allocator);
            }
            CVantorRenderer* renderer = GetCurrentRenderer();
            if (renderer != nullptr) renderer->GetRenderResourceCache().Release(context, instance->handle);
            instance->handle = nullptr;
        }
        // Each dependency is given back to the record it was taken from.
        for (std::uint64_t i = 0; i < instance->dependencyCount; ++i) {
            CObjectRecord*& dependency = instance->Dependencies()[i];
            if (dependency != nullptr) dependency->Release(context, system);
            dependency = nullptr;
        }
        instance->~C3DShaderRenderStateObject();
        if (allocator != nullptr) allocator->Free(instance);
    }
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

} // namespace quon::impl_jxgl
