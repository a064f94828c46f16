#pragma once
// Display modes and window modes: the eleven fixed resolutions, the monitor and display
// output found at start-up, and applying the configured window mode (window style and
// size, a graphics device set-up with the matching display and runtime records, the fall-back
// from exclusive full screen to a window, and the new size for the renderer and the
// screen layouts).
//
// Window modes (SRegistrySettings::WindowMode): 0 exclusive full screen; 1 a window whose
// back buffer has the monitor's size; 2 a window whose back buffer has the client size.
//
//   DetectMonitor(*g_appSettings);                       // once, during engine start-up
//   if (!ApplyDisplayMode(*g_appSettings, renderer)) ... // at start-up and on each reset request
//
// Everything works on SAppSettings and the registry settings record, calls the window
// system through settings.windowSystem and the process-wide graphics device. Main thread only.

#include "platform/window/window_system.h"

#include <cstdint>
#include <vector>

struct SAppSettings;
namespace jxgl {
class CGraphicsDevice;
}
namespace quon::impl_jxgl {
class CVantorRenderer;
}

/// Number of resolution indices (0 stands for no resolution).
inline constexpr uint32_t kResolutionCount = 11;

/// Width of a resolution index; any index outside 0..10 gives 1280.
uint32_t GetResolutionWidth(int32_t index);
/// Height of a resolution index; any index outside 0..10 gives 720.
uint32_t GetResolutionHeight(int32_t index);

/// Whether output 0 of adapter 0 offers a mode of exactly this size in the display format.
bool IsModeSupported(platform::IWindowSystem* windowSystem, uint32_t width, uint32_t height);

/// Rebuilds settings.modeTable from the resolution table; while windowed, entries that do
/// not fit the screen are made absent.
void RefreshModeTable(SAppSettings& settings);
/// Refreshes the table, then: windowed, whether some entry is at least this large;
/// exclusive full screen, whether some entry has exactly this size.
bool IsResolutionAvailable(SAppSettings& settings, uint32_t width, uint32_t height);
/// Whether a table entry is present and the screen is not both narrower and lower than it.
bool ModeFitsScreen(SAppSettings& settings, uint32_t index);

/// Finds the first monitor's display output and keeps it in settings (monitorOutput,
/// outputOnFirstAdapter, monitorRect); then lowers the configured resolution index until
/// it is available. Without a matching output nothing changes.
void DetectMonitor(SAppSettings& settings);
/// Searches every adapter's outputs for the one driving `monitorRect` that has modes in the
/// display format. Answers its mode list and fills the out values; an empty list (the outs
/// untouched) when there is none.
std::vector<platform::DisplayMode> FindMonitorOutput(platform::IWindowSystem& windowSystem,
                                                     const platform::Rect& monitorRect,
                                                     uint32_t& modeCount,
                                                     platform::OutputId& output,
                                                     uint8_t& onFirstAdapter);

/// Gives the window the style, menu and size of the current window mode, lowering the
/// configured resolution index to one that fits the screen when needed. Always 0.
uint32_t ApplyWindowStyle(SAppSettings& settings);
/// Sizes the window so its client area has this size (the window clamped to the screen)
/// and centres it; nothing for a zero size or in exclusive full screen.
void ResizeWindowToClient(SAppSettings& settings, uint32_t clientWidth, uint32_t clientHeight,
                          uint32_t flags);
/// Sets the graphics device up again for the configured resolution (the render size) and
/// the runtime record's back-buffer size, falling back from exclusive full screen to window
/// mode 2 when the device refuses; false when no set-up succeeded.
bool ResetGraphicsDevice(SAppSettings& settings);
/// Applies the configured window mode and resolution (the entry point). False when the
/// device could not be reset; isChangingMode is cleared on every return.
bool ApplyDisplayMode(SAppSettings& settings, quon::impl_jxgl::CVantorRenderer* renderer);
/// Records one frame that leaves the device without bindings of the old display (pixel
/// texture slot 0, the 32 vertex streams, the declaration and the index buffer), cleared
/// to opaque black with one clear command, and presents it. False when no frame begins.
bool RecordModeChangeFrame(jxgl::CGraphicsDevice& device, const SAppSettings& settings, uint32_t width,
                           uint32_t height);

/// The graphics frame of the application's frame loop, on the process-wide device: begins
/// it cleared to opaque black (colour, depth and stencil). False, with nothing recorded,
/// when there is no device or it has no display set up yet. Main thread only.
bool BeginDisplayFrame();
/// Ends the frame BeginDisplayFrame began (the overlay and the final blit) and presents it
/// to the window; false when no frame was begun.
bool EndDisplayFrame();
