#pragma once
// The G2A animation file: per joint up to three tracks (rotation vector, translation, scale),
// each a list of u16 key frames with one cubic per key interval whose coefficients are packed
// 20-bit fixed-point 3-vectors with a 4-bit exponent. One parser serves the engine reader
// (LoadG2A) and the object-system loader; it accepts "0000" and "0100" to "0500", packs the
// older two-u16 channel entries, and checks every channel, track, key count and value index
// against the loaded block, so the samplers read nothing outside it.
//
//   jxgl::CG2AResource* g2a = jxgl::LoadG2A(&stream, allocator);
//   std::int64_t p = jxgl::G2APosition(g2a->GetHeader(), seconds);
//   quon::ChannelSample sample;
//   std::uint32_t mask = jxgl::G2ASampleChannel(g2a->GetHeader(), channel, p, false, &sample);
//
// Layout: "_A2G", version, u32 (not read), f32 rate, u16 last frame, u16 channel word (from
// "0300": bits 4..15 channel count, bits 0..3 flag nibble; before: the count), u32 track data
// bytes, u32 value record count, and for "0400"/"0500" a u16 shape word (low byte the shape
// value count, bit 8 a flag) and 2 spare bytes; then the channel table, the track data and
// the 32-byte value records. A packed channel entry: bits 0..3 track count, 4..13 joint id,
// 14..31 first track offset in 4-byte units. A track: u16 kind, u16 key count n, u32 first
// value record, n u16 key frames, padding to 4 bytes.

#include "engine/core/services/resource_base.h"
#include "engine/core/data/animation/model_animation.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {

class IInputStream;
class IMemoryAllocator;

/// "_A2G" as a little-endian word.
inline constexpr std::uint32_t kG2AMagic = 0x4732415Fu;
/// "0000" and "0500" as little-endian words.
inline constexpr std::uint32_t kG2AVersion0000 = 0x30303030u;
inline constexpr std::uint32_t kG2AVersion0500 = 0x30303530u;

/// What both loaders keep of a G2A file; the pointers point into the loaded block.
struct SG2AHeader {
    float rate = 0.0f;               ///< key frames per second
    std::uint16_t lastFrame = 0;
    std::uint16_t flagNibble = 0;
    std::uint16_t channelCount = 0;
    std::int32_t limit = 0;          ///< 0x7FFFFFFF when the flag nibble is not 0
    std::uint16_t shapeValueCount = 0;
    std::uint16_t shapeFlag = 0;     ///< bit 8 of the shape word
    const std::uint32_t* channels = nullptr;  ///< packed entries
    const std::uint8_t* tracks = nullptr;
    std::uint32_t trackBytes = 0;
    const std::uint8_t* values = nullptr;     ///< 32-byte records, 32-byte aligned
    std::uint32_t valueCount = 0;
};

/// A loaded G2A file: header and data in one block from its allocator.
class CG2AResource final : public CResource {
public:
    CG2AResource(IMemoryAllocator* allocator, void* block) : m_allocator(allocator), m_block(block) {}
    const SG2AHeader& GetHeader() const { return m_header; }
    SG2AHeader& Header() { return m_header; }
    /// Returns the block to its allocator.
    void OnFinalRelease() override;

private:
    IMemoryAllocator* m_allocator;
    void* m_block;
    SG2AHeader m_header;
};

/// Loads a G2A file; null on a bad magic or version, a short read, no memory, or a channel,
/// track, key or value index outside the file (nothing stays allocated then). A null
/// allocator means the engine's default allocator.
CG2AResource* LoadG2A(IInputStream* stream, IMemoryAllocator* allocator);

/// The object system's loader: the same parser and checks as LoadG2A; the data objects bind
/// the resource's header (encoding 2). Null on the same failures.
CG2AResource* LoadG2AData(IInputStream* stream, IMemoryAllocator* allocator);

/// The 16.16 play position of `seconds`: 0 for negative or NaN times, saturated at the last
/// frame.
std::int64_t G2APosition(const SG2AHeader& header, float seconds);
/// Evaluates the track at byte offset `trackOffset` of the track data at position p.
void G2AEvaluateTrack(const SG2AHeader& header, float out[3], std::uint32_t trackOffset, std::int64_t p);
/// The channel's tracks in the order rotation, translation, scale (each optional) written
/// into `out`; answers the SampleMask. With `skipTranslation` the translation is neither
/// written nor reported.
std::uint32_t G2ASampleChannel(const SG2AHeader& header, std::uint32_t channel, std::int64_t p, bool skipTranslation,
                               quon::ChannelSample* out);
/// The translation of the first channel of joint `jointId` at `seconds` (w = 1); false when
/// the joint has no channel or no translation track.
bool G2ASampleBoneTranslation(const SG2AHeader& header, float out[4], std::uint32_t jointId, float seconds);
/// The channel's first track, whatever its kind.
void G2ASampleFirstTrack(const SG2AHeader& header, float out[3], std::uint32_t channel, std::int64_t p);
/// Writes a channel into a joint record in the pose's order (scale, rotation, translation):
/// a first rotation track as a quaternion (a first track of another kind leaves the rotation
/// (1, 1, 1, 0), as stored data expects), then a translation track (w = 1), then a scale
/// track (w kept). A channel index past the count writes nothing.
void G2ASampleChannelToJoint(const SG2AHeader& header, quon::VectorSRT* out, std::uint32_t channel, std::int64_t p);
/// Joint id of a channel (bits 4..13); -1 past the count.
std::int32_t G2AChannelJointId(const SG2AHeader& header, std::uint32_t channel);
/// (v sin(θ/2)/θ, cos(θ/2)) for θ = |v|; (v/2, cos(θ/2)) for θ at most 1.1920929e-5.
void RotationVectorToQuaternion(float out[4], const float v[3]);
/// One packed coefficient word as a 3-vector.
void DecodeG2AWord(std::uint64_t word, float out[3]);

} // namespace jxgl
