// Mice (input_mouse.h).

#include "engine/input/input_mouse.h"

#include "platform/os/sync/critical_section.h"

#include <algorithm>
#include <new>

namespace jxgl {
namespace {

SInputDeviceList g_mouseList;

bool MouseStateIsQuiet(const platform::input::MouseState& s) {
    return s.dx == 0 && s.dy == 0 && s.dz == 0 && s.buttons[0] == 0 && s.buttons[1] == 0 && s.buttons[2] == 0 &&
           s.buttons[3] == 0;
}

// The movement that keeps `cursor` inside [low, high].
int32_t ClampMouseMovement(int32_t cursor, int32_t movement, int32_t low, int32_t high) {
    const int64_t target = int64_t{cursor} + movement;
    if (target > high) return high - cursor;
    if (target < low) return low - cursor;
    return movement;
}

} // namespace

const SInputDeviceList& InputMouseList() { return g_mouseList; }

CInputMouse* CreateInputMouse(const SInputRect& rect, const SInputContext& context) {
    platform::input::IInputSystem* system = context.system;
    if (system == nullptr || !system->HasDeviceInterface()) return nullptr;
    platform::os::CriticalSection& lock = COsObject::CountLock();
    lock.Enter();
    auto* mouse = static_cast<CInputMouse*>(CInputDevice::CreateFromSystem(
        g_mouseList, system, platform::input::DeviceKind::Mouse, sizeof(CInputMouse),
        [&](void* memory, const platform::input::DeviceIdentity&) {
            auto* made = new (memory) CInputMouse(g_mouseList, system);
            made->m_minX = rect.x;
            made->m_minY = rect.y;
            made->m_maxX = rect.x + rect.width;
            made->m_maxY = rect.y + rect.height;
            made->m_cursorX = std::clamp(rect.x + rect.width / 2, made->m_minX, std::max(made->m_minX, made->m_maxX));
            made->m_cursorY = std::clamp(rect.y + rect.height / 2, made->m_minY, std::max(made->m_minY, made->m_maxY));
            return made;
        }));
    lock.Leave();
    return mouse;
}

bool UpdateInputMouse(CInputMouse* mouse) {
    if (mouse == nullptr) return false;
    platform::input::IInputSystem* system = mouse->m_system;
    const int32_t poll = system->Poll(mouse->m_device);
    platform::input::MouseState state;
    if (poll < 0 || !system->ReadMouse(mouse->m_device, state)) {
        system->Acquire(mouse->m_device);
        mouse->m_connected = 0;
        return false;
    }
    const bool wasQuiet = MouseStateIsQuiet(mouse->m_state);
    mouse->m_previous = mouse->m_state;
    mouse->m_state = state;
    // A poll with nothing new after a quiet frame, and a quiet read again: nobody is there.
    mouse->m_connected = (poll == platform::input::kPollNoEffect && wasQuiet && MouseStateIsQuiet(state)) ? 0 : 1;
    mouse->m_state.dx = ClampMouseMovement(mouse->m_cursorX, state.dx, mouse->m_minX, mouse->m_maxX);
    mouse->m_state.dy = ClampMouseMovement(mouse->m_cursorY, state.dy, mouse->m_minY, mouse->m_maxY);
    mouse->m_cursorX += mouse->m_state.dx;
    mouse->m_cursorY += mouse->m_state.dy;
    return mouse->m_connected != 0;
}

} // namespace jxgl
