#pragma once
// jxgl::CGraphicsDevice: the single graphics device of the process.
//
// The device is a recording context: everything drawn is recorded as command words that
// the dispatcher thread replays onto a graphics context over the GPU device of the backend
// chosen at start-up (platform/gpu). It owns the swap chain, the display targets, the
// built-in screen programs and the frame cycle.
//
//   jxgl::DeviceCreateParams params;
//   jxgl::InitDeviceCreateParams(params);
//   jxgl::CGraphicsDevice* device = jxgl::CreateGraphicsDevice(&params, nullptr);
//   device->Setup(display, &runtime);            // at start-up and at every mode change
//   if (device->BeginFrame(0, 0, 1.0f, 0)) { ...record...; device->EndFrame(0); }
//   device->Present(nullptr);
//
// Recording belongs to one thread (the one that begins frames); the reset-done flag is
// raised there and taken by the renderer on its thread.

#include "engine/gfx/device/recording/recording_context.h"
#include "engine/gfx/resource/base/resource_services.h"
#include "engine/gfx/resource/program/shader_stage.h"
#include "engine/gfx/resource/base/texture_hooks.h"
#include "engine/gfx/graphics_device_setup.h"

#include "platform/gpu/gpu_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gpu {
class GpuBuffer;
class GpuTexture;
class GpuView;
class GpuShader;
class GpuStateObject;
struct ShaderReflection;
}

namespace jxgl {

/// A rectangle in target pixels.
struct SDeviceRect {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const SDeviceRect&, const SDeviceRect&) = default;
};

class CRenderTarget;
class CTexture;
class CCubeTexture;
class CVolumeTexture;
class CVertexProgram;
class CHullProgram;
class CDomainProgram;
class CGeometryProgram;
class CPixelProgram;
class CComputeProgram;
class CInputSignature;
class CVertexDeclaration;
class CIndexBuffer;
class CGpuBuffer;
class CConstantBuffer;
class CBindingTable;
class CTextureSetStorage;
class IInputStream;
struct SStreamOutElement;
struct SVertexElement;

class CDebugTextConsole;
struct SOverlayHook;
struct STextureSlot;

/// Receives every failing result of a GPU call the device makes.
class IDeviceErrorListener {
public:
    virtual ~IDeviceErrorListener() = default;
    /// A call failed with `hr`; `what` names the call.
    virtual void OnError(platform::HResult hr, const char* what) = 0;
};

/// The device: a recording context that also owns the GPU device, the swap chain and the
/// default targets. One per process (CreateGraphicsDevice); the display code also uses a
/// plain default-constructed device as its null device.
class CGraphicsDevice : public CRecordingContext {
public:
    CGraphicsDevice();
    ~CGraphicsDevice() override;

    // --- creation, set-up and destruction ----------------------------------------------
    /// Creates the GPU device (first time), swap chain, frame queries, the stream and the
    /// dispatcher for the display; a second call releases what the first made first.
    bool Setup(const DisplayParams& display, const DeviceRuntimeParams* runtime);
    /// The display's refresh rate in hertz taken when the swap chain was made (0 before).
    float RefreshRate() const { return m_refreshRate; }
    /// Fills the quality table: for each multisample code (1, 2, 4 samples) the smallest
    /// (quality levels - 1) over the linear target formats of every pixel-format code the GPU
    /// device gives at least one level; all ones for a code none does. Setup calls it once
    /// the GPU device exists.
    void QueryMultisampleQuality();
    /// The quality level textures of a multisample code (0, 1, 2) are made with; 0 past 2.
    uint32_t MultisampleQuality(uint32_t msaa) const { return msaa < 3 ? m_multisampleQuality[msaa] : 0; }
    /// Whether textures of a kind (E_TextureKind) can be made in a pixel-format code: the code
    /// has a linear shader view format and the GPU device supports it for the kind.
    bool IsTextureFormatSupported(int32_t kind, int32_t format);
    /// Whether render textures of a kind can be made in a pixel-format code with a
    /// multisample code, in the linear (srgb 0) or sRGB (1) target format. Cube, volume and
    /// cube-array kinds take multisample code 0 only.
    bool IsRenderFormatSupported(int32_t kind, int32_t format, int32_t multisample, int32_t srgb);
    /// Creates the swap chain for the window: the preset mode when the runtime record has
    /// one (modeFlags bit 0), else the first display mode of the format with the display's
    /// refresh rate. False (reported) when the mode list or the swap chain cannot be had.
    bool CreateSwapChain(const DisplayParams& display);
    /// On an external device without a swap chain: makes the adopted colour and depth
    /// targets those bound on the immediate context; false when none is bound. True at
    /// once otherwise.
    bool AdoptBoundTargets();
    /// Whether frames draw into targets adopted from the immediate context.
    bool RunsOnAdoptedTargets() const;
    CRenderTarget* AdoptedColorTarget() const { return m_adoptedColor; }
    CRenderTarget* AdoptedDepthTarget() const { return m_adoptedDepth; }
    /// A standalone target over an existing texture and target view (one more reference on
    /// each); null when either is missing.
    CRenderTarget* WrapRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t msaa, uint32_t srgbMode,
                                    platform::gpu::GpuTexture* texture, platform::gpu::GpuView* view);
    /// Recreates the swap chain's buffers (and the off-screen colour target when needed) in
    /// the linear (0) or sRGB (1) variant of the colour format, after the recorded work and
    /// the GPU are done with the old ones.
    bool ResizeBackBuffers(int32_t srgb);
    /// Releases what Setup made (the dispatcher stops first).
    void ReleaseDisplayResources();
    /// Stores max(interval, 0) as the sync interval of later presents.
    bool SetPresentInterval(int32_t interval);
    int32_t PresentInterval() const { return m_display.presentInterval; }
    /// Grows the shadow of a stage's constant slot in every context (the device first);
    /// false, leaving the size table unchanged, at the first refusal.
    bool GrowConstantSlot(int32_t stage, int32_t slot, uint32_t newSize);
    uint32_t ConstantSlotSize(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < kConstantSlotCount ? m_constantSlotSizes[stage][slot] : 0;
    }
    // --- programs (each: the new program with one reference, or null) -----------------------
    CVertexProgram* CreateVertexShader(const void* byteCode, uint32_t length);
    CHullProgram* CreateHullShader(const void* byteCode, uint32_t length);
    CDomainProgram* CreateDomainShader(const void* byteCode, uint32_t length);
    CGeometryProgram* CreateGeometryShader(const void* byteCode, uint32_t length);
    /// A geometry program writing to stream-output buffers (at most 512 elements).
    CGeometryProgram* CreateGeometryShaderWithStreamOutput(const void* byteCode, uint32_t length,
                                                           const SStreamOutElement* elements, uint32_t elementCount,
                                                           const uint32_t* bufferStrides, uint32_t strideCount);
    CPixelProgram* CreatePixelShader(const void* byteCode, uint32_t length);
    CComputeProgram* CreateComputeShader(const void* byteCode, uint32_t length);
    /// The shared second half of the creators: takes over `gpuShader`, reads the reflection,
    /// makes the constant buffers and grows the contexts' shadows; extraBytes more bytes
    /// follow the object (their address in *extraOut).
    CShaderProgram* BuildShaderProgram(const void* byteCode, uint32_t length, platform::gpu::GpuShader* gpuShader,
                                       EShaderStage stage, uint32_t extraBytes, void** extraOut);
    /// A new input signature at the head of the device list (list lock held by the caller).
    CInputSignature* CreateInputSignature(const platform::gpu::ShaderReflection& reflection);
    /// Stores the clip-plane handle and count (at most 8) of a program.
    void SetupClipPlaneConstant(CShaderProgram* program);

    // --- buffers and vertex declarations ----------------------------------------------------
    /// indexType 1 (16-bit) or 2 (32-bit); dynamic 0 or 1.
    CIndexBuffer* CreateIndexBuffer(const void* initialData, uint32_t byteSize, uint32_t indexType, uint32_t dynamic);
    CVertexBuffer* CreateVertexBuffer(const void* initialData, uint32_t byteSize, uint32_t dynamic);
    CVertexBuffer* CreateStreamOutVertexBuffer(const void* initialData, uint32_t byteSize, uint32_t dynamic);
    CVertexBuffer* CreateVertexBufferEx(const void* initialData, uint32_t byteSize, uint32_t dynamic, bool streamOut);
    /// A vertex buffer over an existing GPU buffer (one more reference on it).
    CVertexBuffer* WrapVertexBuffer(platform::gpu::GpuBuffer* buffer, uint64_t byteSize, uint32_t dynamic,
                                    bool uncounted);
    CGpuBuffer* CreateTypedBuffer(const void* initialData, uint32_t byteSize, uint32_t bufferFormat, uint32_t usage,
                                  uint32_t bindFlags, bool indirectArgs);
    CGpuBuffer* CreateByteAddressBuffer(const void* initialData, uint32_t byteSize, uint32_t usage, uint32_t bindFlags,
                                        bool indirectArgs);
    /// Refuses an element stride of 0.
    CGpuBuffer* CreateStructuredBuffer(const void* initialData, uint32_t byteSize, uint32_t elementStride,
                                       uint32_t usage, uint32_t bindFlags);
    CGpuBuffer* CreateGpuBuffer(const platform::gpu::BufferDesc& desc, const platform::gpu::ViewDesc* srv,
                                const platform::gpu::ViewDesc* uav, const void* initialData, uint32_t usage);
    CGpuBuffer* WrapGpuBuffer(platform::gpu::GpuBuffer* buffer, uint64_t byteSize, uint32_t usage,
                              const platform::gpu::ViewDesc* srv, const platform::gpu::ViewDesc* uav, bool uncounted);
    /// A constant buffer whose CPU shadow starts from the initial data (when given).
    CConstantBuffer* CreateConstantBuffer(const void* initialData, uint32_t byteSize);
    CConstantBuffer* CreateConstantBuffer(uint32_t byteSize) { return CreateConstantBuffer(nullptr, byteSize); }
    /// The shared declaration of an element list (at most 32 elements, streams 0..31) with
    /// one more reference; null otherwise.
    CVertexDeclaration* FindOrCreateVertexDeclaration(const SVertexElement* elements, uint32_t count);

    // --- textures, render textures and targets (resource/texture_creators.cpp) ---------------
    // Each creator answers the new object with one reference, or null.
    /// The format, depth-copy and allocation hooks of texture creation.
    STextureHooks& TextureHooks() { return m_textureHooks; }
    /// Whether textures get both shader views (bit 0 of the creation view options).
    bool SrgbViewsOption() const { return (m_createParams.viewOptions & 1u) != 0; }
    CTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t dynamic);
    CTexture* CreateTextureArray(uint32_t width, uint32_t height, uint32_t arraySize, uint32_t mips, uint32_t format,
                                 uint32_t dynamic);
    CTexture* CreateTextureUAV(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t dynamic);
    CTexture* CreateTextureEx(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t dynamic,
                              uint32_t unorderedAccess, uint32_t arraySize);
    /// A cube (cubeCount 0) or cube-array texture.
    CCubeTexture* CreateCubeTexture(uint32_t size, uint32_t cubeCount, uint32_t mips, uint32_t format, uint32_t dynamic);
    CVolumeTexture* CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips, uint32_t format,
                                        uint32_t dynamic);
    CVolumeTexture* CreateVolumeTextureUAV(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                           uint32_t format, uint32_t dynamic);
    CVolumeTexture* CreateVolumeTextureEx(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                          uint32_t format, uint32_t dynamic, uint32_t unorderedAccess);
    CTexture* CreateRenderTexture(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t msaa,
                                  uint32_t srgbMode);
    CTexture* CreateRenderTextureUAV(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t msaa,
                                     uint32_t srgbMode);
    CTexture* CreateRenderTextureArray(uint32_t width, uint32_t height, uint32_t arraySize, uint32_t mips,
                                       uint32_t format, uint32_t msaa, uint32_t srgbMode, uint32_t perSliceTargets);
    CTexture* CreateRenderTextureArrayUAV(uint32_t width, uint32_t height, uint32_t arraySize, uint32_t mips,
                                          uint32_t format, uint32_t msaa, uint32_t srgbMode, uint32_t perSliceTargets);
    CTexture* CreateRenderTextureEx(uint32_t width, uint32_t height, uint32_t mips, uint32_t format, uint32_t msaa,
                                    uint32_t srgbMode, uint32_t unorderedAccess, uint32_t arraySize,
                                    uint32_t perSliceTargets, DepthCopyHookFn hook, void* hookUser);
    CCubeTexture* CreateCubeRenderTexture(uint32_t size, uint32_t cubeCount, uint32_t mips, uint32_t format,
                                          uint32_t msaa, uint32_t srgbMode);
    CRenderTarget* CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t msaa,
                                      uint32_t srgbMode);
    CRenderTarget* CreateRenderTargetFromTexture(uint32_t width, uint32_t height, uint32_t format, uint32_t msaa,
                                                 uint32_t srgbMode, platform::gpu::GpuTexture* texture);
    /// A second object over the same resource and views; counts nothing.
    CTexture* CreateTextureAlias(CTexture* texture);
    CCubeTexture* CreateCubeRenderTextureAlias(CCubeTexture* cube);
    /// The 2D resource through the allocation hook; null for resource format 0.
    platform::gpu::GpuTexture* AllocateTexture2D(uint32_t width, uint32_t height, uint32_t mips,
                                                 uint32_t resourceFormat, uint32_t pixelFormat, uint32_t msaa,
                                                 uint32_t bindFlags, platform::gpu::Usage usage, uint32_t cpuAccess,
                                                 const platform::gpu::SubresourceData* initialData, uint32_t arraySize,
                                                 uint32_t miscFlags);
    platform::gpu::GpuTexture* AllocateTexture2DForFormat(uint32_t width, uint32_t height, uint32_t mips,
                                                          uint32_t pixelFormat, uint32_t msaa, uint32_t bindFlags,
                                                          platform::gpu::Usage usage, uint32_t cpuAccess,
                                                          const platform::gpu::SubresourceData* initialData,
                                                          uint32_t arraySize, uint32_t miscFlags);
    platform::gpu::GpuTexture* AllocateRenderTargetTexture(uint32_t width, uint32_t height, uint32_t mips,
                                                           uint32_t resourceFormat, uint32_t format, uint32_t msaa,
                                                           uint32_t unorderedAccess, uint32_t arraySize);
    platform::gpu::GpuTexture* AllocateCubeTargetTexture(uint32_t size, uint32_t mips, uint32_t resourceFormat,
                                                         uint32_t format, uint32_t msaa, uint32_t cubeCount);
    platform::gpu::GpuTexture* AllocateTargetOnlyTexture(uint32_t width, uint32_t height, uint32_t format,
                                                         uint32_t msaa);
    platform::gpu::GpuTexture* AllocateTexture3D(uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
                                                 uint32_t pixelFormat, platform::gpu::Usage usage,
                                                 const platform::gpu::SubresourceData* initialData,
                                                 uint32_t unorderedAccess);
    platform::gpu::GpuView* CreateTexture2DView(platform::gpu::GpuTexture* texture, uint32_t viewFormat,
                                                uint32_t firstMip, uint32_t mipCount, bool asArray);
    platform::gpu::GpuView* CreateTexture2DViewForFormat(platform::gpu::GpuTexture* texture, uint32_t pixelFormat,
                                                         uint32_t srgbIndex, uint32_t mipCount, bool asArray);
    platform::gpu::GpuView* CreateCubeView(platform::gpu::GpuTexture* texture, uint32_t pixelFormat,
                                           uint32_t srgbIndex, uint32_t mipCount, bool asArray);
    platform::gpu::GpuView* CreateVolumeView(platform::gpu::GpuTexture* texture, uint32_t pixelFormat,
                                             uint32_t srgbIndex, uint32_t mipCount);
    /// A view like `view` over mips firstMip..lastMip; null when the range is empty.
    platform::gpu::GpuView* CreateMipRangeView(platform::gpu::GpuView* view, uint32_t firstMip, uint32_t lastMip);
    platform::gpu::GpuView* CreateTexture2DUAV(platform::gpu::GpuTexture* texture, uint32_t format, uint32_t mip,
                                               uint32_t arraySize);
    platform::gpu::GpuView* CreateVolumeUAV(platform::gpu::GpuTexture* texture, uint32_t pixelFormat, uint32_t mip,
                                            uint32_t firstDepthSlice, uint32_t depthSliceCount);
    platform::gpu::GpuView* CreateTargetView(platform::gpu::GpuTexture* texture, uint32_t targetFormat,
                                             uint32_t pixelFormat, uint32_t mip, uint32_t firstSlice,
                                             uint32_t sliceCount);
    /// Face 0..5: one slice of `cube`; face 6: its six slices.
    platform::gpu::GpuView* CreateCubeTargetView(platform::gpu::GpuTexture* texture, uint32_t pixelFormat,
                                                 uint32_t srgbIndex, uint32_t cube, uint32_t face, uint32_t mip);

    // --- texture sets and containers (resource/texture_container.cpp) -----------------------
    /// A table of `slotCount` empty slot pointers, no storage.
    CBindingTable* CreateBindingTable(uint32_t slotCount);
    /// A table of the same count over the same storage (one more reference); the caller
    /// copies the slot pointers.
    CBindingTable* CopyBindingTable(const CBindingTable* table);
    /// `slotCount` zeroed slots followed by `metadataBytes` bytes.
    CTextureSetStorage* CreateTextureSetStorage(uint32_t slotCount, uint32_t metadataBytes);
    /// A storage and a table whose first `storageSlots` pointers point into it.
    CBindingTable* CreateTextureSet(uint32_t slotCount, uint32_t storageSlots, uint32_t metadataBytes);
    /// Reads a whole texture container; null on any fault.
    CBindingTable* CreateTextureSetFromStream(IInputStream* stream) {
        return CreateTextureSetFromStream(stream, 0, 0x7FFFFFFF);
    }
    CBindingTable* CreateTextureSetFromStream(IInputStream* stream, uint32_t skipMips, uint32_t maxLog2Size);
    /// Merges the single array entry of each of `count` containers into one 2D array.
    CBindingTable* CreateCombinedTextureArray(IInputStream* const* streams, uint32_t count);

    // --- built-in screen resources ---------------------------------------------------------
    CShaderProgram* BuiltinVertexShader() const { return m_builtinVertexShader; }
    /// Built-in pixel program 0..9 (5 is always empty).
    CShaderProgram* BuiltinPixelShader(uint32_t index) const { return index < 10 ? m_builtinPixelShaders[index] : nullptr; }
    CVertexDeclaration* BuiltinDeclaration() const { return m_builtinDeclaration; }
    platform::gpu::GpuStateObject* DefaultSampler() const { return m_defaultSampler; }
    uint32_t BuiltinViewportHandle() const { return m_builtinViewportHandle; }
    uint32_t BuiltinColorScaleHandle() const { return m_builtinColorScaleHandle; }

    // --- state recorders: record a command only when the mirror changes -------------------
    void SetDepthEnableState(bool on);
    void SetDepthWriteEnableState(bool on);
    void SetDepthFuncState(int32_t code);
    void SetCullModeState(int32_t mode);
    void SetFillModeState(int32_t mode);
    void SetScissorEnableState(bool on);
    void SetStencilEnableState(bool on);
    void SetStencilFuncState(int32_t code, int32_t reference, int32_t readMask);
    void SetStencilOpsState(int32_t fail, int32_t depthFail, int32_t pass);
    void SetStencilWriteMaskState(int32_t mask);
    void SetDepthBiasEnableState(bool on);
    void SetDepthBiasState(float slopeScaled, float constant);
    void SetClipPlaneMaskState(uint32_t mask);
    void SetClipPlaneState(uint32_t index, const float plane[4]);
    void SetAlphaToCoverageState(bool on);
    void SetAlphaTestEnableState(bool on);
    /// Blend enable of one colour target.
    void SetBlendEnable(uint32_t target, uint8_t enable);
    /// One blend word for every target; compared with target 0's word only.
    void SetBlendFunctionAll(uint32_t word);
    /// Colour write mask of a target: red, green and blue together, and alpha.
    void RecordStateChangeIfNeeded(uint32_t target, bool rgb, uint8_t alpha);
    /// Alpha-test function and reference.
    void RecordPairStateCommand(int32_t code, int32_t reference);
    /// Binds a program (or none) to its stage.
    void RecordShader(EShaderStage stage, CShaderProgram* program);
    /// Records constant data for a stage at a constant handle (whole words).
    bool RecordWriteConstants(EShaderStage stage, uint32_t handle, const void* data, uint32_t words);
    /// Records `count` elements of `elementBytes` for the constant buffer at `handle` (from
    /// its element 0); false (nothing recorded) when the command cannot be had.
    bool RecordWriteConstantArray(EShaderStage stage, uint32_t handle, uint32_t elementBytes, uint32_t count,
                                  const void* data);
    /// Records a draw of `vertexCount` vertices from `startVertex`.
    void RecordDraw(int32_t primitive, uint32_t startVertex, uint32_t vertexCount);
    /// Records a dispatch.
    void RecordDispatch(uint32_t x, uint32_t y, uint32_t z);

    // --- render-target stack recording -----------------------------------------------------
    /// Pushes `count` colour targets (absent array or entries: the current set's) with no
    /// depth target; clear depth 1.0 and stencil 0.
    bool PushRenderTargets(CRenderTarget* const* targets, int32_t count, uint8_t wholeTarget, uint8_t clearFlags,
                           uint32_t clearColor);
    /// As PushRenderTargets with a depth target (absent: the current set's).
    bool PushRenderTargetsWithDepth(CRenderTarget* const* targets, CRenderTarget* depth, int32_t count,
                                    uint8_t wholeTarget, uint8_t clearFlags, uint32_t clearColor, float clearDepth,
                                    uint8_t clearStencil);
    /// A depth-only set (absent: the current set's depth target); clear colour 0.
    bool PushDepthTarget(CRenderTarget* depth, uint8_t wholeTarget, uint8_t clearFlags, float clearDepth,
                         uint8_t clearStencil);
    /// The common body of the three pushes.
    bool PushTargetSet(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count,
                       uint8_t wholeTarget, uint8_t clearFlags, uint32_t clearColor, float clearDepth,
                       uint8_t clearStencil);
    /// Pops the current set; false (nothing recorded) on an empty stack.
    bool PopRenderTargets(uint32_t popFlags);
    /// Whether the targets could be pushed together.
    bool AreTargetsCompatible(CRenderTarget* const* colorTargets, CRenderTarget* depthTarget, int32_t count) const {
        return TargetsMatch(colorTargets, depthTarget, count);
    }
    /// Colour target `index` of the current set, or none.
    CRenderTarget* GetRenderTarget(int32_t index) const;
    int32_t GetRenderTargetCount() const;
    CRenderTarget* GetDepthTarget() const;
    /// Viewport 0 of the current set as {width, height, x, y, minDepth, maxDepth}.
    struct ViewportDesc {
        int32_t width = 0, height = 0, x = 0, y = 0;
        float minDepth = 0.0f, maxDepth = 1.0f;
    };
    /// Sets viewport and scissor 0 of the current set and records one viewport; false
    /// without a current set.
    bool SetViewport(const ViewportDesc& viewport);
    ViewportDesc GetViewport() const;
    /// Scissor 0 of the current set (zeros without one).
    SDeviceRect GetScissorRect() const;
    /// Unbinds a texture resource from every stage slot 0..15 it is bound to.
    void RecordUnbindTargetTexture(const void* resource);
    /// Records a copy from colour target `index` of the current set; rectangles {l, t, r, b}.
    bool CopyRenderTargetRegion(int32_t index, const int32_t* source, CRenderTarget* destination,
                                const int32_t* destinationRect);
    /// Records a copy from the current set's depth target.
    bool CopyDepthTargetRegion(const int32_t* source, CRenderTarget* destination, const int32_t* destinationRect);
    /// The 64-bit sampler key a texture slot binds with: the packed sampler words, then the
    /// mip LOD bias's bits.
    static uint64_t SamplerKeyOf(const STextureSlot& texture);
    /// Binds a texture slot (or none) to a stage's slot 0..15 (compare on view and sampler).
    void RecordBindTextureCommand(uint32_t stage, uint32_t slot, const STextureSlot* texture);
    /// Cached view and sampler key of a stage slot, and the resource bound there.
    platform::gpu::GpuView* CachedView(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < 16 ? m_cachedViews[stage][slot] : nullptr;
    }
    const void* BoundTexture(uint32_t stage, uint32_t slot) const {
        return stage < kShaderStageCount && slot < 16 ? m_boundTextures[stage][slot] : nullptr;
    }

    // --- frame cycle ---------------------------------------------------------------------
    /// Pushes the device's colour and depth targets as the frame's base set and records
    /// BeginFrame; false (nothing recorded) when the push is refused.
    bool BeginFrame(uint8_t clearFlags, uint32_t clearColor, float clearDepth, uint8_t clearStencil);
    /// Executes the frame's work, starts the next stream and presents (params none: the
    /// creation record's present parameters).
    void Present(const PresentParams* params);
    /// Ends timestamp query `index` of this frame; false when written already.
    bool WriteTimestamp(uint32_t index);
    /// Result of timestamp query `index` of the frame read back last (0 when none).
    uint64_t GetTimestamp(uint32_t index) const;
    /// Begins or ends pipeline-statistics query `index` of this frame; false for an index
    /// past the pool, a begin twice or an end without its begin.
    bool BeginPipelineStatistics(uint32_t index);
    bool EndPipelineStatistics(uint32_t index);
    /// Copies statistics result `index` of the frame read back last; false past the pool.
    bool GetPipelineStatistics(uint32_t index, platform::gpu::PipelineStatistics* out) const;
    /// Ticks per second of the timestamps read back last.
    uint64_t TimestampFrequency() const { return m_timestampFrequency; }
    float GpuFrameMs() const { return m_gpuFrameMs; }
    float CpuFrameMs() const { return m_cpuFrameMs; }
    /// Records the final copy of the off-screen colour target into the back buffer.
    void BlitToBackBuffer();
    /// Records the platform-information overlay through the text console.
    void DrawPlatformInfo();
    void SetTextConsole(CDebugTextConsole* console) { m_textConsole = console; }
    void SetOverlayLevel(int32_t level) { m_overlayLevel = level; }
    void SetOverlayHook(SOverlayHook* hook) { m_overlayHook = hook; }
    void SetShowListInfo(bool on) { m_showListInfo = on ? 1 : 0; }
    void SetGamma(float gamma) { m_gamma = gamma; }
    void SetClearBorders(bool on) { m_clearBorders = on ? 1 : 0; }
    /// The frame's colour and depth targets (the adopted ones on an external device
    /// without a swap chain).
    CRenderTarget* ColorTarget() const { return m_adoptedColor != nullptr ? m_adoptedColor : m_colorTarget; }
    CRenderTarget* DepthTarget() const { return m_adoptedColor != nullptr ? m_adoptedDepth : m_depthTarget; }
    CRenderTarget* BackBufferTarget() const { return m_backBufferTarget; }
    CRenderTarget* OffscreenTarget() const { return m_offscreenTarget; }
    uint32_t LastFlushCount() const { return m_lastFlushCount; }
    uint32_t LastCommandLists() const { return m_lastCommandLists; }
    uint64_t BytesUsed() const { return m_streamBytesUsed; }

    // --- screen pass and screen primitives -----------------------------------------------
    /// Enters screen-pass mode on the recording side (the replay installs the built-ins).
    bool PushPipelineState();
    /// Leaves screen-pass mode and restores what PushPipelineState saved.
    void PopPipelineState();
    bool IsScreenPassActive() const { return m_screenPassActive; }
    /// Selects built-in pixel program `index` 0..9 (5: `program`).
    void SelectBuiltinPixelShader(int32_t index, CShaderProgram* program);
    /// Records the default 2D state (each item only when it differs).
    void SetDefaultRenderState();
    /// Records the vertex program that screen passes use in place of the built-in one (none:
    /// the built-in one); records only a change.
    void RecordVertexShaderOverride(CShaderProgram* program);
    /// Records the removal of every program, the index buffer, the declaration, pixel
    /// textures 0..15 and every vertex stream (each only when bound); false, recording
    /// nothing, while a render-target set is pushed.
    bool UnbindAll();
    /// Binds a constant buffer (or none) to a stage slot. A buffer mapped since its last
    /// upload carries its shadow contents in the command. Records every call.
    void SetConstantBuffer(uint32_t stage, uint32_t slot, CConstantBuffer* buffer);
    /// Binds one mip level of a render texture through that mip's shader view; nothing when
    /// the texture has no such view.
    void SetTextureMip(uint32_t stage, uint32_t slot, CTexture* texture, uint32_t mip);
    /// Binds a texture seen in another pixel format through the slot's alternative view,
    /// made on first use; nothing when that view cannot be made. The mirrors stay as they are.
    void SetTextureAsFormat(uint32_t stage, uint32_t slot, STextureSlot* texture, uint32_t format);
    /// Turns performance markers on or off for what is recorded after (the replay context
    /// keeps them off when its device has no marker interface).
    void RecordPerfMarkersEnabled(bool on);
    /// Opens a performance event named by a printf format (text up to 1023 bytes); false,
    /// recording nothing, while performance markers are off.
    bool BeginPerfEventF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Closes the event BeginPerfEventF opened.
    void EndPerfEvent();
    /// Records the screen pass's coordinate scale and colour scale; only a change is
    /// recorded (answers true).
    bool RecordCoordinateScale(float x, float y);
    bool RecordColorScale(const float scale[4]);
    /// Records a whole-resource copy between two GPU buffers or two textures' resources
    /// (the slots must live until the copy is replayed); false for a missing side.
    bool RecordCopyBuffer(CGpuBuffer* destination, CGpuBuffer* source);
    bool RecordCopyTexture(const STextureSlot* destination, const STextureSlot* source);
    /// Records a screen quad {left, top, right, bottom} with a texture rectangle.
    void DrawScreenQuad(const float rect[4], const float uv[4], uint32_t colour, float z);
    void DrawScreenQuadInt(const int32_t rect[4], const float uv[4], uint32_t colour, float z);
    /// Records a quad from four corners with one colour each.
    void DrawQuadCorners(const float corners[8], const float uv[8], const uint32_t colours[4], float z);
    void DrawQuadCornersInt(const int32_t corners[8], const float uv[8], const uint32_t colours[4], float z);

    /// Runs when the last reference goes: releases everything and clears the singleton.
    void OnFinalRelease() override;
    /// The last release of a program while the stream runs: the recorder's bindings let go
    /// of it (recorded, so the replay does too) and it lives until the replay has passed
    /// every command naming it; false when nothing can be in flight (it dies at once).
    bool RetireProgram(CShaderProgram* program);
    /// Hands a failing result to the error listener.
    void ReportError(platform::HResult hr, const char* what) const;

    const DeviceCreateParams& CreateParams() const { return m_createParams; }
    const DisplayParams& Display() const { return m_display; }
    platform::gpu::IGpuDevice* GpuDevice() const { return m_gpuDevice; }
    platform::gpu::IGpuSwapChain* SwapChain() const { return m_swapChain; }
    /// Frame-timing query of a frame in flight: 0 begin, 1 end, 2 disjoint.
    platform::gpu::GpuQuery* FrameQuery(uint32_t frame, uint32_t which) const;
    /// A new context over a deferred GPU context, with shadows for every grown constant
    /// slot; appended to the device's chain unless standalone. Null on failure.
    CGraphicsContext* CreateGraphicsContext(const ContextConfig& config, const ContextResourceConfig& resources,
                                            bool standalone);
    /// Takes a context out of the chain (its destruction).
    void UnlinkContext(CGraphicsContext* context);
    /// One of the five memory counters.
    int64_t MemoryCounter(E_MemoryCounter counter) const { return m_resources.Get(counter); }
    /// Frames in flight of the set-up in force.
    uint32_t FrameCount() const { return m_currentRuntime.frameCount; }

    // --- display code ---------------------------------------------------------------------
    /// Stores max(value, 0) as the present interval (the display code's vsync switch).
    void SetVsync(int32_t value) { SetPresentInterval(value); }
    int32_t Vsync() const { return PresentInterval(); }
    /// Makes the swap chain enter or leave exclusive full screen on the runtime record's
    /// output (window procedure: leave); nothing without a swap chain.
    void SetFullscreenState(bool fullscreen);
    /// Whether the swap chain is in exclusive full screen.
    bool IsFullscreen() const;
    /// Records a clear of the current set's targets as one command (flags: the low six bits
    /// pick targets, as Clear of the replay side reads them), then checks the set's
    /// viewport coverage for them.
    void Clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil);
    /// After a clear: drops the set's full-target state when its viewport or scissor no
    /// longer covers the whole target; nothing when the flags' low six bits are 0.
    void CheckViewportCoverage(uint32_t flags);
    /// Sets scissor 0 of the current set and records it (x, y, width, height); false without
    /// a current set.
    bool SetScissorRect(const SDeviceRect& rect);
    /// Binds a vertex buffer (or none) to stream 0..31; records only a change.
    void RecordVertexBuffer(uint32_t stream, CVertexBuffer* buffer, uint32_t stride, uint32_t offset);
    /// Binds an index buffer or a vertex declaration (or none); records only a change.
    void RecordIndexBuffer(CIndexBuffer* buffer);
    void RecordVertexDeclaration(CVertexDeclaration* declaration);
    /// What the recorder last recorded for a stream, the index buffer and the declaration.
    CVertexBuffer* RecordedStream(uint32_t stream) const { return stream < 32 ? m_recordedStreams[stream] : nullptr; }
    CIndexBuffer* RecordedIndexBuffer() const { return m_recordedIndexBuffer; }
    CVertexDeclaration* RecordedDeclaration() const { return m_recordedDeclaration; }
    /// Ends the frame: overlay and final blit, drops the frame's base set, records EndFrame
    /// with popFlags and closes the command list.
    void EndFrame(uint32_t popFlags);
    /// Raises the reset-done flag that the renderer takes after a display mode change.
    void RaiseResetDone() { m_resetDone.store(true, std::memory_order_release); }
    /// Clears the reset-done flag and answers whether it was raised.
    bool TakeResetDone() { return m_resetDone.exchange(false, std::memory_order_acq_rel); }
    /// Set-ups that succeeded, and frames ended, so far.
    uint32_t SetupCount() const { return m_setupCount; }
    uint32_t FramesEnded() const { return m_framesEnded; }
    uint32_t LastEndFrameFlag() const { return m_lastEndFrameFlag; }

protected:
    void OnExecuteFrameBegin() override;
    void OnExecuteFrameEnd() override;

private:
    platform::gpu::GpuBuffer* CreateRawBuffer(const platform::gpu::BufferDesc& desc, const void* initialData,
                                              const char* what);
    CShaderProgram* CreateProgramOfStage(EShaderStage stage, const void* byteCode, uint32_t length);
    CShaderProgram* CreateStageProgram(EShaderStage stage, const void* byteCode, uint32_t length,
                                       platform::gpu::GpuShader* gpuShader);
    bool CreateBuiltins();
    void QueryRefreshRate(uint32_t width, uint32_t height, uint32_t format, uint32_t* numerator,
                          uint32_t* denominator) const;
    float m_refreshRate = 0.0f;
    uint32_t m_multisampleQuality[3] = {};
    void ReleaseBuiltins();
    STextureHooks m_textureHooks;
    CShaderProgram* m_builtinVertexShader = nullptr;
    CShaderProgram* m_builtinPixelShaders[10] = {};
    CVertexDeclaration* m_builtinDeclaration = nullptr;
    platform::gpu::GpuStateObject* m_defaultSampler = nullptr;
    uint32_t m_builtinViewportHandle = 0;
    uint32_t m_builtinColorScaleHandle = 0;
    void ReadFrameTimings();
    void EndRecordedFrame(uint32_t popFlags);
    bool CreateDisplayTargets(uint32_t bufferWidth, uint32_t bufferHeight);
    bool CreateColorTargets(uint32_t bufferWidth, uint32_t bufferHeight, int32_t srgb);
    void ReleaseDisplayTargets();
    CRenderTarget* MakeTarget(uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t msaa, int32_t srgb,
                              bool shaderView);
    void CheckSetCoverage(uint32_t clearFlags);
    bool RecordScissorRect(const int32_t (&rect)[4]);
    void RecordLargeCommand();
    bool RecordTargetCopy(uint16_t opcode, uint32_t index, const CRenderTarget* from, const int32_t* source,
                          CRenderTarget* destination, const int32_t* destinationRect);
    platform::gpu::GpuView* m_cachedViews[kShaderStageCount][16] = {};
    uint64_t m_cachedSamplers[kShaderStageCount][16];
    const void* m_boundTextures[kShaderStageCount][16] = {};
    bool m_screenPassActive = false;
    struct SScreenPassSaved {
        uint8_t depthEnable = 1;
        int32_t cullMode = 2;
        uint32_t clipPlaneMask = 0;
    } m_screenPassSaved;
    CShaderProgram* m_pixelShaderOverride = nullptr;

    void ReleaseAdoptedTargets();
    CRenderTarget* m_adoptedColor = nullptr;
    CRenderTarget* m_adoptedDepth = nullptr;
    CRenderTarget* m_colorTarget = nullptr;       // backBufferTarget or the off-screen target
    CRenderTarget* m_backBufferTarget = nullptr;
    CRenderTarget* m_offscreenTarget = nullptr;
    CRenderTarget* m_depthTarget = nullptr;
    CDebugTextConsole* m_textConsole = nullptr;
    SOverlayHook* m_overlayHook = nullptr;
    int32_t m_overlayLevel = 0;
    uint8_t m_showListInfo = 1;
    uint8_t m_clearBorders = 0;
    float m_gamma = 1.0f;
    int64_t m_lastOverlayTime = 0;
    int64_t m_presentTicks = 0;
    int64_t m_lastPresentTime = 0;
    float m_cpuFrameMs = 0.0f;
    float m_gpuFrameMs = 0.0f;
    uint32_t m_tripleIndex = 0;
    std::vector<uint8_t> m_timestampWritten;
    std::vector<uint64_t> m_timestampResults;
    std::vector<uint8_t> m_statisticsState;  // per frame and index: 0 idle, 1 begun, 2 ended
    std::vector<platform::gpu::PipelineStatistics> m_statisticsResults;
    bool RecordQueryBracket(platform::gpu::GpuQuery* query, bool end);
    bool StatisticsBracket(uint32_t index, bool end);
    uint64_t m_timestampFrequency = 1;
    uint32_t m_lastFlushCount = 0, m_lastWrapCount = 0, m_lastRingFullWaits = 0, m_lastCommandLists = 0;
    uint64_t m_waitFinishTicks = 0;
    uint64_t m_streamBytesUsed = 0, m_streamBytesPeak = 0;
    int32_t m_lastBatchFlushes = 0;
    uint32_t m_framesPresented = 0;

    friend CGraphicsDevice* CreateGraphicsDevice(const DeviceCreateParams* params, IMemoryAllocator* allocator);

    DeviceCreateParams m_createParams;
    DeviceRuntimeParams m_currentRuntime;
    DisplayParams m_display;
    platform::gpu::IGpuSwapChain* m_swapChain = nullptr;
    platform::gpu::GpuQuery** m_frameQueries = nullptr;  // frameCount x 3
    uint32_t m_frameQueryFrames = 0;
    SResourceServices m_resources;
    CLockObject* m_listLock = nullptr;
    IMemoryAllocator* m_deviceAllocator = nullptr;
    bool m_ownsServicesReference = false;
    uint32_t m_constantSlotSizes[kShaderStageCount][kConstantSlotCount] = {};

    void ForgetRecordedBuffers();
    CVertexBuffer* m_recordedStreams[32] = {};
    uint32_t m_recordedStrides[32] = {};
    uint32_t m_recordedOffsets[32] = {};
    CIndexBuffer* m_recordedIndexBuffer = nullptr;
    CVertexDeclaration* m_recordedDeclaration = nullptr;
    uint32_t m_setupCount = 0;
    uint32_t m_framesEnded = 0;
    uint32_t m_lastEndFrameFlag = 0;
    /// Set on the main thread, taken by the renderer: release/acquire pairs the flag with
    /// the device state written before it.
    std::atomic<bool> m_resetDone{false};
};

/// The process-wide device with one more reference (the existing one, the params' existing
/// device, or a new one); null when the allocator is unusable or a part cannot be made.
CGraphicsDevice* CreateGraphicsDevice(const DeviceCreateParams* params, IMemoryAllocator* allocator);

/// The process-wide device; null before the engine creates it.
CGraphicsDevice* GetGraphicsDevice();
/// Publishes (or clears, with null) the process-wide device.
void SetGraphicsDevice(CGraphicsDevice* device);

} // namespace jxgl
