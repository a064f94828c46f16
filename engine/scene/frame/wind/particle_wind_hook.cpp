// The particle wind hook (see particle_wind_hook.h).

#include "engine/scene/frame/wind/particle_wind_hook.h"

#include <mutex>

namespace quon {

namespace particle_wind_hook {

// The callback and its context change together; particles read both under the same lock.
std::mutex g_lock;
ParticleWindCallback g_callback = nullptr;
void* g_context = nullptr;

} // namespace particle_wind_hook


void InstallParticleWindCallback(ParticleWindCallback callback, void* context) {
    std::lock_guard<std::mutex> hold(particle_wind_hook::g_lock);
    particle_wind_hook::g_callback = callback;
    particle_wind_hook::g_context = callback != nullptr ? context : nullptr;
}

bool UninstallParticleWindCallback(void* context) {
    std::lock_guard<std::mutex> hold(particle_wind_hook::g_lock);
    if (particle_wind_hook::g_callback == nullptr || particle_wind_hook::g_context != context) return false;
    particle_wind_hook::g_callback = nullptr;
    particle_wind_hook::g_context = nullptr;
    return true;
}

void* GetParticleWindContext() {
    std::lock_guard<std::mutex> hold(particle_wind_hook::g_lock);
    return particle_wind_hook::g_context;
}

bool SampleParticleWind(CQuonSystem* system, const float position[3], float out[3]) {
    std::lock_guard<std::mutex> hold(particle_wind_hook::g_lock);
    out[0] = out[1] = out[2] = 0.0f;
    return particle_wind_hook::g_callback != nullptr && particle_wind_hook::g_callback(particle_wind_hook::g_context, system, position, out);
}

} // namespace quon
