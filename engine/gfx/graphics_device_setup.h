#pragma once
// The display code's name for the record the graphics device is created and set up from
// (g_appSettings->deviceSetup): the device's creation record, whose runtime part Setup
// takes at every mode change.

#include "engine/gfx/device/lifetime/device_params.h"

namespace jxgl {

/// The application's set-up record: the device's creation record, field for field (a
/// struct of its own so that headers can declare it ahead).
struct SGraphicsDeviceSetup : DeviceCreateParams {};

} // namespace jxgl
