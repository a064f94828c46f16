#pragma once
// The input device layer: the keyboard, the joysticks and the mouse that the pad code
// reads into one pad model. The layer object is published through a process-wide pointer
// by the pad code and lives from its creation to the end of the game.
//
// Today the layer holds the keyboard device, which the window procedure releases and makes
// again after the window was cancelled out of exclusive full screen:
//
//   ReleaseKeyboardDevice(layer->keyboard);
//   CreateKeyboardDevice(layer->keyboard, settings.hWnd, settings.directInput);
//
// Creation only records the window and the input interface it is bound to; reading the
// keys grows here.

#include "platform/window/window_system.h"

#include <cstdint>

/// The keyboard device of the input layer.
struct CKeyboardDevice {
    uint8_t valid = 0;          ///< 1 after a successful read this frame
    uint8_t state[256] = {};    ///< current key state, bit 7 = down
    bool hasDevice = false;     ///< the system device exists (CreateKeyboardDevice succeeded)
    platform::WindowHandle window = nullptr;  ///< window the device is bound to
    void* directInput = nullptr;              ///< input interface the device came from
    uint32_t creations = 0;     ///< successful CreateKeyboardDevice calls on this object
};

/// The input device layer (the fields the shell uses).
struct CInputDeviceLayer {
    CKeyboardDevice* keyboard = nullptr;  ///< owned; null before InitInputDevices
};

/// The process-wide input device layer; null before the pad code created it.
extern CInputDeviceLayer* g_inputDeviceLayer;

/// Binds the keyboard to the window through the input interface and clears its key state.
/// False (nothing bound) without a keyboard object or without an input interface.
bool CreateKeyboardDevice(CKeyboardDevice* keyboard, platform::WindowHandle window, void* directInput);

/// Releases the keyboard's system device, if it has one; the object itself stays.
void ReleaseKeyboardDevice(CKeyboardDevice* keyboard);
