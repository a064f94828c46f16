#pragma once
// The sound library as the rest of the program sees it (the process-wide system object with
// its status query), over a manager made from a configuration bank. The status query follows
// the manager's ready check (0 once the output runs), the device state the polled output
// status (0 usable, 1 device invalid, 3 no output).
//
//   static quon::CJxsl2SoundLibrary s_sound;
//   if (s_sound.Start(configBytes, factory, &why)) quon::g_soundSystem = s_sound.System();
//   ...
//   quon::g_soundSystem = nullptr;
//   s_sound.Stop();
#include "engine/sound/core/output/output_graph.h"
#include "engine/sound/sound_library.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quon {

class Jxsl2HlManager;
class IJxsl2Allocator;

class CJxsl2SoundLibrary final : public ISoundLibraryInterface, public ISoundOutput {
public:
    CJxsl2SoundLibrary();
    ~CJxsl2SoundLibrary();
    CJxsl2SoundLibrary(const CJxsl2SoundLibrary&) = delete;
    CJxsl2SoundLibrary& operator=(const CJxsl2SoundLibrary&) = delete;

    /// Lays the library heaps and creates the manager on `config` (a configuration bank) with
    /// the output engine `factory` makes; false with the reason in `why`.
    bool Start(const std::vector<std::uint8_t>& config, Jxsl2AudioEngineFactory factory, std::string* why);
    /// Destroys the manager and its heaps.
    void Stop();

    int32_t QueryStatus() override;
    int32_t QueryRunning() override;
    int32_t QueryDeviceState() override;
    SSoundSystem* System() { return &m_system; }
    /// The output engine's backend ("offline", "FAudio"), or "none".
    std::string BackendName();
    Jxsl2HlManager* Manager() { return m_manager; }

private:
    SSoundSystem m_system;
    std::vector<std::byte> m_memory;
    IJxsl2Allocator* m_heaps[3] = {};
    Jxsl2HlManager* m_manager = nullptr;
};

} // namespace quon
