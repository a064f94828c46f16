// PostEffectShader and PostEffect3Shader: their hosts, the work-texture service and the
// built-in hosts made from descriptions.

#include "engine/scene/render_object/post_effect_types.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/render/vantor_renderer.h"

#include <cstring>
#include <functional>
#include <new>

namespace quon::impl_jxgl {

namespace post_effect_types {

constexpr jxgl::SAllocTag kHostTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kTextureFolderPlane = 0xA099841Eu;  ///< ...::Texture::Plane
constexpr std::uint32_t kTargetPlane = 0x72233E17u;         ///< ...::Texture::RenderTarget::Plane
inline constexpr SRenderPropertyRow kByteCodeRows[] = {{0x1000000u, "ByteCode"}};

template <class Host>
Host* NewHost(jxgl::IMemoryAllocator* allocator, CQuonSystem* system) {
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(Host), kHostTag) : nullptr;
    if (memory == nullptr) return nullptr;
    auto* host = new (memory) Host();
    host->system = system;
    host->allocator = allocator;
    host->IncrementRefCount();
    return host;
}

/// Loads the host's effect through the renderer's loading context of its form, with the
/// host as the context's owner meanwhile; technique 0 is taken when it loads.
bool LoadInto(CPostEffectHostBase* host, bool three, CVantorRenderer* renderer,
              const std::function<IPostEffect*(CPostEffectLoadContext*, IPostEffectLoader*, IPostEffectRuntime*)>& load) {
    if (renderer == nullptr) return false;
    IPostEffectLoader* loader = GetPostEffectLoaderInstance();
    IPostEffectRuntime* runtime = nullptr;
    if (three) {
        runtime = loader->CreateRuntime(host, host->allocator);
        static_cast<CPostEffect3ShaderObject*>(host)->runtime = runtime;
        if (runtime == nullptr) return false;
    }
    CPostEffectLoadContext* context = three ? renderer->GetPostEffect3Loader() : renderer->GetPostEffectLoader();
    context->SetBindingTexture(host);
    host->effect = load(context, loader, runtime);
    context->SetBindingTexture(nullptr);
    if (host->effect == nullptr) return false;
    host->technique = host->effect->GetTechnique(0);
    if (host->technique != nullptr) host->technique->IncrementRefCount();
    return true;
}

/// The property values a work texture's object is made from, by the names of its type's
/// first 15 descriptors.
struct SWorkTextureValues {
    std::int32_t width = 0, height = 0;
    float mipLodBias = 0.0f;
    std::uint8_t levelNum = 1, minMipLevel = 0, pixelFormat = 0, colourSpace = 0, last = 0;
    std::uint8_t addressU = 1, addressV = 1, magFilter = 1, minFilter = 1, mipFilter = 2, aniso = 0, locationHint = 0;

    const void* Of(std::uint32_t nameHash, bool renderTarget) const {
        struct Entry {
            const char* name;
            const void* at;
        };
        const Entry entries[] = {{"Width", &width},           {"Height", &height},        {"MipLodBias", &mipLodBias},
                                 {"LevelNum", &levelNum},     {"MinMipLevel", &minMipLevel}, {"PixelFormat", &pixelFormat},
                                 {"ColorSpace", &colourSpace}, {renderTarget ? "MultiSample" : "Usage", &last},
                                 {"AddressU", &addressU},     {"AddressV", &addressV},    {"MagFilter", &magFilter},
                                 {"MinFilter", &minFilter},   {"MipFilter", &mipFilter},  {"AnisoSampleNum", &aniso},
                                 {"LocationHint", &locationHint}};
        for (const Entry& e : entries) {
            if (TypePathHash(e.name) == nameHash) return e.at;
        }
        return nullptr;
    }
};

/// Create of both types: the host, its effect from "ByteCode", the cache entry.
template <class Host, std::uint32_t Kind>
bool CreateHostObject(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                      const PropertyValueList* values) {
    constexpr bool kThree = Kind == RenderValuePostEffect3;
    CVantorRenderer* renderer = GetCurrentRenderer();
    Host* host = NewHost<Host>(GetTypeAllocatorOfKind(type, system, record->memoryKind), system);
    const PropertyValue* code = FindPropertyValue(values, TypePathHash("ByteCode"), E_PropertyUInt8);
    const std::uint32_t size = code != nullptr && code->data != nullptr ? TypeCodeCount(code->typeCode) : 0;
    jxgl::IMemoryAllocator* scratch = type->GetScratchAllocator(system);
    void* bytes = size != 0 && scratch != nullptr ? scratch->Allocate(size, kHostTag) : nullptr;
    bool made = false;
    if (host != nullptr && bytes != nullptr && renderer != nullptr) {
        std::memcpy(bytes, code->data, size);
        const std::uint32_t w = renderer->RenderWidth(), h = renderer->RenderHeight();
        const bool loaded = LoadInto(host, kThree, renderer,
                                     [&](CPostEffectLoadContext* loadContext, IPostEffectLoader* loader,
                                         IPostEffectRuntime* runtime) -> IPostEffect* {
                                         jxgl::CMemoryInputStream stream;
                                         if (!jxgl::OpenMemoryInputStream(stream, bytes, 0, size)) return nullptr;
                                         IPostEffect* effect =
                                             kThree ? loader->LoadPostEffectPackage(loadContext, stream, jxgl::GetGraphicsDevice(),
                                                                                    w, h, runtime)
                                                    : loader->LoadPostEffect(loadContext, stream, w, h);
                                         stream.Close();
                                         return effect;
                                     });
        jxgl::CResource* pointer = host;
        made = loaded && CreateRecordStateHolder(type, context, system, record, Kind, &pointer);
    }
    if (bytes != nullptr) scratch->Free(bytes);
    if (host != nullptr) host->Release();  // the cache keeps its own reference when interned
    if (!made) {
        record->instance = nullptr;
        FlushRecordResourceList(record, system);
    }
    return made;
}

template <class Host, std::uint32_t Hash, std::uint32_t Kind>
class THostTypeInfo final : public TRenderObjectTypeInfo<Hash, kRenderStateFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors(kByteCodeRows, out, maxCount, first);
    }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        return CreateHostObject<Host, Kind>(this, context, system, record, values);
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        DestroyRecordStateHolder(this, context, system, record);
    }
};

using CPostEffectShaderTypeInfo = THostTypeInfo<CPostEffectShaderObject, 0x1D8D8BB6u, RenderValuePostEffect>;
using CPostEffect3ShaderTypeInfo = THostTypeInfo<CPostEffect3ShaderObject, 0xEA69FA13u, RenderValuePostEffect3>;

template <class Host, std::uint32_t Kind>
CRenderStateHolder* HostFromDescription(CQuonSystem* system, CVantorRenderer* renderer, const void* description,
                                        std::uint32_t width, std::uint32_t height) {
    constexpr bool kThree = Kind == RenderValuePostEffect3;
    if (system == nullptr || renderer == nullptr) return nullptr;
    jxgl::IMemoryAllocator* shared = system->GetMainAllocator();
    Host* host = NewHost<Host>(shared, system);
    if (host == nullptr) return nullptr;
    const bool loaded = LoadInto(host, kThree, renderer,
                                 [&](CPostEffectLoadContext* context, IPostEffectLoader* loader,
                                     IPostEffectRuntime* runtime) -> IPostEffect* {
                                     return kThree ? loader->LoadPostEffectPackageFromDescription(
                                                         context, description, jxgl::GetGraphicsDevice(), width, height, runtime)
                                                   : loader->LoadPostEffectFromDescription(context, description, width, height);
                                 });
    CRenderStateHolder* holder = nullptr;
    if (loaded) {
        void* memory = shared->Allocate(sizeof(CRenderStateHolder), kHostTag);
        holder = memory != nullptr ? new (memory) CRenderStateHolder() : nullptr;
        jxgl::CResource* pointer = host;
        if (holder != nullptr &&
            !AcquireStateValue(holder, nullptr, system, RenderValue{0, RenderValueCode(Kind, 1), &pointer})) {
            DestroyStateHolder(system, holder);
            holder = nullptr;
        }
    }
    host->Release();
    return holder;
}

} // namespace post_effect_types

jxgl::CResource* CPostEffectHostBase::CreateWorkTexture(std::uint32_t width, std::uint32_t height,
                                                        std::uint32_t pixelFormat, std::uint32_t colourSpace,
                                                        bool renderTarget, bool dynamic, std::uint32_t slotKind) {
    using namespace post_effect_types;
    CObjectRecord** slot = nullptr;
    switch (slotKind) {
    case 0: slot = &workTexture0; break;
    case 1: slot = &workTexture1; break;
    case 2: slot = &workTexture2; break;
    case 3:
    case 4:
        for (CObjectRecord*& entry : workTextures) {
            if (entry == nullptr) {
                slot = &entry;
                break;
            }
        }
        renderTarget = true;
        break;
    default: break;
    }
    if (slot == nullptr || system == nullptr) return nullptr;
    if (slotKind == 1 || slotKind == 2) colourSpace = 0;
    auto* type = dynamic_cast<IObjectTypeInfo*>(system->FindTypeInfo(renderTarget ? kTargetPlane : kTextureFolderPlane));
    if (type == nullptr) return nullptr;
    SWorkTextureValues v;
    v.width = static_cast<std::int32_t>(width);
    v.height = static_cast<std::int32_t>(height);
    v.pixelFormat = static_cast<std::uint8_t>(pixelFormat);
    v.colourSpace = static_cast<std::uint8_t>(colourSpace);
    v.last = renderTarget ? 0 : (dynamic ? 1 : 0);
    PropertyDescriptor descriptors[15];
    const std::uint32_t n = type->GetDescriptors(descriptors, 15, 0);
    PropertyValue values[15];
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const void* data = v.Of(descriptors[i].nameHash, renderTarget);
        if (data == nullptr) continue;
        values[count].typeCode = descriptors[i].typeCode;
        values[count].nameHash = descriptors[i].nameHash;
        values[count].data = data;
        ++count;
    }
    const PropertyValueList list{count, values};
    CObjectRecord* record = system->CreateObject(nullptr, type, &list, 0);
    if (record == nullptr) return nullptr;
    record->ProceedSetup(nullptr, system);
    auto* instance = static_cast<ITextureObject*>(record->instance);
    jxgl::CResource* texture = nullptr;
    if (instance != nullptr) {
        if (renderTarget) {
            CRenderTargetObject* root = static_cast<CRenderTargetObject*>(instance)->Root();
            texture = root != nullptr ? root->texture : nullptr;
        } else {
            texture = static_cast<CPlainTextureObject*>(instance)->texture;
        }
    }
    if (texture == nullptr) {
        record->Release(nullptr, system);
        return nullptr;
    }
    // A named slot asked for again gives up the texture it held rather than losing it.
    if (*slot != nullptr) (*slot)->Release(nullptr, system);
    *slot = record;
    texture->IncrementRefCount();
    return texture;
}

void CPostEffectHostBase::ReleaseWorkTextures() {
    for (CObjectRecord** slot : {&workTexture0, &workTexture1, &workTexture2}) {
        if (*slot != nullptr) (*slot)->Release(nullptr, system);
        *slot = nullptr;
    }
    for (CObjectRecord*& entry : workTextures) {
        if (entry != nullptr) entry->Release(nullptr, system);
        entry = nullptr;
    }
}

void CPostEffectHostBase::OnFinalRelease() {
    if (technique != nullptr) technique->Release();
    technique = nullptr;
    if (effect != nullptr) effect->Release();
    effect = nullptr;
    ReleaseOwn();
    ReleaseWorkTextures();
    system = nullptr;
    jxgl::IMemoryAllocator* from = allocator;
    this->~CPostEffectHostBase();
    if (from != nullptr) from->Free(this);
}

void CPostEffect3ShaderObject::ReleaseOwn() {
    if (runtime != nullptr) runtime->Release();
    runtime = nullptr;
}

jxgl::CResource* CPostEffect3ShaderObject::Render(jxgl::CGraphicsDevice* device, std::uint8_t* request,
                                                  std::uint64_t argument) {
    if (runtime == nullptr || request == nullptr) return nullptr;
    std::uint8_t copy[40];
    std::memcpy(copy, request, sizeof copy);
    copy[1] = copy[0] != 0 || copy[1] != 0 ? 1 : 0;
    jxgl::CResource* texture = runtime->Render(device, copy, argument);
    auto* made = dynamic_cast<jxgl::CTexture*>(texture);
    if (made != nullptr && copy[1] != 0 && device != nullptr && device->StackIndex() >= 0 && made->targets != nullptr) {
        jxgl::CRenderTarget* first = &made->targets[0];
        if (device->PushRenderTargets(&first, 1, 1, 15, 0)) device->PopRenderTargets(1);
    }
    return texture;
}

CRenderStateHolder* CreatePostEffectHostFromDescription(CQuonSystem* system, CVantorRenderer* renderer,
                                                        const void* description, std::uint32_t width,
                                                        std::uint32_t height) {
    return post_effect_types::HostFromDescription<CPostEffectShaderObject, RenderValuePostEffect>(system, renderer, description,
                                                                                                 width, height);
}

CRenderStateHolder* CreatePostEffect3HostFromDescription(CQuonSystem* system, CVantorRenderer* renderer,
                                                         const void* description, std::uint32_t width,
                                                         std::uint32_t height) {
    return post_effect_types::HostFromDescription<CPostEffect3ShaderObject, RenderValuePostEffect3>(system, renderer,
                                                                                                   description, width, height);
}

IObjectTypeInfo* GetPostEffectShaderObjectTypeInfo() {
    static post_effect_types::CPostEffectShaderTypeInfo type;
    return &type;
}

IObjectTypeInfo* GetPostEffect3ShaderObjectTypeInfo() {
    static post_effect_types::CPostEffect3ShaderTypeInfo type;
    return &type;
}

} // namespace quon::impl_jxgl
