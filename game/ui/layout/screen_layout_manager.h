#pragma once
// CScreenLayoutManager: the one layout manager of the game UI. Per layout id 0..1077 it keeps
// the run-time state of the layout (its pool of layout objects, its texture resources, how
// many objects are handed out, whether it is loading or loaded); it keeps every bound layout
// instance (CUILayoutInstance) in one of ten ordered draw groups, animates all of them each
// frame on twelve "ApplyAnimationJobQueue" workers and hands them to the drawing side in
// group order (group 9 right after group 2 by default).
//
//   BuildLayoutRegistry();                      // first: pools are sized by instance limits
//   CScreenLayoutManager::Create();             // publishes GetScreenLayoutManager()
//   manager->SetLayoutFileSource(&files);       // where layout files come from
//   manager->SetDrawFunction(&Register, ctx);   // where drawn instances go
//   ... every frame, after the UI manager's update:
//   manager->UpdateFrame(dt);
//   CScreenLayoutManager::Destroy();
//
// Layout objects are built from a layout file with the screen-layout system; a layout loads
// as many objects as the registry's instance limit, and each object is handed to at most one
// instance at a time (in-use marks). An unload asked while objects are handed out waits
// until the last one comes back.
//
// Threads: groups change under the manager's lock; binding, unbinding and UpdateFrame run on
// the UI thread; the animation workers touch only the layout of the instance they were given
// and UpdateFrame waits for all of them before drawing.
//
// The older variant-group entries (AddEntry, Group) and RefreshLayouts stay for the display
// code, which adapts them after a display mode change.

#include "engine/core/thread/worker_slot.h"
#include "platform/os/sync/critical_section.h"
#include "game/ui/layout/screen_layout.h"
#include "game/ui/layout/ui_text.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace jxgl {
class CLockObject;
}
namespace jxgl::scl {
class CLayout;
class CScreenLayoutSystem;
struct STextureHandle;
}
class CUILayoutInstance;

/// One layout of a variant group (the display code's adapt list).
struct SScreenLayoutEntry {
    uint32_t layoutId = 0;
    bool loaded = false;
    std::unique_ptr<CScreenLayout> instance;
    /// Loaded and with an instance: the entries a refresh visits.
    bool IsLive() const { return loaded && instance != nullptr; }
};

/// Layout entry state bits.
inline constexpr uint32_t kLayoutEntryLoading = 0x1;
inline constexpr uint32_t kLayoutEntryLoaded = 0x2;

/// The run-time state of one layout id.
struct SLayoutManagerEntry {
    jxgl::scl::CLayout** pool = nullptr;  ///< null while never loaded
    uint8_t* inUse = nullptr;             ///< one mark per pool object
    uint32_t poolSize = 0;
    const void* baseTextures = nullptr;       ///< SLayoutTextureResource of language set 0
    const void* localizedTextures = nullptr;  ///< SLayoutTextureResource of the current language
    uint32_t usedCount = 0;                   ///< objects handed out
    uint32_t state = 0;                       ///< kLayoutEntryLoading, kLayoutEntryLoaded
    uint8_t unloadDeferred = 0;               ///< an unload waits for the last object back
    /// Loading without a pool: the layout's file was asked for and is still on its way.
    bool WaitsForFile() const { return (state & kLayoutEntryLoading) != 0 && pool == nullptr; }
};

/// Where layout files come from: the bytes of the layout file of an id, or false when there
/// is none. The bytes stay valid until ReleaseLayoutFile, which the manager calls once it
/// built (or failed to build) its layout objects from them, or gave up a load whose file was
/// still on its way.
class ILayoutFileSource {
public:
    virtual ~ILayoutFileSource() = default;
    virtual bool GetLayoutFile(uint32_t layoutId, const uint8_t** data, uint64_t* size) = 0;
    virtual void ReleaseLayoutFile(uint32_t layoutId) { (void)layoutId; }
    /// The run-time room the layout's objects get beyond the file's own textures and panes;
    /// false when the source does not say (the manager's defaults hold).
    virtual bool GetLayoutRoom(uint32_t layoutId, uint32_t* textures, uint32_t* panes) {
        (void)layoutId, (void)textures, (void)panes;
        return false;
    }
    /// The request records the manager's loads and unloads go through, or null when the
    /// source keeps none (the manager then loads and unloads by itself).
    virtual class ILayoutLoadRequests* LoadRequests() { return nullptr; }
    /// Starts loading the id's layout file unless it is at hand, and answers whether it is
    /// still on its way: the manager then keeps the layout loading and asks again later. A
    /// source whose files are always at hand answers false, and so does one without the file
    /// (GetLayoutFile then says so).
    virtual bool IsLayoutFilePending(uint32_t layoutId) {
        (void)layoutId;
        return false;
    }
    /// Returns once every layout file started and still on its way has arrived (or failed):
    /// one wait for all of them.
    virtual void WaitForLayoutFiles() {}
};

/// A loader's request records: one per layout asked for, kept until the layout unloads.
class ILayoutLoadRequests {
public:
    virtual ~ILayoutLoadRequests() = default;
    /// Records the id and processes the records; false when a load failed.
    virtual bool RequestLayoutLoad(uint32_t layoutId) = 0;
    /// Unloads the layout (or has it unload after its last user) and forgets its record once
    /// it is gone; false when no record holds the id.
    virtual bool Unload(uint32_t layoutId) = 0;
    /// The manager unloaded the layout after its last user (or its file never came): the
    /// record is forgotten.
    virtual void LayoutUnloaded(uint32_t layoutId) = 0;
    /// Starts the records not started yet and notes what the loads of started ones gave;
    /// false when a load failed (its record is freed).
    virtual bool ProcessRequests() = 0;
};

/// The texture resource of a loaded layout for one language set (0 Japanese, 1 traditional
/// Chinese, 2 English, 3 French, 4 German). The layout's textures come with its layout file:
/// the resource names the set and the layout object whose texture table holds them (the
/// pool's first).
struct SLayoutTextureResource {
    uint32_t layoutId = 0;
    uint32_t languageSet = 0;
    jxgl::scl::CLayout* layout = nullptr;
};
/// Texture `index` of a texture resource: the texture named by entry `index` of the layout's
/// package texture list (registry order); null for no resource, an index past the list or a
/// name the layout does not hold.
const jxgl::scl::STextureHandle* LayoutTextureResourceTexture(const SLayoutTextureResource* resource, uint32_t index);
/// The language set of the localized texture resource for a language code: Japanese 0,
/// traditional Chinese 1, English 2, French 3, German 4; the other languages take English.
uint32_t LocalizedTextureLanguageSet(int32_t languageCode);

/// Called for every drawn instance, in draw order.
using LayoutDrawFunction = void (*)(void* context, CUILayoutInstance* instance);

class CScreenLayoutManager {
public:
    static constexpr uint32_t kVariantGroupCount = 10;
    static constexpr uint32_t kGroupCount = 10;
    static constexpr uint32_t kLayoutCount = 1078;
    /// Most instances animated in one frame.
    static constexpr uint32_t kMaxAnimatedInstances = 1200;
    static constexpr uint32_t kAnimationWorkers = 12;
    /// Default group capacities.
    static constexpr uint32_t kGroupCapacities[kGroupCount] = {25, 1100, 200, 20, 40, 20, 12, 5, 5, 3};

    CScreenLayoutManager();
    ~CScreenLayoutManager();
    CScreenLayoutManager(const CScreenLayoutManager&) = delete;
    CScreenLayoutManager& operator=(const CScreenLayoutManager&) = delete;

    /// Makes, initialises and publishes the manager, starts its workers and installs the
    /// line-break rules; false (nothing published) when one exists already or the groups
    /// cannot be made.
    static bool Create();
    /// Shuts the published manager down and destroys it.
    static void Destroy();

    /// Makes the manager's lock object (from the engine's lock factory) and the ten group
    /// lists with these capacities (max(value, 1) each); false when already initialised or
    /// when the engine cannot make the lock.
    bool Initialize(const uint32_t capacities[kGroupCount]);
    /// The line-break rules Create installed for the current language.
    const SUILineBreakRules& LineBreakRules() const { return m_lineBreakRules; }
    /// Starts the twelve animation workers; answers how many threads could be made (a
    /// manager without threads animates on the UI thread).
    uint32_t StartAnimationWorkers();
    /// Stops the workers, unloads every layout, frees the groups and drops the lock object.
    void Shutdown();

    // --- groups -------------------------------------------------------------------------
    /// Appends and sorts; false for a null instance, a group above 9, no group list or a full
    /// group.
    bool AddToGroup(CUILayoutInstance* instance, uint32_t group);
    /// Removes the first occurrence, keeping the order of the rest.
    void RemoveFromGroup(CUILayoutInstance* instance, uint32_t group);
    /// Sorts a group by sort key, ascending.
    void SortGroup(uint32_t group);
    /// The instances of a group (empty for a group above 9).
    const std::vector<CUILayoutInstance*>& GroupInstances(uint32_t group) const;

    // --- layout entries -------------------------------------------------------------------
    /// The entry of a layout id; null past 1077.
    SLayoutManagerEntry* Entry(uint32_t layoutId);
    /// Loads the layout unless it holds a pool: a pool of as many layout objects as the
    /// registry's instance limit, each built from the id's layout file, and its base and
    /// localized texture resources (the language of the game services). The entry is then
    /// loading until completed. Never waits: while the source still fetches the file the
    /// entry is loading without a pool (WaitsForFile) and ServicePendingLoads builds it once
    /// the file is there. False when there is no file, no screen-layout system or an object
    /// cannot be built (nothing is kept).
    bool RequestLayoutLoad(uint32_t layoutId);
    /// Builds every layout whose file has arrived since its load was asked for; one whose
    /// file is still on its way stays loading for a later call. With `wait` it first waits
    /// once for all files on their way (the source's WaitForLayoutFiles), so a batch of loads
    /// shares a single wait. Answers how many layouts still wait for their file.
    uint32_t ServicePendingLoads(bool wait);
    /// Layouts waiting for their file.
    uint32_t PendingLoadCount() const;
    /// Completes a loading entry that holds its pool: loading cleared, loaded set.
    void CompleteLoad(uint32_t layoutId);
    /// Unloads the layout: at once while no object is handed out, else when the last one
    /// comes back. A load still waiting for its file is given up.
    void UnloadLayout(uint32_t layoutId);
    /// A free pool object of the entry, marked in use (the used count rises); null when the
    /// entry has no pool or every object is handed out.
    jxgl::scl::CLayout* TakeLayoutObject(uint32_t layoutId);
    /// Gives a pool object back (mark cleared, used count lowered). After the last one the
    /// layout unloads when `unloadWhenUnused` is set or an unload waits. False when the
    /// object is not a handed-out object of the entry.
    bool ReturnLayoutObject(uint32_t layoutId, jxgl::scl::CLayout* layout, bool unloadWhenUnused = true);
    void SetLayoutFileSource(ILayoutFileSource* source) { m_source = source; }
    ILayoutFileSource* LayoutFileSource() const { return m_source; }
    /// Loads the layout through the source's request records (directly without them) unless
    /// it is loading or holds a pool. The UI objects, the resource list and the texture
    /// bindings load this way.
    bool LoadLayout(uint32_t layoutId);
    /// Unloads the layout through the source's request records (directly without them or
    /// when no record holds it): at once while no object is handed out, else after the last.
    void ReleaseLayout(uint32_t layoutId);

    // --- the frame --------------------------------------------------------------------------
    /// Animates every bound, active, enabled instance with a layout (at most 1200, in group
    /// order) on the workers, waits for them, then draws (see the file comment).
    void UpdateFrame(float dt);
    void SetDrawFunction(LayoutDrawFunction function, void* context) {
        m_drawFunction = function;
        m_drawContext = context;
    }
    /// Group 9 is drawn right after this group from the next frame on (default 2).
    void SetGroup9DrawPosition(uint32_t group) { m_nextGroup9DrawPosition = group; }
    /// The group group 9 is drawn after from the next frame on.
    uint32_t Group9DrawPosition() const { return m_nextGroup9DrawPosition; }
    /// Asks every pane of every bound instance's layout to lay itself out again.
    void RefreshAllLayouts();
    /// Instances animated in the last frame.
    uint32_t LastAnimatedCount() const { return m_lastAnimated; }
    /// Animation threads running.
    uint32_t AnimationThreadCount() const { return m_threadCount; }

    // --- the display code's variant groups ----------------------------------------------
    /// Appends an entry (not yet loaded) to a group; null for a group outside 0..9.
    SScreenLayoutEntry* AddEntry(uint32_t group, uint32_t layoutId);
    const std::deque<SScreenLayoutEntry>& Group(uint32_t group) const;
    /// Adapts every live variant entry to the screen size and refreshes every bound
    /// instance; answers how many variant entries were visited.
    uint32_t RefreshLayouts(uint32_t screenWidth, uint32_t screenHeight);

private:
    /// The workers' step: runs animation jobs until none is left.
    static void RunAnimationJobs(void* manager);
    /// Claims and runs one job of the current batch; false when none is left.
    bool RunOneAnimationJob();
    /// The job: the instance's animations and pane transforms advanced by its time step.
    static void AnimationJob(CUILayoutInstance* instance);
    void DrawGroup(uint32_t group);
    /// Makes the entry's pool and texture resources from the file's bytes; on failure frees
    /// them again.
    bool BuildPool(SLayoutManagerEntry& entry, uint32_t layoutId, jxgl::scl::CScreenLayoutSystem* system,
                   const uint8_t* data, uint64_t size);
    void FreePool(SLayoutManagerEntry& entry);
    /// Frees a loaded layout's pool (or gives up its file still on its way) and tells the
    /// request records it is gone.
    void UnloadEntry(uint32_t layoutId);
    ILayoutLoadRequests* Requests() const { return m_source != nullptr ? m_source->LoadRequests() : nullptr; }

    /// The section the groups change under: the lock object's, the engine's shared lock
    /// while there is none, or the manager's own where there is no engine.
    platform::os::CriticalSection& Lock();

    jxgl::CLockObject* m_lockObject = nullptr;
    platform::os::CriticalSection m_ownLock;
    std::vector<CUILayoutInstance*> m_groupLists[kGroupCount];
    uint32_t m_groupCapacity[kGroupCount] = {};
    bool m_initialized = false;
    SLayoutManagerEntry m_entries[kLayoutCount];
    ILayoutFileSource* m_source = nullptr;
    SUILineBreakRules m_lineBreakRules;

    SWorkerSlot m_workers[kAnimationWorkers];
    uint32_t m_threadCount = 0;
    CUILayoutInstance** m_collected = nullptr;  ///< room for 1200
    bool m_collectedOwned = false;
    uint32_t m_collectedCount = 0;
    /// The batch word (generation, job count, next index): workers claim jobs by fetch_add,
    /// so each job of a batch runs exactly once (see RunOneAnimationJob).
    std::atomic<uint64_t> m_batch{0};
    /// Jobs of the batch that finished.
    std::atomic<uint32_t> m_jobsDone{0};
    uint64_t m_generation = 0;
    uint32_t m_lastAnimated = 0;

    LayoutDrawFunction m_drawFunction = nullptr;
    void* m_drawContext = nullptr;
    uint32_t m_group9DrawPosition = 2;
    uint32_t m_nextGroup9DrawPosition = 2;

    std::deque<SScreenLayoutEntry> m_groups[kVariantGroupCount];
};

/// The process-wide layout manager; null while the UI has none.
CScreenLayoutManager* GetScreenLayoutManager();
/// Publishes (or clears, with null) the process-wide layout manager.
void SetScreenLayoutManager(CScreenLayoutManager* manager);
