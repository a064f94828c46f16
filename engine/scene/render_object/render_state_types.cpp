// The seven render-state and shader-program object types and their value packers.

#include "engine/scene/render_object/render_state_types.h"

#include "engine/core/data/animation/animation_data_held_resources.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info_family.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/render/vantor_renderer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

namespace quon::impl_jxgl {

namespace render_state_types {

constexpr jxgl::SAllocTag kObjectTag{kObjectSystemRequester, 0, nullptr};
constexpr std::uint32_t kU8 = 0x1000001u, kU8x3 = 0x1000003u, kU8Array = 0x1000000u;
constexpr std::uint32_t kF32 = 0x8000001u, kF32x3 = 0x8000003u, kF32x4 = 0x8000004u, kU32 = 0x5000001u;

inline constexpr SRenderPropertyRow kRasterizer[] = {
    {kU8, "FillMode"}, {kU8, "CullMode"}, {kF32, "DepthBias"}, {kF32, "SlopeScaledDepthBias"}};
inline constexpr SRenderPropertyRow kDepthStencil[] = {
    {kU8, "Flag"},
    {kU8, "DepthFunc"},
    {kU8, "StencilReadMask"},
    {kU8, "StencilWriteMask"},
    {kU8, "StencilRef"},
    {kU8, "StencilFrontFaceFailOp"},
    {kU8, "StencilFrontFaceDepthFailOp"},
    {kU8, "StencilFrontFacePassOp"},
    {kU8, "StencilFrontFaceFunc"},
    {kU8, "StencilBackFaceFailOp"},
    {kU8, "StencilBackFaceDepthFailOp"},
    {kU8, "StencilBackFacePassOp"},
    {kU8, "StencilBackFaceFunc"},
};
inline constexpr SRenderPropertyRow kBlend[] = {{kU8, "BlendEnable"},   {kU8, "SrcBlend"},       {kU8, "DestBlend"},
                                     {kU8, "BlendOp"},       {kU8, "SrcBlendAlpha"},  {kU8, "DestBlendAlpha"},
                                     {kU8, "BlendOpAlpha"},  {kU8, "RenderTargetWriteMask"}};
inline constexpr SRenderPropertyRow kMRT[] = {{kU8x3, "MRTType"}};
inline constexpr SRenderPropertyRow kMaterial[] = {{kF32x3, "Diffuse"},  {kF32, "Transparency"},   {kF32x3, "Ambient"},
                                        {kF32x4, "Specular"}, {kF32x3, "Emission"},     {kF32, "AlphaThreshold"},
                                        {kU32, "MaterialFlag"}};
inline constexpr SRenderPropertyRow kByteCode[] = {{kU8Array, "ByteCode"}};

/// Copies the supplied values over `destinations` (each of `sizes` bytes) by the type's
/// descriptors.
void CopyValues(IObjectTypeInfo* type, const PropertyValueList* values, std::initializer_list<void*> destinations,
                std::initializer_list<std::uint32_t> sizes) {
    type->CopyPropertyValues(destinations.begin(), sizes.begin(), static_cast<std::uint32_t>(destinations.size()),
                             values);
}

CRenderResourceCache* Cache() {
    CVantorRenderer* renderer = GetCurrentRenderer();
    return renderer != nullptr ? &renderer->GetRenderResourceCache() : nullptr;
}

CRenderStateHolder* NewHolder(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record) {
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(CRenderStateHolder), kObjectTag) : nullptr;
    return memory != nullptr ? new (memory) CRenderStateHolder() : nullptr;
}

void FreeHolder(IObjectTypeInfo* type, CQuonSystem* system, CObjectRecord* record, CRenderStateHolder* holder) {
    if (holder == nullptr) return;
    holder->~CRenderStateHolder();
    if (jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(type, system, record->memoryKind)) {
        allocator->Free(holder);
    }
}

/// Steps 1, 3 and 4 of the state creates: a holder with the value's cache entry, ready at
/// once; on failure nothing stays referenced.
bool CreateHolder(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                  std::uint32_t kind, const void* value) {
    CRenderStateHolder* holder = NewHolder(type, system, record);
    if (holder != nullptr && AcquireStateValue(holder, context, system, RenderValue{0, RenderValueCode(kind, 1), value})) {
        record->instance = holder;
        SetPendingSetupSteps(record->state, 0, 0);
        return true;
    }
    FreeHolder(type, system, record, holder);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
    return false;
}

/// A state type: its descriptor table and the packing of its value.
template <std::uint32_t Hash, const SRenderPropertyRow* Rows, std::size_t RowCount>
class TStateTypeInfo : public TRenderObjectTypeInfo<Hash, kRenderStateFolderHash> {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override {
        return WriteRenderPropertyDescriptors({Rows, RowCount}, out, maxCount, first);
    }
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override {
        DestroyRecordStateHolder(this, context, system, record);
    }
};

class CRasterizerObjectTypeInfo final : public TStateTypeInfo<0x4B320191u, kRasterizer, 4> {
public:
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        SRasterizerProperties p;
        CopyValues(this, values, {&p.fillMode, &p.cullMode, &p.depthBias, &p.slopeScaledDepthBias}, {1, 1, 4, 4});
        const std::uint64_t key = PackRasterizerKey(p);
        return CreateHolder(this, context, system, record, RenderValueRasterizerKey, &key);
    }
};

class CDepthStencilObjectTypeInfo final : public TStateTypeInfo<0xCD266273u, kDepthStencil, 13> {
public:
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        SDepthStencilProperties p;
        CopyValues(this, values,
                   {&p.flag, &p.depthFunc, &p.readMask, &p.writeMask, &p.reference, &p.frontFail, &p.frontDepthFail,
                    &p.frontPass, &p.frontFunc, &p.backFail, &p.backDepthFail, &p.backPass, &p.backFunc},
                   {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        const std::uint64_t key = PackDepthStencilKey(p);
        return CreateHolder(this, context, system, record, RenderValueDepthStencilKey, &key);
    }
};

class CBlendObjectTypeInfo final : public TStateTypeInfo<0x78E5679Du, kBlend, 8> {
public:
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        SBlendProperties p;
        CopyValues(this, values,
                   {&p.enable, &p.srcBlend, &p.destBlend, &p.blendOp, &p.srcBlendAlpha, &p.destBlendAlpha,
                    &p.blendOpAlpha, &p.writeMask},
                   {1, 1, 1, 1, 1, 1, 1, 1});
        const std::uint64_t key = PackBlendKey(p);
        return CreateHolder(this, context, system, record, RenderValueBlendKey, &key);
    }
};

class CMRTObjectTypeInfo final : public TStateTypeInfo<0x71C4FDFBu, kMRT, 1> {
public:
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        std::uint8_t types[3] = {0, 0, 0};
        CopyValues(this, values, {types}, {3});
        const std::uint32_t word = PackTargetLayout(types);
        return CreateHolder(this, context, system, record, RenderValueTargetLayout, &word);
    }
};

class CMaterialObjectTypeInfo final : public TStateTypeInfo<0xC1242145u, kMaterial, 7> {
public:
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        SMaterialProperties p;
        CopyValues(this, values,
                   {p.diffuse, &p.transparency, p.ambient, p.specular, p.emission, &p.alphaThreshold, &p.materialFlag},
                   {12, 4, 12, 16, 12, 4, 4});
        std::uint8_t block[80];
        BuildMaterialBlock(p, block);
        return CreateHolder(this, context, system, record, RenderValueMaterialBlock, block);
    }
};

/// HLVertexShader (vertex) and HLPixelShader: a program from "ByteCode", held by the cache.
template <std::uint32_t Hash, bool Vertex>
class TProgramTypeInfo final : public TStateTypeInfo<Hash, kByteCode, 1> {
public:
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override {
        const std::uint32_t nameHash = TypePathHash("ByteCode");
        const PropertyValue* value = FindPropertyValue(values, nameHash, E_PropertyUInt8);
        const std::uint32_t size = value != nullptr && value->data != nullptr ? TypeCodeCount(value->typeCode) : 0;
        jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
        jxgl::CShaderProgram* program = nullptr;
        if (device != nullptr && size != 0) {
            program = Vertex ? static_cast<jxgl::CShaderProgram*>(device->CreateVertexShader(value->data, size))
                             : static_cast<jxgl::CShaderProgram*>(device->CreatePixelShader(value->data, size));
        }
        if (program == nullptr) {
            record->instance = nullptr;
            FlushRecordResourceList(record, system);
            return false;
        }
        jxgl::CResource* pointer = program;
        const bool made = CreateHolder(this, context, system, record,
                                       Vertex ? RenderValueVertexProgram : RenderValuePixelProgram, &pointer);
        program->Release();  // the cache keeps its own reference
        return made;
    }
};

using CHLVertexShaderObjectTypeInfo = TProgramTypeInfo<0xD4E265BFu, true>;
using CHLPixelShaderObjectTypeInfo = TProgramTypeInfo<0x847BF693u, false>;

std::int32_t SaturatedFixed(float value, float scale, std::int32_t low, std::int32_t high) {
    if (std::isnan(value)) return 0;
    const double scaled = static_cast<double>(value) * scale;
    if (scaled <= low) return low;
    if (scaled >= high) return high;
    return static_cast<std::int32_t>(scaled);  // truncated toward zero
}

} // namespace render_state_types

using namespace render_state_types;

bool AcquireStateValue(CRenderStateHolder* holder, CTaskContext* context, CQuonSystem* system, const RenderValue& key) {
    (void)system;
    CRenderResourceCache* cache = Cache();
    if (holder == nullptr || cache == nullptr) return false;
    holder->handle = cache->Acquire(context, key);
    return holder->handle != nullptr;
}

bool AcquireStateValueEx(CRenderStateHolderEx* holder, CTaskContext* context, CQuonSystem* system,
                         const RenderValue& key, std::uint64_t userWord) {
    if (holder == nullptr) return false;
    holder->userWord = userWord;
    return AcquireStateValue(holder, context, system, key);
}

bool CreateRecordStateHolder(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                             std::uint32_t kind, const void* value) {
    return CreateHolder(type, context, system, record, kind, value);
}

void DestroyRecordStateHolder(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* holder = static_cast<CRenderStateHolder*>(record->instance);
    if (holder != nullptr && holder->handle != nullptr) {
        if (CRenderResourceCache* cache = Cache()) cache->Release(context, holder->handle);
        holder->handle = nullptr;
    }
    FreeHolder(type, system, record, holder);
    record->instance = nullptr;
    FlushRecordResourceList(record, system);
}

void DestroyStateHolder(CQuonSystem* system, CRenderStateHolder* holder) {
    if (holder == nullptr) return;
    if (holder->handle != nullptr) {
        if (CRenderResourceCache* cache = Cache()) cache->Release(nullptr, holder->handle);
    }
    holder->~CRenderStateHolder();
    if (system != nullptr && system->GetMainAllocator() != nullptr) system->GetMainAllocator()->Free(holder);
}

std::uint32_t DepthBiasField(float bias) {
    return static_cast<std::uint32_t>(SaturatedFixed(bias, 1048576.0f, -0x800000, 0x7FFFFF)) & 0xFFFFFFu;
}

std::uint64_t PackRasterizerKey(const SRasterizerProperties& p) {
    return static_cast<std::uint64_t>(p.fillMode & 0xF) | static_cast<std::uint64_t>(p.cullMode) << 4 |
           static_cast<std::uint64_t>(DepthBiasField(p.depthBias)) << 16 |
           static_cast<std::uint64_t>(DepthBiasField(p.slopeScaledDepthBias)) << 40;
}

std::uint64_t PackDepthStencilKey(const SDepthStencilProperties& p) {
    const bool depthTest = (p.flag & 2) != 0;
    const bool stencil = (p.flag & 4) != 0;
    std::uint64_t key = (depthTest ? 1u : 0u) | ((p.flag & 1) != 0 ? 2u : 0u);
    key |= static_cast<std::uint64_t>(depthTest ? (p.depthFunc & 0xF) : 3u) << 3;
    if (stencil) {
        key |= 0x80u;
        key |= static_cast<std::uint64_t>(p.readMask) << 8 | static_cast<std::uint64_t>(p.writeMask) << 16 |
               static_cast<std::uint64_t>(p.reference) << 24;
        key |= static_cast<std::uint64_t>(p.frontFail & 0xF) << 32 | static_cast<std::uint64_t>(p.frontDepthFail & 0xF) << 36 |
               static_cast<std::uint64_t>(p.frontPass & 0xF) << 40 | static_cast<std::uint64_t>(p.frontFunc & 0xF) << 44;
        key |= static_cast<std::uint64_t>(p.backFail & 0xF) << 48 | static_cast<std::uint64_t>(p.backDepthFail & 0xF) << 52 |
               static_cast<std::uint64_t>(p.backPass & 0xF) << 56 | static_cast<std::uint64_t>(p.backFunc & 0xF) << 60;
    } else {
        key |= std::uint64_t{7} << 44 | std::uint64_t{7} << 60;
    }
    return key;
}

std::uint64_t PackBlendKey(const SBlendProperties& p) {
    if (p.enable == 0) return static_cast<std::uint64_t>(p.writeMask) << 56;
    return static_cast<std::uint64_t>(p.enable) << 8 | static_cast<std::uint64_t>(p.srcBlend) << 16 |
           static_cast<std::uint64_t>(p.destBlend) << 24 | static_cast<std::uint64_t>(p.blendOp & 0xF) << 32 |
           static_cast<std::uint64_t>(p.srcBlendAlpha) << 36 | static_cast<std::uint64_t>(p.destBlendAlpha) << 44 |
           static_cast<std::uint64_t>(p.blendOpAlpha & 0xF) << 52 | static_cast<std::uint64_t>(p.writeMask) << 56;
}

std::uint32_t PackTargetLayout(const std::uint8_t types[3]) {
    return static_cast<std::uint32_t>(types[0]) | static_cast<std::uint32_t>(types[1]) << 8 |
           static_cast<std::uint32_t>(types[2]) << 16;
}

std::uint8_t AlphaCode(float threshold) {
    return static_cast<std::uint8_t>(SaturatedFixed(threshold, 255.0f, 0, 255));
}

void BuildMaterialBlock(const SMaterialProperties& p, std::uint8_t out[80]) {
    std::memset(out, 0, 80);
    std::memcpy(out + 0, p.diffuse, 12);
    std::memcpy(out + 12, &p.transparency, 4);
    std::memcpy(out + 16, p.ambient, 12);
    std::memcpy(out + 28, &p.materialFlag, 4);
    std::memcpy(out + 32, p.specular, 16);
    std::memcpy(out + 48, p.emission, 12);
    const std::uint8_t alpha = AlphaCode(p.alphaThreshold);
    out[62] = alpha;
    out[64] = alpha;
    std::size_t length = 0;
    while (length < 66 && out[length] != 0) ++length;
    const std::uint32_t hash = TypePathHash(std::string_view(reinterpret_cast<const char*>(out), length));
    std::memcpy(out + 68, &hash, 4);
}

IObjectTypeInfo* GetRasterizerObjectTypeInfo() {
    static CRasterizerObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetDepthStencilObjectTypeInfo() {
    static CDepthStencilObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetBlendObjectTypeInfo() {
    static CBlendObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetMRTObjectTypeInfo() {
    static CMRTObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetMaterialObjectTypeInfo() {
    static CMaterialObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetHLVertexShaderObjectTypeInfo() {
    static CHLVertexShaderObjectTypeInfo type;
    return &type;
}
IObjectTypeInfo* GetHLPixelShaderObjectTypeInfo() {
    static CHLPixelShaderObjectTypeInfo type;
    return &type;
}

} // namespace quon::impl_jxgl
