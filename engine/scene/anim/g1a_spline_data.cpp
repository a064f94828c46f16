// G1A spline channels: binding checks and sampling.

#include "engine/scene/anim/g1a_spline_data.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/math/vector_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quon {

namespace {

// Channels and segments a block may name; anything larger cannot fit a real file.
constexpr std::int64_t kMaxTableUnits = 1 << 24;
// The most curves a model channel kind carries (kind 6).
constexpr std::uint32_t kMaxModelCurves = 10;
// Segment tables up to this length are counted rather than searched.
constexpr std::int32_t kCountedSegments = 32;

std::int32_t ReadS32(const std::uint8_t* p) {
    std::int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint16_t ReadU16(const std::uint8_t* p) {
    std::uint16_t v = 0;
    std::memcpy(&v, p, 2);
    return v;
}

float ReadF32(const std::uint8_t* p) {
    float v = 0.0f;
    std::memcpy(&v, p, 4);
    return v;
}

// Whether [offset, offset + bytes) lies inside a block of `size` bytes.
bool Inside(std::int64_t offset, std::int64_t bytes, std::uint64_t size) {
    return offset >= 0 && bytes >= 0 && static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(bytes) <= size;
}

} // namespace

void WriteCurveRotation(const float v[4], ChannelSample* out) {
    const float e = kAnimationTimeEpsilon;
    if (std::fabs(v[0]) <= e && std::fabs(v[1]) <= e && std::fabs(v[2]) <= e && std::fabs(v[3]) <= e) {
        out->rotation[0] = v[0];
        out->rotation[1] = v[1];
        out->rotation[2] = v[2];
        out->rotation[3] = 1.0f;
        return;
    }
    const float inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    for (int i = 0; i < 4; ++i) out->rotation[i] = v[i] * inverse;
}

void WriteEulerRotation(float x, float y, float z, ChannelSample* out) {
    const jxgl::S_FLOAT_VECTOR4 angles{x, y, z, 0.0f};
    jxgl::S_FLOAT_VECTOR4 q;
    jxgl::QuaternionFromEuler(&q, &angles);
    out->rotation[0] = q.x;
    out->rotation[1] = q.y;
    out->rotation[2] = q.z;
    out->rotation[3] = q.w;
}

std::uint32_t G1ACurveCountOfKind(std::int32_t kind) {
    switch (kind) {
    case 2: return 4;
    case 4: return 7;
    case 5: return 9;
    case 6: return 10;
    case 8: return 7;
    case 101: return 8;
    case 102: return 9;
    case 401: return 1;
    default: return 0;
    }
}

bool G1ASplineData::Bind(const void* data, std::uint64_t size) {
    m_data = nullptr;
    m_channelCount = 0;
    m_jointRange = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes == nullptr || size < 48) return false;
    const std::int32_t k = ReadS32(bytes + 32);
    if (k < 0 || k > kMaxTableUnits) return false;
    const std::int64_t table = 32 + 16 * static_cast<std::int64_t>(k);
    if (!Inside(table, 4, size)) return false;
    const std::uint32_t channels = ReadU16(bytes + table);
    if (!Inside(table + 4, 8 * static_cast<std::int64_t>(channels), size)) return false;
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::int32_t recordUnits = ReadS32(bytes + table + 4 + 8 * c + 4);
        const std::int64_t record = table + 16 * static_cast<std::int64_t>(recordUnits);
        if (recordUnits < 0 || !Inside(record, 4, size)) return false;
        const std::uint32_t curves = G1ACurveCountOfKind(ReadS32(bytes + record));
        if (!Inside(record + 4, 8 * static_cast<std::int64_t>(curves), size)) return false;
        for (std::uint32_t curve = 0; curve < curves; ++curve) {
            const std::int32_t n = ReadS32(bytes + record + 4 + 8 * curve);
            const std::int32_t blockUnits = ReadS32(bytes + record + 8 + 8 * curve);
            if (n < 1 || n > kMaxTableUnits || blockUnits < 0) return false;
            if (!Inside(record + 16 * static_cast<std::int64_t>(blockUnits), 20 * static_cast<std::int64_t>(n), size)) {
                return false;
            }
        }
    }
    m_data = bytes;
    m_size = size;
    m_tableOffset = static_cast<std::uint64_t>(table);
    m_channelCount = channels;
    m_jointRange = ReadU16(bytes + table + 2);
    return true;
}

const std::uint8_t* G1ASplineData::Record(std::uint32_t channel) const {
    if (m_data == nullptr || channel >= m_channelCount) return nullptr;
    const std::int32_t units = ReadS32(m_data + m_tableOffset + 4 + 8 * channel + 4);
    return m_data + m_tableOffset + 16 * static_cast<std::uint64_t>(units);
}

std::int32_t G1ASplineData::GetChannelJointId(std::uint32_t channel) const {
    if (m_data == nullptr || channel >= m_channelCount) return -1;
    return ReadS32(m_data + m_tableOffset + 4 + 8 * channel);
}

std::int32_t G1ASplineData::GetChannelKind(std::uint32_t channel) const {
    const std::uint8_t* record = Record(channel);
    return record != nullptr ? ReadS32(record) : 0;
}

namespace {

// Where curve `curve` of a bound channel record (checked by Bind) stands at `time`: its
// segment's four coefficients and the parameter u in that segment. The segment is the count of
// end times at most `time`, limited to n - 1.
struct SCurvePoint {
    const std::uint8_t* coefficients;
    float u;
};

SCurvePoint FindCurvePoint(const std::uint8_t* record, std::uint32_t curve, float time) {
    const std::int32_t n = ReadS32(record + 4 + 8 * curve);
    const std::uint8_t* block = record + 16 * static_cast<std::uint64_t>(ReadS32(record + 8 + 8 * curve));
    const std::uint8_t* ends = block + 16 * static_cast<std::uint64_t>(n);
    // Curves of a channel end their segments at unrelated times, so a search that branches
    // on the times mispredicts: a short table is counted outright (no branches at all), a
    // longer one searched with selects, in steps that depend only on n.
    std::int32_t lo = 0;
    if (n <= kCountedSegments) {
        for (std::int32_t i = 0; i < n; ++i) lo += ReadF32(ends + 4 * i) <= time ? 1 : 0;
    } else {
        std::int32_t length = n;
        while (length > 0) {
            const std::int32_t half = length / 2;
            const bool right = ReadF32(ends + 4 * (lo + half)) <= time;
            lo = right ? lo + half + 1 : lo;
            length = right ? length - half - 1 : half;
        }
    }
    const std::int32_t s = std::min(lo, n - 1);
    const float start = s > 0 ? ReadF32(ends + 4 * (s - 1)) : 0.0f;
    const float span = ReadF32(ends + 4 * s) - start;
    // Equal end times (or a first end time of 0) would divide by zero: the segment starts there.
    const float u = span > 0.0f ? (time - start) / span : 0.0f;
    return SCurvePoint{block + 16 * static_cast<std::uint64_t>(s), u};
}

float CurveValue(const SCurvePoint& p) {
    const std::uint8_t* c = p.coefficients;
    return ((ReadF32(c) * p.u + ReadF32(c + 4)) * p.u + ReadF32(c + 8)) * p.u + ReadF32(c + 12);
}

} // namespace

float G1ASplineData::EvaluateCurve(std::uint32_t channel, std::uint32_t curve, float time) const {
    const std::uint8_t* record = Record(channel);
    if (record == nullptr || curve >= G1ACurveCountOfKind(ReadS32(record))) return 0.0f;
    return CurveValue(FindCurvePoint(record, curve, time));
}

std::uint32_t G1ASplineData::SampleChannel(std::uint32_t channel, float time, bool skipTranslation,
                                           ChannelSample* out) const {
    // The record is found once; every curve its kind carries is located first, then
    // evaluated (independent curves: their searches, divisions and polynomials overlap), then
    // the sample is put together.
    const std::uint8_t* record = Record(channel);
    if (record == nullptr) return 0;
    const std::int32_t kind = ReadS32(record);
    const std::uint32_t curves = G1ACurveCountOfKind(kind);
    if (curves > kMaxModelCurves) return 0;  // camera and value kinds: not model channels
    SCurvePoint points[kMaxModelCurves];
    for (std::uint32_t k = 0; k < curves; ++k) points[k] = FindCurvePoint(record, k, time);
    float values[kMaxModelCurves] = {};
    for (std::uint32_t k = 0; k < curves; ++k) values[k] = CurveValue(points[k]);
    return SampleModelChannelKind(kind, [&](std::uint32_t k) { return values[k]; }, skipTranslation, out);
}

void G1ASplineData::AttachChecked(const void* data, std::uint64_t size) {
    m_data = static_cast<const std::uint8_t*>(data);
    m_size = size;
    m_tableOffset = 32 + 16 * static_cast<std::uint64_t>(ReadS32(m_data + 32));
    m_channelCount = ReadU16(m_data + m_tableOffset);
    m_jointRange = ReadU16(m_data + m_tableOffset + 2);
}

std::uint32_t G1ASplineData::SampleCameraChannel(std::uint32_t channel, float time, ChannelSample* out) const {
    const std::int32_t kind = GetChannelKind(channel);
    if (kind != 101 && kind != 102) return 0;
    float curve[9] = {};
    for (std::uint32_t k = 0; k < G1ACurveCountOfKind(kind); ++k) curve[k] = EvaluateCurve(channel, k, time);
    const float d[3] = {curve[3] - curve[0], curve[4] - curve[1], curve[5] - curve[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out->translation[0] = curve[0];
    out->translation[1] = curve[1];
    out->translation[2] = curve[2];
    if (distance > 0.0f && std::isfinite(distance)) {
        // The look rotation of forward f with the up that the pitch and yaw of f give.
        const jxgl::S_FLOAT_VECTOR4 f{d[0] / distance, d[1] / distance, d[2] / distance, 0.0f};
        const float pitch = std::asin(std::clamp(f.y, -1.0f, 1.0f));
        const float yaw = std::atan2(f.x, f.z);
        jxgl::S_FLOAT_VECTOR4 up{-std::sin(pitch) * std::sin(yaw), std::cos(pitch), -std::sin(pitch) * std::cos(yaw),
                                 0.0f};
        jxgl::NormalizeVector3KeepW(&up, &up);
        jxgl::S_FLOAT_MATRIX44 look;
        jxgl::BuildBasisFromDirection(&look, &f, &up);
        jxgl::S_FLOAT_VECTOR4 q;
        jxgl::QuaternionFromMatrix(&q, &look);
        jxgl::NormalizeQuaternion(&q, &q);
        out->rotation[0] = q.x;
        out->rotation[1] = q.y;
        out->rotation[2] = q.z;
        out->rotation[3] = q.w;
    } else {
        // Eye on the target: no direction to look along, so no turn.
        out->rotation[0] = out->rotation[1] = out->rotation[2] = 0.0f;
        out->rotation[3] = 1.0f;
    }
    out->scale[0] = distance;
    out->scale[1] = curve[6];
    out->extra = curve[7];
    if (kind == 102) {
        out->scale[2] = curve[8];
        return 0x7FFu;
    }
    return 0x5FFu;
}

bool G1ASplineData::GetRootMode() const { return m_data != nullptr && (m_data[13] & 0x40u) != 0; }

std::uint8_t G1ASplineData::GetShapeSetId() const { return m_data != nullptr ? m_data[15] : 0; }

bool G1ASplineData::GetDataFlag() const { return m_data != nullptr && (m_data[13] & 0x0Fu) == 1; }

} // namespace quon
