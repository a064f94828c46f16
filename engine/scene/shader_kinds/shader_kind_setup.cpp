// A kind object's set-up: its dependencies advanced, its shader made and bound
// (shader_kind_type_info.h).

#include "engine/scene/shader_kinds/shader_kind_type_info.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/texture_object.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/gfx/shader/classes/shadowmap_initializer.h"
#include "engine/scene/shader_kinds/shader_kind_table.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/shader_switches.h"
#include "engine/render/vantor_renderer.h"

#include <cstring>
#include <vector>

namespace quon::impl_jxgl {

namespace shader_kind_setup {

/// Type hash of the static texture objects the curvature look-up texture must be (or derive from).
constexpr std::uint32_t kStaticTextureTypeHash = 0xFF7DBFD4u;
/// Shader pointers the binding keeps on the stack; longer arrays come from the temporary
/// allocator.
constexpr std::uint32_t kStackShaders = 256;

bool HasStep(const SShaderKindRow* row, EKindBindStep op) {
    if (row == nullptr) return false;
    for (const SKindBindStepEntry& step : row->steps) {
        if (step.op == op) return true;
    }
    return false;
}

/// The instance of a record whose type is a shader kind, or null.
C3DShaderRenderStateObject* KindInstance(const CObjectRecord* record) {
    if (record == nullptr || dynamic_cast<C3DShaderKindTypeInfo*>(record->typeInfo) == nullptr) return nullptr;
    return static_cast<C3DShaderRenderStateObject*>(record->instance);
}

/// Whether `target` is reachable through the dependencies of `from` (a dependency cycle, whose
/// set-up would wait on itself).
bool ReachesRecord(C3DShaderRenderStateObject* from, const CObjectRecord* target) {
    std::vector<C3DShaderRenderStateObject*> pending{from};
    std::vector<const CObjectRecord*> seen;
    while (!pending.empty()) {
        C3DShaderRenderStateObject* instance = pending.back();
        pending.pop_back();
        for (std::uint64_t i = 0; i < instance->dependencyCount; ++i) {
            const CObjectRecord* dependency = instance->Dependencies()[i];
            if (dependency == nullptr) continue;
            if (dependency == target) return true;
            bool known = false;
            for (const CObjectRecord* s : seen) known = known || s == dependency;
            if (known) continue;
            seen.push_back(dependency);
            if (C3DShaderRenderStateObject* next = KindInstance(dependency)) pending.push_back(next);
        }
    }
    return false;
}

/// The curvature look-up texture object with a lookup reference (give it back with
/// ReleaseObjectHandle), or null when there is none of a texture type.
CObjectHandle* FindCurvatureTexture(CTaskContext* context, CQuonSystem* system, CObjectRecord** record) {
    CObjectHandle* handle = system->FindObject(context, kCurvatureSkinTextureName);
    CObjectRecord* target = GetHandleTarget(handle);
    ITypeInfo* type = target != nullptr ? target->typeInfo : nullptr;
    const bool texture = type != nullptr && target->instance != nullptr &&
                         (type->GetHash() == kStaticTextureTypeHash || IsDerivedFromType(type, system, kStaticTextureTypeHash));
    *record = texture ? target : nullptr;
    return handle;
}

/// Polls the curvature texture's set-up once; true when it is ready or there is none to wait for.
bool PollCurvatureTexture(CTaskContext* context, CQuonSystem* system) {
    CObjectRecord* texture = nullptr;
    CObjectHandle* handle = FindCurvatureTexture(context, system, &texture);
    const bool ready = texture == nullptr || texture->ProceedSetup(context, system);
    if (handle != nullptr) ReleaseObjectHandle(handle, context, system);
    return ready;
}

/// The texture bound as usage 128; the shader keeps a reference and a user on its object.
void BindCurvatureSkinTexture(CTaskContext* context, CQuonSystem* system, jxgl::CShader* shader) {
    CObjectRecord* texture = nullptr;
    CObjectHandle* handle = FindCurvatureTexture(context, system, &texture);
    auto* skin = static_cast<jxgl::CCurvatureSkinShader*>(shader);
    if (texture != nullptr && texture->IsReady() && texture->instance != nullptr && skin->curvatureTexture == nullptr) {
        texture->AddRef();
        skin->curvatureTexture = texture;
        jxgl::STextureSlot* slot = static_cast<ITextureObject*>(texture->instance)->GetSlot();
        shader->SetTextureForUsage(kCurvatureSkinUsage, slot != nullptr ? slot->view : nullptr, slot);
    }
    if (handle != nullptr) ReleaseObjectHandle(handle, context, system);
}

/// The 16-byte control block with words a and b; no block when it cannot be allocated.
std::uint32_t* AllocateControlBlock(jxgl::CShader* shader, jxgl::IMemoryAllocator* allocator, std::uint32_t a,
                                    std::uint32_t b) {
    auto* block = allocator != nullptr
                      ? static_cast<std::uint32_t*>(allocator->AllocateZeroed(16, jxgl::SAllocTag{C3DShaderKindTypeInfo::kRequester}))
                      : nullptr;
    if (block == nullptr) return nullptr;
    block[0] = a;
    block[1] = b;
    shader->renderStateControlBlock = block;
    shader->renderStateControlBlockSize = 16;
    return block;
}

template <class Pane>
void GiveBindingTable(jxgl::CShader* shader, jxgl::CGraphicsDevice* device) {
    auto* pane = static_cast<Pane*>(shader);
    pane->ReleaseBindingTable();
    pane->bindingTable = device != nullptr ? device->CreateBindingTable(1) : nullptr;
}

void ApplyStep(const SKindBindStepEntry& step, CTaskContext* context, CQuonSystem* system, jxgl::CShader* shader,
               jxgl::IMemoryAllocator* allocator) {
    jxgl::SPaneShaderShared& pane = jxgl::PaneShaderShared();
    switch (step.op) {
    case EKindBindStep::End: break;
    case EKindBindStep::Defaults: jxgl::SetShaderMaterialDefaults(shader); break;
    case EKindBindStep::ControlBlock:
        AllocateControlBlock(shader, allocator, static_cast<std::uint32_t>(step.a), static_cast<std::uint32_t>(step.b));
        break;
    case EKindBindStep::Switch: jxgl::SetStaticSwitch(shader, static_cast<std::uint32_t>(step.a), step.b); break;
    case EKindBindStep::Ambient: {
        CVantorRenderer* renderer = GetCurrentRenderer();
        jxgl::CResource* shared = renderer != nullptr ? renderer->GetSharedResource() : nullptr;
        jxgl::CResource** slot = shader->AmbientParameterSlot();
        if (shared == nullptr || slot == nullptr) break;
        shared->IncrementRefCount();
        if (*slot != nullptr) (*slot)->Release();
        *slot = shared;
        break;
    }
    case EKindBindStep::Wind: {
        static constexpr float kDirection[3] = {1.0f, 0.0f, 0.0f};
        jxgl::SetTreeWindConstants(shader, kDirection, 0.0f, 0.0f, 1.0f);
        break;
    }
    case EKindBindStep::FlagBytes: jxgl::SetShaderFlagBytes(shader, 1, 0, 1); break;
    case EKindBindStep::CurvatureSkin: BindCurvatureSkinTexture(context, system, shader); break;
    case EKindBindStep::WriteDepth:
        if (std::uint32_t* block = AllocateControlBlock(shader, allocator, 0, static_cast<std::uint32_t>(step.a))) {
            if (shader->package != nullptr && shader->package->FlagWord() != 0) block[1] |= 0x100u;
            block[0] |= 2u;
        }
        if (step.b != 0) static_cast<jxgl::CWriteDepthShader*>(shader)->trackSwitch0 = false;
        break;
    case EKindBindStep::PicturePane:
        pane.system = system;
        jxgl::CreatePaneWorkTextures(jxgl::GetGraphicsDevice());
        break;
    case EKindBindStep::BlurPane:
        pane.workTargetSize[0] = pane.workTargetSize[1] = 0;
        pane.device = jxgl::GetGraphicsDevice();
        GiveBindingTable<jxgl::CBlurPaneShader>(shader, pane.device);
        pane.system = system;
        break;
    case EKindBindStep::RadialBlurPane:
        GiveBindingTable<jxgl::CRadialBlurPaneShader>(shader, jxgl::GetGraphicsDevice());
        pane.system = system;
        break;
    }
}

} // namespace shader_kind_setup

bool C3DShaderKindTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                         std::uint32_t* step, std::uint8_t* failed) {
    using namespace shader_kind_setup;
    auto* instance = static_cast<C3DShaderRenderStateObject*>(record->instance);
    if (instance == nullptr) return true;
    if (*step == 0) {
        if (instance->dependencyCount != 0 && ReachesRecord(instance, record)) {
            *failed = 1;
            return true;
        }
        // Advance the dependencies in order, stopping at the first that is not ready yet.
        bool allReady = true;
        for (std::uint64_t i = 0; i < instance->dependencyCount; ++i) {
            CObjectRecord* dependency = instance->Dependencies()[i];
            if (dependency == nullptr) continue;
            if (allReady) allReady = dependency->ProceedSetup(context, system);
            if (dependency->instance == nullptr) {
                *failed = 1;
                return true;
            }
        }
        if (allReady) *step = 1;
    }
    if (*step == 1) {
        if (!AreRecordResourcesReady(record, system)) return false;
        // The curvature texture is polled here, call by call, rather than waited for.
        if (HasStep(m_row, EKindBindStep::CurvatureSkin) && !PollCurvatureTexture(context, system)) {
            return false;
        }
        jxgl::CShader* shader = nullptr;
        if (m_row != nullptr && m_row->shadowMap) {
            // The initializer is the set-up's own for the call; the shader keeps its own reference.
            jxgl::CShadowmapInitializer* init = jxgl::CreateShadowmapInitializer(
                m_row->shadowForm, GetTypeAllocatorOfKind(this, system, record->memoryKind));
            if (init != nullptr) {
                shader = CreateKindShader(system, record, init);
                init->Release();
            }
        } else {
            shader = CreateKindShader(system, record);
        }
        if (shader == nullptr || !BindKindShader(context, system, record, instance, shader)) {
            *failed = 1;
            return false;
        }
        *step = 2;
    }
    return *step == 2;
}

jxgl::CShaderPackage* C3DShaderKindTypeInfo::KindShaderPackage(CQuonSystem* system, CObjectRecord* record) const {
    CResourceHeader* entry = GetFirstRecordResource(record);
    // Only a shader package resource holds a package; anything else is refused, not cast.
    if (entry == nullptr || entry->typeHash != ShaderPackageResourceTypeHash()) return nullptr;
    return LoadedShaderPackage(GetResourceIfReady(entry, system));
}

jxgl::CShader* C3DShaderKindTypeInfo::CreateKindShader(CQuonSystem* system, CObjectRecord* record) {
    if (m_row == nullptr || m_row->maker == nullptr) return nullptr;
    jxgl::CShaderPackage* package = KindShaderPackage(system, record);
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    // A type without an allocator of its own makes its shaders from the engine's.
    jxgl::IMemoryAllocator* allocator =
        jxgl::DefaultShaderAllocator(GetTypeAllocatorOfKind(this, system, record->memoryKind));
    if (package == nullptr || device == nullptr || allocator == nullptr) return nullptr;
    package->IncrementRefCount();  // the maker consumes it
    return m_row->maker(device, package, allocator, nullptr);
}

jxgl::CShader* C3DShaderKindTypeInfo::CreateKindShader(CQuonSystem* system, CObjectRecord* record,
                                                       jxgl::CShadowmapInitializer* init) {
    if (m_row == nullptr || m_row->shadowMaker == nullptr || init == nullptr) return nullptr;
    jxgl::CShaderPackage* package = KindShaderPackage(system, record);
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    if (package == nullptr || device == nullptr) return nullptr;
    // The shadow-map maker takes the engine's allocator itself when the type has none.
    return m_row->shadowMaker(device, package, init, GetTypeAllocatorOfKind(this, system, record->memoryKind),
                              nullptr);
}

bool C3DShaderKindTypeInfo::BindKindShader(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                           C3DShaderRenderStateObject* instance, jxgl::CShader* shader) {
    using namespace shader_kind_setup;
    const std::uint64_t n = instance->dependencyCount;
    if (n + 1 > kRenderValueMaxCount) {
        shader->Release();
        return false;
    }
    alignas(16) jxgl::CShader* local[kStackShaders];
    jxgl::CShader** shaders = local;
    jxgl::IMemoryAllocator* temporary = nullptr;
    if (n + 1 > kStackShaders) {
        temporary = record->memoryKind == 2 ? GetScratchAllocator2(system) : GetScratchAllocator(system);
        shaders = temporary != nullptr ? static_cast<jxgl::CShader**>(temporary->Allocate(
                                             (n + 1) * sizeof(jxgl::CShader*), jxgl::SAllocTag{kRequester}))
                                       : nullptr;
        if (shaders == nullptr) {
            shader->Release();
            return false;
        }
    }
    shaders[0] = shader;
    for (std::uint64_t i = 0; i < n; ++i) {
        C3DShaderRenderStateObject* dependency = KindInstance(instance->Dependencies()[i]);
        shaders[i + 1] = dependency != nullptr ? dependency->Shader() : nullptr;
    }
    const RenderValue key{0, RenderValueCode(RenderValueShaderState, static_cast<std::uint32_t>(n + 1)), shaders};
    const bool acquired = AcquireStateValue(instance, context, system, key);
    if (acquired && m_row != nullptr) {
        jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
        for (const SKindBindStepEntry& step : m_row->steps) ApplyStep(step, context, system, shader, allocator);
    }
    // The render state holds its own reference from here on.
    shader->Release();
    if (shaders != local) temporary->Free(shaders);
    return acquired;
}

} // namespace quon::impl_jxgl
