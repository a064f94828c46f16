#pragma once
// A small builder-made motion cartridge for the resource tests: one motion (id 10, key 7)
// launching three shots, two of effect `effect` and one of `effect + 1`, and one raw byte.

#include "tools/anim/motion_cartridge_writer.h"

#include <cstdint>
#include <vector>

namespace test {

inline std::vector<uint8_t> SmallCartridge(int16_t effect) {
    tools::MotionCartridgeSpec spec;
    tools::CartridgeMotion motion;
    motion.id = 10;
    motion.key = 7;
    motion.shotCount = 3;
    spec.motions = {motion};
    spec.shots = {tools::ShotRecord(effect, 6000, false), tools::ShotRecord(effect, 6000, false),
                  tools::ShotRecord(static_cast<int16_t>(effect + 1), 6000, false)};
    spec.shotVariantCounts = {0, 0, 0};
    spec.rawTable = {1};
    spec.rawPayload = {0xEE};
    return tools::BuildMotionCartridge(spec);
}

} // namespace test
