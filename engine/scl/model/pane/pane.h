#pragma once
// CPane: the base of every pane of a screen layout.
//
// A pane is a counted object carved from its layout's memory source, with a name (hashed to
// its pane id), a size, an anchor, own translation (in its local matrix), rotation and scale,
// children in drawing order and the animation bindings that drive its properties. Pane kinds
// derive from it and add their records; the base answers "none" for every kind record.
//
// Transforms: the local matrix is scale x rotation x translation (row vectors); the world
// matrix is local x translate(attachment point on the parent) x parent world. Valid and
// changed bits keep the per-frame cost to what changed (see UpdateWorldTransform).

#include "engine/core/math/float_matrix44.h"
#include "engine/core/services/resource_base.h"
#include "engine/scl/base/layout_array.h"
#include "engine/scl/base/layout_list.h"
#include "engine/scl/base/layout_memory.h"
#include "engine/scl/model/pane/material_layer.h"
#include "engine/scl/model/texture/texture_handle.h"

#include <cstdint>

namespace jxgl::scl {

class CLayout;
class CLayoutCurve;
class ICanvas;
class ICanvasInfo;

/// One animated property of a pane (16 bytes).
struct SAnimationBinding {
    CLayoutCurve* curve = nullptr;  ///< counted
    int32_t target = 0;             ///< vertex, map or sub-element of the pane
    int16_t channel = 0;            ///< channel code 0..76
};
static_assert(sizeof(SAnimationBinding) == 16, "bindings are 16 bytes");

/// Which channel groups an animation writes. Flag bits in order: groups 0, 1, 2, 3, 6, 7, 8,
/// 9, 10; group 4 layers 0, 1, 2 and the pair record; group 5 layers 0, 1, 2; sub-elements.
struct SAnimationEnableMask {
    static constexpr uint32_t kAll = (1u << 17) - 1;
    uint32_t bits = kAll;
    int32_t firstSubElement = 0;
    int32_t lastSubElement = 9999;
};

/// Enable-mask bit of the sub-element pass.
inline constexpr uint32_t kSubElementEnableBit = 16;

/// A kind's colour record that channels 12..19 and 76 write: two packed colours and a float.
struct SKindColourRecord {
    uint32_t colours[2] = {};
    float value = 0.0f;
};

/// The list of sub-elements of a pane kind that has one: selecting an element makes it the
/// one the next apply acts on.
class ILayoutSubElements {
public:
    virtual ~ILayoutSubElements() = default;
    /// Number of elements.
    virtual int32_t Count() const = 0;
    /// Makes element `index` the current one.
    virtual void Select(int32_t index) = 0;
    /// Applies the current element's animation at `time`.
    virtual void ApplyAt(float time) = 0;
    /// Appends an element of `kind` at `position` (x, y, z, 1) with its pair and value;
    /// false when the list refuses the kind or has no room.
    virtual bool AddElement(uint32_t kind, const float position[4], const float pair[2], uint32_t value) = 0;
    /// Binds `curve` (counted) to `channel` of the current element; false when refused.
    virtual bool BindElementCurve(int32_t channel, CLayoutCurve* curve) = 0;
    /// Called once when the pane that keeps the list goes.
    virtual void Destroy() = 0;
};

/// Number of animation channel codes.
inline constexpr int32_t kAnimationChannelCount = 77;
/// The group of a channel code (-1 outside 0..76).
int32_t AnimationChannelGroup(int32_t channel);

/// Process-wide pane default: bit 0 of every new pane's draw options (set by the layout system).
void SetPaneDefaultDrawOption(uint32_t bit);
uint32_t PaneDefaultDrawOption();

/// The pane base class.
class CPane : public jxgl::CResource {
public:
    using ListNode = CLayoutList<CPane*>::SNode;

    /// Pane flag bits.
    enum : uint32_t {
        kPassAlpha = 0x1,
        kLocalValid = 0x4,
        kWorldValid = 0x8,
        kTranslationChanged = 0x10,
        kDrawn = 0x20,
        kHidden = 0x40,
        kDrawOption = 0x80,
        kReady = 0x100,
        kDisabled = 0x200,
        kRotated = 0x400,
        kScaled = 0x800,
        kConstructed = 0x1000,
        kNotifications = 0x2000,
        kDrawAlways = 0x4000,
        kExternalMemory = 0x8000,
        kCapacitiesSet = 0x10000,
        kRotationScaleChanged = 0x20000,
        kParentTranslationChanged = 0x40000,
        kParentRotationScaleChanged = 0x80000,
    };
    /// The kind of a reset pane.
    static constexpr uint8_t kResetKind = 15;

    /// Runs the destructor; a constructed pane returns its memory to its memory source.
    void OnFinalRelease() override;

    // --- operations a kind overrides ---------------------------------------------------
    /// Draws this pane (and, for kinds that do, its children); the base draws itself only.
    virtual bool DrawTree(void* context, uint32_t flag);
    /// Sets the drawn flag and succeeds.
    virtual bool Draw(void* context);
    /// Corner colour (RGBA packed); the base has none (0).
    virtual uint32_t GetVertexColor(int32_t /*corner*/) const { return 0; }
    virtual void SetVertexColor(int32_t /*corner*/, uint32_t /*rgba*/) {}
    /// SetVertexColor on this pane and every descendant.
    void SetVertexColorRecursive(int32_t corner, uint32_t rgba);
    /// The colour record; its byte 6 is the own alpha. The base has none.
    virtual uint8_t* ColourRecord() { return nullptr; }
    /// Whether channels of `group` apply to this kind for `target`; the base accepts none.
    virtual bool AcceptsChannelGroup(int32_t /*target*/, int32_t /*group*/) const { return false; }
    /// Writes one animated value into a kind record (groups 2..5 and 7..10); the base has none.
    virtual void WriteKindChannel(int32_t /*target*/, int32_t /*group*/, int32_t /*channel*/, float /*value*/) {}
    /// Texture coordinate of `corner` of map `map`; the base has none (0, 0).
    virtual SVector2 GetTexCoord(int32_t /*map*/, int32_t /*corner*/) const { return {}; }
    virtual void SetTexCoord(int32_t /*map*/, int32_t /*corner*/, float /*u*/, float /*v*/) {}
    /// The same in the texture's own space (through the region a layer shows); the base
    /// forwards to GetTexCoord and SetTexCoord.
    virtual SVector2 GetTextureTexCoord(int32_t map, int32_t corner) const { return GetTexCoord(map, corner); }
    virtual void SetTextureTexCoord(int32_t map, int32_t corner, float u, float v) { SetTexCoord(map, corner, u, v); }
    /// The material record; the base has none.
    virtual const void* MaterialRecord() const { return nullptr; }
    virtual void* MutableMaterialRecord() { return nullptr; }
    /// The texture binding of material layer `layer` of `layerSet`; the base has none.
    virtual SLayerTextureBinding* LayerTextureBinding(int32_t /*layer*/, int32_t /*layerSet*/) { return nullptr; }
    /// The text properties of a text kind; the base has none.
    virtual void* TextProperties() { return nullptr; }
    /// The text buffer a text kind shows now; the base has none.
    virtual void* CurrentTextBuffer() { return nullptr; }
    /// Sets the number of material layers; the base has none.
    virtual void SetLayerCount(int32_t /*count*/) {}
    /// Text kinds: replaces the text (false when it cannot be kept) and lays it out again.
    virtual bool SetText(const char16_t* /*text*/, uint32_t /*length*/) { return false; }
    virtual void Relayout() {}
    /// The kind's own record; the base has none.
    virtual void* KindRecord() { return nullptr; }
    /// The texture layer `layer` shows; the base has none.
    virtual const STextureHandle* LayerTexture(int32_t /*layer*/) const { return nullptr; }
    /// Draw-list sizing: items, vertices, indices and text objects one draw of the pane
    /// records (the base records one quad).
    virtual uint32_t DrawItemCount() const { return 1; }
    virtual uint32_t DrawVertexBytes() const { return 0; }
    virtual uint32_t DrawIndexCount() const { return 6; }
    virtual uint32_t DrawTextCount() const { return 0; }
    /// Mip levels of the render texture the kind asks its layout for; 0: none.
    virtual uint32_t RenderTextureMips() const { return 0; }

    // --- kind records the animation channels write (null: the kind has none) -----------
    /// Byte parameters (channels 10 and 11 write bytes 6 and 5).
    virtual uint8_t* ByteParameters(int32_t /*target*/) { return nullptr; }
    /// Two colour words and a float (channels 12..19 and 76).
    virtual SKindColourRecord* KindColourRecord(int32_t /*target*/) { return nullptr; }
    /// The float parameter (channel 57).
    virtual float* FloatParameter(int32_t /*target*/) { return nullptr; }
    /// The pair record (channels 55 and 56).
    virtual float* PairRecord(int32_t /*target*/) { return nullptr; }
    /// Four extra colours (channels 58..73) and the notification after one changed.
    virtual uint32_t* ExtraColours(int32_t /*target*/) { return nullptr; }
    virtual void OnExtraColoursChanged(int32_t /*target*/) {}
    /// The first (0) or second (1) extra record, at least two floats (channels 74 and 75).
    virtual float* ExtraRecord(int32_t /*which*/, int32_t /*target*/) { return nullptr; }
    /// The list of sub-elements, or null.
    virtual ILayoutSubElements* SubElements() { return nullptr; }

    /// Vertices the pane draws.
    virtual int32_t VertexCount() const { return 4; }
    /// Material layers in `layerSet`.
    virtual int32_t GetLayerCount(int32_t /*layerSet*/) const { return 0; }
    /// Every unbound texture of the layout got one; kinds map their region layers' corners
    /// into the source texture's space. The base has no layers.
    virtual void OnAllTexturesBound() {}
    /// `old` is about to be replaced by `source`; kinds remap the corners of layers that show
    /// a region. The base has no layers.
    virtual void OnTextureRebound(const STextureHandle* /*old*/, const STextureSource& /*source*/) {}
    /// Called by CLayout::AddPane.
    virtual void OnAddedToLayout() {}
    /// A property of something the pane owns changed: a material layer's texture binding
    /// reports "TextureHandle" or "TextureHandleByID" with an STextureChange. While
    /// notifications are handled and the layer exists, the base rebinds the layer to the new
    /// handle (one of this layout's, or none); by id, the new handle is the layout's texture of
    /// that id (bound ids only) and is stored back into the layer's binding.
    virtual void OnPropertyChange(const char* property, const void* argument);
    /// The kind's own state of layer `layer` of `layerSet` follows the binding from `old` to
    /// `now`; the base keeps no such state.
    virtual void RebindLayerTexture(int32_t /*layer*/, int32_t /*layerSet*/, const STextureHandle* /*old*/,
                                    const STextureHandle* /*now*/) {}
    /// Per-frame derived state: effective alpha from the parent, depth from `eye` (or minus
    /// the world z without one), the rotated and scaled marks; clears the drawn flag.
    virtual void UpdateDerived(const float* eye, float dt);
    /// Recomputes the world matrix: 0 nothing changed, 1 full recomputation, 2 translation
    /// only. With `parentUpdated` false the parent chain is brought up to date first.
    virtual int32_t UpdateWorldTransform(const S_FLOAT_MATRIX44* extra, bool parentUpdated);
    /// Releases children, bindings and the capacity block and returns to the reset values;
    /// lets go of the layout (the last pane of a released layout destroys it).
    virtual void Reset();

    // --- capacities, children and transforms -------------------------------------------
    /// Room for `children` children and `bindings` bindings (see the file comment of pane.cpp).
    void ReserveCapacity(uint32_t children, uint32_t bindings, CAllocatorHandle* allocator);
    /// Makes `child` a child of `parent`: appended, counted, parented. A refused append
    /// (full fixed array) changes nothing and answers false. With `keepPlacement` the child
    /// keeps its place on screen.
    static bool AttachChild(CPane* parent, CPane* child, bool keepPlacement);
    /// Rebuilds the local matrix when it is not valid.
    void UpdateLocalMatrix();
    /// UpdateWorldTransform here, then every child subtree.
    void UpdateSubtree(const S_FLOAT_MATRIX44* extra, bool parentUpdated);
    /// UpdateDerived here, then in every child subtree (parents before children).
    void UpdateTreeDerived(const float* eye, float dt);
    /// True when neither this pane nor an ancestor is hidden.
    bool IsVisibleInHierarchy() const;
    /// Clears or sets the hidden flag.
    void SetVisible(bool visible);
    /// Local translation row, written with the translation-changed flag.
    void SetTranslation(float x, float y, float z);
    /// Rotation in degrees; marks the local matrix invalid.
    void SetRotation(float x, float y, float z);
    /// Own scale; skipped when both axes are within tolerance of the current one.
    void SetScale(float x, float y);
    /// The pane's rectangle on the screen in pixels, y down from the top-left corner.
    void GetScreenRect(int32_t out[4]);
    /// Corner point 0..3 (top-left, top-right, bottom-left, bottom-right) in the pane's local
    /// space, y up: the corners of its quad from size and anchor until a corner is set; (0, 0)
    /// for another index.
    SVector2 GetCornerPoint(int32_t corner) const;
    /// Sets corner point 0..3; from then on the pane keeps its own four corners (the others
    /// start where the quad put them). Another index changes nothing.
    void SetCornerPoint(int32_t corner, float x, float y);
    /// The canvas of a canvas pane; the base has none.
    virtual ICanvas* GetCanvas() { return nullptr; }
    virtual ICanvasInfo* GetCanvasInfo() { return nullptr; }

    // --- animation bindings -------------------------------------------------------------
    /// Evaluates every enabled binding at `time` and writes it.
    void ApplyAnimationBindings(float time, const SAnimationEnableMask& mask);
    /// Writes one channel value.
    void WriteAnimationChannel(int32_t target, int32_t group, int32_t channel, float value);
    /// Binds `curve` (counted) to a channel the kind accepts; false otherwise.
    bool BindAnimationCurve(int32_t channel, CLayoutCurve* curve, bool replace, int32_t target);
    /// Replaces an existing binding's curve or appends one (the curve's reference is taken
    /// over); false when the table is full.
    bool SetAnimationBinding(int32_t target, int32_t channel, CLayoutCurve* curve);
    /// The last binding with that target and code, or null.
    SAnimationBinding* FindAnimationBinding(int32_t target, int32_t channel);
    /// The curve of the first binding with this target and channel when the kind accepts the
    /// channel's group; null otherwise.
    CLayoutCurve* GetAnimationCurve(int32_t channel, int32_t target) const;

    // --- fields -------------------------------------------------------------------------
    const char* Name() const { return m_name; }
    uint16_t NameLength() const { return m_nameLength; }
    uint32_t PaneId() const { return m_paneId; }
    uint8_t Kind() const { return m_kind; }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    CPane* Parent() const { return m_parent; }
    CLayout* Layout() const { return m_layout; }
    uint32_t ChildCount() const { return m_children.Count(); }
    /// The allocator handle of the children array (null before capacities are set).
    CAllocatorHandle* ChildAllocator() const { return m_children.Allocator(); }
    CPane* Child(uint32_t index) const { return index < m_children.Count() ? m_children[index] : nullptr; }
    uint32_t BindingCount() const { return m_bindings.Count(); }
    const SAnimationBinding& Binding(uint32_t index) const { return m_bindings[index]; }
    S_FLOAT_MATRIX44* WorldMatrix() const { return m_world; }
    S_FLOAT_MATRIX44* LocalMatrix() const { return m_local; }
    int16_t ListIndex() const { return m_listIndex; }
    ListNode* Node() const { return m_node; }
    const char* UserString() const { return m_userString; }

    int16_t width = 0;
    int16_t height = 0;
    float rotation[4] = {};
    float scale[2] = {1.0f, 1.0f};
    float worldScale[2] = {1.0f, 1.0f};
    float depth = 0.0f;
    uint8_t anchor = 0x11;
    uint8_t parentAttachment = 0x11;
    uint8_t effectiveAlpha = 255;
    uint8_t layerSets = 0;
    uint32_t drawOptions = 0;
    int32_t drawId = -1;
    float previousParentPosition[4] = {0, 0, 0, 1};
    float previousPosition[4] = {0, 0, 0, 1};
    float translationFactors[3] = {1.0f, 1.0f, 1.0f};
    float sizeFactors[2] = {1.0f, 1.0f};
    SVector2 cornerPoints[4] = {};
    bool cornerPointsSet = false;  ///< cornerPoints hold the pane's own corners

protected:
    /// The base constructor: arrays empty, reset values, then the given identity. `world`
    /// and `local` are the pane's matrix storage (set to identity).
    CPane(SLayoutMemory* memory, int32_t memoryMode, const char* name, const char* userString, uint8_t kind,
          S_FLOAT_MATRIX44* world, S_FLOAT_MATRIX44* local, bool externalMemory, uint8_t layerSets, CLayout* layout);
    /// Reset, then the arrays are released.
    ~CPane() override;

private:
    friend class CLayout;
    void ResetFields();
    void FreeCapacityBlock();

    CLayoutArray<CPane*> m_children;
    CLayoutArray<SAnimationBinding> m_bindings;
    SLayoutMemory* m_memory = nullptr;
    int32_t m_memoryMode = 0;
    const char* m_name = "";
    const char* m_userString = nullptr;
    uint32_t m_paneId = 0;
    ListNode* m_node = nullptr;
    CPane* m_parent = nullptr;
    CLayout* m_layout = nullptr;
    S_FLOAT_MATRIX44* m_world = nullptr;
    S_FLOAT_MATRIX44* m_local = nullptr;
    uint32_t m_flags = 0;
    int16_t m_listIndex = -1;
    uint16_t m_nameLength = 0;
    uint8_t m_kind = kResetKind;
    CAllocatorHandle* m_blockSource = nullptr;  ///< counted; where the capacity block came from
    void* m_block = nullptr;
};

/// Translation tolerance of positions, scales and depths.
inline constexpr float kLayoutTolerance = 0.0011920929f;

} // namespace jxgl::scl
