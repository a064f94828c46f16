#pragma once
// CScreenLayoutSystem: the one object that owns what every screen layout shares: the heaps
// layouts, draw lists and text jobs are carved from, the vertex declaration of layout
// quads, the blur work textures, the eight display targets, the shared draw parameters and
// the lists of draw lists and layout renderers. Layouts and panes reach it through one
// process-wide pointer; there is never more than one.
//
//   SScreenLayoutSystemSettings settings;            // the application's values
//   CScreenLayoutSystem* system = CScreenLayoutSystem::Create(device, nullptr, nullptr, settings);
//   SetDisplayTargetSize(*system->GetDisplayTargetRecord(1), {1920, 1080});
//   ...
//   system->Release();                               // teardown clears the pointer
//
// The system makes the text converter and the render-job queue itself; the glyph cache and
// writer arrive through SetGlyphResources, the font through InitFont. Draw-list rings, layout
// renderers, list and scroll views and mask items are made through the system, which hands
// them what they share.

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/layout_list.h"
#include "engine/scl/math/display_target.h"
#include "engine/scl/model/layout/layout_host.h"
#include "engine/scl/model/pane_kinds/pane_factory.h"
#include "engine/scl/render/layout_renderer.h"
#include "engine/scl/render/render_job_registry.h"

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
class IInputStream;
class CLockObject;
class CTexture;
class CVertexDeclaration;
class IMemoryAllocator;
}

namespace jxgl::scl {

class CBitmapFont;
class CGlyphCache;
class CGlyphWriter;
class CLayout;
class CLayoutDrawListRing;
class CLayoutListView;
class CLayoutMaskItem;
class CLayoutRenderer;
class CLayoutScrollView;
class CRenderJobQueue;
class CTextConverter;
struct SLayoutDrawListSizes;

/// The creation record (the application's values in the comments).
struct SScreenLayoutSystemSettings {
    uint8_t paneDefaultFlag = 1;          ///< bit 0 seeds bit 0 of every new pane's first flag word
    int32_t textRuleFlags = 0;            ///< default rule flags of new text panes
    int32_t textDrawingMode = 1;          ///< 1 enables the extra draw-list parameter
    uint32_t drawingOptions = 0;          ///< bit 3: layout shader gamma times 1/2.2
    uint32_t builderHeapSize = 1048576;
    uint32_t primaryHeapSize = 1048576;
    uint32_t textConverterHeapSize = 1048576;
    uint32_t fourthHeapSize = 204800;     ///< 0: no fourth heap
    uint32_t drawListHeapSize = 524288;   ///< only with the off-screen texture flag; 0: none
    uint8_t batchVertex = 1;              ///< adds the quad's batch index to the vertex
    uint32_t batchSize = 64;              ///< quads per batch
    uint8_t offscreenTexture = 1;
    uint8_t offscreenPane = 0;
    int32_t offscreenWidth = 2048;
    int32_t offscreenHeight = 1024;
    uint8_t optionByte = 1;               ///< kept without a reader here
    int32_t textBufferCount = 3;          ///< text buffers of every new text pane
};

/// One heap of the system: the heap object, the block it lies on and its lock (when the
/// parent allocator is shared by threads).
struct SLayoutSystemHeap {
    IMemoryAllocator* heap = nullptr;
    void* block = nullptr;
    CLockObject* lock = nullptr;
};

/// The screen-layout system.
class CScreenLayoutSystem final : public jxgl::CResource, public ILayoutHost {
public:
    /// Heaps by index.
    enum E_Heap : uint32_t { kPrimaryHeap, kTextConverterHeap, kBuilderHeap, kFourthHeap, kDrawListHeap, kHeapCount };

    /// The system, or null when one exists already or a heap cannot be made (a failed
    /// creation releases what it made). A null allocator means the engine services' default
    /// allocator; a null layout shader leaves that slot empty.
    static CScreenLayoutSystem* Create(CGraphicsDevice* device, jxgl::CResource* layoutShader,
                                       IMemoryAllocator* allocator, const SScreenLayoutSystemSettings& settings);
    /// The process-wide system, or null.
    static CScreenLayoutSystem* Get();

    /// Runs the destructor and returns the memory to the allocator the system came from.
    void OnFinalRelease() override;

    /// Builds a layout from the screen-layout file that starts `offset` bytes into `stream`
    /// (`streamSize` bytes from the stream's start; 0 when unknown), with room for the given
    /// extra textures, panes, groups and definitions beyond the file's own counts. The
    /// layout's memory comes from `allocator` (null: the default allocator); `buildFlag` (null:
    /// 0) reaches the pane factory. The layout with one reference, or null.
    CLayout* CreateLayout(IInputStream* stream, uint64_t offset, uint64_t streamSize, int32_t extraTextures,
                          int32_t extraPanes, int32_t extraGroups, int32_t extraDefinitions, int32_t flag,
                          IMemoryAllocator* allocator, const uint8_t* buildFlag);

    /// A draw-list ring of `length` lists sized by `sizes` (the data-copy size only with
    /// text-drawing mode 1), made in `allocator` (null: the default allocator) with the device,
    /// the draw-list heap, the job queue and the registry. One reference for the caller and,
    /// when `registerList` is set, a second one held in the system's draw-list list. Null when
    /// it cannot be made.
    CLayoutDrawListRing* CreateDrawList(uint32_t length, const SLayoutDrawListSizes& sizes, IMemoryAllocator* allocator,
                                        const void* owner, const void* source, bool registerList);
    /// A layout renderer numbered with the next renderer id, in camera mode `mode`, made in
    /// `allocator` (null: the default allocator); it gets a text drawer when the font is
    /// initialised. Held in the renderer list; one reference for the caller. Null when it
    /// cannot be made.
    CLayoutRenderer* CreateLayoutRenderer(uint32_t mode, IMemoryAllocator* allocator);
    /// Replaces the glyph cache and writer (counted), gives every renderer a fresh text drawer
    /// bound to the writer, makes the text-converter heap (once) and initialises the converter
    /// with it and the cache. False when the heap or the converter cannot be set up.
    bool SetGlyphResources(CGlyphCache* glyphCache, CGlyphWriter* glyphWriter);
    /// Takes the first font (counted): binds it to the glyph cache and the converter and tells
    /// every renderer's text drawer whether its bitmaps are 8-bit. Later calls change nothing
    /// until ReleaseFont.
    void InitFont(CBitmapFont* font);
    /// Switches an initialised system to another font and glyph cache: cancels every pending
    /// text job, posts one reset job per renderer carrying the draw lists that hold a glyph
    /// page (at most 31) and replaces the references. False (nothing changed) before InitFont.
    bool ChangeFont(CBitmapFont* font, CGlyphCache* glyphCache);
    /// Passes the option flags of the font parameters to the glyph writer.
    void SetGlyphWriterOption(uint32_t flags);
    /// Lets go of the font (the system's, the glyph cache's and the converter's).
    void ReleaseFont();
    /// A list view, a scroll view or a stencil mask item made in the default allocator, with
    /// one reference; null when it cannot be made.
    CLayoutListView* CreateListView();
    CLayoutScrollView* CreateScrollView();
    CLayoutMaskItem* CreateMaskItem();

    CBitmapFont* Font() const { return m_font; }
    bool FontInitialised() const { return m_fontInitialised != 0; }
    bool EightBitFont() const { return m_eightBitFont != 0; }
    int32_t LineHeight() const { return m_lineHeight; }
    CGlyphCache* GlyphCache() const { return m_glyphCache; }
    CGlyphWriter* GlyphWriter() const { return m_glyphWriter; }
    CTextConverter* TextConverter() const { return m_textConverter; }
    CRenderJobQueue* JobQueue() const { return m_jobQueue; }
    SRenderJobRegistry& JobRegistry() { return m_jobRegistry; }

    /// The layout-plane point display target `index` shows at pixel (x, y); false above 7.
    bool ScreenToLayoutPlane(float x, float y, uint32_t index, S_FLOAT_VECTOR4* out) {
        return scl::ScreenToLayoutPlane(m_displayTargets, index, x, y, out);
    }
    /// Display target `index`, or null above 7.
    SDisplayTarget* GetDisplayTargetRecord(uint32_t index) { return scl::GetDisplayTargetRecord(m_displayTargets, index); }
    /// Stores both blur textures (a reference each); ignored unless both are given.
    void SetBlurTargets(CTexture* a, CTexture* b);
    void GetBlurTargets(CTexture** a, CTexture** b) const {
        *a = m_blurA;
        *b = m_blurB;
    }
    /// The shared resource slots the pane drawing code reads (empty until someone fills them).
    jxgl::CResource* SharedResource(uint32_t index) const { return index < 5 ? m_shared[index] : nullptr; }
    void SetSharedResource(uint32_t index, jxgl::CResource* resource);

    IMemoryAllocator* Heap(E_Heap which) const { return m_heaps[which].heap; }
    IMemoryAllocator* DefaultAllocator() const { return m_allocator; }
    CGraphicsDevice* Device() const { return m_device; }
    jxgl::CResource* LayoutShader() const { return m_layoutShader; }
    CVertexDeclaration* VertexDeclaration() const { return m_vertexDeclaration; }
    uint32_t VertexStride() const { return m_vertexStride; }
    SLayoutDrawParameters& DrawParameters() { return m_drawParameters; }
    const SLayoutAllocationRecord& ItemAllocationRecord() const { return m_itemAllocation; }
    CAllocatorHandle* FallbackAllocator() const { return m_fallbackHandle; }
    CAllocatorHandle* FourthHeapAllocator() const { return m_fourthHeapHandle; }
    CLayoutList<jxgl::CResource*>& DrawLists() { return m_drawLists; }
    CLayoutList<jxgl::CResource*>& LayoutRenderers() { return m_renderers; }
    const SScreenLayoutSystemSettings& Settings() const { return m_settings; }
    int32_t TextBufferCount() const { return m_settings.textBufferCount; }
    void SetOutputResolution(int32_t width, int32_t height) {
        m_outputWidth = width;
        m_outputHeight = height;
    }
    int32_t OutputWidth() const override { return m_outputWidth; }
    int32_t OutputHeight() const override { return m_outputHeight; }

private:
    CScreenLayoutSystem();
    ~CScreenLayoutSystem() override;
    bool Build(CGraphicsDevice* device, jxgl::CResource* layoutShader, IMemoryAllocator* allocator,
               const SScreenLayoutSystemSettings& settings);
    bool CreateHeap(E_Heap which, uint32_t size);
    void DestroyHeap(SLayoutSystemHeap& heap);
    /// Brings every member back to its empty state (acts only with a default allocator).
    void Teardown();
    /// A fresh text drawer bound to the glyph writer for every renderer.
    void AttachTextDrawers();

    SLayoutDrawParameters m_drawParameters;
    CBitmapFont* m_font = nullptr;
    CGlyphCache* m_glyphCache = nullptr;
    CGlyphWriter* m_glyphWriter = nullptr;
    uint8_t m_fontInitialised = 0;
    uint8_t m_eightBitFont = 0;
    int32_t m_lineHeight = 0;
    CLayoutList<jxgl::CResource*> m_drawLists;
    CLayoutList<jxgl::CResource*> m_renderers;
    CTextConverter* m_textConverter = nullptr;
    CRenderJobQueue* m_jobQueue = nullptr;
    SRenderJobRegistry m_jobRegistry;
    CGraphicsDevice* m_device = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    SLayoutSystemHeap m_heaps[kHeapCount];
    jxgl::CResource* m_layoutShader = nullptr;
    jxgl::CResource* m_shared[5] = {};
    CTexture* m_blurA = nullptr;
    CTexture* m_blurB = nullptr;
    CVertexDeclaration* m_vertexDeclaration = nullptr;
    SLayoutAllocationRecord m_itemAllocation;
    uint32_t m_vertexStride = 0;
    int32_t m_rendererCounter = 0;
    SScreenLayoutSystemSettings m_settings;
    CAllocatorHandle* m_fourthHeapHandle = nullptr;
    CAllocatorHandle* m_fallbackHandle = nullptr;
    SDisplayTarget m_displayTargets[kDisplayTargetCount];
    int32_t m_outputWidth = 0;
    int32_t m_outputHeight = 0;
};

} // namespace jxgl::scl
