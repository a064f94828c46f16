// Key-table animation data: checks and sampling.

#include "engine/scene/anim/key_table_data.h"

#include "engine/scene/anim/g1a_spline_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quon {

namespace key_table_data {

template <class T>
T Read(const std::uint8_t* p) {
    T v{};
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace key_table_data

using key_table_data::Read;

bool KeyTableData::Bind(const void* data, std::uint64_t size) {
    m_data = nullptr;
    m_size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr) return false;
    if (size == 0) size = Read<std::uint32_t>(bytes + 28);
    if (size < kKeyTableHeaderBytes) return false;
    const float rate = Read<float>(bytes);
    const std::uint32_t step = Read<std::uint16_t>(bytes + 10);
    const std::uint32_t channels = Read<std::uint16_t>(bytes + 8);
    // A zero step would divide; a rate that is not positive and finite gives no length.
    if (!(rate > 0.0f) || !std::isfinite(rate) || step == 0 || channels > 0x7FFFu) return false;
    const std::uint64_t records = Read<std::uint32_t>(bytes + 16);
    const std::uint64_t values = Read<std::uint32_t>(bytes + 20);
    const std::uint64_t valueCount = Read<std::uint32_t>(bytes + 24);
    if (records + std::uint64_t{kKeyTableRecordBytes} * channels > size) return false;
    if (values + 4 * valueCount > size || values % 4 != 0) return false;
    const std::uint64_t keys = Read<std::uint16_t>(bytes + 6) / step + 1;
    const std::uint64_t curves = G1ACurveCountOfKind(Read<std::int16_t>(bytes + 4));
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::uint64_t first = Read<std::uint32_t>(bytes + records + kKeyTableRecordBytes * c + 4);
        if (first + keys * curves > valueCount) return false;
    }
    m_data = bytes;
    m_size = size;
    return true;
}

void KeyTableData::AttachChecked(const void* data, std::uint64_t size) {
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = size;
}

float KeyTableData::GetRate() const { return Read<float>(m_data); }
std::uint32_t KeyTableData::GetFrameCount() const { return Read<std::uint16_t>(m_data + 6); }
std::uint32_t KeyTableData::GetChannelCount() const { return m_data != nullptr ? Read<std::uint16_t>(m_data + 8) : 0; }
std::int32_t KeyTableData::GetChannelKind() const { return Read<std::int16_t>(m_data + 4); }
std::uint32_t KeyTableData::GetStep() const { return Read<std::uint16_t>(m_data + 10); }
std::uint16_t KeyTableData::GetShapeSetId() const { return Read<std::uint16_t>(m_data + 12); }
bool KeyTableData::GetRootMode() const { return Read<std::uint16_t>(m_data + 14) == 1; }

std::int32_t KeyTableData::GetChannelJointId(std::uint32_t channel) const {
    if (channel >= GetChannelCount()) return -1;
    return Read<std::int32_t>(m_data + Read<std::uint32_t>(m_data + 16) + kKeyTableRecordBytes * channel);
}

float KeyTableData::EvaluateKeyTableCurve(std::uint32_t channel, std::uint32_t curve, std::uint32_t key,
                                          float offset) const {
    const std::uint32_t curves = G1ACurveCountOfKind(GetChannelKind());
    if (channel >= GetChannelCount() || curve >= curves) return 0.0f;
    const std::uint32_t keys = GetKeyCount();
    key = std::min(key, keys - 1);
    const std::uint8_t* record = m_data + Read<std::uint32_t>(m_data + 16) + kKeyTableRecordBytes * channel;
    const std::uint8_t* values = m_data + Read<std::uint32_t>(m_data + 20);
    const std::uint64_t first = Read<std::uint32_t>(record + 4);
    const float v0 = Read<float>(values + 4 * (first + std::uint64_t{key} * curves + curve));
    if (key + 1 >= keys) return v0;
    const float v1 = Read<float>(values + 4 * (first + std::uint64_t{key + 1} * curves + curve));
    const float u = std::clamp(offset / static_cast<float>(GetStep()), 0.0f, 1.0f);
    return v0 + (v1 - v0) * u;
}

float KeyTableData::EvaluateCurve(std::uint32_t channel, std::uint32_t curve, float time) const {
    // Clamping to the frame count keeps huge or NaN times inside the key range.
    const float frames = std::clamp(std::isnan(time) ? 0.0f : time * GetRate(), 0.0f,
                                    static_cast<float>(GetFrameCount()));
    const std::uint32_t step = GetStep();
    const std::uint32_t key = static_cast<std::uint32_t>(std::floor(frames + 0.001f)) / step;
    const float offset = std::max(0.0f, frames - static_cast<float>(step * key));
    return EvaluateKeyTableCurve(channel, curve, key, offset);
}

std::uint32_t KeyTableData::SampleChannel(std::uint32_t channel, float time, bool skipTranslation,
                                          ChannelSample* out) const {
    if (channel >= GetChannelCount()) return 0;
    return SampleModelChannelKind(
        GetChannelKind(), [&](std::uint32_t k) { return EvaluateCurve(channel, k, time); }, skipTranslation, out);
}

} // namespace quon
