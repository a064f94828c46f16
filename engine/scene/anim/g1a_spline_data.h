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

#include "engine/scene/anim/model_animation.h"

#include <cstdint>

namespace quon {

/// A validated view of the spline channels of a G1A file.
class G1ASplineData {
public:
    /// Checks the block; false (and nothing bound) when any part lies outside it.
    bool Bind(const void* data, std::uint64_t size);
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

/// Curves a channel kind carries: 2 → 4, 4 → 7, 5 → 9, 6 → 10, 8 → 7, 101 → 8, 102 → 9,
/// 401 → 1, others 0.
std::uint32_t G1ACurveCountOfKind(std::int32_t kind);

} // namespace quon
