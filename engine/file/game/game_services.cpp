// The installed game services record (game_services.h).

#include "engine/file/game/game_services.h"

#include "engine/core/services/core_services.h"

namespace {

SGameServices g_defaultGameServices;
std::atomic<SGameServices*> g_gameServices{nullptr};

jxgl::IMemoryAllocator* ServicesAllocator() {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr ? services->GetAllocator() : nullptr;
}

} // namespace

void InstallGameServices(SGameServices* services) { g_gameServices.store(services, std::memory_order_release); }

SGameServices* InstalledGameServices() { return g_gameServices.load(std::memory_order_acquire); }

SGameServices& GameServices() {
    SGameServices* services = g_gameServices.load(std::memory_order_acquire);
    return services != nullptr ? *services : g_defaultGameServices;
}

jxgl::IMemoryAllocator* GameFileDataHeap() {
    jxgl::IMemoryAllocator* heap = GameServices().fileDataHeap;
    return heap != nullptr ? heap : ServicesAllocator();
}

jxgl::IMemoryAllocator* GameGeneralHeap() {
    jxgl::IMemoryAllocator* heap = GameServices().generalHeap;
    return heap != nullptr ? heap : ServicesAllocator();
}

bool PostStorageJob(GameJobFunction function, const char* name, void* argument) {
    if (function == nullptr) return false;
    auto* poster = GameServices().postStorageJob;
    if (poster != nullptr) return poster(function, name, argument);
    function(argument);
    return true;
}
