#pragma once
// CUILayoutResourceList: the reference-counted list through which screens and game states
// preload layouts ahead of the UI objects that will show them, and through which
// texture-only layouts (stills, icons) are found. Each entry counts its requesters by tag
// (0..250; larger tags count on 0). In immediate mode a request applies at once; otherwise it
// is queued and the UI system's frame applies the queue (loads, completion, releases) unless
// requests are held. Loads never hold the frame: a layout whose file is still on its way
// stays pending and a later frame looks at it again; CompletePending is for whoever needs the
// layouts at once and waits a single time for all of them.
//
//   list.RequestLoad(700, 92);            // tag 92: the resident list
//   list.ApplyQueued();                   // the UI system's frame
//   const void* textures = list.FindResource(700, false);
//   list.RequestRelease(700, 92, false);  // unloads once no tag counts and no object uses it
//
// A release never pulls a layout from under a bound instance: the unload then waits for the
// last user. Changed only under the list's lock; the queue lets a background-loading thread
// request layouts while the UI thread applies them at a fixed point of the frame.

#include "game/ui/layout/ui_lock.h"

#include <cstdint>
#include <mutex>

class CScreenLayoutManager;
class CUILayoutInstance;

/// Requester tags of the preload lists.
inline constexpr uint32_t kStartupLayoutTag = 19;
inline constexpr uint32_t kTitleLayoutTag = 22;
inline constexpr uint32_t kBriefingLayoutTag = 50;
inline constexpr uint32_t kResidentLayoutTag = 92;

/// Layout id i of the start-up list (0..35), the title list (0..230) and the resident list
/// (0..77); -1 beyond.
int32_t GetStartupLayoutId(int32_t index);
int32_t GetTitleLayoutId(int32_t index);
int32_t GetResidentLayoutId(int32_t index);
/// Briefing layout of type 0..5: the still layouts of the first player's officer (types 0,
/// 2, 4) or the second's (1, 3, 5), from the playable-officer still row of the officer's face
/// still (its first, third and second layout-id columns give types 0/1, 2/3 and 4/5); -1 for
/// an officer that is not playable or an id above 1077.
int32_t GetBriefingLayoutId(int32_t type);
/// The picture layouts of the briefing's tutorial pages: for tutorial rows 32, 11, 16, 79,
/// 42, 2 and 94 in order, the picture layout id (0..1077) of each of the row's up to six pages
/// (they end at the first title row above 300) when the row shows no movie (its last byte
/// above 82). Writes at most `capacity` ids and answers how many.
uint32_t GetBriefingTutorialLayoutIds(int32_t* out, uint32_t capacity);
/// Layouts of the briefing list: six officer stills and up to 42 tutorial pictures.
inline constexpr uint32_t kBriefingLayoutCapacity = 48;

class CUILayoutResourceList {
public:
    static constexpr uint32_t kLayoutCount = 1078;
    static constexpr uint32_t kEntryCount = 587;
    static constexpr uint32_t kTagCount = 251;
    static constexpr uint32_t kQueueCapacity = 1078;

    /// One layout kept by the list.
    struct SEntry {
        const void* localizedTextures = nullptr;
        const void* baseTextures = nullptr;
        int32_t layoutId = -1;
        uint8_t counters[kTagCount] = {};  ///< requesters per tag; saturate at 255
        uint8_t pending = 0;               ///< load requested and not yet completed
        uint8_t flag = 0;
    };
    /// One queued request.
    struct SRequest {
        uint32_t layoutId = 0;
        uint32_t tag = 0;
        uint8_t load = 0;
        uint8_t force = 0;
    };

    /// The layout manager the list loads through (null: the process-wide one).
    void SetLayoutManager(CScreenLayoutManager* manager) { m_manager = manager; }

    /// False for an id past 1077 or a full queue; applies at once in immediate mode.
    bool RequestLoad(uint32_t layoutId, uint32_t tag);
    /// The same with a release; `force` unloads whatever the counters say.
    bool RequestRelease(uint32_t layoutId, uint32_t tag, bool force);
    /// A load request of a reloading screen (the game flow's name for a tagged request).
    bool RequestLoadWithFlag(uint32_t layoutId, uint32_t flag);
    /// The id's texture resource while not pending: the localized one when the language
    /// texture table marks the current language or when forced, else the base one; null
    /// for an id past 1077, not in the list, pending, or whose layout unloaded meanwhile (the
    /// manager's entry answers, so nothing gone is handed out).
    const void* FindResource(uint32_t layoutId, bool force) const;

    /// Shows texture `textureIndex` of the id's texture resource (FindResource, not forced) in
    /// pane n of `instance` as an external texture; false when the id has no resource, the
    /// index names no texture that carries one, or the pane cannot show it.
    bool BindTextureToPane(CUILayoutInstance* instance, uint32_t layoutId, uint32_t n, uint32_t textureIndex) const;

    void ApplyLoad(const SRequest& request);
    void ApplyRelease(const SRequest& request);
    /// Completes every pending entry, first waiting once for every layout file still on its
    /// way (one wait for the batch, not one per layout).
    void CompletePending();
    /// The frame's step: builds the loads whose files arrived, applies the queue's loads
    /// (their files asked for, none waited for), completes the pending entries that are
    /// built (one still waiting for its file stays pending), applies the releases and empties
    /// the queue; nothing in immediate mode or while held.
    void ApplyQueued();

    void SetImmediateMode(bool on);
    void SetHeld(bool on);
    bool IsImmediate() const { return m_immediate != 0; }

    // --- preload lists (each requested at most once until released) ------------------------
    void RequestStartupLayouts();
    void ReleaseStartupLayouts();
    /// The title list (tag 22): requested once until released; the request sets the
    /// title-layouts mark.
    void RequestTitleLayouts();
    /// Releases the title list with tag 22 and clears the mark; nothing without the mark.
    void ReleaseTitleLayouts();
    bool AreTitleLayoutsMarked() const { return m_titleLoaded != 0; }
    /// The mark is set and every title layout has been tried: none of them is queued or
    /// pending any more. A layout that has no file or cannot be built counts as tried (the
    /// layout manager logs it), so a missing layout never keeps the title waiting.
    bool AreTitleLayoutsSettled() const;
    void PreloadResident();
    /// The resident list was requested and every one of its layouts is loaded.
    bool AreResidentLoaded() const;
    /// The briefing list (tag 50): the six layouts of GetBriefingLayoutId and the tutorial
    /// pictures of GetBriefingTutorialLayoutIds.
    void RequestBriefingLayouts();
    void ReleaseBriefingLayouts();
    bool AreBriefingLayoutsLoaded() const;
    /// Requests (load) or releases (tag 19) the still layout of horse kinds 26 and 27 for every
    /// downloadable horse whose content is installed (its kind granted through content).
    void RequestDlcHorseStills(bool load);

    /// The entry of an id, or null.
    const SEntry* FindEntry(uint32_t layoutId) const;
    /// The id's load has been tried: it is in the list and not pending (loaded, or failed for
    /// good).
    bool IsSettled(uint32_t layoutId) const;
    uint32_t QueuedCount() const { return m_queueCount; }
    /// Flags of the last load request made with RequestLoadWithFlag, per id (0 none).
    uint32_t requestFlags[kLayoutCount] = {};
    /// Requests made with RequestLoadWithFlag.
    uint32_t requests = 0;

private:
    bool Request(uint32_t layoutId, uint32_t tag, bool load, bool force);
    /// Completes the pending entries whose layouts are built or failed; no waiting.
    void SettlePending();
    SEntry* Entry(uint32_t layoutId);
    CScreenLayoutManager* Manager() const;
    static uint32_t TagIndex(uint32_t tag) { return tag < kTagCount ? tag : 0; }

    mutable CUILock m_lock;
    SEntry m_entries[kEntryCount];
    SRequest m_queue[kQueueCapacity];
    uint32_t m_queueCount = 0;
    uint8_t m_immediate = 0;
    uint8_t m_held = 0;
    uint8_t m_startupLoaded = 0;
    uint8_t m_titleLoaded = 0;
    uint8_t m_residentLoaded = 0;
    uint8_t m_briefingLoaded = 0;
    /// The briefing ids as requested (-1 unused), so a release matches; read only while the
    /// list is loaded.
    int32_t m_briefingIds[kBriefingLayoutCapacity] = {};
    CScreenLayoutManager* m_manager = nullptr;
};
