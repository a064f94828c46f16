// The characters' process-wide objects (act_resource_lists.h).

#include "game/act/act_resource_lists.h"

#include "engine/core/object/object_record.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/system/quon_system.h"
#include "platform/os/system/time.h"

namespace act_resource_lists {
SCharacterResourceLists* g_lists = nullptr;
}

using namespace act_resource_lists;

bool CreateCharacterResourceLists() {
    if (g_lists != nullptr) return true;
    g_lists = new SCharacterResourceLists();
    if (g_lists == nullptr) return false;
    g_lists->models.capacity = 370;
    g_lists->actions.capacity = 70;
    return true;
}

void DestroyCharacterResourceLists() {
    delete g_lists;
    g_lists = nullptr;
}

SCharacterResourceLists* GetCharacterResourceLists() { return g_lists; }

void KeepCharacterSharedObject(SCharacterResourceLists& lists, quon::CQuonSystem* system) {
    if (system == nullptr || lists.keptObject != nullptr) return;
    quon::CResourceHeader* database = system->FindResourceByHash(kCharacterDatabaseResource);
    if (database == nullptr) return;
    quon::AddResourceRef(database, system);
    database->WaitLoaded(nullptr, system);
    quon::CObjectRecord* object = system->CreateObjectFromResource(nullptr, database, kCharacterSharedObject);
    if (object != nullptr) {
        while (!object->ProceedSetup(nullptr, system)) platform::os::Sleep(0);
        if (object->instance == nullptr) {
            object->Release(nullptr, system);
            object = nullptr;
        }
    }
    lists.keptObject = object;
    quon::ReleaseResourceRef(database, system);
}

void ReleaseCharacterSharedObject(SCharacterResourceLists& lists, quon::CQuonSystem* system) {
    auto* object = static_cast<quon::CObjectRecord*>(lists.keptObject);
    lists.keptObject = nullptr;
    if (object != nullptr && system != nullptr) object->Release(nullptr, system);
}
