#pragma once
// CScreenLayout: one loaded screen layout of the game UI. The screen-layout runtime grows
// here; today a layout keeps the screen size it was last adapted to, which the layout
// manager hands it after every display mode change.
//
//   CScreenLayout layout;
//   layout.AdaptToScreenSize(1920, 1080);

#include <cstdint>

class CScreenLayout {
public:
    /// Lays the layout out again for a screen of this size (pixels).
    void AdaptToScreenSize(uint32_t width, uint32_t height) {
        m_screenWidth = width;
        m_screenHeight = height;
        ++m_adaptCount;
    }
    uint32_t ScreenWidth() const { return m_screenWidth; }
    uint32_t ScreenHeight() const { return m_screenHeight; }
    /// How many times the layout was adapted.
    uint32_t AdaptCount() const { return m_adaptCount; }

private:
    uint32_t m_screenWidth = 0;
    uint32_t m_screenHeight = 0;
    uint32_t m_adaptCount = 0;
};
