#pragma once
// The record the graphics device is created and re-created from. The application fills
// one (g_appSettings->deviceSetup) and the engine start-up another; the device copies the
// device block (values 21 to 41) whenever it is created or reset with the record.
//
// Most values are the device's own; fields are named by their position in the record
// where nothing outside the device gives them a meaning.

#include <cstdint>

namespace platform {
struct OutputId;
}

namespace jxgl {

/// Values 21 to 41 of the set-up record: what a create or reset copies.
struct SGraphicsDeviceBlock {
    uint64_t value21 = 0;
    uint32_t value22 = 4;
    uint32_t value23 = 1024;
    uint32_t value24 = 16;
    uint32_t value25 = 0x400000;
    uint32_t value26 = 0x40000;
    uint32_t value27 = 32;
    uint32_t value28 = 128;
    uint32_t value29 = 3;
    uint32_t value30 = 0x10000;
    uint32_t value31 = 8;
    uint32_t value32 = 1024;
    uint16_t value33 = 0;
    uint8_t value34 = 0;
    uint32_t value35 = 0;
    uint8_t windowed = 1;            ///< value 36: 1 unless the device runs in exclusive full screen
    uint8_t value37 = 0;
    uint8_t value38 = 0;
    /// Value 39: the output used in exclusive full screen; null otherwise. Points at an
    /// output id owned by the display code.
    const platform::OutputId* fullscreenOutput = nullptr;
    uint32_t value40 = 0;
    /// Value 41 (40 bytes); its last two words are the display width and height.
    uint32_t value41[8] = {};
    uint32_t displayWidth = 0;
    uint32_t displayHeight = 0;
};
static_assert(sizeof(uint32_t) * 10 == 40, "value 41 is 40 bytes");

/// The whole set-up record (43 values) with its defaults.
struct SGraphicsDeviceSetup {
    uint64_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 32;
    uint32_t value4to7[4] = {100, 100, 100, 100};
    uint64_t value8to10[3] = {};
    uint32_t value11 = 1;
    uint64_t value12 = 0;
    uint32_t value13 = 0;
    uint8_t value14 = 0;
    uint64_t value15 = 0;
    uint32_t value16 = 0;
    uint64_t value17to20[4] = {};
    SGraphicsDeviceBlock block;      ///< values 21 to 41
    uint8_t value42 = 0;
    uint64_t value43 = 0;
};

} // namespace jxgl
