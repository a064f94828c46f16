#pragma once
// CUIObjectCache: the reference-counted cache behind the UI object factory. Every UI object
// is asked for by its UI id (1..368) and given back through the cache, which destroys it after
// its last user. Layout-level objects (ids below 255) whose layout has no free layout object
// left are shared: a further request of the id hands out a live object with one more user.
// Screens register the class of their id once (SetUIObjectCreator); id 171 builds nothing.
//
//   SetUIObjectCreator(56, [] () -> CUIBase* { return new CUICommonFade(); });
//   CUIBase* fade = cache.CreateById(56, GetScreenLayoutManager());
//   cache.PollReadiness(false);            // the UI system's frame marks ready objects
//   cache.Release(fade);
//
// CreateById and Release hold the cache's lock for their whole run (a group's Init creates
// its children through the same cache on the same thread); IsObjectReady reads without it.

#include "game/ui/layout/ui_lock.h"

#include <cstdint>
#include <mutex>

class CUIBase;
class CScreenLayoutManager;

/// Builds the object of one UI id (not yet initialised); null when it cannot.
using UIObjectCreator = CUIBase* (*)();

/// Highest UI id; ids below kFirstGroupUIId may be shared.
inline constexpr int32_t kMaxUIId = 368;
inline constexpr int32_t kFirstGroupUIId = 255;
/// The id that builds nothing.
inline constexpr int32_t kEmptyUIId = 171;

/// Registers (or clears, with null) the class of a UI id 1..368 (171 excepted); false else.
bool SetUIObjectCreator(int32_t id, UIObjectCreator creator);

class CUIObjectCache {
public:
    static constexpr uint32_t kEntryCount = 1536;

    CUIObjectCache() = default;
    /// Releases and destroys every remaining object.
    ~CUIObjectCache();
    CUIObjectCache(const CUIObjectCache&) = delete;
    CUIObjectCache& operator=(const CUIObjectCache&) = delete;

    /// A live shareable object of the id with one more user, or a new initialised one; null
    /// for ids outside 1..368, id 171, an id without a class, a failed Init (the object is
    /// destroyed and the entry given back) or a full cache.
    CUIBase* CreateById(int32_t id, CScreenLayoutManager* manager);
    /// One use given back; after the last one the object's Release(false) and destruction.
    /// Nothing for an object the cache does not hold.
    void Release(CUIBase* object);
    /// The entry's ready mark; false for an object the cache does not hold.
    bool IsObjectReady(const CUIBase* object) const;
    /// Whether the cache holds the object.
    bool Contains(const CUIBase* object) const;
    /// Marks every held object whose IsReady answers true; skipped while held unless forced.
    /// Answers whether every held object is marked.
    bool PollReadiness(bool force);
    /// Marks every held, unmarked object for which `test` answers true; answers how many.
    uint32_t MarkReadyWhere(bool (*test)(CUIBase* object));
    /// NotifyInputDeviceChanged on every ready object that is neither idle nor closed.
    void NotifyInputDeviceChanged();
    /// Users of the object (0 when not held).
    int32_t UserCount(const CUIBase* object) const;
    /// Objects held.
    uint32_t ObjectCount() const;

    /// Sets or clears holdReadinessPolling under the cache's lock (the UI system's immediate
    /// loading switch).
    void SetReadinessPollingHeld(bool on);
    /// While set, PollReadiness skips the cache unless forced.
    uint8_t holdReadinessPolling = 0;

private:
    struct SEntry {
        CUIBase* object = nullptr;
        int32_t id = 0;
        int32_t users = 0;
        uint8_t ready = 0;
        uint8_t inUse = 0;
    };
    const SEntry* Find(const CUIBase* object) const;

    mutable CUILock m_lock;
    SEntry m_entries[kEntryCount];
};

/// The process-wide cache (the UI system object's), or null.
CUIObjectCache* GetUIObjectCache();
/// Publishes (or clears, with null) the process-wide cache.
void SetUIObjectCache(CUIObjectCache* cache);
