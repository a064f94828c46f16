#pragma once
// Key-table animation data: every channel's curves as keys evenly spaced in frames, one
// channel kind for the whole block (the model layouts of the spline format). Bind checks the
// header, every channel record and every channel's values against the block once; sampling
// then reads only what Bind accepted.
//
//   quon::KeyTableData table;
//   if (table.Bind(block, size)) {
//       quon::ChannelSample sample;
//       std::uint32_t mask = table.SampleChannel(0, 0.5f, false, &sample);
//   }
//
// Layout (little-endian, offsets from the block start):
//   +0  f32 rate (frames per second)      +4  u16 channel kind     +6  u16 frame count
//   +8  u16 channel count                 +10 u16 step (frames between keys)
//   +12 u16 shape set id                  +14 u16 root mode (1: root motion)
//   +16 u32 channel records offset        +20 u32 value data offset (bytes)
//   +24 u32 value count (f32 values)      +28 u32 block size in bytes
// A channel record is ten u32 words: the joint id, the index of the channel's first value,
// then eight words kept for tools. A channel has K = frame count / step + 1 keys (at frames
// 0, step, 2 step, ...); its values are key-major: value[first + key × curves + curve], with
// the curve count of the channel kind. Between two keys a curve is linear; past the last
// key it holds the last value.

#include "engine/core/data/animation/model_animation.h"

#include <cstdint>

namespace quon {

/// Byte size of the key-table header and of one channel record.
inline constexpr std::uint32_t kKeyTableHeaderBytes = 32;
inline constexpr std::uint32_t kKeyTableRecordBytes = 40;

/// A validated view of a key-table block.
class KeyTableData {
public:
    /// Checks the block (`size` 0: as its size field says); false (nothing bound) when any
    /// part lies outside it, the rate is not a positive finite number or the step is 0.
    bool Bind(const void* data, std::uint64_t size);
    /// Takes a block that Bind accepted before (no checks).
    void AttachChecked(const void* data, std::uint64_t size);

    float GetRate() const;
    std::uint32_t GetFrameCount() const;
    std::uint32_t GetChannelCount() const;
    std::int32_t GetChannelKind() const;
    std::uint32_t GetStep() const;
    std::uint16_t GetShapeSetId() const;
    bool GetRootMode() const;
    /// The block's size as checked.
    std::uint64_t GetSize() const { return m_size; }
    /// Keys per channel.
    std::uint32_t GetKeyCount() const { return GetFrameCount() / GetStep() + 1; }
    /// frame count / rate.
    float GetLength() const { return static_cast<float>(GetFrameCount()) / GetRate(); }

    /// The joint id of channel i; -1 past the count.
    std::int32_t GetChannelJointId(std::uint32_t channel) const;
    /// Curve k of channel i at key `key` plus `offset` frames (linear toward the next key).
    float EvaluateKeyTableCurve(std::uint32_t channel, std::uint32_t curve, std::uint32_t key, float offset) const;
    /// Curve k of channel i at `time` seconds: frames f = time × rate (clamped to the frame
    /// count; NaN counts as 0), key e = floor(f + 0.001) / step, offset max(0, f − step e).
    float EvaluateCurve(std::uint32_t channel, std::uint32_t curve, float time) const;
    /// Samples a model channel by the block's kind; answers the SampleMask.
    std::uint32_t SampleChannel(std::uint32_t channel, float time, bool skipTranslation, ChannelSample* out) const;

private:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
};

} // namespace quon
