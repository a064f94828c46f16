#pragma once
// A checked view of G1A spline data: the channel table and the cubic curves of each channel
// record, with the samplers the animation data objects use. Bind checks every table entry,
// record, curve pair, segment count and offset against the block once; sampling then reads
// only what Bind accepted.
//
//   quon::G1ASplineData data;
//   if (data.Bind(g1a->GetData(), g1a->GetSize())) {
//       quon::ChannelSample sample;
//       std::uint32_t mask = data.SampleChannel(0, 0.5f, false, &sample);
//   }
//
// Layout (offsets from the file start): s32 k at 32; the channel table at 32 + 16 k: u16
// channel count, u16 joint range, then per channel {u32 joint id, s32 record offset in 16-byte
// units from the table}. A record: s32 kind, then per curve {s32 segment count n, s32 block
// offset o in 16-byte units from the record}; the block holds n × (a, b, c, d) and then the n
// ascending segment end times.

#include "engine/core/data/animation/model_animation.h"

#include <cstdint>

namespace quon {

/// A validated view of the spline channels of a G1A file.
class G1ASplineData {
public:
    /// Checks the block; false (and nothing bound) when any part lies outside it.
    bool Bind(const void* data, std::uint64_t size);
    /// Takes a block that Bind accepted before (no checks: only for such blocks).
    void AttachChecked(const void* data, std::uint64_t size);
    /// Whether Bind accepted a block.
    bool IsBound() const { return m_data != nullptr; }

    std::uint32_t GetChannelCount() const { return m_channelCount; }
    std::uint32_t GetJointRange() const { return m_jointRange; }
    /// The joint id of channel i (the word at index 9 + 2 i + 4 k); -1 past the count.
    std::int32_t GetChannelJointId(std::uint32_t channel) const;
    /// The channel record's kind; 0 past the count.
    std::int32_t GetChannelKind(std::uint32_t channel) const;
    /// Curve k of a channel at time t (seconds); 0 for a curve the kind does not carry.
    float EvaluateCurve(std::uint32_t channel, std::uint32_t curve, float time) const;
    /// Samples a model channel (kinds 2, 4, 5, 6, 8); answers the SampleMask. With
    /// `skipTranslation` kinds 4 and 6 neither write nor report translation.
    std::uint32_t SampleChannel(std::uint32_t channel, float time, bool skipTranslation, ChannelSample* out) const;
    /// Samples a camera channel (kinds 101 and 102; others 0): the eye as translation, the
    /// look rotation toward the target, the eye-to-target distance as scale x, curve 6 as
    /// scale y, curve 7 as the extra value and, for kind 102, curve 8 as scale z. An eye on
    /// its target gives no turn (the identity) instead of NaN.
    std::uint32_t SampleCameraChannel(std::uint32_t channel, float time, ChannelSample* out) const;
    /// Byte 13 bit 6: root-motion mode.
    bool GetRootMode() const;
    /// Byte 15: the shape set id (also the shape value count).
    std::uint8_t GetShapeSetId() const;
    /// The low 4 bits of byte 13 equal to 1: the data flag.
    bool GetDataFlag() const;

private:
    const std::uint8_t* Record(std::uint32_t channel) const;

    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_tableOffset = 0;
    std::uint32_t m_channelCount = 0;
    std::uint32_t m_jointRange = 0;
};

/// Four curve values as a unit quaternion; all four within 1.1920929e-5 of 0 give w = 1.
void WriteCurveRotation(const float v[4], ChannelSample* out);
/// Euler angles (x, y, z) as the rotation of a sample.
void WriteEulerRotation(float x, float y, float z, ChannelSample* out);

/// The model channel layouts by kind, shared by every curve format: 2 rotation; 4 rotation
/// and translation; 5 scale, Euler rotation, translation (always all three); 6 scale,
/// rotation, translation; 8 scale and rotation. `curve(k)` gives curve k at the sample time.
/// With `skipTranslation` kinds 4 and 6 neither write nor report translation.
template <class Curve>
std::uint32_t SampleModelChannelKind(std::int32_t kind, Curve&& curve, bool skipTranslation, ChannelSample* out) {
    auto scale = [&](std::uint32_t first) {
        for (std::uint32_t i = 0; i < 3; ++i) out->scale[i] = curve(first + i);
    };
    auto translation = [&](std::uint32_t first) {
        for (std::uint32_t i = 0; i < 3; ++i) out->translation[i] = curve(first + i);
    };
    auto rotation = [&](std::uint32_t first) {
        const float v[4] = {curve(first), curve(first + 1), curve(first + 2), curve(first + 3)};
        WriteCurveRotation(v, out);
    };
    switch (kind) {
    case 2:
        rotation(0);
        return kSampleRotation;
    case 4:
        rotation(0);
        if (skipTranslation) return kSampleRotation;
        translation(4);
        return kSampleRotation | kSampleTranslation;
    case 5:
        scale(0);
        WriteEulerRotation(curve(3), curve(4), curve(5), out);
        translation(6);
        return kSampleScale | kSampleRotation | kSampleTranslation;
    case 6:
        scale(0);
        rotation(3);
        if (skipTranslation) return kSampleScale | kSampleRotation;
        translation(7);
        return kSampleScale | kSampleRotation | kSampleTranslation;
    case 8:
        scale(0);
        rotation(3);
        return kSampleScale | kSampleRotation;
    default:
        return 0;
    }
}

/// Curves a channel kind carries: 2 → 4, 4 → 7, 5 → 9, 6 → 10, 8 → 7, 101 → 8, 102 → 9,
/// 401 → 1, others 0.
std::uint32_t G1ACurveCountOfKind(std::int32_t kind);

} // namespace quon
