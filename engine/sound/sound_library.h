#pragma once
// The sound library's system object as the rest of the program sees it: one process-wide
// pointer, an interface object with a status query, and an output object whose first
// operation answers 0 while it runs. The program installs a library at start-up; without one
// the game has no sound device and the application asks the window to close (code 3).
//
//   static quon::CSilentSoundLibrary s_library;          // runs without a device, status 0
//   quon::g_soundSystem = s_library.System();
//   if (!quon::IsSoundDeviceUsable()) ...                // missing library, interface or device

#include <cstdint>

namespace quon {

/// The sound library's interface object.
class ISoundLibraryInterface {
public:
    /// Operation 0: 0 while the sound device works.
    virtual int32_t QueryStatus() = 0;
    /// Updates listener `index` from `listener` (a listener record of the game's sound manager).
    virtual void UpdateListener(uint32_t index, uint32_t mask, const void* listener) {
        (void)index, (void)mask, (void)listener;
    }

protected:
    ~ISoundLibraryInterface() = default;
};

/// The sound library's output object.
class ISoundOutput {
public:
    /// Operation 0: 0 while the output runs.
    virtual int32_t QueryRunning() = 0;
    /// 3: no device object; 1 or 2: the device is not ready yet; 0: usable.
    virtual int32_t QueryDeviceState() = 0;

protected:
    ~ISoundOutput() = default;
};

/// The sound library's system object.
struct SSoundSystem {
    ISoundLibraryInterface* libraryInterface = nullptr;
    ISoundOutput* output = nullptr;
};

/// The installed sound library (null: none).
extern SSoundSystem* g_soundSystem;

/// Whether a library, its interface and a working device are present (status query 0).
bool IsSoundDeviceUsable();
/// 3 when no output object exists, else the output's device state.
int32_t GetSoundDeviceStatus(ISoundOutput* output);

/// A sound library without a device that plays nothing: its status query and output answer 0.
/// Headless runs and tests install it.
class CSilentSoundLibrary final : public ISoundLibraryInterface, public ISoundOutput {
public:
    CSilentSoundLibrary() {
        m_system.libraryInterface = this;
        m_system.output = this;
    }
    CSilentSoundLibrary(const CSilentSoundLibrary&) = delete;
    CSilentSoundLibrary& operator=(const CSilentSoundLibrary&) = delete;

    int32_t QueryStatus() override { return 0; }
    int32_t QueryRunning() override { return 0; }
    int32_t QueryDeviceState() override { return 0; }
    /// The system object to install in g_soundSystem.
    SSoundSystem* System() { return &m_system; }

private:
    SSoundSystem m_system;
};

} // namespace quon
