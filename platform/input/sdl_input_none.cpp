// The desktop input system of a build without SDL2: none; the caller uses the headless one.

#include "platform/input/input_system.h"

#include "platform/base/log.h"

namespace platform::input {

std::unique_ptr<IInputSystem> CreateSdlInput() {
    Log(LogLevel::Warning, "input (desktop): this build has no SDL2; no devices can be read");
    return nullptr;
}

} // namespace platform::input
