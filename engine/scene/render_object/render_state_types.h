#pragma once
// The render-state and shader-program object types under TypeInfo::Object::Render::State:
// Rasterizer, DepthStencil and Blend pack their properties into a 64-bit state key, MRT into
// a 4-byte target-layout word, Material into an 80-byte material block, HLVertexShader and
// HLPixelShader make a program from their byte code. The value is interned in the
// renderer's render resource cache, so equal states share one entry; the instance, a
// CRenderStateHolder, holds the entry.
//
//   quon::impl_jxgl::SRasterizerProperties r;           // the create defaults
//   uint64_t key = quon::impl_jxgl::PackRasterizerKey(r);   // 0x0000100000000033

#include "engine/scene/render_object/render_object_types.h"
#include "engine/render/render_value.h"

#include <cstdint>

namespace quon {
class CTaskContext;
class CQuonSystem;
}

namespace quon::impl_jxgl {

/// The instance of the state types: the shared value's cache entry, or null.
class CRenderStateHolder {
public:
    CRenderStateHolder() = default;
    virtual ~CRenderStateHolder() { handle = nullptr; }
    CRenderStateHolder(const CRenderStateHolder&) = delete;
    CRenderStateHolder& operator=(const CRenderStateHolder&) = delete;
    RenderValue* handle = nullptr;
};

/// A holder with a user word and an owner.
class CRenderStateHolderEx : public CRenderStateHolder {
public:
    explicit CRenderStateHolderEx(void* ownerObject) : owner(ownerObject) {}
    ~CRenderStateHolderEx() override { userWord = 0; }
    std::uint64_t userWord = 0;
    void* owner = nullptr;
};

/// Sets the holder's handle to the cache entry of `key`; true when one was obtained.
bool AcquireStateValue(CRenderStateHolder* holder, CTaskContext* context, CQuonSystem* system, const RenderValue& key);
/// Stores `userWord`, then as AcquireStateValue.
bool AcquireStateValueEx(CRenderStateHolderEx* holder, CTaskContext* context, CQuonSystem* system,
                         const RenderValue& key, std::uint64_t userWord);
/// The state creates' end: a holder (from the type's allocator) with the cache entry of
/// {kind, 1 element, value} becomes the record's instance, ready at once; false, nothing
/// referenced, when either cannot be had.
bool CreateRecordStateHolder(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                             std::uint32_t kind, const void* value);
/// The state types' destroy: the holder's value released, the holder freed, the record emptied.
void DestroyRecordStateHolder(IObjectTypeInfo* type, CTaskContext* context, CQuonSystem* system, CObjectRecord* record);
/// Releases the holder's value, destroys the holder and frees it with the system's shared
/// allocator (null is ignored).
void DestroyStateHolder(CQuonSystem* system, CRenderStateHolder* holder);

/// Rasterizer properties with their create defaults.
struct SRasterizerProperties {
    std::uint8_t fillMode = 3;
    std::uint8_t cullMode = 3;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 1.0f;
};
struct SDepthStencilProperties {
    std::uint8_t flag = 0;  ///< bit 0 depth write, bit 1 depth test, bit 2 stencil test
    std::uint8_t depthFunc = 3;
    std::uint8_t readMask = 0, writeMask = 0, reference = 0;
    std::uint8_t frontFail = 0, frontDepthFail = 0, frontPass = 0, frontFunc = 7;
    std::uint8_t backFail = 0, backDepthFail = 0, backPass = 0, backFunc = 7;
};
struct SBlendProperties {
    std::uint8_t enable = 0, srcBlend = 0, destBlend = 0, blendOp = 0;
    std::uint8_t srcBlendAlpha = 0, destBlendAlpha = 0, blendOpAlpha = 0, writeMask = 0;
};
struct SMaterialProperties {
    float diffuse[3] = {};
    float transparency = 0.0f;
    float ambient[3] = {};
    float specular[4] = {};
    float emission[3] = {};
    float alphaThreshold = 0.0f;
    std::uint32_t materialFlag = 0;
};

/// A bias in the key's 24-bit fixed point with 20 fractional bits, saturated to its range
/// (NaN gives 0).
std::uint32_t DepthBiasField(float bias);
std::uint64_t PackRasterizerKey(const SRasterizerProperties& p);
std::uint64_t PackDepthStencilKey(const SDepthStencilProperties& p);
std::uint64_t PackBlendKey(const SBlendProperties& p);
std::uint32_t PackTargetLayout(const std::uint8_t types[3]);
/// AlphaThreshold x 255 saturated to 0..255 (NaN gives 0).
std::uint8_t AlphaCode(float threshold);
/// The 80-byte material block with its hash.
void BuildMaterialBlock(const SMaterialProperties& p, std::uint8_t out[80]);

/// The singletons of the seven types (registered by InstallRenderObjectTypeRegistrationSteps).
IObjectTypeInfo* GetRasterizerObjectTypeInfo();
IObjectTypeInfo* GetDepthStencilObjectTypeInfo();
IObjectTypeInfo* GetBlendObjectTypeInfo();
IObjectTypeInfo* GetMRTObjectTypeInfo();
IObjectTypeInfo* GetMaterialObjectTypeInfo();
IObjectTypeInfo* GetHLVertexShaderObjectTypeInfo();
IObjectTypeInfo* GetHLPixelShaderObjectTypeInfo();

} // namespace quon::impl_jxgl
