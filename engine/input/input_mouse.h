#pragma once
// CInputMouse: a mouse read as relative movement, with a cursor clamped to a rectangle.
//
//   CInputMouse* mouse = CreateInputMouse({0, 0, 1280, 720}, context);   // cursor at the centre
//   if (UpdateInputMouse(mouse)) DrawCursor(mouse->CursorX(), mouse->CursorY());
//
// A movement that would leave the rectangle becomes the distance to its edge, so the state
// always tells how far the cursor really moved.

#include "engine/input/input_device.h"

namespace jxgl {

/// A rectangle {x, y, width, height}.
struct SInputRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

class CInputMouse final : public CInputDevice {
public:
    bool IsConnected() const { return m_connected != 0; }
    const platform::input::MouseState& State() const { return m_state; }
    const platform::input::MouseState& PreviousState() const { return m_previous; }
    int32_t CursorX() const { return m_cursorX; }
    int32_t CursorY() const { return m_cursorY; }

private:
    friend CInputMouse* CreateInputMouse(const SInputRect& rect, const SInputContext& context);
    friend bool UpdateInputMouse(CInputMouse* mouse);
    using CInputDevice::CInputDevice;

    platform::input::MouseState m_previous;
    uint8_t m_connected = 0;
    platform::input::MouseState m_state;
    int32_t m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
    int32_t m_cursorX = 0, m_cursorY = 0;
};

/// Makes a mouse of the next attached pointer device not yet open, count 1; null when none
/// is free or 16 mice live.
CInputMouse* CreateInputMouse(const SInputRect& rect, const SInputContext& context);
/// Reads the frame's movement and moves the cursor; answers whether the mouse is connected.
bool UpdateInputMouse(CInputMouse* mouse);
/// The live mice.
const SInputDeviceList& InputMouseList();

} // namespace jxgl

using jxgl::CInputMouse;
using jxgl::CreateInputMouse;
using jxgl::UpdateInputMouse;
