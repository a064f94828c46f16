// The layout resource chain (screen_layout_resource_loader.h).

#include "game/ui/resource/screen_layout_resource_loader.h"

#include "engine/core/database/object_database.h"
#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/system/quon_system.h"
#include "engine/scl/system/static_screen_layout_entry.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_data_tables.h"
#include "game/data/table/excel_row.h"
#include "platform/base/log.h"
#include "platform/os/system/time.h"

#include <string>

namespace screen_layout_resource_loader {

void Warn(const std::string& text) { platform::Log(platform::LogLevel::Warning, "screen layouts: " + text); }

} // namespace screen_layout_resource_loader

CScreenLayoutResourceLoader::~CScreenLayoutResourceLoader() {
    ReleaseSharedOffScreenObject();
    for (uint32_t id = 0; id < CScreenLayoutManager::kLayoutCount; ++id) ReleaseLayoutFile(id);
    if (m_database != nullptr) quon::ReleaseResourceRef(m_database, m_system);
}

uint32_t CScreenLayoutResourceLoader::LayoutObjectHash(uint32_t layoutId) {
    if (layoutId >= CScreenLayoutManager::kLayoutCount) return 0;
    return RowU32(ExcelRow<CScreenLayoutResourceHashExcelData>(layoutId), 0);
}

bool CScreenLayoutResourceLoader::Refuse(uint32_t layoutId, const char* reason) {
    if (layoutId < CScreenLayoutManager::kLayoutCount && m_warned[layoutId] == 0) {
        m_warned[layoutId] = 1;
        screen_layout_resource_loader::Warn("layout " + std::to_string(layoutId) + ": " + reason);
    }
    return false;
}

quon::CResourceHeader* CScreenLayoutResourceLoader::LayoutDatabase() {
    if (m_system == nullptr) return nullptr;
    if (m_database == nullptr) {
        quon::CResourceHeader* entry = m_system->FindResourceByHash(kLayoutDatabaseHash);
        if (entry == nullptr) return nullptr;
        quon::AddResourceRef(entry, m_system);
        m_database = entry;
    }
    m_database->WaitLoaded(nullptr, m_system);
    return quon::GetLoadedObjectDatabase(m_database, m_system) != nullptr ? m_database : nullptr;
}

bool CScreenLayoutResourceLoader::FindLayoutObject(uint32_t layoutId, jxgl::scl::SStaticScreenLayoutEntry& layout) {
    const uint32_t objectHash = LayoutObjectHash(layoutId);
    if (objectHash == 0) return Refuse(layoutId, "no layout object in the resource hash table");
    quon::CResourceHeader* database = LayoutDatabase();
    if (database == nullptr) return Refuse(layoutId, "no layout database");
    const void* entry = quon::GetLoadedObjectDatabase(database, m_system)->FindEntry(objectHash);
    if (!jxgl::scl::ReadStaticScreenLayoutEntry(entry, layout)) return Refuse(layoutId, "no layout object in the database");
    return true;
}

bool CScreenLayoutResourceLoader::GetLayoutRoom(uint32_t layoutId, uint32_t* textures, uint32_t* panes) {
    if (layoutId >= CScreenLayoutManager::kLayoutCount) return false;
    jxgl::scl::SStaticScreenLayoutEntry layout;
    if (!FindLayoutObject(layoutId, layout)) return false;
    *textures = layout.additionalTextures;
    *panes = layout.additionalPanes;
    return true;
}

quon::CResourceHeader* CScreenLayoutResourceLoader::ReferenceLayoutFile(uint32_t layoutId) {
    if (layoutId >= CScreenLayoutManager::kLayoutCount) return nullptr;
    if (m_files[layoutId] != nullptr) return m_files[layoutId];
    jxgl::scl::SStaticScreenLayoutEntry layout;
    if (!FindLayoutObject(layoutId, layout)) return nullptr;
    quon::CResourceHeader* file = m_system->FindResourceByHash(layout.fileHash);
    if (file == nullptr || file->typeHash != jxgl::scl::LayoutFileResourceTypeHash()) {
        Refuse(layoutId, "no layout file resource");
        return nullptr;
    }
    quon::AddResourceRef(file, m_system);
    m_files[layoutId] = file;
    return file;
}

bool CScreenLayoutResourceLoader::IsLayoutFilePending(uint32_t layoutId) {
    quon::CResourceHeader* file = ReferenceLayoutFile(layoutId);
    if (file == nullptr || quon::GetResourceIfReady(file, m_system) != nullptr) return false;
    // A failed load never brings the file: GetLayoutFile then reports it.
    return (m_system->GetResourceManager().GetFlags() & quon::CResourceManager::kLoadFailed) == 0;
}

void CScreenLayoutResourceLoader::WaitForLayoutFiles() {
    for (quon::CResourceHeader* file : m_files) {
        if (file != nullptr) file->WaitLoaded(nullptr, m_system);
    }
}

bool CScreenLayoutResourceLoader::GetLayoutFile(uint32_t layoutId, const uint8_t** data, uint64_t* size) {
    *data = nullptr;
    *size = 0;
    quon::CResourceHeader* file = ReferenceLayoutFile(layoutId);
    if (file == nullptr) return false;
    file->WaitLoaded(nullptr, m_system);
    if (!jxgl::scl::GetLayoutFileImage(quon::GetResourceIfReady(file, m_system), data, size)) {
        ReleaseLayoutFile(layoutId);
        return Refuse(layoutId, "the layout file did not load");
    }
    return true;
}

void CScreenLayoutResourceLoader::ReleaseLayoutFile(uint32_t layoutId) {
    if (layoutId >= CScreenLayoutManager::kLayoutCount || m_files[layoutId] == nullptr) return;
    quon::ReleaseResourceRef(m_files[layoutId], m_system);
    m_files[layoutId] = nullptr;
}

bool CScreenLayoutResourceLoader::RequestLayoutLoad(uint32_t layoutId) {
    if (layoutId >= CScreenLayoutManager::kLayoutCount) return false;
    // A layout the manager unloaded by itself (its last instance let go) keeps its record:
    // the record starts over, so the layout loads again.
    CScreenLayoutManager* manager = Manager();
    const SLayoutManagerEntry* entry = manager != nullptr ? manager->Entry(layoutId) : nullptr;
    const bool unloaded = entry != nullptr && entry->pool == nullptr && (entry->state & kLayoutEntryLoading) == 0;
    bool recorded = false;
    for (SLayoutLoadRequest& request : m_requests) {
        if (request.layoutId != int32_t(layoutId)) continue;
        recorded = true;
        if (unloaded) request = SLayoutLoadRequest{int32_t(layoutId), 0, 0};
    }
    for (SLayoutLoadRequest& request : m_requests) {
        if (recorded) break;
        if (request.layoutId < 0 || request.layoutId >= int32_t(CScreenLayoutManager::kLayoutCount)) {
            request = SLayoutLoadRequest{int32_t(layoutId), 0, 0};
            recorded = true;
        }
    }
    return Process(false);
}

bool CScreenLayoutResourceLoader::ProcessRequests() { return Process(true); }

bool CScreenLayoutResourceLoader::Process(bool lookAgain) {
    CScreenLayoutManager* manager = Manager();
    if (manager == nullptr) return false;
    bool ok = true;
    for (SLayoutLoadRequest& request : m_requests) {
        if (request.layoutId < 0 || request.layoutId >= int32_t(CScreenLayoutManager::kLayoutCount)) continue;
        if (request.resultCount != 0) continue;
        const uint32_t id = uint32_t(request.layoutId);
        const SLayoutManagerEntry* entry = manager->Entry(id);
        // A started load is looked at again only while it waits for its file (or has been
        // built since by the manager's own pass).
        if (request.started != 0 && (!lookAgain || !entry->WaitsForFile())) {
            request.resultCount = entry->poolSize;
            continue;
        }
        request.started = 1;
        if (!manager->RequestLayoutLoad(id)) {
            request = SLayoutLoadRequest{};
            ok = false;
            continue;
        }
        request.resultCount = entry->poolSize;
    }
    return ok;
}

bool CScreenLayoutResourceLoader::Unload(uint32_t layoutId) {
    for (SLayoutLoadRequest& request : m_requests) {
        if (request.layoutId != int32_t(layoutId) || layoutId >= CScreenLayoutManager::kLayoutCount) continue;
        CScreenLayoutManager* manager = Manager();
        // A record that never started holds nothing to unload.
        if (manager != nullptr && (request.started != 0 || request.resultCount != 0)) manager->UnloadLayout(layoutId);
        // A layout still handed out unloads after its last user; the manager then tells us.
        const SLayoutManagerEntry* entry = manager != nullptr ? manager->Entry(layoutId) : nullptr;
        if (entry == nullptr || entry->pool == nullptr) request = SLayoutLoadRequest{};
        return true;
    }
    return false;
}

void CScreenLayoutResourceLoader::LayoutUnloaded(uint32_t layoutId) {
    for (SLayoutLoadRequest& request : m_requests) {
        if (request.layoutId == int32_t(layoutId)) request = SLayoutLoadRequest{};
    }
}

void* CScreenLayoutResourceLoader::CreateDatabaseObject(uint32_t nameHash) {
    quon::CResourceHeader* database = LayoutDatabase();
    if (database == nullptr) return nullptr;
    quon::CObjectRecord* object = m_system->CreateObjectFromResource(nullptr, database, nameHash);
    if (object == nullptr) return nullptr;
    while (!object->ProceedSetup(nullptr, m_system)) platform::os::Sleep(0);
    if (object->instance == nullptr) {
        object->Release(nullptr, m_system);
        return nullptr;
    }
    return object;
}

void CScreenLayoutResourceLoader::ReleaseDatabaseObject(void* object) {
    if (object != nullptr && m_system != nullptr) static_cast<quon::CObjectRecord*>(object)->Release(nullptr, m_system);
}

void CScreenLayoutResourceLoader::KeepSharedOffScreenObject() {
    if (m_sharedObject != nullptr) return;
    if (LayoutDatabase() == nullptr) {
        screen_layout_resource_loader::Warn("no layout database: no shared off-screen object");
        return;
    }
    m_sharedObject = CreateDatabaseObject(kSharedOffScreenObjectHash);
    if (m_sharedObject == nullptr) screen_layout_resource_loader::Warn("the shared off-screen object is absent");
}

void CScreenLayoutResourceLoader::ReleaseSharedOffScreenObject() {
    void* object = m_sharedObject;
    m_sharedObject = nullptr;
    ReleaseDatabaseObject(object);
}
