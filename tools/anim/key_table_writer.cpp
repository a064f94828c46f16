// Key-table animation data for fixtures (see key_table_writer.h).

#include "tools/anim/key_table_writer.h"

#include <cstring>

namespace tools {

namespace key_table_writer {

template <class T>
void Put(std::vector<std::uint8_t>* out, std::size_t at, T value) {
    std::memcpy(out->data() + at, &value, sizeof value);
}

} // namespace key_table_writer

std::uint32_t KeyTableKeyCount(const KeyTableSpec& spec) {
    return spec.step == 0 ? 0 : spec.frameCount / spec.step + 1u;
}

std::vector<std::uint8_t> WriteKeyTable(const KeyTableSpec& spec) {
    using key_table_writer::Put;
    constexpr std::size_t kHeader = 32;
    constexpr std::size_t kRecord = 40;
    std::size_t valueCount = 0;
    for (const KeyTableChannel& c : spec.channels) valueCount += c.values.size();
    const std::size_t records = kHeader;
    const std::size_t values = records + kRecord * spec.channels.size();
    std::vector<std::uint8_t> out(values + 4 * valueCount, 0);
    Put(&out, 0, spec.rate);
    Put(&out, 4, spec.kind);
    Put(&out, 6, spec.frameCount);
    Put(&out, 8, static_cast<std::uint16_t>(spec.channels.size()));
    Put(&out, 10, spec.step);
    Put(&out, 12, spec.shapeSetId);
    Put(&out, 14, spec.rootMode);
    Put(&out, 16, static_cast<std::uint32_t>(records));
    Put(&out, 20, static_cast<std::uint32_t>(values));
    Put(&out, 24, static_cast<std::uint32_t>(valueCount));
    Put(&out, 28, static_cast<std::uint32_t>(out.size()));
    std::size_t first = 0;
    for (std::size_t c = 0; c < spec.channels.size(); ++c) {
        Put(&out, records + kRecord * c, spec.channels[c].jointId);
        Put(&out, records + kRecord * c + 4, static_cast<std::uint32_t>(first));
        for (float v : spec.channels[c].values) {
            Put(&out, values + 4 * first, v);
            ++first;
        }
    }
    return out;
}

} // namespace tools
