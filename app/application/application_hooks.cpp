// The application's event hooks: effects, sounds, voices, object scalars, layout resources and
// movie status (application.h). They forward to the game's services where those are installed
// and answer false (or do nothing) where an object they need is absent.

#include "app/application/application.h"

#include "app/shell/app_globals.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object_ops/property_ops.h"
#include "engine/movie/movie_manager.h"
#include "game/battle/scenario_event_player.h"
#include "game/view/view_manager.h"

#include <atomic>

namespace application_hooks {

/// The services the hooks forward to (none installed: every forward answers false).
std::atomic<const SGameEventServices*> g_services{nullptr};
/// The first movie player whose status reached the application.
std::atomic<const void*> g_firstMoviePlayer{nullptr};

const SGameEventServices* Services() { return g_services.load(std::memory_order_acquire); }

} // namespace application_hooks

void SetGameEventServices(const SGameEventServices* services) {
    application_hooks::g_services.store(services, std::memory_order_release);
}

const void* FirstMoviePlayer() { return application_hooks::g_firstMoviePlayer.load(std::memory_order_acquire); }

bool CVantorApplication::PlayEffectEvent(quon::CTaskContext* context, const SEffectEventRequest* request) {
    const SGameEventServices* services = application_hooks::Services();
    return request != nullptr && services != nullptr && services->requestEffect != nullptr &&
           services->requestEffect(context, request);
}

bool CVantorApplication::StopEffectEvent(quon::CTaskContext* /*context*/, const SEffectEventRequest* request) {
    const SGameEventServices* services = application_hooks::Services();
    if (request == nullptr || services == nullptr || services->effectIdForHash == nullptr) return true;
    const int32_t id = services->effectIdForHash(request->nameHash);
    CEffectRequestTable* table = GetEffectRequestTable();
    if (id < 0 || id > 7999 || table == nullptr) return true;
    for (uint32_t& slot : table->slots) {
        if (slot == static_cast<uint32_t>(id)) {
            slot = 0xFFFFFFFFu;
            break;
        }
    }
    return true;
}

bool CVantorApplication::PlaySoundEvent(quon::CTaskContext* context, const SEffectEventRequest* request) {
    const SGameEventServices* services = application_hooks::Services();
    return request != nullptr && services != nullptr && services->requestSound != nullptr &&
           services->requestSound(context, request);
}

bool CVantorApplication::UpdateSoundListeners() {
    // The listeners follow the players' views, which the view manager does not keep yet:
    // nothing moves, and the answer is false as it always is.
    return false;
}

bool CVantorApplication::ResolveVoiceEvent(quon::CTaskContext* /*context*/, SVoiceEventRequest* request) {
    if (request == nullptr) return false;
    const CMovieManager* movies = GetMovieManager();
    if (movies != nullptr && !movies->IsIdle()) return false;  // no voices over a movie
    // Listener bits of the application sound manager (1 without one), its master volume and
    // group value (0 without an SE manager).
    request->listenerBits = 1;
    request->volume = 0.0f;
    request->group = 0;
    const SGameEventServices* services = application_hooks::Services();
    if (services == nullptr || services->voiceRowFor == nullptr) return false;
    const bool variant = IsEventSceneRunning();
    const int32_t row = services->voiceRowFor(request->soundId, variant);
    if (row < 0 || row > 1523) return false;
    request->soundId = static_cast<uint32_t>(row);
    return services->playVoiceRow != nullptr && services->playVoiceRow(static_cast<uint32_t>(row), request->playArgument);
}

bool CVantorApplication::ResolveObjectScalar(quon::CTaskContext* /*context*/, SObjectScalarRequest* request) {
    if (request == nullptr || request->source == nullptr) return true;
    float value = 0.0f;
    if (IsEventSceneRunning()) {
        if (const quon::PropertyDescriptor* entry = quon::FindPropertyEntry(request->source, kScalarPropertyName)) {
            value = quon::GetPropertyFloat(request->source, entry, 0);
        }
    } else if (const quon::PropertyDescriptor* entry = quon::FindPropertyEntry(request->source, kCharacterIndexProperty)) {
        const uint32_t index = quon::GetPropertyWord(request->source, entry, 0);
        if (index <= 2543) {
            // The character's model scale comes from the character manager.
            const SGameEventServices* services = application_hooks::Services();
            if (services == nullptr || services->characterScalar == nullptr ||
                !services->characterScalar(index, &value)) {
                return false;
            }
        }
    }
    if (request->target != nullptr && !request->target->ApplyScalar(request->argument, request->wideArgument)) {
        return false;
    }
    if (request->out != nullptr) *request->out = value;
    return true;
}

bool CVantorApplication::RequestLayoutResource(quon::CTaskContext* context, void* request, uint32_t value) {
    const SGameEventServices* services = application_hooks::Services();
    return services != nullptr && services->requestLayoutResource != nullptr &&
           services->requestLayoutResource(context, request, value);
}

void CVantorApplication::OnMovieStatus(quon::CTaskContext* /*context*/, const SMovieStatus* status) {
    if (status == nullptr) return;
    const void* none = nullptr;
    application_hooks::g_firstMoviePlayer.compare_exchange_strong(none, status->player, std::memory_order_acq_rel);
    CMovieManager* movies = GetMovieManager();
    if (movies == nullptr || !movies->IsInPlayPhase()) return;
    lastMovieStatus = status->status;
    movieStatuses.fetch_add(1, std::memory_order_relaxed);
}
