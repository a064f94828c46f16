// The screen-layout manager (screen_layout_manager.h).

#include "game/ui/layout/screen_layout_manager.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/game/game_services.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/system/screen_layout_system.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/ui_memory.h"
#include "platform/base/log.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>

using jxgl::scl::CLayout;

namespace screen_layout_manager {

CScreenLayoutManager* g_screenLayoutManager = nullptr;
const std::deque<SScreenLayoutEntry> kNoEntries;
const std::vector<CUILayoutInstance*> kNoInstances;

/// Worker thread stack and priority index.
constexpr uint32_t kWorkerStack = 0x10000;
constexpr int32_t kWorkerPriority = 4;
/// Run-time room a layout object gets beyond its file's own counts when its source does not
/// say.
constexpr uint32_t kExtraTextures = 8;
constexpr uint32_t kExtraPanes = 8;
/// Most room a source may ask for (a bad count must not make the build allocate gigabytes).
constexpr uint32_t kMostExtra = 4096;

/// The batch word: generation (24 bits), job count (16 bits), next index (24 bits).
constexpr uint64_t kIndexMask = (uint64_t{1} << 24) - 1;
constexpr uint32_t kCountShift = 24;
constexpr uint64_t kCountMask = 0xFFFF;
constexpr uint32_t kGenerationShift = 40;
constexpr uint64_t kGenerationMask = 0xFFFFFF;

bool Animated(const CUILayoutInstance* instance) {
    return instance->IsBound() && instance->active != 0 && instance->enabled != 0 && instance->Layout() != nullptr;
}

void Warn(const std::string& text) { platform::Log(platform::LogLevel::Warning, "screen layouts: " + text); }

} // namespace screen_layout_manager

CScreenLayoutManager::CScreenLayoutManager() = default;

CScreenLayoutManager::~CScreenLayoutManager() { Shutdown(); }

bool CScreenLayoutManager::Create() {
    if (screen_layout_manager::g_screenLayoutManager != nullptr) return false;
    auto* manager = new CScreenLayoutManager();
    if (!manager->Initialize(kGroupCapacities)) {
        delete manager;
        return false;
    }
    manager->StartAnimationWorkers();
    InstallLineBreakRules(manager->m_lineBreakRules);
    screen_layout_manager::g_screenLayoutManager = manager;
    return true;
}

void CScreenLayoutManager::Destroy() {
    CScreenLayoutManager* manager = screen_layout_manager::g_screenLayoutManager;
    screen_layout_manager::g_screenLayoutManager = nullptr;
    delete manager;
}

platform::os::CriticalSection& CScreenLayoutManager::Lock() {
    if (m_lockObject != nullptr) return m_lockObject->GetCriticalSection();
    jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr ? services->GetGlobalLock() : m_ownLock;
}

bool CScreenLayoutManager::Initialize(const uint32_t capacities[kGroupCount]) {
    if (m_initialized) return false;
    if (jxgl::CCoreServices* services = jxgl::EngineServices(); services != nullptr && m_lockObject == nullptr) {
        m_lockObject = jxgl::CreateLockObject(services);
        if (m_lockObject == nullptr) {
            screen_layout_manager::Warn("no lock object for the layout manager");
            return false;
        }
    }
    m_collected = static_cast<CUILayoutInstance**>(UIAllocate(kMaxAnimatedInstances * sizeof(CUILayoutInstance*)));
    if (m_collected == nullptr) {
        // Without the UI heap (tools, early start-up) the array comes from the C++ heap.
        m_collected = new CUILayoutInstance*[kMaxAnimatedInstances]();
        m_collectedOwned = true;
    }
    // Until workers start (or where a thread cannot be made) a slot runs its step on the UI
    // thread.
    for (SWorkerSlot& slot : m_workers) {
        slot.step = &RunAnimationJobs;
        slot.stepArgument = this;
    }
    for (uint32_t g = 0; g < kGroupCount; ++g) {
        m_groupCapacity[g] = std::max(capacities[g], 1u);
        m_groupLists[g].reserve(m_groupCapacity[g]);
    }
    m_initialized = true;
    return true;
}

uint32_t CScreenLayoutManager::StartAnimationWorkers() {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    uint32_t made = 0;
    for (SWorkerSlot& slot : m_workers) {
        if (slot.thread != nullptr) {
            ++made;
            continue;
        }
        slot.ready = 1;
        slot.step = &RunAnimationJobs;
        slot.stepArgument = this;
        if (services == nullptr) continue;
        if (slot.lock == nullptr) slot.lock = jxgl::CreateLockObject(services);
        slot.thread = jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, &slot, screen_layout_manager::kWorkerStack,
                                              screen_layout_manager::kWorkerPriority, 0, "ApplyAnimationJobQueue");
        if (slot.thread != nullptr) ++made;
    }
    m_threadCount = made;
    return made;
}

void CScreenLayoutManager::Shutdown() {
    for (SWorkerSlot& slot : m_workers) {
        jxgl::StopWorkerThread(slot);
        if (slot.lock != nullptr) {
            slot.lock->Release();
            slot.lock = nullptr;
        }
    }
    m_threadCount = 0;
    {
        std::lock_guard<platform::os::CriticalSection> guard(Lock());
        for (auto& list : m_groupLists) {
            list.clear();
            list.shrink_to_fit();
        }
    }
    for (SLayoutManagerEntry& entry : m_entries) FreePool(entry);
    if (m_lockObject != nullptr) {
        m_lockObject->Release();
        m_lockObject = nullptr;
    }
    if (m_collectedOwned) {
        delete[] m_collected;
    } else {
        UIFree(m_collected);
    }
    m_collected = nullptr;
    m_collectedOwned = false;
    m_initialized = false;
}

bool CScreenLayoutManager::AddToGroup(CUILayoutInstance* instance, uint32_t group) {
    if (instance == nullptr || group >= kGroupCount) return false;
    {
        std::lock_guard<platform::os::CriticalSection> guard(Lock());
        std::vector<CUILayoutInstance*>& list = m_groupLists[group];
        if (!m_initialized || list.size() >= m_groupCapacity[group]) {
            screen_layout_manager::Warn("group " + std::to_string(group) + " is full or missing");
            return false;
        }
        list.push_back(instance);
    }
    SortGroup(group);
    return true;
}

void CScreenLayoutManager::RemoveFromGroup(CUILayoutInstance* instance, uint32_t group) {
    if (group >= kGroupCount) return;
    std::lock_guard<platform::os::CriticalSection> guard(Lock());
    std::vector<CUILayoutInstance*>& list = m_groupLists[group];
    auto it = std::find(list.begin(), list.end(), instance);
    if (it != list.end()) list.erase(it);
}

void CScreenLayoutManager::SortGroup(uint32_t group) {
    if (group >= kGroupCount) return;
    std::lock_guard<platform::os::CriticalSection> guard(Lock());
    std::vector<CUILayoutInstance*>& list = m_groupLists[group];
    std::sort(list.begin(), list.end(),
              [](const CUILayoutInstance* a, const CUILayoutInstance* b) { return a->sortKey < b->sortKey; });
}

const std::vector<CUILayoutInstance*>& CScreenLayoutManager::GroupInstances(uint32_t group) const {
    return group < kGroupCount ? m_groupLists[group] : screen_layout_manager::kNoInstances;
}

SLayoutManagerEntry* CScreenLayoutManager::Entry(uint32_t layoutId) {
    return layoutId < kLayoutCount ? &m_entries[layoutId] : nullptr;
}

uint32_t LocalizedTextureLanguageSet(int32_t languageCode) {
    switch (languageCode) {
    case 0: return 0;
    case 6: return 1;
    case 2: return 3;
    case 4: return 4;
    default: return 2;
    }
}

const jxgl::scl::STextureHandle* LayoutTextureResourceTexture(const SLayoutTextureResource* resource, uint32_t index) {
    if (resource == nullptr || resource->layout == nullptr || resource->layoutId >= CScreenLayoutManager::kLayoutCount) {
        return nullptr;
    }
    const char* name = GetLayoutRegistryEntry(resource->layoutId).packageTextures.Name(index);
    return name != nullptr ? resource->layout->FindTextureHandle(name) : nullptr;
}

void CScreenLayoutManager::FreePool(SLayoutManagerEntry& entry) {
    if (entry.pool != nullptr) {
        for (uint32_t i = 0; i < entry.poolSize; ++i) {
            if (entry.pool[i] != nullptr) entry.pool[i]->Release();
        }
    }
    delete[] entry.pool;
    delete[] entry.inUse;
    delete static_cast<const SLayoutTextureResource*>(entry.baseTextures);
    delete static_cast<const SLayoutTextureResource*>(entry.localizedTextures);
    entry = SLayoutManagerEntry{};
}

bool CScreenLayoutManager::RequestLayoutLoad(uint32_t layoutId) {
    SLayoutManagerEntry* entry = Entry(layoutId);
    if (entry == nullptr) return false;
    if (entry->pool != nullptr) {
        entry->unloadDeferred = 0;
        return true;
    }
    // The file is fetched by the resource system: the layout waits for it without holding
    // the frame, and a later ServicePendingLoads builds it.
    if (m_source != nullptr && m_source->IsLayoutFilePending(layoutId)) {
        entry->state = kLayoutEntryLoading;
        return true;
    }
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    if (m_source == nullptr || !m_source->GetLayoutFile(layoutId, &data, &size) || data == nullptr || size == 0) {
        entry->state = 0;
        screen_layout_manager::Warn("layout " + std::to_string(layoutId) + " has no layout file");
        return false;
    }
    jxgl::scl::CScreenLayoutSystem* system = jxgl::scl::CScreenLayoutSystem::Get();
    if (system == nullptr) screen_layout_manager::Warn("no screen-layout system to build layout " + std::to_string(layoutId));
    const bool built = system != nullptr && BuildPool(*entry, layoutId, system, data, size);
    m_source->ReleaseLayoutFile(layoutId);
    return built;
}

bool CScreenLayoutManager::BuildPool(SLayoutManagerEntry& slot, uint32_t layoutId, jxgl::scl::CScreenLayoutSystem* system,
                                     const uint8_t* data, uint64_t size) {
    SLayoutManagerEntry* entry = &slot;
    const int32_t language = GameServices().language;
    auto* base = new SLayoutTextureResource{layoutId, 0, nullptr};
    auto* localized = new SLayoutTextureResource{layoutId, LocalizedTextureLanguageSet(language), nullptr};
    entry->baseTextures = base;
    entry->localizedTextures = localized;
    uint32_t extraTextures = screen_layout_manager::kExtraTextures;
    uint32_t extraPanes = screen_layout_manager::kExtraPanes;
    if (m_source != nullptr && m_source->GetLayoutRoom(layoutId, &extraTextures, &extraPanes) &&
        (extraTextures > screen_layout_manager::kMostExtra || extraPanes > screen_layout_manager::kMostExtra)) {
        screen_layout_manager::Warn("layout " + std::to_string(layoutId) + ": run-time room " +
                                    std::to_string(extraTextures) + "/" + std::to_string(extraPanes) + " capped");
        extraTextures = std::min(extraTextures, screen_layout_manager::kMostExtra);
        extraPanes = std::min(extraPanes, screen_layout_manager::kMostExtra);
    }
    const int32_t limit = GetLayoutRegistryEntry(layoutId).instanceLimit;
    const uint32_t count = limit > 0 ? static_cast<uint32_t>(limit) : 1u;
    entry->pool = new CLayout*[count]();
    entry->inUse = new uint8_t[count]();
    entry->poolSize = count;
    entry->state = kLayoutEntryLoading;
    for (uint32_t i = 0; i < count; ++i) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data, 0, size);
        entry->pool[i] = system->CreateLayout(&stream, 0, size, int32_t(extraTextures), int32_t(extraPanes), 0,
                                              0, 0, nullptr, nullptr);
        if (entry->pool[i] == nullptr) {
            screen_layout_manager::Warn("layout " + std::to_string(layoutId) + ": object " + std::to_string(i) +
                                        " could not be built");
            FreePool(*entry);
            return false;
        }
    }
    base->layout = entry->pool[0];
    localized->layout = entry->pool[0];
    return true;
}

uint32_t CScreenLayoutManager::ServicePendingLoads(bool wait) {
    if (PendingLoadCount() == 0) return 0;
    if (wait && m_source != nullptr) m_source->WaitForLayoutFiles();
    // The records first, so each notes what its load gave; then any load made without one.
    if (ILayoutLoadRequests* requests = Requests()) requests->ProcessRequests();
    uint32_t waiting = 0;
    for (uint32_t id = 0; id < kLayoutCount; ++id) {
        if (!m_entries[id].WaitsForFile()) continue;
        if (!RequestLayoutLoad(id)) {
            if (ILayoutLoadRequests* requests = Requests()) requests->LayoutUnloaded(id);
        } else if (m_entries[id].WaitsForFile()) {
            ++waiting;
        }
    }
    return waiting;
}

uint32_t CScreenLayoutManager::PendingLoadCount() const {
    return static_cast<uint32_t>(std::count_if(std::begin(m_entries), std::end(m_entries),
                                               [](const SLayoutManagerEntry& entry) { return entry.WaitsForFile(); }));
}

void CScreenLayoutManager::CompleteLoad(uint32_t layoutId) {
    SLayoutManagerEntry* entry = Entry(layoutId);
    if (entry == nullptr || (entry->state & kLayoutEntryLoading) == 0 || entry->pool == nullptr) return;
    entry->state = (entry->state & ~kLayoutEntryLoading) | kLayoutEntryLoaded;
}

void CScreenLayoutManager::UnloadLayout(uint32_t layoutId) {
    SLayoutManagerEntry* entry = Entry(layoutId);
    if (entry == nullptr || (entry->pool == nullptr && !entry->WaitsForFile())) return;
    if (entry->usedCount > 0) {
        entry->unloadDeferred = 1;
        return;
    }
    UnloadEntry(layoutId);
}

void CScreenLayoutManager::UnloadEntry(uint32_t layoutId) {
    // A load still waiting gives its file back: nothing else holds it.
    if (m_entries[layoutId].WaitsForFile() && m_source != nullptr) m_source->ReleaseLayoutFile(layoutId);
    FreePool(m_entries[layoutId]);
    if (ILayoutLoadRequests* requests = Requests()) requests->LayoutUnloaded(layoutId);
}

bool CScreenLayoutManager::LoadLayout(uint32_t layoutId) {
    const SLayoutManagerEntry* entry = Entry(layoutId);
    if (entry == nullptr) return false;
    if (entry->pool != nullptr) return RequestLayoutLoad(layoutId);
    ILayoutLoadRequests* requests = Requests();
    return requests != nullptr ? requests->RequestLayoutLoad(layoutId) : RequestLayoutLoad(layoutId);
}

void CScreenLayoutManager::ReleaseLayout(uint32_t layoutId) {
    ILayoutLoadRequests* requests = Requests();
    if (requests == nullptr || !requests->Unload(layoutId)) UnloadLayout(layoutId);
}

CLayout* CScreenLayoutManager::TakeLayoutObject(uint32_t layoutId) {
    SLayoutManagerEntry* entry = Entry(layoutId);
    if (entry == nullptr || entry->pool == nullptr || entry->usedCount >= entry->poolSize) return nullptr;
    for (uint32_t i = 0; i < entry->poolSize; ++i) {
        if (entry->inUse[i] != 0) continue;
        entry->inUse[i] = 1;
        ++entry->usedCount;
        entry->unloadDeferred = 0;
        return entry->pool[i];
    }
    return nullptr;
}

bool CScreenLayoutManager::ReturnLayoutObject(uint32_t layoutId, CLayout* layout, bool unloadWhenUnused) {
    SLayoutManagerEntry* entry = Entry(layoutId);
    if (entry == nullptr || entry->pool == nullptr || layout == nullptr) return false;
    for (uint32_t i = 0; i < entry->poolSize; ++i) {
        if (entry->pool[i] != layout || entry->inUse[i] == 0) continue;
        entry->inUse[i] = 0;
        --entry->usedCount;
        // The last user gone, the layout unloads (always when an unload waits for it).
        if (entry->usedCount == 0 && (unloadWhenUnused || entry->unloadDeferred != 0)) UnloadEntry(layoutId);
        return true;
    }
    return false;
}

void CScreenLayoutManager::AnimationJob(CUILayoutInstance* instance) { instance->StepOneFrame(); }

bool CScreenLayoutManager::RunOneAnimationJob() {
    // acq_rel: acquires the batch word the UI thread published (and with it the collected
    // array); the claim itself needs no more than the read-modify-write's atomicity.
    const uint64_t word = m_batch.fetch_add(1, std::memory_order_acq_rel);
    const uint64_t index = word & screen_layout_manager::kIndexMask;
    const uint64_t count = (word >> screen_layout_manager::kCountShift) & screen_layout_manager::kCountMask;
    // A claim past the batch's count (a late worker of an earlier batch included) finds
    // nothing: every index below the count of a finished batch was claimed before it ended.
    if (index >= count) return false;
    AnimationJob(m_collected[index]);
    // release: the job's writes are visible to the UI thread once it sees the count.
    m_jobsDone.fetch_add(1, std::memory_order_release);
    return true;
}

void CScreenLayoutManager::RunAnimationJobs(void* argument) {
    auto* manager = static_cast<CScreenLayoutManager*>(argument);
    while (manager->RunOneAnimationJob()) {
    }
}

void CScreenLayoutManager::UpdateFrame(float dt) {
    if (!m_initialized) return;
    // Collect in group order; the 1201st and later instances wait for a later frame.
    m_collectedCount = 0;
    for (const auto& list : m_groupLists) {
        for (CUILayoutInstance* instance : list) {
            if (!screen_layout_manager::Animated(instance)) continue;
            if (m_collectedCount >= kMaxAnimatedInstances) break;
            instance->timeStep = dt;
            m_collected[m_collectedCount++] = instance;
        }
    }
    m_lastAnimated = m_collectedCount;
    if (m_collectedCount > 0) {
        // A new batch: a fresh generation, the count and index 0 in one word, published after
        // the collected array and the cleared done counter (release).
        m_jobsDone.store(0, std::memory_order_relaxed);
        m_generation = (m_generation + 1) & screen_layout_manager::kGenerationMask;
        m_batch.store((m_generation << screen_layout_manager::kGenerationShift) |
                          (uint64_t{m_collectedCount} << screen_layout_manager::kCountShift),
                      std::memory_order_release);
        for (SWorkerSlot& slot : m_workers) {
            if (slot.thread != nullptr) jxgl::StartWorkerSlotStep(slot);
        }
        // The UI thread takes jobs too, then waits for the claimed ones still running; the
        // wait ends because every claimed job runs to its end.
        RunAnimationJobs(this);
        while (m_jobsDone.load(std::memory_order_acquire) < m_collectedCount) std::this_thread::yield();
    }
    m_collectedCount = 0;

    m_group9DrawPosition = m_nextGroup9DrawPosition;
    bool group9Drawn = false;
    for (uint32_t g = 0; g < 9; ++g) {
        DrawGroup(g);
        if (g == m_group9DrawPosition) {
            DrawGroup(9);
            group9Drawn = true;
        }
    }
    if (!group9Drawn) DrawGroup(9);
}

void CScreenLayoutManager::DrawGroup(uint32_t group) {
    if (m_drawFunction == nullptr) return;
    for (CUILayoutInstance* instance : m_groupLists[group]) {
        if (screen_layout_manager::Animated(instance) && instance->visible != 0) m_drawFunction(m_drawContext, instance);
    }
}

void CScreenLayoutManager::RefreshAllLayouts() {
    for (const auto& list : m_groupLists) {
        for (CUILayoutInstance* instance : list) {
            CLayout* layout = instance->IsBound() ? instance->Layout() : nullptr;
            if (layout == nullptr) continue;
            for (jxgl::scl::CPane::ListNode* node = layout->Panes().First(); node != layout->Panes().Sentinel();
                 node = node->next) {
                if (node->payload != nullptr) node->payload->Relayout();
            }
        }
    }
}

SScreenLayoutEntry* CScreenLayoutManager::AddEntry(uint32_t group, uint32_t layoutId) {
    if (group >= kVariantGroupCount) {
        screen_layout_manager::Warn("variant group " + std::to_string(group) + " refused (0..9)");
        return nullptr;
    }
    SScreenLayoutEntry& entry = m_groups[group].emplace_back();
    entry.layoutId = layoutId;
    return &entry;
}

const std::deque<SScreenLayoutEntry>& CScreenLayoutManager::Group(uint32_t group) const {
    return group < kVariantGroupCount ? m_groups[group] : screen_layout_manager::kNoEntries;
}

uint32_t CScreenLayoutManager::RefreshLayouts(uint32_t screenWidth, uint32_t screenHeight) {
    uint32_t visited = 0;
    for (auto& group : m_groups) {
        for (auto& entry : group) {
            if (!entry.IsLive()) continue;
            entry.instance->AdaptToScreenSize(screenWidth, screenHeight);
            ++visited;
        }
    }
    RefreshAllLayouts();
    return visited;
}

CScreenLayoutManager* GetScreenLayoutManager() { return screen_layout_manager::g_screenLayoutManager; }
void SetScreenLayoutManager(CScreenLayoutManager* manager) { screen_layout_manager::g_screenLayoutManager = manager; }
