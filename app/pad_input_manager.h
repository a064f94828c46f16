#pragma once
// CPadInputManager: turns the input devices into the per-player pad state that game and
// UI code read. One manager exists for the process, published through a process-wide
// pointer once the global systems start-up created it.
//
// Today it holds its option bytes; the window procedure reads the menu-mode byte to leave
// the mouse free in a windowed game while menus are up. The player records and the
// per-frame update grow here.
//
//   if (g_padInputManager != nullptr && g_padInputManager->menuMode) ...

#include <cstdint>

class CPadInputManager {
public:
    uint32_t confirmButton = 0x200000;  ///< pad bit of the confirm button
    uint32_t cancelButton = 0x400000;   ///< pad bit of the cancel button
    uint8_t flowBytes[2] = {0, 0};      ///< written by the game flow
    uint8_t keyMapping = 0;             ///< 1: the function bits are filled
    uint8_t analogMapping = 1;          ///< 1: the analog outputs are filled
    uint8_t transitionByte = 1;         ///< set by game-flow transitions
    uint8_t menuMode = 1;               ///< 1 while menu input rules apply
    uint8_t stopRequest = 0;            ///< 1 for one frame stops all vibration
};

/// The process-wide manager; null before the global systems start-up created it.
extern CPadInputManager* g_padInputManager;
