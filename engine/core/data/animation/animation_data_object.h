#pragma once
// Animation data objects: the key-framed animation of a model, a camera or a shape. Each
// holds one bound data block in one of three encodings and answers the animation interface
// on it (the model class is an IModelAnimationDataObject; the camera and shape classes have
// their own smaller tables).
//
//   quon::impl_jxgl::CG1AModelAnimationDataObject object;
//   object.SetOptionFlag(option);                   // bits 0..29; bit 0 skips translation
//   object.Bind(file->data, size, false, false);    // spline curves (a G1A file image)
//   if (object.IsValid(nullptr, pose, 0.0f)) object.SampleChannel(0, t, &sample);
//   object.Bind(nullptr, false);                    // detached again
//
// Encoding word (model and shape): bit 31 set by flag A of the last bind, bit 30 by flag B;
// bits 30..31 select the encoding (0 spline curves = a G1A file image, bit 30 a key table,
// bit 31 alone a loaded G2A header); bit 0 skips translation in the samplers; the other bits
// hold the option flag. Camera objects keep neither the option flag nor the bind flags.
//
// Header word: bits 0..14 track count (joint range), bit 15 valid, bits 16..30 channel count,
// bit 31 data flag. Binding checks the block against its encoding through the animation
// runtime (SetAnimationDataRuntime); a block that does not hold, or no runtime, leaves the
// object not valid, and a not-valid object samples and applies nothing.

#include "engine/core/data/animation/model_animation.h"

#include <cstdint>

namespace quon {

struct CObjectRecord;

/// TypeInfo::Resource::JXGL::G1AFile, the resource type of G1A animation files.
inline constexpr std::uint32_t kG1AFileTypeHash = 0x11E9C0D6u;

/// What a loaded G1A file resource is (16 bytes): the data, the OID bind table the file names,
/// and how the data was produced.
struct SG1AFileResource {
    const void* data = nullptr;  ///< mode 0: a G1A file image; 2: a key table; others: a G2A header
    std::uint32_t oidHash = 0;   ///< the resource's "OIDResourceNameHash"
    std::uint32_t mode = 0;      ///< 0 the file as read; 1 G2A data; 2 converted with flag B; others flag A
};
static_assert(sizeof(SG1AFileResource) == 16, "the G1A file record is 16 bytes");

namespace impl_jxgl {

/// Bits of the encoding word.
inline constexpr std::uint32_t kAnimationFlagA = 0x80000000u;
inline constexpr std::uint32_t kAnimationFlagB = 0x40000000u;
inline constexpr std::uint32_t kAnimationSkipTranslation = 0x1u;
/// Bits of the header word.
inline constexpr std::uint32_t kAnimationHeaderValid = 0x8000u;
inline constexpr std::uint32_t kAnimationHeaderDataFlag = 0x80000000u;

/// The three channel encodings.
enum class EAnimationEncoding : std::uint8_t { Spline = 0, KeyTable = 1, G2A = 2 };
/// The three kinds of data object.
enum class EAnimationDataKind : std::uint8_t { Model, Camera, Shape };

/// The bound block and the two words every data object keeps.
class CG1AAnimationDataObjectBase {
public:
    /// The bound data, or null.
    const void* GetData() const { return m_data; }
    /// Bytes of the bound data (0 when unbound).
    std::uint64_t GetDataSize() const { return m_size; }
    /// The encoding word (see the file comment).
    std::uint32_t GetFlags() const { return m_flags; }
    /// The header word (see the file comment).
    std::uint32_t GetHeaderWord() const { return m_header; }
    /// The encoding the last bind chose (from bits 30..31 of the encoding word).
    EAnimationEncoding GetEncoding() const { return m_encoding; }
    std::uint32_t ChannelCount() const { return (m_header >> 16) & 0x7FFFu; }
    std::uint32_t TrackCount() const { return m_header & 0x7FFFu; }
    bool DataFlag() const { return (m_header & kAnimationHeaderDataFlag) != 0; }
    bool Valid() const { return (m_header & kAnimationHeaderValid) != 0; }
    /// The play length in seconds the last bind found (0 unbound).
    float BoundLength() const { return m_length; }
    /// Run before destruction; nothing to do for animation data.
    void OnRelease() {}

protected:
    CG1AAnimationDataObjectBase() = default;
    ~CG1AAnimationDataObjectBase() = default;
    /// Attaches `data` of `size` bytes (null detaches) for an object of `kind` in `encoding`.
    void BindBlock(EAnimationDataKind kind, EAnimationEncoding encoding, const void* data, std::uint64_t size);

    const void* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_header = kAnimationHeaderDataFlag;
    float m_length = 0.0f;
    EAnimationEncoding m_encoding = EAnimationEncoding::Spline;
};

/// Animation of a model's joints.
class CG1AModelAnimationDataObject final : public IModelAnimationDataObject, public CG1AAnimationDataObjectBase {
public:
    /// Stores `option` in bits 0..30 of the encoding word.
    void SetOptionFlag(std::uint32_t option) { m_flags = (m_flags & kAnimationFlagA) | (option & ~kAnimationFlagA); }
    /// Attaches `data` (null detaches) with flag A, keeping flag B.
    void Bind(const void* data, bool flagA) { Bind(data, 0, flagA, (m_flags & kAnimationFlagB) != 0); }
    /// Attaches `data` with both flags.
    void Bind(const void* data, bool flagA, bool flagB) { Bind(data, 0, flagA, flagB); }
    /// Attaches `data` of `size` bytes (0: as the block's own header says) with both flags.
    void Bind(const void* data, std::uint64_t size, bool flagA, bool flagB);

    std::uint32_t GetChannelCount(float) override { return ChannelCount(); }
    std::uint32_t GetTrackCount(float) override { return TrackCount(); }
    bool GetDataFlag() override { return DataFlag(); }
    bool IsValid(CTaskContext*, ModelLocalPose*, float) override { return Valid(); }
    std::int32_t GetChannelJointId(std::uint32_t channel, float time) override;
    std::uint32_t SampleChannel(std::uint32_t channel, float time, ChannelSample* out) override;
    void Apply(CTaskContext* context, ModelLocalPose* pose, float weight, float time, float loopStart,
               std::int32_t loopCount, bool runJointLinks, IApplyHook* hook, const void* extra) override;
};

/// Animation of a camera: eye and target curves (spline curves only).
class CG1ACameraAnimationDataObject final : public CG1AAnimationDataObjectBase {
public:
    virtual ~CG1ACameraAnimationDataObject() = default;
    /// Camera data keeps no option flag.
    void SetOptionFlag(std::uint32_t) {}
    /// Attaches `data` (null detaches); the flag is not kept.
    void Bind(const void* data, bool /*flagA*/) { Bind(data, std::uint64_t{0}); }
    /// Attaches `data` of `size` bytes (0: as the G1A header says).
    void Bind(const void* data, std::uint64_t size) {
        BindBlock(EAnimationDataKind::Camera, EAnimationEncoding::Spline, data, size);
        length = m_length;
    }

    virtual std::uint32_t GetChannelCount(float) { return ChannelCount(); }
    virtual std::uint32_t GetTrackCount(float) { return TrackCount(); }
    virtual bool GetDataFlag() { return DataFlag(); }
    virtual bool IsValid() { return Valid(); }
    /// The joint id of channel i; -1 past the count.
    virtual std::int32_t GetChannelJointId(std::uint32_t channel, float time);
    /// Camera curves (kinds 101 and 102): eye as translation, the look rotation, the eye to
    /// target distance as scale x, curves 6 to 8 as scale y, extra and scale z.
    virtual std::uint32_t SampleChannel(std::uint32_t channel, float time, ChannelSample* out);
    virtual void Reserved() {}

    /// Whether the view camera playing the event is in mode 1 with flag bit 9 (the event
    /// step tells the data every frame it plays it).
    void SetViewModeOne(bool on) { viewModeOne = on; }
    bool IsViewModeOne() const { return viewModeOne; }

    float length = 0.0f;  ///< play length in seconds
    bool viewModeOne = false;
};

/// Animation of a shape's blend weights.
class CG1AShapeAnimationDataObject final : public CG1AAnimationDataObjectBase {
public:
    virtual ~CG1AShapeAnimationDataObject() = default;
    void SetOptionFlag(std::uint32_t option) { m_flags = (m_flags & kAnimationFlagA) | (option & ~kAnimationFlagA); }
    void Bind(const void* data, bool flagA) { Bind(data, 0, flagA, (m_flags & kAnimationFlagB) != 0); }
    void Bind(const void* data, bool flagA, bool flagB) { Bind(data, 0, flagA, flagB); }
    /// Attaches `data` of `size` bytes with both flags; shape data is never a key table: G2A
    /// when flag A is set, else spline curves.
    void Bind(const void* data, std::uint64_t size, bool flagA, bool flagB);

    virtual std::uint32_t GetChannelCount(float) { return ChannelCount(); }
    virtual std::uint32_t GetTrackCount(float) { return TrackCount(); }
    virtual bool GetDataFlag() { return DataFlag(); }
    virtual bool IsValid() { return Valid(); }
    virtual std::int32_t GetChannelJointId(std::uint32_t channel, float time);
    /// Shapes have no joint parts: always 0.
    virtual std::uint32_t SampleChannel(std::uint32_t, float, ChannelSample*) { return 0; }
    virtual void Reserved() {}
    /// When valid, pushes a request {clamped time, `record` with one reference} onto the
    /// pose's shape request list.
    virtual void QueueShapeEvaluation(CTaskContext* context, ModelLocalPose* pose, float time, CObjectRecord* record);
    /// The shape set this animation drives (-1 when unbound).
    virtual std::int32_t GetShapeSetId();
    /// Writes channel i's values at `time` into `out` (room floats); answers how many.
    virtual std::uint32_t EvaluateShapeWeights(float* out, std::uint32_t channel, float time, std::uint32_t room);

    /// The shape values a channel carries: byte 15 of a G1A image, the low byte of a G2A
    /// header's shape value field (the same number as GetShapeSetId; 0 unbound).
    std::uint32_t GetValueCount() {
        const std::int32_t id = GetShapeSetId();
        return id > 0 ? static_cast<std::uint32_t>(id) & 0xFFu : 0u;
    }
    /// EvaluateShapeWeights under its sampling name.
    std::uint32_t SampleValue(float* out, std::uint32_t channel, float time, std::uint32_t capacity) {
        return EvaluateShapeWeights(out, channel, time, capacity);
    }

    float length = 0.0f;  ///< play length in seconds
};

/// The binding entry points the creating type infos use: model data reads a G2A header when
/// `useG2A` is set and `useKeyTable` clear, a key table when `useKeyTable` is set, spline
/// curves otherwise; shape data never reads a key table; camera data only spline curves.
inline void BindModelData(CG1AModelAnimationDataObject* object, const void* block, bool useG2A, bool useKeyTable) {
    object->Bind(block, 0, useG2A, useKeyTable);
}
inline void BindShapeData(CG1AShapeAnimationDataObject* object, const void* block, bool useG2A) {
    object->Bind(block, 0, useG2A, false);
}
inline void BindCameraData(CG1ACameraAnimationDataObject* object, const void* block) {
    object->Bind(block, std::uint64_t{0});
}
/// The encoding word's option bits (bit 31 kept).
inline void SetFlags(CG1AModelAnimationDataObject* object, std::uint32_t bits) { object->SetOptionFlag(bits); }
inline void SetFlags(CG1AShapeAnimationDataObject* object, std::uint32_t bits) { object->SetOptionFlag(bits); }
/// Sets the play length in seconds.
inline void SetLength(CG1AModelAnimationDataObject* object, float seconds) { object->length = seconds; }

} // namespace impl_jxgl
} // namespace quon
