#pragma once
// CKindPane: the pane of kinds 0 to 14 as the layout runtime knows them so far: the base pane
// with its matrices in the same allocation, four corner colours, and what a layout file gives
// each kind: material layers (one; ten for kind 3) with their colour and material records and
// texture maps, a parameter record, kind 3's frame values, kind 8's geometry and a text
// pane's attributes and text. It takes the transform, size, corner-colour and visibility
// channels; the kinds' own drawing arrives with the pane kinds.
//
//   CPane* pane = CreatePaneOfKind(&layout->Memory(), 0, "Title", nullptr, 200, 40, false);

#include "engine/scl/model/pane/material_layer.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/model/pane_kinds/canvas_pane.h"

#include <cstdint>
#include <cstring>

namespace jxgl::scl {

/// One texture map of a material layer.
struct SPaneTextureMap {
    const STextureHandle* texture = nullptr;  ///< the layout's texture table entry; none when unset
    uint8_t modes[4] = {};
    uint32_t values[2] = {};
    SVector2 corners[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const STextureHandle** patterns = nullptr;  ///< texture-pattern animation, in the pane's memory
    uint32_t patternCount = 0;
};

/// One material layer of a kind pane.
struct SPaneMaterialLayer {
    /// Blend word, alpha-test mode and reference, then the own alpha at byte 6.
    uint8_t colour[8] = {0x00, 0x44, 0x55, 0x00, 7, 0, 255, 0};
    uint32_t material[4] = {};  ///< colour adjustment or layer values
    float scale[2] = {1.0f, 1.0f};
    float translation[2] = {};  ///< the layer's 2D transform, written by texture-layer channels
    float rotation = 0.0f;
    uint32_t pattern = 0;       ///< selected pattern of the first map
    uint32_t mapCount = 0;
    SPaneTextureMap maps[3];
};

/// Offsets of the text settings inside a text pane's attribute block.
enum E_TextAttributeOffset : uint32_t {
    kTextAttributeFlags = 0,           ///< u32; bit 6: the spacing factor follows the scale
    kTextAttributeScale = 4,           ///< 2 x f32: character scale x and y
    kTextAttributeLetterSpacing = 28,  ///< i16, pixels
    kTextAttributeLineSpacing = 30,    ///< i16, pixels
    kTextAttributeFitMode = 38,        ///< signed byte: 2 when the text fits its box
    kTextAttributeLineMode = 39,       ///< signed byte: 0 wrap anywhere, 1 keep words, 2 no wrapping
    kTextAttributeColours = 44,        ///< 4 x u32 RGBA, one per corner
    kTextAttributeSpacingFactor = 60,  ///< f32
    kTextAttributeMarker = 64,         ///< u32: 0xFF000000 until the texts are adjusted to a language
};
/// Flag bit of kTextAttributeFlags: the spacing factor is re-derived when the scale changes.
inline constexpr uint32_t kTextAttributeStretch = 0x40u;
/// Fit mode of a text fitted to its box.
inline constexpr int8_t kTextFitToBox = 2;

/// What a text pane keeps of its file record.
struct SPaneTextData {
    uint8_t attributes[92] = {};  ///< the text attribute block as the file's current layout has it
    uint8_t marked = 1;           ///< set by the builder
    char16_t* text = nullptr;     ///< terminated, in the pane's memory
    uint32_t length = 0;

    /// The text settings, read from and written to the attribute block.
    template <class T> T Get(uint32_t offset) const {
        T value;
        std::memcpy(&value, attributes + offset, sizeof value);
        return value;
    }
    template <class T> void Put(uint32_t offset, T value) { std::memcpy(attributes + offset, &value, sizeof value); }
    float ScaleX() const { return Get<float>(kTextAttributeScale); }
    float ScaleY() const { return Get<float>(kTextAttributeScale + 4); }
    void SetScale(float x, float y) { Put(kTextAttributeScale, x), Put(kTextAttributeScale + 4, y); }
    int16_t LetterSpacing() const { return Get<int16_t>(kTextAttributeLetterSpacing); }
    int16_t LineSpacing() const { return Get<int16_t>(kTextAttributeLineSpacing); }
    void SetSpacings(int16_t letter, int16_t line) {
        Put(kTextAttributeLetterSpacing, letter), Put(kTextAttributeLineSpacing, line);
    }
    int8_t FitMode() const { return Get<int8_t>(kTextAttributeFitMode); }
    void SetFitMode(int8_t mode) { Put(kTextAttributeFitMode, mode); }
    int8_t LineMode() const { return Get<int8_t>(kTextAttributeLineMode); }
    void SetLineMode(int8_t mode) { Put(kTextAttributeLineMode, mode); }
    bool Stretches() const { return (Get<uint32_t>(kTextAttributeFlags) & kTextAttributeStretch) != 0; }
    float SpacingFactor() const { return Get<float>(kTextAttributeSpacingFactor); }
    void SetSpacingFactor(float factor) { Put(kTextAttributeSpacingFactor, factor); }
    uint32_t Marker() const { return Get<uint32_t>(kTextAttributeMarker); }
    void SetMarker(uint32_t marker) { Put(kTextAttributeMarker, marker); }
    uint32_t Colour(uint32_t corner) const { return Get<uint32_t>(kTextAttributeColours + 4 * (corner & 3u)); }
    void SetColours(uint32_t rgba) {
        for (uint32_t c = 0; c < 4; ++c) Put(kTextAttributeColours + 4 * c, rgba);
    }
};

/// One text effect of a text pane as the layout file sets it up.
struct SPaneTextEffect {
    uint8_t started = 0;
    uint8_t enabled = 0;
    uint8_t option = 0;      ///< the first effect's option bit
    int8_t valueD = 0;
    int8_t valueE = 0;
    float valueA = 0.0f;     ///< the first effect's current float value
    uint16_t valueC = 0;
    uint16_t valueF = 0;
    uint16_t valueB = 0;     ///< the second effect's value
    int32_t value8 = 0;      ///< the second effect's copy of text property value 8
    float carried = 0.0f;    ///< the second effect's copy of the first one's float value
};

/// A pane of one of the drawing kinds.
class CKindPane final : public CPane {
public:
    uint32_t GetVertexColor(int32_t corner) const override {
        return corner >= 0 && corner < 4 ? m_corners[corner] : 0;
    }
    void SetVertexColor(int32_t corner, uint32_t rgba) override {
        if (corner >= 0 && corner < 4) m_corners[corner] = rgba;
    }
    bool AcceptsChannelGroup(int32_t target, int32_t group) const override;
    /// Texture-layer channels (36..50: translation, scale and rotation of layers 0..2) and
    /// pattern channels (51..53: the pattern of layers 0..2).
    void WriteKindChannel(int32_t target, int32_t group, int32_t channel, float value) override;
    /// Whether the kind shows textures (and so takes the texture-layer and pattern channels).
    bool HasTextureLayers() const;
    /// Layer 0's colour record.
    uint8_t* ColourRecord() override { return m_layers[0].colour; }
    int32_t GetLayerCount(int32_t /*layerSet*/) const override { return static_cast<int32_t>(m_layerCount); }
    /// The list the kind's sub-element list maker gave the pane, or null.
    ILayoutSubElements* SubElements() override { return m_subElements; }

    uint32_t LayerCount() const { return m_layerCount; }
    /// Material layer `index`, or null past the layers.
    SPaneMaterialLayer* Layer(uint32_t index) { return index < m_layerCount ? &m_layers[index] : nullptr; }
    /// The kind's parameter record (a sequence of 32-bit fields).
    uint32_t* Parameters() { return m_parameters; }
    /// Kind 3: the four frame values and the frame mode.
    uint32_t* FrameValues() { return m_frameValues; }
    int32_t frameMode = 0;
    /// Kind 2: the text attributes and text.
    SPaneTextData& Text() { return m_text; }
    /// Kind 2: the text settings (an SPaneTextData); null for the other kinds.
    void* TextProperties() override { return Kind() == 2 ? &m_text : nullptr; }
    /// Kind 2: text effect 0 or 1.
    SPaneTextEffect& TextEffect(uint32_t index) { return m_textEffects[index & 1u]; }
    /// Kind 2: the effect set-ups the text attributes ask for (flag bits 3 and 4).
    void SetUpTextEffects();
    /// Gives the pane a copy of `length` UTF-16 units (terminated); false when its memory has
    /// no room.
    bool SetText(const char16_t* text, uint32_t length) override;
    /// Kind 2: drops the text set at run time, so the pane's next user starts without one.
    void ResetTextState();
    /// Kind 8: copies of the vertices (40 bytes each) and indices (u32); false without room.
    bool SetGeometry(const void* vertices, uint32_t vertexCount, const void* indices, uint32_t indexCount);
    const void* Vertices() const { return m_vertices; }
    uint32_t ShapeVertexCount() const { return m_vertexCount; }
    const void* Indices() const { return m_indices; }
    uint32_t ShapeIndexCount() const { return m_indexCount; }
    uint16_t thirdCapacity = 0;
    /// Gives map `map` of layer `layer` room for `count` pattern textures; false without room.
    bool ReservePatterns(uint32_t layer, uint32_t map, uint32_t count);

    /// The texture the first map of material layer `layer` shows (null: none or no layer).
    const STextureHandle* LayerTexture(int32_t layer) const override;
    /// Shows `texture` (one of the layout's handles, or null) in the first map of material
    /// layer `layer` of a kind that shows textures; false for another kind or no such layer.
    bool SetLayerTexture(int32_t layer, const STextureHandle* texture);

    /// Kind 9: makes the pane's canvas in its memory (deferred or immediate, for good); false
    /// for another kind, when it has one already or without room.
    bool MakeCanvas(bool deferred);
    ICanvas* GetCanvas() override { return m_canvas; }
    ICanvasInfo* GetCanvasInfo() override { return m_canvas; }
    /// The canvas with its drawn list (null: none).
    CCanvas* Canvas() const { return m_canvas; }
    /// A canvas pane hands its commands on when it draws: when it always draws, or when it is
    /// ready, shown with all its parents and not fully transparent; otherwise they are dropped.
    bool Draw(void* context) override;
    /// The canvas's command list takes the layout's allocator.
    void OnAddedToLayout() override;

private:
    friend CPane* CreateKindPane(SLayoutMemory*, uint8_t, const char*, const char*, int16_t, int16_t, bool);
    CKindPane(SLayoutMemory* memory, int32_t mode, const char* name, const char* userString, uint8_t kind,
              bool external, SPaneMaterialLayer* layers, uint32_t layerCount)
        : CPane(memory, mode, name, userString, kind, &m_matrices[0], &m_matrices[1], external, 1, nullptr),
          m_source(memory), m_layers(layers), m_layerCount(layerCount) {}
    ~CKindPane() override;
    void* Carve(uint64_t bytes);
    void Give(void* block);

    S_FLOAT_MATRIX44 m_matrices[2];
    uint32_t m_corners[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    SLayoutMemory* m_source;
    SPaneMaterialLayer* m_layers;  ///< right after the pane, in the same allocation
    uint32_t m_layerCount;
    uint32_t m_parameters[16] = {};
    uint32_t m_frameValues[4] = {};
    SPaneTextData m_text;
    SPaneTextEffect m_textEffects[2];
    void* m_vertices = nullptr;
    uint32_t m_vertexCount = 0;
    void* m_indices = nullptr;
    uint32_t m_indexCount = 0;
    ILayoutSubElements* m_subElements = nullptr;
    CCanvas* m_canvas = nullptr;  ///< kind 9, in the pane's memory
};

/// The text settings of `pane` when it is a text pane, else null.
inline SPaneTextData* PaneTextSettings(CPane* pane) {
    return pane != nullptr && pane->Kind() == 2 ? static_cast<SPaneTextData*>(pane->TextProperties()) : nullptr;
}

/// Resets the text state of a text pane (kind 2); other panes are left alone.
inline void ResetPaneTextState(CPane* pane) {
    if (PaneTextSettings(pane) != nullptr) static_cast<CKindPane*>(pane)->ResetTextState();
}

/// Makes the sub-element list of a new kind pane (null: the pane keeps none).
using SubElementListMaker = ILayoutSubElements* (*)(CPane& pane);
/// Kind panes of `kind` made afterwards get their sub-element list from `maker` (null: none);
/// answers the maker it replaces. The list is destroyed with its pane.
SubElementListMaker SetSubElementListMaker(uint8_t kind, SubElementListMaker maker);

/// A pane of `kind` (0, 1, 3..14) with one reference, carved from `memory`; null for another
/// kind or when the memory source has no room. `external` makes its arrays grow on their own.
CPane* CreatePaneOfKind(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                        int16_t width, int16_t height, bool external);
/// CreatePaneOfKind for every kind 0..14, the text pane (2) included.
CPane* CreateKindPane(SLayoutMemory* memory, uint8_t kind, const char* name, const char* userString,
                      int16_t width, int16_t height, bool external);

} // namespace jxgl::scl
