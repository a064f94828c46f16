// The game's small shared routines (small_routines.h).

#include "game/shared/small_routines.h"

#include "engine/sound/sound_library.h"

bool IsSoundOutputUnavailable() {
    const quon::SSoundSystem* system = quon::g_soundSystem;
    if (system == nullptr || system->output == nullptr) return true;
    return system->output->QueryRunning() != 0 || quon::GetSoundDeviceStatus(system->output) != 0;
}
