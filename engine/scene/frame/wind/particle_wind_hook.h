#pragma once
// The particle system's wind hook: one process-wide callback, with its context, that the
// particles ask for the wind at a point. The frame synchronisation job installs a callback
// over its view's wind ring each frame; the wind registration node replaces it by one over
// the wind grid. An owner that goes away uninstalls the callback it installed, so the hook
// never points into freed memory.
//
//   quon::InstallParticleWindCallback(&SampleMyWind, &context);
//   float wind[3];
//   quon::SampleParticleWind(system, position, wind);
//   quon::UninstallParticleWindCallback(&context);   // only when still installed

#include <cstdint>

namespace quon {

class CQuonSystem;

/// The wind at `position` into `out`; false when nothing contributed.
using ParticleWindCallback = bool (*)(void* context, CQuonSystem* system, const float position[3], float out[3]);

/// Installs `callback` with `context` (replacing what was installed).
void InstallParticleWindCallback(ParticleWindCallback callback, void* context);
/// Removes the callback when `context` is the installed context; answers whether it did.
bool UninstallParticleWindCallback(void* context);
/// The installed context (none when no callback is installed).
void* GetParticleWindContext();
/// Runs the installed callback; false (out zero) when none is installed.
bool SampleParticleWind(CQuonSystem* system, const float position[3], float out[3]);

} // namespace quon
