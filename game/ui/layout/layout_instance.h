#pragma once
// CUILayoutInstance: the link between one UI object and one pooled layout object of a
// loaded layout. Binding resolves the names the layout registry lists for the layout id into
// panes, animation players and textures, so UI code addresses them by number: pane n,
// animation n, texture n. Pane n is registry pane n below the registry's pane count, else
// additional pane n - count while that is below the additional pane count.
//
//   CUILayoutInstance instance(manager);
//   instance.SetLayout(28, 2);                 // layout id, draw group
//   manager->RequestLayoutLoad(28);
//   if (instance.Bind(0, 0)) instance.SetPaneVisible(3, false);
//   instance.Unbind();                         // the layout object goes back to the pool
//
// UI thread only; the manager's workers animate a bound instance between UI updates.

#include "engine/scl/model/pane/pane_utilities.h"

#include <cstdint>

namespace jxgl {
class CTexture;
struct STextureSlot;
}
namespace jxgl::scl {
struct STextureHandle;
class CLayout;
class CLayoutAnimation;
class CPane;
struct SPaneTextData;
}
class CScreenLayoutManager;

/// Error bits of an instance.
inline constexpr uint32_t kLayoutErrorNotLoaded = 0x1;
inline constexpr uint32_t kLayoutErrorControlBlock = 0x2;
inline constexpr uint32_t kLayoutErrorAnimationTable = 0x4;
inline constexpr uint32_t kLayoutErrorPaneTable = 0x8;

class CUILayoutInstance {
public:
    /// No group.
    static constexpr uint32_t kNoGroup = 10;

    explicit CUILayoutInstance(CScreenLayoutManager* manager) : m_manager(manager) {}
    ~CUILayoutInstance();
    CUILayoutInstance(const CUILayoutInstance&) = delete;
    CUILayoutInstance& operator=(const CUILayoutInstance&) = delete;

    /// Sets the layout id and draw group (before binding).
    void SetLayout(int32_t layoutId, uint32_t group) {
        m_layoutId = layoutId;
        m_group = group;
    }

    // --- binding ----------------------------------------------------------------------------
    /// Takes a pooled layout object and resolves the registry names; true at once when bound
    /// or the layout id is outside 0..1077. A failure gives the object back and leaves the
    /// error bits set; false without an error while the layout waits for its file.
    bool Bind(uint32_t extraTextureSlots, uint32_t extraPanes);
    /// Gives the layout object back (the layout is unloaded after its last user when an
    /// unload was asked) and forgets every resolved name; the instance can bind again.
    void Unbind();
    /// In the alternate-text languages, the texts of text panes still marked 0xFF000000 get
    /// smaller (scales * 0.9, line spacing * 0.7, letter spacing * 0.6) and a line mode (2 with
    /// fitting when two lines no longer fit the pane's height, else 1); such a pane is then
    /// marked 0xFF000001, so a pooled layout's next bind leaves it alone.
    void AdjustTextForLanguage();
    static constexpr uint32_t kTextMarkerUnadjusted = 0xFF000000u;
    static constexpr uint32_t kTextMarkerAdjusted = 0xFF000001u;

    // --- panes ------------------------------------------------------------------------------
    jxgl::scl::CPane* GetPane(uint32_t n) const;
    /// The registry name for registry panes, the pane's own name for additional panes; ""
    /// when n resolves to nothing.
    const char* GetPaneName(uint32_t n) const;
    /// The registry's pane name n or layout texture name n; "unknown" when out of range.
    const char* GetRegistryPaneName(uint32_t n) const;
    const char* GetLayoutTextureName(uint32_t n) const;
    void SetPaneVisible(uint32_t n, bool show);
    /// The pane and all its parents are shown.
    bool IsPaneShown(uint32_t n) const;
    /// The pane's own transparency (0..255; larger values 255, negative ones 0).
    void SetPaneAlpha(uint32_t n, int32_t alpha);
    uint8_t GetPaneAlpha(uint32_t n) const;
    /// The four corner colours of the pane.
    void SetPaneVertexColors(uint32_t n, uint32_t colour);
    /// Appends a pane built at run time to the additional pane table; false when it is full.
    bool AddAdditionalPane(jxgl::scl::CPane* pane);
    /// Free places in the additional pane table.
    uint32_t AdditionalPaneRoom() const { return m_additionalCapacity - m_additionalCount; }
    /// Registry panes of the layout id.
    uint32_t RegistryPaneCount() const;

    // --- text -------------------------------------------------------------------------------
    /// Sets a text pane's text (UTF-8) after the message markup passes: full-width characters
    /// (tagFlag: convert in languages without an alphabet, tagMode: always), colour tags, icon
    /// tags, size tags and the closing pass; then the "^00" prefix when it still fits in 1024
    /// bytes. Before that the text settings change: scale >= 0 becomes both character scales,
    /// non-negative spacings replace the stored ones, wrapByLanguage sets line mode 1 in the
    /// alternate-text languages and 0 otherwise, forceLineMode sets line mode 2 and fit mode 2;
    /// a stretching pane's spacing factor becomes max(1, 3 / max(0.01, scale x)). False when
    /// pane n is not a text pane.
    bool SetPaneText(uint32_t n, const char* text, uint8_t tagFlag, bool wrapByLanguage, float scale,
                     int16_t lineSpacing, int16_t charSpacing, bool forceLineMode, uint8_t tagMode);
    /// The text settings of pane n; null when it is not a text pane.
    jxgl::scl::SPaneTextData* GetPaneTextSettings(uint32_t n) const;
    /// All four text colours of text pane n; nothing for other panes.
    void SetPaneTextColors(uint32_t n, uint32_t colour);

    // --- animations -------------------------------------------------------------------------
    /// The player of registry animation id; null when there is none.
    jxgl::scl::CLayoutAnimation* FindAnimation(uint32_t id) const;
    /// Frame start + f * (end - start), f = t clamped to 0..1, with the running bit; then the
    /// player's change notification when asked.
    void SetAnimationNormalizedTime(uint32_t id, float t, bool notify);
    /// Frame start + offset, then the notification.
    void SetAnimationFrameFromStart(uint32_t id, float offset);
    /// Plays the animation (mode 0 once, 1 loop) unless it is playing.
    void PlayAnimation(uint32_t id, int32_t mode, bool fromStart);
    void StopAnimation(uint32_t id);
    /// Advances every animation of the layout by the time step and updates its panes.
    void StepOneFrame();

    // --- textures ---------------------------------------------------------------------------
    /// Registers `texture` in the layout under "_exttex_" and pane n's name (at most 63
    /// characters in all) and shows it in texture layer 0 of the pane of that name; false when
    /// n resolves to nothing, the texture is null or a step fails. The resource form takes a
    /// texture resource (not counted).
    bool BindExternalTexture(jxgl::CTexture* texture, uint32_t n);
    bool BindExternalTextureResource(const jxgl::STextureSlot* texture, uint32_t n);
    /// The texture layer 0 of pane n shows (looked up by its name); null for none.
    const jxgl::scl::STextureHandle* GetPaneTexture(uint32_t n) const;
    /// Shows the layout's texture named by entry i of the registry's layout texture list in
    /// texture layer 0 of pane n, or the package texture list's entry in layer `layer`;
    /// nothing when i is past the list or the layout has no texture of that name.
    void SetPaneLayoutTexture(uint32_t n, uint32_t textureIndex);
    void SetPanePackageTexture(uint32_t n, uint32_t textureIndex, uint32_t layer);
    /// Texture layer `layer` of pane n shows `texture` (one of the layout's handles, or null);
    /// false when the pane does not resolve or has no such layer.
    bool ApplyTextureToPane(uint32_t n, const jxgl::scl::STextureHandle* texture, uint32_t layer);
    /// The layout's texture named by entry i of the registry's layout texture list; null when
    /// i is out of range or the layout has none of that name.
    const jxgl::scl::STextureHandle* FindLayoutTexture(uint32_t i) const;
    /// Width and height of layout texture i (registry order); 0 when out of range or absent.
    uint32_t GetLayoutTextureWidth(uint32_t i) const;
    uint32_t GetLayoutTextureHeight(uint32_t i) const;
    /// Output width over the layout's design width; 1 without one.
    float GetDisplayScale() const;

    // --- state ------------------------------------------------------------------------------
    bool IsBound() const { return m_bound; }
    int32_t LayoutId() const { return m_layoutId; }
    uint32_t Group() const { return m_group; }
    jxgl::scl::CLayout* Layout() const { return m_layout; }
    CScreenLayoutManager* Manager() const { return m_manager; }
    uint32_t ErrorBits() const { return m_errorBits; }
    void SetErrorBits(uint32_t bits) { m_errorBits |= bits; }

    /// One control record per pane of the bound layout (prepared at bind, reset at unbind).
    jxgl::scl::CPaneControlBlock& PaneControls() { return m_paneControls; }

    uint8_t active = 0;   ///< animated only while set (follows the owner's input bit)
    uint8_t enabled = 1;  ///< must be set for update and draw
    uint8_t visible = 1;  ///< drawn only while set
    float sortKey = 1.0f;
    float timeStep = 1.0f / 60.0f;

private:
    /// Frees the tables and releases the players.
    void FreeTables();
    /// The name an external texture of pane n is registered under; false when n resolves to
    /// nothing.
    bool ExternalTextureName(uint32_t n, char (&name)[64]) const;
    /// Shows a registered external texture in texture layer 0 of the pane named like pane n.
    bool ShowExternalTexture(uint32_t n, const jxgl::scl::STextureHandle* handle);

    CScreenLayoutManager* m_manager = nullptr;
    jxgl::scl::CLayout* m_layout = nullptr;
    const void* m_localizedTextures = nullptr;
    jxgl::scl::CLayoutAnimation** m_animations = nullptr;  ///< one per registry name, counted
    uint32_t m_animationCount = 0;
    jxgl::scl::CPane** m_panes = nullptr;
    uint32_t m_paneCount = 0;
    jxgl::scl::CPane** m_additional = nullptr;
    uint32_t m_additionalCapacity = 0;
    uint32_t m_additionalCount = 0;
    uint32_t* m_paneRecords = nullptr;  ///< five words per registry pane
    uint32_t m_group = kNoGroup;
    int32_t m_layoutId = -1;
    uint32_t m_errorBits = 0;
    bool m_bound = false;
    jxgl::scl::CPaneControlBlock m_paneControls;
};
