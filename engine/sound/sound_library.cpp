// The process-wide sound library pointer and its queries (sound_library.h).

#include "engine/sound/sound_library.h"

namespace quon {

SSoundSystem* g_soundSystem = nullptr;

bool IsSoundDeviceUsable() {
    const SSoundSystem* system = g_soundSystem;
    return system != nullptr && system->libraryInterface != nullptr && system->libraryInterface->QueryStatus() == 0;
}

int32_t GetSoundDeviceStatus(ISoundOutput* output) { return output == nullptr ? 3 : output->QueryDeviceState(); }

} // namespace quon
