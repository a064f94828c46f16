// The input device layer (keyboard device creation and release).

#include "app/input_devices.h"

#include <algorithm>

CInputDeviceLayer* g_inputDeviceLayer = nullptr;

bool CreateKeyboardDevice(CKeyboardDevice* keyboard, platform::WindowHandle window, void* directInput) {
    if (keyboard == nullptr || directInput == nullptr) return false;
    keyboard->window = window;
    keyboard->directInput = directInput;
    keyboard->hasDevice = true;
    keyboard->valid = 0;
    std::fill(std::begin(keyboard->state), std::end(keyboard->state), uint8_t{0});
    ++keyboard->creations;
    return true;
}

void ReleaseKeyboardDevice(CKeyboardDevice* keyboard) {
    if (keyboard == nullptr || !keyboard->hasDevice) return;
    keyboard->hasDevice = false;
    keyboard->window = nullptr;
    keyboard->valid = 0;
}
