// The UI layout resource list (ui_layout_resource_list.h).

#include "game/ui/resource/ui_layout_resource_list.h"

#include "engine/file/game/game_services.h"
#include "game/data/access/officer_access.h"
#include "game/data/progress/content_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "engine/scl/model/texture/texture_handle.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "game/ui/lookup/ui_lookups.h"

#include <iterator>

namespace ui_layout_resource_list {

/// Appends the ids first..last.
struct SRange {
    int16_t first;
    int16_t last;
};

constexpr SRange kStartup[] = {{253, 257}, {581, 581}, {675, 675}, {579, 580}, {676, 676}, {948, 948},
                               {770, 770}, {1023, 1023}, {1025, 1039}, {1064, 1064}, {1067, 1072}, {947, 947}};
constexpr SRange kTitle[] = {{760, 760}, {759, 759}, {762, 762}, {761, 761}, {763, 769}, {1022, 1022},
                             {992, 992}, {677, 677}, {993, 993}, {718, 744}, {895, 904}, {678, 706},
                             {905, 914}, {950, 988}, {773, 809}, {845, 867}, {916, 916}, {868, 869},
                             {917, 925}, {870, 871}, {949, 949}, {872, 873}, {989, 990}, {874, 877},
                             {991, 991}, {878, 887}, {927, 932}, {844, 844}};
constexpr SRange kResident[] = {{677, 706}, {905, 914}, {718, 744}, {895, 904}, {992, 992}};

template <size_t N>
int32_t IdAt(const SRange (&ranges)[N], int32_t index) {
    if (index < 0) return -1;
    for (const SRange& range : ranges) {
        const int32_t size = range.last - range.first + 1;
        if (index < size) return range.first + index;
        index -= size;
    }
    return -1;
}

bool AnyCounter(const CUILayoutResourceList::SEntry& entry) {
    for (uint8_t counter : entry.counters) {
        if (counter != 0) return true;
    }
    return false;
}

} // namespace ui_layout_resource_list

using ui_layout_resource_list::IdAt;

int32_t GetStartupLayoutId(int32_t index) { return IdAt(ui_layout_resource_list::kStartup, index); }
int32_t GetTitleLayoutId(int32_t index) { return IdAt(ui_layout_resource_list::kTitle, index); }
int32_t GetResidentLayoutId(int32_t index) { return IdAt(ui_layout_resource_list::kResident, index); }

int32_t GetBriefingLayoutId(int32_t type) {
    if (type < 0 || type > 5) return -1;
    const int32_t officer = GetPlayerCharacterId(uint32_t(type & 1));
    if (officer < 0 || officer > 99) return -1;
    const int32_t still = GetOfficerFaceStillId(officer, false, false, false);
    if (still == kNoFaceStill) return -1;
    // Playable-officer still row: layout-id columns (u16) first at 0, second at 2, third at 4.
    static constexpr uint32_t kColumn[3] = {0, 4, 2};
    const int32_t id = RowU16(ExcelRow<CHazanBushouStillExcelData>(uint32_t(still)), kColumn[type / 2]);
    return id < int32_t(CUILayoutResourceList::kLayoutCount) ? id : -1;
}

CScreenLayoutManager* CUILayoutResourceList::Manager() const {
    return m_manager != nullptr ? m_manager : GetScreenLayoutManager();
}

CUILayoutResourceList::SEntry* CUILayoutResourceList::Entry(uint32_t layoutId) {
    for (SEntry& entry : m_entries) {
        if (entry.layoutId == static_cast<int32_t>(layoutId)) return &entry;
    }
    return nullptr;
}

const CUILayoutResourceList::SEntry* CUILayoutResourceList::FindEntry(uint32_t layoutId) const {
    std::lock_guard<CUILock> guard(m_lock);
    return const_cast<CUILayoutResourceList*>(this)->Entry(layoutId);
}

bool CUILayoutResourceList::IsSettled(uint32_t layoutId) const {
    std::lock_guard<CUILock> guard(m_lock);
    const SEntry* entry = const_cast<CUILayoutResourceList*>(this)->Entry(layoutId);
    return entry != nullptr && entry->pending == 0;
}

bool CUILayoutResourceList::Request(uint32_t layoutId, uint32_t tag, bool load, bool force) {
    if (layoutId >= kLayoutCount) return false;
    std::lock_guard<CUILock> guard(m_lock);
    const SRequest request{layoutId, tag, static_cast<uint8_t>(load ? 1 : 0), static_cast<uint8_t>(force ? 1 : 0)};
    if (m_immediate != 0) {
        if (load) {
            ApplyLoad(request);
        } else {
            ApplyRelease(request);
        }
        return true;
    }
    if (m_queueCount >= kQueueCapacity) return false;
    m_queue[m_queueCount++] = request;
    return true;
}

bool CUILayoutResourceList::RequestLoad(uint32_t layoutId, uint32_t tag) { return Request(layoutId, tag, true, false); }

bool CUILayoutResourceList::RequestRelease(uint32_t layoutId, uint32_t tag, bool force) {
    return Request(layoutId, tag, false, force);
}

bool CUILayoutResourceList::RequestLoadWithFlag(uint32_t layoutId, uint32_t flag) {
    if (layoutId >= kLayoutCount) return false;
    requestFlags[layoutId] = flag;
    ++requests;
    return RequestLoad(layoutId, flag);
}

void CUILayoutResourceList::ApplyLoad(const SRequest& request) {
    std::lock_guard<CUILock> guard(m_lock);
    CScreenLayoutManager* manager = Manager();
    SLayoutManagerEntry* layout = manager != nullptr ? manager->Entry(request.layoutId) : nullptr;
    if (layout == nullptr) return;
    const uint32_t tag = TagIndex(request.tag);
    SEntry* entry = Entry(request.layoutId);
    const bool needsLoad = (layout->state & kLayoutEntryLoading) == 0 && layout->pool == nullptr;
    if (entry == nullptr) {
        for (SEntry& candidate : m_entries) {
            if (candidate.layoutId < 0 && candidate.pending == 0) {
                entry = &candidate;
                break;
            }
        }
        if (entry == nullptr) return;  // the list is full: the request is dropped
        entry->layoutId = static_cast<int32_t>(request.layoutId);
        entry->flag = 0;
        if (needsLoad) manager->LoadLayout(request.layoutId);
        // Pending until built (or failed), also when another requester's load still waits
        // for the file.
        if (needsLoad || layout->WaitsForFile()) entry->pending = 1;
        entry->localizedTextures = layout->localizedTextures;
        entry->baseTextures = layout->baseTextures;
    }
    if (entry->counters[tag] < 255) ++entry->counters[tag];
}

void CUILayoutResourceList::ApplyRelease(const SRequest& request) {
    std::lock_guard<CUILock> guard(m_lock);
    SEntry* entry = Entry(request.layoutId);
    if (entry == nullptr) return;
    uint8_t& counter = entry->counters[TagIndex(request.tag)];
    if (counter > 0) --counter;
    if (request.force == 0 && ui_layout_resource_list::AnyCounter(*entry)) return;
    // Through the loader's records: the layout unloads now, or once the last bound instance
    // has let go.
    if (CScreenLayoutManager* manager = Manager()) manager->ReleaseLayout(request.layoutId);
    *entry = SEntry{};
}

void CUILayoutResourceList::CompletePending() {
    std::lock_guard<CUILock> guard(m_lock);
    // Whoever needs the layouts now waits once for all files on their way, not per file.
    if (CScreenLayoutManager* manager = Manager()) manager->ServicePendingLoads(true);
    SettlePending();
}

void CUILayoutResourceList::SettlePending() {
    std::lock_guard<CUILock> guard(m_lock);
    CScreenLayoutManager* manager = Manager();
    for (SEntry& entry : m_entries) {
        if (entry.pending == 0) continue;
        if (manager != nullptr && entry.layoutId >= 0) {
            const auto id = static_cast<uint32_t>(entry.layoutId);
            if (manager->Entry(id)->WaitsForFile()) continue;  // looked at again next time
            manager->CompleteLoad(id);
        }
        entry.pending = 0;
    }
}

void CUILayoutResourceList::ApplyQueued() {
    std::lock_guard<CUILock> guard(m_lock);
    if (m_immediate != 0 || m_held != 0) return;
    // Loads whose files arrived since the last frame are built; none is waited for.
    CScreenLayoutManager* manager = Manager();
    if (manager != nullptr) manager->ServicePendingLoads(false);
    // Every queued load is started (its file asked for) before anything is built from it.
    for (uint32_t i = 0; i < m_queueCount; ++i) {
        if (m_queue[i].load != 0) ApplyLoad(m_queue[i]);
    }
    SettlePending();
    for (uint32_t i = 0; i < m_queueCount; ++i) {
        if (m_queue[i].load == 0) ApplyRelease(m_queue[i]);
    }
    m_queueCount = 0;
}

void CUILayoutResourceList::SetImmediateMode(bool on) {
    std::lock_guard<CUILock> guard(m_lock);
    m_immediate = on ? 1 : 0;
}

void CUILayoutResourceList::SetHeld(bool on) {
    std::lock_guard<CUILock> guard(m_lock);
    m_held = on ? 1 : 0;
}

const void* CUILayoutResourceList::FindResource(uint32_t layoutId, bool force) const {
    if (layoutId >= kLayoutCount) return nullptr;
    std::lock_guard<CUILock> guard(m_lock);
    const SEntry* entry = const_cast<CUILayoutResourceList*>(this)->Entry(layoutId);
    if (entry == nullptr || entry->pending != 0) return nullptr;
    int32_t language = GameServices().language;
    if (language < 0 || language > 8) language = 0;
    const bool localized = ExcelRow<CLanguageTextureExcelData>(layoutId).bytes[language] != 0;
    // The layout may have unloaded since the entry recorded its resources (its last instance
    // let go): the manager's entry answers, so a gone resource is never handed out.
    CScreenLayoutManager* manager = Manager();
    const SLayoutManagerEntry* layout = manager != nullptr ? manager->Entry(layoutId) : nullptr;
    if (layout == nullptr || layout->pool == nullptr) return nullptr;
    return localized || force ? layout->localizedTextures : layout->baseTextures;
}

bool CUILayoutResourceList::BindTextureToPane(CUILayoutInstance* instance, uint32_t layoutId, uint32_t n,
                                             uint32_t textureIndex) const {
    const auto* resource = static_cast<const SLayoutTextureResource*>(FindResource(layoutId, false));
    const jxgl::scl::STextureHandle* texture = LayoutTextureResourceTexture(resource, textureIndex);
    if (instance == nullptr || texture == nullptr || texture->object == nullptr) return false;
    switch (texture->kind) {
    case jxgl::scl::kTextureHandleResource:
        return instance->BindExternalTextureResource(static_cast<const jxgl::STextureSlot*>(texture->object), n);
    case jxgl::scl::kTextureHandleObject:
        return instance->BindExternalTexture(static_cast<jxgl::CTexture*>(texture->object), n);
    default:
        return false;  // a region shows part of another texture: not a texture of its own
    }
}

void CUILayoutResourceList::RequestStartupLayouts() {
    if (m_startupLoaded != 0) return;
    m_startupLoaded = 1;
    for (int32_t i = 0; GetStartupLayoutId(i) >= 0; ++i) RequestLoad(uint32_t(GetStartupLayoutId(i)), kStartupLayoutTag);
}

void CUILayoutResourceList::ReleaseStartupLayouts() {
    if (m_startupLoaded == 0) return;
    m_startupLoaded = 0;
    for (int32_t i = 0; GetStartupLayoutId(i) >= 0; ++i) {
        RequestRelease(uint32_t(GetStartupLayoutId(i)), kStartupLayoutTag, false);
    }
}

void CUILayoutResourceList::RequestTitleLayouts() {
    if (m_titleLoaded != 0) return;
    m_titleLoaded = 1;
    for (int32_t i = 0; GetTitleLayoutId(i) >= 0; ++i) RequestLoad(uint32_t(GetTitleLayoutId(i)), kTitleLayoutTag);
}

void CUILayoutResourceList::ReleaseTitleLayouts() {
    if (m_titleLoaded == 0) return;
    m_titleLoaded = 0;
    for (int32_t i = 0; GetTitleLayoutId(i) >= 0; ++i) RequestRelease(uint32_t(GetTitleLayoutId(i)), kTitleLayoutTag, false);
}

bool CUILayoutResourceList::AreTitleLayoutsSettled() const {
    std::lock_guard<CUILock> guard(m_lock);
    if (m_titleLoaded == 0) return false;
    for (uint32_t i = 0; i < m_queueCount; ++i) {
        if (m_queue[i].load != 0 && m_queue[i].tag == kTitleLayoutTag) return false;
    }
    for (const SEntry& entry : m_entries) {
        if (entry.pending != 0 && entry.counters[kTitleLayoutTag] != 0) return false;
    }
    return true;
}

void CUILayoutResourceList::PreloadResident() {
    if (m_residentLoaded != 0) return;
    m_residentLoaded = 1;
    for (int32_t i = 0; GetResidentLayoutId(i) >= 0; ++i) {
        RequestLoad(uint32_t(GetResidentLayoutId(i)), kResidentLayoutTag);
    }
}

uint32_t GetBriefingTutorialLayoutIds(int32_t* out, uint32_t capacity) {
    // Tutorial row: six title rows, six body rows, six picture layout ids (u16 each), ...,
    // the movie byte last (82 or less: the page shows a movie).
    constexpr uint32_t kRows[] = {32, 11, 16, 79, 42, 2, 94};
    constexpr uint32_t kTitles = 0, kPictures = 24, kMovie = 39, kPages = 6;
    uint32_t count = 0;
    for (uint32_t row : kRows) {
        const auto& r = ExcelRow<CTutorialExcelData>(row);
        if (RowU8(r, kMovie) <= 82) continue;
        for (uint32_t page = 0; page < kPages; ++page) {
            if (RowU16(r, kTitles + 2 * page) > 300) break;
            const uint16_t id = RowU16(r, kPictures + 2 * page);
            if (id < CUILayoutResourceList::kLayoutCount && out != nullptr && count < capacity) out[count++] = int32_t(id);
        }
    }
    return count;
}

void CUILayoutResourceList::RequestBriefingLayouts() {
    if (m_briefingLoaded != 0) return;
    m_briefingLoaded = 1;
    for (int32_t& id : m_briefingIds) id = -1;
    for (int32_t type = 0; type < 6; ++type) m_briefingIds[type] = GetBriefingLayoutId(type);
    GetBriefingTutorialLayoutIds(m_briefingIds + 6, kBriefingLayoutCapacity - 6);
    for (int32_t id : m_briefingIds) {
        if (id >= 0) RequestLoad(uint32_t(id), kBriefingLayoutTag);
    }
}

void CUILayoutResourceList::ReleaseBriefingLayouts() {
    if (m_briefingLoaded == 0) return;
    m_briefingLoaded = 0;
    // The ids taken at the request: the players' officers may have changed since.
    for (int32_t& id : m_briefingIds) {
        if (id >= 0) RequestRelease(uint32_t(id), kBriefingLayoutTag, false);
        id = -1;
    }
}

bool CUILayoutResourceList::AreBriefingLayoutsLoaded() const {
    if (m_briefingLoaded == 0) return false;
    CScreenLayoutManager* manager = Manager();
    if (manager == nullptr) return false;
    for (int32_t id : m_briefingIds) {
        if (id < 0) continue;
        const SLayoutManagerEntry* entry = manager->Entry(uint32_t(id));
        if (entry == nullptr || entry->pool == nullptr) return false;
    }
    return true;
}

void CUILayoutResourceList::RequestDlcHorseStills(bool load) {
    constexpr uint32_t kDlcHorses = 32, kRowKind = 4;
    for (uint32_t horse = 0; horse < kDlcHorses; ++horse) {
        const uint32_t kind = RowU8(ExcelRow<CDlcHorseExcelData>(horse), kRowKind);
        if (kind != 26 && kind != 27) continue;
        if (!TestHorseTypeFlagBit(kind, 1)) continue;  // its content is not installed
        const uint32_t id = RowU16(ExcelRow<CHorseStillExcelData>(kind), 0);
        if (id >= kLayoutCount) continue;
        if (load) {
            RequestLoad(id, kStartupLayoutTag);
        } else {
            RequestRelease(id, kStartupLayoutTag, false);
        }
    }
}

bool CUILayoutResourceList::AreResidentLoaded() const {
    if (m_residentLoaded == 0) return false;
    CScreenLayoutManager* manager = Manager();
    if (manager == nullptr) return false;
    for (int32_t i = 0; GetResidentLayoutId(i) >= 0; ++i) {
        const SLayoutManagerEntry* entry = manager->Entry(uint32_t(GetResidentLayoutId(i)));
        if (entry == nullptr || entry->pool == nullptr) return false;
    }
    return true;
}
