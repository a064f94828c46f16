#pragma once
// CPadInputManager: turns the input devices (input_devices.h) into the per-player pad state
// that game and UI code read. For each of the two local players an SPlayerPad holds sixteen
// physical button bits (held, pressed, released, pressed-or-repeated), four stick values, the
// game functions those buttons stand for and two vibration channels. Once per frame the game
// flow calls UpdatePlayerPads and then MapPadFunctions; the manager decides which device each
// player uses.
//
//   CreatePadInput();                                   // global systems start-up
//   UpdatePlayerPads(g_padInputManager);                // every frame
//   MapPadFunctions(g_padInputManager);
//   if (g_padInputManager->players[0].pressed & kPadBitA) ...
//   g_padInputManager->players[0].vibrationTimer[0] = 30; // half a second of rumble
//
// What the manager reads of the save data, the data tables, the UI and the online game comes
// through SPadInputSources (null entries read as absent). The window procedure reads the
// menu-mode byte to free the cursor of a windowed game while menus are up.

#include <cstdint>

struct CInputDeviceLayer;

/// Physical button bits of SPlayerPad, in function-mapping order (entries 0..15).
inline constexpr uint32_t kPadBitBack = 0x1, kPadBitLeftThumb = 0x2, kPadBitRightThumb = 0x4, kPadBitStart = 0x8,
                          kPadBitUp = 0x10, kPadBitRight = 0x20, kPadBitDown = 0x40, kPadBitLeft = 0x80,
                          kPadBitLeftTrigger = 0x10000, kPadBitRightTrigger = 0x20000,
                          kPadBitLeftShoulder = 0x40000, kPadBitRightShoulder = 0x80000, kPadBitY = 0x100000,
                          kPadBitB = 0x200000, kPadBitA = 0x400000, kPadBitX = 0x800000;
/// The sixteen bits by entry.
inline constexpr uint32_t kPadEntryBits[16] = {0x1,     0x2,     0x4,     0x8,      0x10,     0x20,
                                               0x40,    0x80,    0x10000, 0x20000,  0x40000,  0x80000,
                                               0x100000, 0x200000, 0x400000, 0x800000};

/// One player's pad state.
struct SPlayerPad {
    uint64_t functions = 0;       ///< bit f: function f pressed; bit 32 + f: held
    int32_t analog[4] = {127, 127, 127, 127};  ///< right X, right Y, left X, left Y after options
    uint32_t held = 0;
    uint32_t pressed = 0;
    uint32_t released = 0;
    uint32_t pulse = 0;           ///< pressed plus repeat pulses
    uint32_t holdTimer[16] = {};  ///< 1/60 s units
    uint32_t repeatTimer[16] = {};
    int32_t stick[4] = {127, 127, 127, 127};  ///< 0..255, right X, right Y, left X, left Y; Y up = 0
    uint8_t previousStick[4] = {};
    uint32_t vibrationTimer[2] = {};  ///< 1/60 s units
    uint8_t vibrationStrength[2] = {};
    uint8_t active = 0;           ///< the player has a device this frame
    uint8_t connected = 0;        ///< the player had a device in the previous frame
};

/// A player's pad configuration as the save data keeps it.
struct SPadConfig {
    int32_t functions[16];        ///< function number per physical entry; -1 unbound
    uint8_t bytes[4];             ///< bytes 64..67: byte 65 = 1 inverts right Y, 66 = 1 right X
};

/// What the manager reads of other systems; a null entry reads as absent.
struct SPadInputSources {
    /// Whether the save data exists (key mapping and the inversion options need it).
    bool (*saveDataExists)() = nullptr;
    /// Player `player`'s pad configuration, or null.
    const SPadConfig* (*padConfig)(int32_t player) = nullptr;
    /// First byte of row `row` (0..15) of the keyboard's function table (data table 26).
    bool (*keyboardFunction)(uint32_t row, int8_t* function) = nullptr;
    /// The UI and online-battle conditions under which every vibration stops.
    bool (*vibrationStopCondition)() = nullptr;
    /// Whether the first game view lets the mouse steer the camera (mode 0, flag bit 21).
    bool (*mouseSteersView)() = nullptr;
};

class CPadInputManager {
public:
    SPlayerPad players[2];
    uint32_t confirmButton = 0x200000;  ///< pad bit of the confirm button
    uint32_t cancelButton = 0x400000;   ///< pad bit of the cancel button
    uint8_t flowBytes[2] = {0, 0};      ///< written by the game flow
    uint8_t keyMapping = 0;             ///< 1: the function bits are filled
    uint8_t analogMapping = 1;          ///< 1: the analog outputs are filled
    uint8_t transitionByte = 1;         ///< set by game-flow transitions
    uint8_t menuMode = 1;               ///< 1 while menu input rules apply
    uint8_t stopRequest = 0;            ///< 1 for one frame stops all vibration
    SPadInputSources sources;
};

/// The process-wide manager; null before CreatePadInput.
extern CPadInputManager* g_padInputManager;

/// Creates the manager (when none exists) and the input device layer, starts the devices,
/// resets both players and sets confirm and cancel from the registry's confirm setting.
void CreatePadInput();
/// Shuts the devices down and frees the layer and the manager.
void DestroyPadInput();
/// One frame: reads the devices, assigns them to the players and updates the pad records,
/// the repeats and the vibration.
void UpdatePlayerPads(CPadInputManager* manager);
/// Fills the function bits and the analog outputs of the active players.
void MapPadFunctions(CPadInputManager* manager);
/// Clears a player's buttons, timers, sticks and vibration (the active, connected and
/// previous-stick bytes stay).
void ResetPlayerPad(CPadInputManager* manager, int32_t player);
/// Silences player 0 or 1, or both for any other value.
void StopPadVibration(CPadInputManager* manager, int32_t player);
/// Sends the player's two channels to the device and counts their timers down.
void UpdatePadVibration(CPadInputManager* manager, int32_t player);
/// Centres a stick (values 0..255, 127 centre) whose distance from the centre is below 64.
void ApplyStickDeadZone(int32_t& x, int32_t& y);
/// Chooses the players' devices into the layer's assignment record.
void AssignPadDevices(CInputDeviceLayer* layer);
