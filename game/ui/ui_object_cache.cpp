// The UI object factory and cache (ui_object_cache.h).

#include "game/ui/ui_object_cache.h"

#include "game/ui/ui_base.h"
#include "platform/base/log.h"

#include <string>

namespace ui_object_cache {

UIObjectCreator g_creators[kMaxUIId + 1] = {};
CUIObjectCache* g_cache = nullptr;

} // namespace ui_object_cache

bool SetUIObjectCreator(int32_t id, UIObjectCreator creator) {
    if (id < 1 || id > kMaxUIId || id == kEmptyUIId) return false;
    ui_object_cache::g_creators[id] = creator;
    return true;
}

CUIObjectCache::~CUIObjectCache() {
    for (SEntry& entry : m_entries) {
        if (entry.object != nullptr) {
            entry.object->Release(false);
            delete entry.object;
        }
        entry = SEntry{};
    }
}

CUIBase* CUIObjectCache::CreateById(int32_t id, CScreenLayoutManager* manager) {
    std::lock_guard<CUILock> guard(m_lock);
    // Every live entry is a candidate for sharing, wherever the free ones lie.
    SEntry* free = nullptr;
    for (SEntry& entry : m_entries) {
        if (entry.inUse == 0) {
            if (free == nullptr) free = &entry;
            continue;
        }
        if (entry.object != nullptr && entry.id == id && id < kFirstGroupUIId && entry.object->CanShare()) {
            ++entry.users;
            return entry.object;
        }
    }
    if (free == nullptr) {
        platform::Log(platform::LogLevel::Warning, "ui objects: the cache is full; UI id " + std::to_string(id) + " refused");
        return nullptr;
    }
    if (id < 1 || id > kMaxUIId || id == kEmptyUIId) return nullptr;
    UIObjectCreator creator = ui_object_cache::g_creators[id];
    if (creator == nullptr) {
        platform::Log(platform::LogLevel::Warning, "ui objects: UI id " + std::to_string(id) + " has no class");
        return nullptr;
    }
    free->inUse = 1;
    CUIBase* object = creator();
    if (object == nullptr || !object->Init(manager)) {
        // A refused object goes, and so does its claim on the entry.
        if (object != nullptr) {
            object->Release(false);
            delete object;
        }
        *free = SEntry{};
        platform::Log(platform::LogLevel::Warning, "ui objects: UI id " + std::to_string(id) + " could not be made");
        return nullptr;
    }
    free->object = object;
    free->id = id;
    free->ready = 0;
    free->users = 1;
    return object;
}

void CUIObjectCache::Release(CUIBase* object) {
    if (object == nullptr) return;
    std::lock_guard<CUILock> guard(m_lock);
    auto* entry = const_cast<SEntry*>(Find(object));
    if (entry == nullptr) return;
    if (--entry->users > 0) return;
    *entry = SEntry{};
    object->Release(false);
    delete object;
}

const CUIObjectCache::SEntry* CUIObjectCache::Find(const CUIBase* object) const {
    if (object == nullptr) return nullptr;
    for (const SEntry& entry : m_entries) {
        if (entry.object == object) return &entry;
    }
    return nullptr;
}

bool CUIObjectCache::IsObjectReady(const CUIBase* object) const {
    const SEntry* entry = Find(object);
    return entry != nullptr && entry->ready != 0;
}

bool CUIObjectCache::Contains(const CUIBase* object) const { return Find(object) != nullptr; }

int32_t CUIObjectCache::UserCount(const CUIBase* object) const {
    std::lock_guard<CUILock> guard(m_lock);
    const SEntry* entry = Find(object);
    return entry != nullptr ? entry->users : 0;
}

uint32_t CUIObjectCache::ObjectCount() const {
    std::lock_guard<CUILock> guard(m_lock);
    uint32_t count = 0;
    for (const SEntry& entry : m_entries) count += entry.object != nullptr ? 1 : 0;
    return count;
}

uint32_t CUIObjectCache::MarkReadyWhere(bool (*test)(CUIBase* object)) {
    std::lock_guard<CUILock> guard(m_lock);
    uint32_t marked = 0;
    for (SEntry& entry : m_entries) {
        if (entry.object == nullptr || entry.ready != 0 || !test(entry.object)) continue;
        entry.ready = 1;
        ++marked;
    }
    return marked;
}

void CUIObjectCache::NotifyInputDeviceChanged() {
    std::lock_guard<CUILock> guard(m_lock);
    for (SEntry& entry : m_entries) {
        if (entry.object == nullptr || entry.ready == 0) continue;
        if (entry.object->HasState(kUIStateIdle | kUIStateClosed)) continue;
        entry.object->NotifyInputDeviceChanged();
    }
}

void CUIObjectCache::SetReadinessPollingHeld(bool on) {
    std::lock_guard<CUILock> guard(m_lock);
    holdReadinessPolling = on ? 1 : 0;
}

bool CUIObjectCache::PollReadiness(bool force) {
    if (holdReadinessPolling != 0 && !force) return false;
    std::lock_guard<CUILock> guard(m_lock);
    bool all = true;
    for (SEntry& entry : m_entries) {
        if (entry.object == nullptr || entry.ready != 0) continue;
        if (entry.object->IsReady()) {
            entry.ready = 1;
        } else {
            all = false;
        }
    }
    return all;
}

CUIObjectCache* GetUIObjectCache() { return ui_object_cache::g_cache; }
void SetUIObjectCache(CUIObjectCache* cache) { ui_object_cache::g_cache = cache; }
