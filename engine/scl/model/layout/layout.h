#pragma once
// CLayout: one screen layout built from a layout file.
//
// A layout owns its panes (every pane, roots and children, in creation order), the named
// texture table and the handles behind it, the animation definitions, pane groups and
// playable animations, and up to eight render textures. It lives at the start of one memory
// chunk; the rest of the chunk is the memory source its panes, curves, groups and animations
// are carved from.
//
// Two counts: references (holders outside the layout) and pane back-references (panes that
// point back at it). The last reference destroys the contents; the object itself, and with
// it the chunk, goes when the last pane has let go as well.
//
//   CLayout* layout = CLayout::Allocate(&heap, device, owner, 0, 64 * 1024, false);
//   layout->SetCapacities(handle, textures, panes, groups, definitions);
//   layout->AddPane(pane);
//   layout->Release();

#include "engine/core/services/resource_base.h"
#include "engine/scl/base/allocator_handle.h"
#include "engine/scl/base/layout_array.h"
#include "engine/scl/base/layout_list.h"
#include "engine/scl/base/layout_memory.h"
#include "engine/scl/model/texture/texture_handle.h"

#include <cstdint>

namespace jxgl {
class CGraphicsDevice;
class CTexture;
struct STextureSlot;
}

namespace jxgl::scl {

class CLayoutAnimation;
class CLayoutAnimationData;
class CPane;
class CPaneGroup;
class CTextureRegion;
struct SPaneCreateParams;

/// The view settings a layout file carries for the drawing side.
struct SLayoutViewSettings {
    float viewPoint[4] = {0, 0, 0, 1};
    float viewParameters[4] = {};
    float viewTarget[4] = {0, 0, 0, 1};
    uint32_t viewValues[3] = {};
    uint8_t viewByte = 0;
};

/// A screen layout.
class CLayout : public jxgl::CResource {
public:
    /// Layout flag bits.
    enum : uint32_t {
        kSortByDepth = 0x1,     ///< sort the panes by depth after every update
        kGrowingArrays = 0x2,   ///< arrays grow on their own instead of one capacity block
    };
    /// Most render textures a layout owns.
    static constexpr uint32_t kMaxRenderTextures = 8;

    /// A layout with one reference at the start of a chunk of its own size plus `extraBytes`
    /// from `heap`; the owner (counted, may be null) lends the builder option. Null when the
    /// heap has no chunk.
    static CLayout* Allocate(IMemoryAllocator* heap, CGraphicsDevice* device, jxgl::CResource* owner,
                             int32_t builderOption, uint64_t extraBytes, bool growingArrays);

    /// The last reference: contents destroyed, then the object when no pane refers to it.
    void OnFinalRelease() override;
    /// Releases everything the layout holds (nothing without a chunk).
    virtual void DestroyContents();
    /// Runs the destructor and drops the layout's reference on its chunk.
    virtual void DestroySelf();
    /// Draws every root pane tree in list order; false when any of them failed.
    virtual bool Draw(void* context);

    /// Sizes the tables once (see the file comment of layout.cpp); false when the capacity
    /// block could not be had (the tables then refuse every entry).
    bool SetCapacities(CAllocatorHandle* allocator, uint32_t textures, uint32_t panes, uint32_t groups,
                       uint32_t animationData);

    /// Adds a built pane: counted, owned, indexed, appended. False (nothing changed) when the
    /// pane list is full.
    bool AddPane(CPane* pane);
    /// Builds a pane of `kind` in the layout's memory at run time, gives it room for
    /// `childCapacity` children and adds it; the layout holds it (the pointer is borrowed).
    /// Null, with nothing changed, when the pane list is full or the kind cannot be built.
    CPane* AddDynamicPane(const char* name, int32_t kind, const SPaneCreateParams& params, uint32_t childCapacity);
    /// Adds a pane group (its reference is taken over) and gives it its index.
    bool AddPaneGroup(CPaneGroup* group);
    /// Adds an animation definition (its reference is taken over).
    bool AddAnimationData(CLayoutAnimationData* data);
    /// Adds an animation instance (its reference is taken over); its index is its id.
    bool AddAnimation(CLayoutAnimation* animation);
    /// Adds a render texture (its reference is taken over); at most eight.
    bool AddRenderTexture(jxgl::CResource* texture);

    /// The first pane whose name equals `name`, in list order.
    CPane* FindPaneByName(const char* name);
    /// The first pane whose id equals `id`.
    CPane* FindPaneById(uint32_t id);
    /// The first pane whose list index equals `index`.
    CPane* FindPaneByIndex(int32_t index);
    /// Stores the value; every pane gets the disabled flag when it is 0, loses it otherwise.
    void SetPanesEnabled(uint32_t value);

    // --- textures ----------------------------------------------------------------------------
    /// Binds `source` to the texture named `name` (see layout_textures.cpp); the entry's
    /// handle, or null when nothing was bound or created.
    STextureHandle* BindTexture(const char* name, const STextureSource& source, const STextureRegionRecord* region,
                                bool replace);
    /// BindTexture with a texture resource (not counted).
    STextureHandle* BindTextureResource(const char* name, const STextureSlot* resource, bool replace);
    /// BindTexture with a texture object (counted while the call runs).
    STextureHandle* BindTextureObject(const char* name, CTexture* texture, bool replace);
    /// BindTexture with a texture region (counted while the call runs).
    STextureHandle* BindTextureRegion(const char* name, CTextureRegion* region, bool replace);
    /// The handle of the entry named `name`, or null.
    STextureHandle* FindTextureHandle(const char* name);
    /// Entry `id`, or null at or beyond the entry count.
    const SLayoutTextureEntry* GetTextureEntry(uint32_t id) const;
    /// The entry of `handle` when the handle belongs to this layout, else null.
    const SLayoutTextureEntry* GetTextureEntryOf(const STextureHandle* handle) const;
    /// Texel size behind `handle`; (0, 0) for a handle of another layout or an unbound one.
    void GetTextureSize(const STextureHandle* handle, uint32_t* width, uint32_t* height) const;
    /// The device texture behind `handle`: a resource's own slot, a texture object's slot, or
    /// (only with `allowRegion`) the slot of the texture a region shows. False for a handle of
    /// another layout, an unbound one, or a region that was not allowed.
    bool GetHandleTexture(const STextureHandle* handle, bool allowRegion, const STextureSlot** out) const;

    // --- render textures ---------------------------------------------------------------------
    /// A render texture of the system's output size, not kept by the layout (the caller's
    /// reference); null without a device or output size.
    CTexture* CreateScreenRenderTexture();
    /// A shader-readable render texture of half the output size in each axis, not kept.
    CTexture* CreateHalfScreenRenderTexture();
    /// A shader-readable output-size render texture with `mips` levels, kept in the render
    /// texture array; the caller gets a further reference. Null when the array is full.
    CTexture* CreateLayoutRenderTexture(uint32_t mips);
    /// A kept render texture of `width` x `height` with `mips` levels: an existing one (shared,
    /// one more reference) or a new one when the array has room; null otherwise.
    CTexture* AcquireRenderTexture(int16_t width, int16_t height, uint32_t mips);
    /// Removes `texture` from the render texture array and drops the layout's reference.
    void ReleaseRenderTexture(CTexture* texture);
    jxgl::CResource* RenderTexture(uint32_t index) const {
        return index < m_renderTextures.Count() ? m_renderTextures[index] : nullptr;
    }

    // --- animations and the per-frame update ----------------------------------------------
    /// The first definition whose name equals `name`, or null.
    CLayoutAnimationData* FindAnimationData(const char* name) const;
    /// A new instance of the definition named `name`, in the layout's memory and kept in its
    /// animation array; one reference for the caller. Null without such a definition or room.
    CLayoutAnimation* CreateAnimation(const char* name);
    /// Takes the `count` players out of the animation array: each one found is moved to the
    /// end by swaps with its right neighbour (the others keep their order), then that many are
    /// popped and released. Answers how many were found.
    uint32_t RemoveAnimations(CLayoutAnimation* const* players, uint32_t count);
    /// Id-addressed playback; an id at or beyond the animation count does nothing.
    void PlayLayoutAnimation(uint32_t id, int32_t mode, bool rewind);
    void PlayWithSpeed(uint32_t id, int32_t mode, float speed, bool rewind);
    void StopLayoutAnimation(uint32_t id);
    void SetLayoutAnimationFrame(uint32_t id, float frame, bool clamp);
    bool IsAnimationPlaying(uint32_t id) const;
    bool IsAnimationFrameEnd(uint32_t id) const;
    /// Apply, then Step (dt), for every animation in array order; the frame-event hook is
    /// cleared afterwards, so no later step reaches this owner's user data.
    void AdvanceLayoutAnimations(float dt);
    /// Every root pane tree: transforms, then derived state; then the depth sort when asked.
    void UpdateLayoutPaneTransforms(const float* eye, float dt);
    /// Stable sort of the pane list by descending depth (depths within tolerance are equal).
    void SortPanesByDepth();
    /// Every pane's bindings at `frame`, every channel enabled.
    void ApplyFrameToAllPanes(float frame);

    // --- counts and parts ----------------------------------------------------------------
    void AddPaneBackReference() { ++m_paneBackReferences; }
    /// One pane let go; the last one destroys a layout nobody else holds.
    void DropPaneBackReference();
    int32_t PaneBackReferences() const { return m_paneBackReferences; }

    CLayoutList<CPane*>& Panes() { return m_panes; }
    uint32_t PaneCount() const { return m_panes.Count(); }
    CLayoutArray<SLayoutTextureEntry>& Textures() { return m_textures; }
    CLayoutList<STextureHandle>& TextureHandles() { return m_textureHandles; }
    uint32_t AnimationDataCount() const { return m_animationData.Count(); }
    CLayoutAnimationData* AnimationData(uint32_t index) const;
    uint32_t PaneGroupCount() const { return m_groups.Count(); }
    CPaneGroup* PaneGroup(uint32_t index) const;
    uint32_t AnimationCount() const { return m_animations.Count(); }
    CLayoutAnimation* Animation(uint32_t index) const;
    uint32_t RenderTextureCount() const { return m_renderTextures.Count(); }

    SLayoutMemory& Memory() { return m_memory; }
    CAllocatorHandle* Allocator() const { return m_allocator; }
    CLayoutMemoryBlock* Chunk() const { return m_chunk; }
    CGraphicsDevice* Device() const { return m_device; }
    jxgl::CResource* Owner() const { return m_owner; }
    int32_t BuilderOption() const { return m_builderOption; }
    uint32_t PanesEnabled() const { return m_panesEnabled; }
    uint32_t LayoutFlags() const { return m_flags; }
    void SetLayoutFlags(uint32_t flags) { m_flags = flags; }
    int32_t ScreenWidth() const { return m_screenWidth; }
    int32_t ScreenHeight() const { return m_screenHeight; }
    /// Design resolution from the layout file (both copies).
    void SetScreenSize(int32_t width, int32_t height);

    uint32_t boundTextures = 0;     ///< entries that hold a texture
    int32_t unboundTextures = 0;    ///< entries still waiting for one
    SLayoutViewSettings view;
    int32_t baseScreenWidth = 0;
    int32_t baseScreenHeight = 0;

protected:
    CLayout(CLayoutMemoryBlock* chunk, IMemoryAllocator* heap, CGraphicsDevice* device, jxgl::CResource* owner,
            int32_t builderOption, bool growingArrays);
    ~CLayout() override;

private:
    /// Keeps `texture` in the render texture array (its reference) and adds one for the caller;
    /// null (the texture released) when the array is full.
    CTexture* KeepRenderTexture(CTexture* texture);
    void FreeCapacityBlock();

    int32_t m_paneBackReferences = 0;
    CLayoutList<CPane*> m_panes;
    CLayoutArray<SLayoutTextureEntry> m_textures;
    CLayoutList<STextureHandle> m_textureHandles;
    CLayoutArray<CLayoutAnimationData*> m_animationData;
    CLayoutArray<CPaneGroup*> m_groups;
    CLayoutArray<CLayoutAnimation*> m_animations;
    CLayoutArray<jxgl::CResource*> m_renderTextures;
    SLayoutMemory m_memory;
    CAllocatorHandle* m_allocator = nullptr;  ///< counted
    CLayoutMemoryBlock* m_chunk = nullptr;    ///< counted: the chunk this object lives in
    CGraphicsDevice* m_device = nullptr;
    jxgl::CResource* m_owner = nullptr;       ///< counted
    void* m_capacityBlock = nullptr;
    int32_t m_builderOption = 0;
    uint32_t m_panesEnabled = 1;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    uint32_t m_flags = 0;
    bool m_contentsDestroyed = false;
};

} // namespace jxgl::scl
