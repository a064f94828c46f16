// Motion noise set files (see motion_noise_writer.h).

#include "tools/anim/motion_noise_writer.h"

#include <algorithm>

namespace tools {

namespace motion_noise_writer {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFFu);
    PutU16(out, v >> 16);
}

} // namespace motion_noise_writer

std::vector<uint8_t> WriteMotionNoiseSets(const std::vector<NoiseSet>& sets, const NoiseCountOverrides& overrides) {
    using namespace motion_noise_writer;
    std::vector<std::vector<uint8_t>> bodies;
    uint32_t items = 0, keys = 0, largest = 0;
    for (const NoiseSet& set : sets) {
        std::vector<uint8_t> body;
        for (const NoiseItem& item : set.items) {
            PutU16(body, item.id);
            body.push_back(static_cast<uint8_t>(item.keys.size()));
            for (const NoiseKey& key : item.keys) {
                body.push_back(static_cast<uint8_t>(key.a));
                body.push_back(static_cast<uint8_t>(key.kind));
                PutU32(body, key.value[0]);
                PutU32(body, key.value[1]);
            }
            ++items;
            keys += static_cast<uint32_t>(item.keys.size());
        }
        largest = std::max<uint32_t>(largest, static_cast<uint32_t>(body.size()));
        bodies.push_back(std::move(body));
    }
    std::vector<uint8_t> out(24, 0);  // the first header and bytes 0..7 of the count header
    PutU16(out, static_cast<uint32_t>(sets.size()));
    PutU16(out, overrides.items.value_or(static_cast<uint16_t>(items)));
    PutU16(out, overrides.keys.value_or(static_cast<uint16_t>(keys)));
    PutU16(out, overrides.largestBody.value_or(static_cast<uint16_t>(largest)));
    for (std::size_t i = 0; i < sets.size(); ++i) {
        PutU16(out, sets[i].id);
        PutU16(out, static_cast<uint32_t>(bodies[i].size()));
        PutU16(out, static_cast<uint32_t>(sets[i].items.size()));
        out.insert(out.end(), bodies[i].begin(), bodies[i].end());
    }
    return out;
}

} // namespace tools
