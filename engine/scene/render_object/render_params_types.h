#pragma once
// The render parameter object types that name other objects and buffers: GBuffers (the
// render-target objects of a G-buffer and which holds each attribute), OffScreenRenderingParams
// (the targets and forward settings of an off-screen view), FullSpecForwardRenderingParams
// (the forward renderer's whole buffer set, made at set-up) and FontParameter (a bitmap font
// loaded from a font resource).
//
//   auto* forward = static_cast<CFullSpecForwardRenderingParamsObject*>(record->instance);
//   if (forward->flags & 1) ... forward->buffers.colorA ...   // set-up complete

#include "engine/scene/render_object/render_object_types.h"

#include <cstdint>

namespace jxgl {
class CGpuResource;
class CRenderTarget;
class CResource;
class CShader;
}

namespace quon {
struct CResourceHeader;
}

namespace quon::impl_jxgl {

/// A Tsb buffer size: the larger side raised to 64 keeping the aspect ratio (both sides
/// must be at least 1).
struct STsbSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
STsbSize TsbSize(std::int32_t x, std::int32_t y);

class CGBuffersObject {
public:
    virtual ~CGBuffersObject() = default;
    CObjectRecord* depth = nullptr;      ///< one reference, or null
    CObjectRecord** members = nullptr;   ///< n records (null: an empty entry), one reference each
    std::uint32_t count = 0;
    std::uint32_t albedoIndex = 0, reflectanceIndex = 1, linearRoughnessIndex = 1, normalIndex = 2;
    std::uint32_t velocityIndex = 0xFFFFFFFFu;
};

/// The targets of the G-buffer entries: for i below both the entry count and `count`,
/// out[i] = target bases[i] + steps[i] x (M - 1) of entry i, M being the mip count of the
/// entry's root texture (1 for a target without one), so a step of 1 picks the last mip.
/// Empty entries and entries that are no render target give null; a null `bases` or `steps`
/// counts as zeros. Answers how many were written.
std::uint32_t CollectGBufferTargets(const CGBuffersObject* instance, jxgl::CRenderTarget** out,
                                    const std::uint32_t* bases, const std::uint32_t* steps, std::uint32_t count);
/// Hands `shader` the slots of the entries (null for empty ones) with null views; then, when
/// there is a depth entry, its slot with a null view as texture usage `usage`. Answers the
/// shader's answer to the G-buffer call.
bool BindGBufferTextures(const CGBuffersObject* instance, CQuonSystem* system, std::uint32_t usage,
                         jxgl::CShader* shader);

class COffScreenRenderingParamsObject {
public:
    virtual ~COffScreenRenderingParamsObject() = default;
    std::uint32_t marker = 0x0FFFFFFFu;
    jxgl::CGpuResource* gpuSlots[3] = {};  ///< the last two are released at destroy
    std::int32_t viewId = 0;
    CObjectRecord* colorTarget = nullptr;
    CObjectRecord* depthTarget = nullptr;
    CObjectRecord* forwardParams = nullptr;
    jxgl::CGpuResource* output = nullptr;
    jxgl::CGpuResource* outputData = nullptr;
    std::uint32_t ready = 0;
    std::uint32_t colorHash = 0, depthHash = 0, forwardHash = 0;
};

/// The forward renderer's buffers and objects in field order (see CopyForwardRenderingSet).
struct SForwardBuffers {
    jxgl::CGpuResource* colorB = nullptr;
    jxgl::CGpuResource* colorA = nullptr;
    jxgl::CGpuResource* lowResColor = nullptr;
    jxgl::CGpuResource* lowResAux = nullptr;
    jxgl::CGpuResource* prepassDepth = nullptr;
    jxgl::CGpuResource* ssssA = nullptr;
    jxgl::CGpuResource* ssssB = nullptr;
    jxgl::CGpuResource* ssssC = nullptr;
    jxgl::CGpuResource* depth = nullptr;
    jxgl::CGpuResource* depth1024 = nullptr;
    jxgl::CGpuResource* pointShadows = nullptr;
    jxgl::CGpuResource* pointShadowDepth = nullptr;
    jxgl::CGpuResource* spotShadows = nullptr;
    jxgl::CGpuResource* spotShadowDepth = nullptr;
    jxgl::CGpuResource* refraction = nullptr;
    jxgl::CGpuResource* tsbChain = nullptr;
    jxgl::CGpuResource* tsbHalf = nullptr;
    jxgl::CGpuResource* tsbChainMips[6] = {};
    jxgl::CGpuResource* tsbAux0 = nullptr;
    jxgl::CGpuResource* tsbAux1 = nullptr;
    jxgl::CGpuResource* toonEdge = nullptr;
    jxgl::CGpuResource* toonEdgeUav0 = nullptr;
    jxgl::CGpuResource* toonEdgeUav1 = nullptr;
    CObjectRecord* ssssObject = nullptr;
    CObjectRecord* object1 = nullptr;
    CObjectRecord* object2 = nullptr;
    void* empty = nullptr;
    CObjectRecord* tsbObject0 = nullptr;
    CObjectRecord* tsbObject1 = nullptr;
    CObjectRecord* toonEdgeObject = nullptr;
    jxgl::CGpuResource* tsbHalfChain = nullptr;
    jxgl::CGpuResource* tsbHalfChainMips[6] = {};
    CObjectRecord* extraObject0 = nullptr;
    CObjectRecord* extraObject1 = nullptr;
};

class CFullSpecForwardRenderingParamsObject {
public:
    virtual ~CFullSpecForwardRenderingParamsObject() = default;
    SForwardBuffers buffers;
    /// Bit 0 set-up complete, 1 SSSS, 2 low-resolution effect, 3 Tsb, 4 local light shadows,
    /// 5 toon edge 2, 6 refraction, 7 NeverInternalCopy, 8 prepassed depth texture.
    std::uint32_t flags = 0;
    std::int32_t width = 1280, height = 720;
    std::uint32_t depthPrepassTest = 0;
    std::uint32_t numPointLights = 0, numSpotLights = 0;
};

/// The record CopyForwardRenderingSet fills: colorA, colorB, then every later field of
/// SForwardBuffers in order, then depthPrepassTest.
struct SForwardRenderingSet {
    void* pointers[sizeof(SForwardBuffers) / sizeof(void*)] = {};
    std::uint32_t depthPrepassTest = 0;
};
SForwardRenderingSet* CopyForwardRenderingSet(const CFullSpecForwardRenderingParamsObject* instance,
                                              SForwardRenderingSet* out);
/// Replaces an off-screen object's forward parameters record (the new one gains a reference).
void SetForwardRenderingParams(COffScreenRenderingParamsObject* instance, CQuonSystem* system, CObjectRecord* record);
/// Stores the view pass's two GPU objects (released with the object).
inline void SetOffScreenOutput(COffScreenRenderingParamsObject* instance, jxgl::CGpuResource* object) {
    instance->output = object;
}
inline void SetOffScreenOutputData(COffScreenRenderingParamsObject* instance, jxgl::CGpuResource* object) {
    instance->outputData = object;
}

class CFontParameterObject {
public:
    virtual ~CFontParameterObject() = default;
    CResourceHeader* resource = nullptr;  ///< while referenced
    jxgl::CResource* font = nullptr;      ///< the loaded font (null until set-up)
    std::uint32_t maxPrintCharNum = 0;
};

/// Fixed names of the objects a FullSpecForwardRenderingParams object looks up.
inline constexpr std::uint32_t kForwardSsssObject = 0x843395D3u, kForwardObject1 = 0x4759A648u,
                               kForwardObject2 = 0x12690083u, kForwardTsbObject0 = 0xB208D0BAu,
                               kForwardTsbObject1 = 0x5929A0F6u, kForwardToonEdgeObject = 0xACAD776Du,
                               kForwardExtraObject0 = 0x6CA7130Cu, kForwardExtraObject1 = 0x92AA20CAu;

IObjectTypeInfo* GetGBuffersObjectTypeInfo();
IObjectTypeInfo* GetOffScreenRenderingParamsObjectTypeInfo();
IObjectTypeInfo* GetFullSpecForwardRenderingParamsObjectTypeInfo();
IObjectTypeInfo* GetFontParameterObjectTypeInfo();

} // namespace quon::impl_jxgl
