// The mesh name registry.

#include "engine/scene/model/data/mesh_name_registry.h"

#include "engine/core/services/core_services.h"
#include "platform/os/sync/critical_section.h"

#include <cstring>
#include <mutex>
#include <new>

namespace jxgl {

namespace mesh_name_registry {

struct Entry {
    uint32_t hash;
    char name[32];
};

struct Registry {
    Entry* entries = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

Registry* g_registry = nullptr;

// The lock that guards the registry: the engine services' global lock, or a stand-in while
// no services exist.
platform::os::CriticalSection& Lock() {
    static platform::os::CriticalSection standIn;
    CCoreServices* services = EngineServices();
    return services != nullptr ? services->GetGlobalLock() : standIn;
}

} // namespace mesh_name_registry

bool CreateMeshNameRegistry(uint32_t capacity) {
    using namespace mesh_name_registry;
    std::lock_guard<platform::os::CriticalSection> hold(Lock());
    if (g_registry != nullptr) return false;
    auto* registry = new (std::nothrow) Registry;
    if (registry == nullptr) return false;
    registry->entries = new (std::nothrow) Entry[capacity == 0 ? 1 : capacity];
    if (registry->entries == nullptr) {
        delete registry;
        return false;
    }
    registry->capacity = capacity;
    g_registry = registry;
    return true;
}

void DestroyMeshNameRegistry() {
    using namespace mesh_name_registry;
    std::lock_guard<platform::os::CriticalSection> hold(Lock());
    if (g_registry == nullptr) return;
    delete[] g_registry->entries;
    delete g_registry;
    g_registry = nullptr;
}

void RegisterMeshName(uint32_t nameHash, const char* name) {
    using namespace mesh_name_registry;
    std::lock_guard<platform::os::CriticalSection> hold(Lock());
    Registry* registry = g_registry;
    if (registry == nullptr || registry->count >= registry->capacity) return;
    for (uint32_t i = 0; i < registry->count; ++i) {
        if (registry->entries[i].hash == nameHash) return;
    }
    Entry& entry = registry->entries[registry->count++];
    entry.hash = nameHash;
    std::memset(entry.name, 0, sizeof entry.name);
    std::strncpy(entry.name, name, sizeof entry.name - 1);
}

const char* FindMeshName(uint32_t nameHash) {
    using namespace mesh_name_registry;
    std::lock_guard<platform::os::CriticalSection> hold(Lock());
    if (g_registry == nullptr) return nullptr;
    for (uint32_t i = 0; i < g_registry->count; ++i) {
        if (g_registry->entries[i].hash == nameHash) return g_registry->entries[i].name;
    }
    return nullptr;
}

uint32_t MeshNameCount() {
    using namespace mesh_name_registry;
    std::lock_guard<platform::os::CriticalSection> hold(Lock());
    return g_registry != nullptr ? g_registry->count : 0;
}

} // namespace jxgl
