#pragma once
// The registry-backed settings of the game (display, quality, frame rate, movie, sound
// channels, confirm button), held in one record. LoadRegistrySettings fills it once at
// start-up, correcting invalid values and writing some missing ones back;
// SaveRegistrySettings writes it back. The values live under
// "Software\Brightmoor\IRONVALE SAGA\<sub-key>" of the settings store.

#include <cstdint>

namespace platform {
class ISettingsStore;
class IStore;
}

struct SRegistrySettings {
    uint32_t MovieMode = 0;
    uint32_t unstored[3] = {15, 15, 15};  ///< three values that have no registry counterpart
    uint32_t Resolution = 7;
    uint32_t WindowMode = 2;  ///< 0 exclusive full screen, 1 screen-sized window, 2 window
    uint32_t Setting = 2;     ///< quality preset 0..4; 4 is custom
    uint32_t Character = 2;
    uint32_t Fog = 0;
    uint32_t LOD = 2;
    uint32_t Texture = 1;
    uint32_t Shadow = 2;
    uint32_t Vsync = 1;       ///< 0 60 fps no vsync, 1 60, 2 30, 3 20 fps with vsync
    uint32_t DOF = 0;
    uint32_t FXAA = 0;
    uint32_t PARTICLE = 0;
    uint32_t OUTLINE = 1;
    uint32_t Decal = 0;
    uint32_t Grass = 1;
    uint32_t SSAO = 0;
    uint32_t Bloom = 0;
    uint32_t Terrain = 0;
    uint32_t SoundCh = 1;
    uint32_t DecideBt = 0;
};

/// The record (created with its defaults on first use).
SRegistrySettings& GetRegistrySettings();
/// Binds the settings store and the store platform the load and save use (process entry).
void BindRegistrySettings(platform::ISettingsStore* registry, platform::IStore* store);
/// Fills the record from the registry; see the source for the order and the corrections.
SRegistrySettings& LoadRegistrySettings();
/// Writes the record back.
void SaveRegistrySettings();
/// Creates or opens the sub-key and sets a DWORD value; true when set.
bool WriteRegistryDword(const char16_t* valueName, const char16_t* subKey, uint32_t value);
/// Applies a frame-rate setting 0..3; 4 or more is ignored.
void ApplyVsyncSetting(uint32_t value);
/// Applies a quality preset (5 or more counts as 2).
void ApplyGraphicsPreset(uint32_t preset);
