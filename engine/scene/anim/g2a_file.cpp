// The G2A parser, its checks and the track samplers.

#include "engine/scene/anim/g2a_file.h"

#include "engine/core/math/trigonometry.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/file/stream/input_stream.h"

#include <cmath>
#include <cstring>
#include <new>

namespace jxgl {

namespace {

constexpr std::uint32_t kG2ARequester = 7;
// The largest block a G2A file may ask for; no animation comes near it.
constexpr std::uint64_t kMaxG2ABlock = std::uint64_t{256} << 20;
// Key tables up to this length are counted rather than searched.
constexpr std::uint32_t kCountedKeys = 32;

std::uint16_t U16(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint64_t Align(std::uint64_t v, std::uint64_t a) { return (v + a - 1) & ~(a - 1); }

bool ReadAll(IInputStream* stream, void* buffer, std::uint64_t bytes) {
    return bytes == 0 || stream->ReadBytes(buffer, 0, bytes) == bytes;
}

// Whether every track of every channel, its keys and its value records lie inside the data.
bool ChannelsInside(const SG2AHeader& h) {
    for (std::uint32_t c = 0; c < h.channelCount; ++c) {
        const std::uint32_t entry = h.channels[c];
        const std::uint32_t tracks = entry & 0xFu;
        if (tracks > 3) return false;
        std::uint64_t offset = std::uint64_t{entry >> 14} * 4u;
        for (std::uint32_t t = 0; t < tracks; ++t) {
            if (offset + 8 > h.trackBytes) return false;
            const std::uint32_t keys = U16(h.tracks + offset + 2);
            const std::uint64_t first = U32(h.tracks + offset + 4);
            if (keys == 0 || offset + 8 + 2 * std::uint64_t{keys} > h.trackBytes) return false;
            if (first + keys > h.valueCount) return false;
            offset += 8 + 4 * ((std::uint64_t{keys} + 1) / 2);
        }
    }
    return true;
}

} // namespace

void CG2AResource::OnFinalRelease() {
    IMemoryAllocator* allocator = m_allocator;
    void* block = m_block;
    this->~CG2AResource();
    allocator->Free(block);
}

CG2AResource* LoadG2A(IInputStream* stream, IMemoryAllocator* allocator) {
    if (stream == nullptr) return nullptr;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return nullptr;

    std::uint8_t head[32] = {};
    if (!ReadAll(stream, head, 8) || U32(head) != kG2AMagic) return nullptr;
    const std::uint32_t versionStep = U32(head + 4) - kG2AVersion0000;
    if ((versionStep & 0xFFu) != 0 || versionStep > 0x500u) return nullptr;
    const std::uint32_t major = versionStep >> 8;  // 0 .. 5
    const std::uint64_t bodyBytes = major >= 4 ? 24 : 20;
    if (!ReadAll(stream, head + 8, bodyBytes)) return nullptr;

    SG2AHeader h;
    std::memcpy(&h.rate, head + 12, 4);
    h.lastFrame = U16(head + 16);
    const std::uint16_t channelWord = U16(head + 18);
    if (major >= 3) {
        h.channelCount = channelWord >> 4;
        h.flagNibble = channelWord & 0xFu;
    } else {
        h.channelCount = channelWord;  // the whole word counts channels
    }
    h.limit = h.flagNibble != 0 ? 0x7FFFFFFF : 0;
    h.trackBytes = U32(head + 20);
    h.valueCount = U32(head + 24);
    if (major >= 4) {
        const std::uint16_t shapeWord = U16(head + 28);
        h.shapeValueCount = shapeWord & 0xFFu;
        h.shapeFlag = (shapeWord >> 8) & 1u;
    }

    const std::uint64_t channelsAt = Align(sizeof(CG2AResource), 16);
    const std::uint64_t tracksAt = channelsAt + 4 * std::uint64_t{h.channelCount};
    const std::uint64_t valuesAt = Align(tracksAt + h.trackBytes, 32);
    const std::uint64_t total = valuesAt + 32 * std::uint64_t{h.valueCount};
    if (total > kMaxG2ABlock) return nullptr;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(total, 32, SAllocTag{kG2ARequester, 0, nullptr}));
    if (block == nullptr) return nullptr;
    auto* resource = new (block) CG2AResource(allocator, block);
    h.channels = reinterpret_cast<const std::uint32_t*>(block + channelsAt);
    h.tracks = block + tracksAt;
    h.values = block + valuesAt;

    auto* channels = reinterpret_cast<std::uint32_t*>(block + channelsAt);
    bool ok = ReadAll(stream, channels, 4 * std::uint64_t{h.channelCount});
    if (ok && major < 5) {
        // Older files store each entry as two u16 {L, H}.
        for (std::uint32_t c = 0; c < h.channelCount; ++c) {
            const std::uint32_t low = channels[c] & 0xFFFFu;
            const std::uint32_t high = channels[c] >> 16;
            channels[c] = (high << 14) | (low & 0x3FFFu);
        }
    }
    ok = ok && ReadAll(stream, block + tracksAt, h.trackBytes) &&
         ReadAll(stream, block + valuesAt, 32 * std::uint64_t{h.valueCount});
    if (ok) {
        resource->Header() = h;
        ok = ChannelsInside(h);
    }
    if (!ok) {
        resource->~CG2AResource();
        allocator->Free(block);
        return nullptr;
    }
    resource->IncrementRefCount();
    return resource;
}

CG2AResource* LoadG2AData(IInputStream* stream, IMemoryAllocator* allocator) { return LoadG2A(stream, allocator); }

std::int64_t G2APosition(const SG2AHeader& header, float seconds) {
    const std::int64_t last = std::int64_t{header.lastFrame} << 16;
    if (!(seconds > 0.0f)) return 0;
    const double position = static_cast<double>(seconds) * header.rate * 65536.0;
    if (!(position < static_cast<double>(last))) return last;  // also a huge, infinite or NaN product
    return static_cast<std::int64_t>(position);
}

void DecodeG2AWord(std::uint64_t word, float out[3]) {
    // 2^(e - 15) for the 4-bit e, built from its bits: multiplying a 20-bit integer by a
    // power of two in the normal range is exact, so this is the value ldexp would give.
    const std::uint32_t scaleBits = (static_cast<std::uint32_t>(word >> 60) + 127u - 15u) << 23;
    float scale = 0.0f;
    std::memcpy(&scale, &scaleBits, 4);
    for (int i = 0; i < 3; ++i) {
        std::int32_t field = static_cast<std::int32_t>((word >> (40 - 20 * i)) & 0xFFFFFu);
        if ((field & 0x80000) != 0) field -= 0x100000;  // signed 20-bit
        out[i] = static_cast<float>(field) * scale;
    }
}

void G2AEvaluateTrack(const SG2AHeader& header, float out[3], std::uint32_t trackOffset, std::int64_t p) {
    const std::uint8_t* track = header.tracks + trackOffset;
    const std::uint32_t keys = U16(track + 2);
    const std::uint32_t first = U32(track + 4);
    const std::uint8_t* frames = track + 8;
    const std::int64_t frame = p >> 16;
    // The last key at or before the frame (0 before the first key).
    // Tracks of a channel key at unrelated frames, so a search that branches on the frames
    // mispredicts: a short table is counted outright, a longer one searched with selects.
    std::uint32_t lo = 0;
    if (keys <= kCountedKeys) {
        for (std::uint32_t k = 0; k < keys; ++k) lo += U16(frames + 2 * k) <= frame ? 1u : 0u;
    } else {
        std::uint32_t length = keys;
        while (length > 0) {
            const std::uint32_t half = length / 2;
            const bool right = U16(frames + 2 * (lo + half)) <= frame;
            lo = right ? lo + half + 1 : lo;
            length = right ? length - half - 1 : half;
        }
    }
    const std::uint32_t i = lo > 0 ? lo - 1 : 0;
    const std::int64_t start = U16(frames + 2 * i);
    const std::int64_t end = i + 1 < keys ? U16(frames + 2 * (i + 1)) : header.lastFrame;
    const std::int64_t span = (end - start) * 65536;  // 64-bit: no overflow
    // Equal keys (or a last frame at or before the key) give a zero span: the interval's start.
    const double u = span > 0 ? static_cast<double>(p - start * 65536) / static_cast<double>(span) : 0.0;
    const std::uint8_t* record = header.values + 32 * (std::uint64_t{first} + i);
    float w[4][3];
    for (int k = 0; k < 4; ++k) {
        std::uint64_t word = 0;
        std::memcpy(&word, record + 8 * k, 8);
        DecodeG2AWord(word, w[k]);
    }
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<float>(w[0][c] + u * (w[1][c] + u * (w[2][c] + u * w[3][c])));
    }
}

std::int32_t G2AChannelJointId(const SG2AHeader& header, std::uint32_t channel) {
    if (channel >= header.channelCount) return -1;
    return static_cast<std::int32_t>((header.channels[channel] >> 4) & 0x3FFu);
}

void RotationVectorToQuaternion(float out[4], const float v[3]) {
    const float theta = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    float s = 0.0f, c = 1.0f;
    SinCosApprox(theta * 0.5f, &s, &c);
    const float k = theta > quon::kAnimationTimeEpsilon ? s / theta : 0.5f;
    out[0] = v[0] * k;
    out[1] = v[1] * k;
    out[2] = v[2] * k;
    out[3] = c;
}

std::uint32_t G2ASampleChannel(const SG2AHeader& header, std::uint32_t channel, std::int64_t p, bool skipTranslation,
                               quon::ChannelSample* out) {
    if (channel >= header.channelCount) return 0;
    const std::uint32_t entry = header.channels[channel];
    const std::uint32_t tracks = entry & 0xFu;
    std::uint32_t offset = (entry >> 14) * 4;
    std::uint32_t mask = 0;
    std::uint32_t expected = 0;  // rotation, then translation, then scale, each optional
    for (std::uint32_t t = 0; t < tracks; ++t) {
        const std::uint32_t kind = U16(header.tracks + offset);
        if (kind < expected || kind > 2) break;
        float v[3];
        G2AEvaluateTrack(header, v, offset, p);
        if (kind == 0) {
            RotationVectorToQuaternion(out->rotation, v);
            mask |= quon::kSampleRotation;
        } else if (kind == 1) {
            if (!skipTranslation) {
                std::memcpy(out->translation, v, sizeof v);
                mask |= quon::kSampleTranslation;
            }
        } else {
            std::memcpy(out->scale, v, sizeof v);
            mask |= quon::kSampleScale;
        }
        expected = kind + 1;
        offset += 8 + 4 * ((U16(header.tracks + offset + 2) + 1u) / 2);
    }
    return mask;
}

bool G2ASampleBoneTranslation(const SG2AHeader& header, float out[4], std::uint32_t jointId, float seconds) {
    for (std::uint32_t c = 0; c < header.channelCount; ++c) {
        const std::uint32_t entry = header.channels[c];
        if (((entry >> 4) & 0x3FFu) != jointId) continue;
        std::uint32_t offset = (entry >> 14) * 4;
        for (std::uint32_t t = 0; t < (entry & 0xFu); ++t) {
            if (U16(header.tracks + offset) == 1) {
                G2AEvaluateTrack(header, out, offset, G2APosition(header, seconds));
                out[3] = 1.0f;
                return true;
            }
            offset += 8 + 4 * ((U16(header.tracks + offset + 2) + 1u) / 2);
        }
        return false;
    }
    return false;
}

void G2ASampleChannelToJoint(const SG2AHeader& header, quon::VectorSRT* out, std::uint32_t channel, std::int64_t p) {
    if (channel >= header.channelCount) return;
    const std::uint32_t entry = header.channels[channel];
    std::uint32_t remaining = entry & 0xFu;
    std::uint32_t offset = (entry >> 14) * 4;
    auto kindAt = [&] { return remaining > 0 ? std::int32_t{U16(header.tracks + offset)} : -1; };
    auto step = [&] {
        offset += 8 + 4 * ((U16(header.tracks + offset + 2) + 1u) / 2);
        --remaining;
    };
    if (kindAt() == 0) {
        float v[3];
        G2AEvaluateTrack(header, v, offset, p);
        float q[4];
        RotationVectorToQuaternion(q, v);
        out->rotation = {q[0], q[1], q[2], q[3]};
        step();
    } else {
        out->rotation = {1.0f, 1.0f, 1.0f, 0.0f};
    }
    if (kindAt() == 1) {
        float v[3];
        G2AEvaluateTrack(header, v, offset, p);
        out->position = {v[0], v[1], v[2], 1.0f};
        step();
    }
    if (kindAt() == 2) {
        float v[3];
        G2AEvaluateTrack(header, v, offset, p);
        out->scale.x = v[0];
        out->scale.y = v[1];
        out->scale.z = v[2];
    }
}

void G2ASampleFirstTrack(const SG2AHeader& header, float out[3], std::uint32_t channel, std::int64_t p) {
    if (channel >= header.channelCount || (header.channels[channel] & 0xFu) == 0) return;
    G2AEvaluateTrack(header, out, (header.channels[channel] >> 14) * 4, p);
}

} // namespace jxgl
