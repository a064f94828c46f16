#pragma once
// Animation data objects: the key-framed animation of a model, a camera or a shape, as G1A
// data the animation players read. The object only holds the bound data and a flag word;
// the players (animation subsystem) interpret both.
//
//   quon::impl_jxgl::CG1AModelAnimationDataObject object;
//   object.SetOptionFlag(option);               // bits 0..30; bit 31 stays
//   object.Bind(file->data, false, true);       // converted data: flag B (bit 30)
//   object.Bind(nullptr, false);                // detached again
//
// Flag word: bit 31 set by flag A of the last bind, bit 30 by flag B (model and shape
// only); the other bits hold the option flag. Camera objects keep neither the option flag
// nor the bind flags.

#include <cstdint>

namespace quon {

/// TypeInfo::Resource::JXGL::G1AFile, the resource type of G1A animation files.
inline constexpr std::uint32_t kG1AFileTypeHash = 0x11E9C0D6u;

/// What a loaded G1A file resource is: the G1A data first, then how it was produced.
struct SG1AFileResource {
    const void* data = nullptr;  ///< laid out as a G1A file
    std::uint32_t mode = 0;      ///< 0 the file as read; 2 converted with flag B; others flag A
};

namespace impl_jxgl {

/// Bits of the flag word.
inline constexpr std::uint32_t kAnimationFlagA = 0x80000000u;
inline constexpr std::uint32_t kAnimationFlagB = 0x40000000u;

/// The part the three classes share: the bound data and the flag word.
class CG1AAnimationDataObjectBase {
public:
    /// The bound G1A data, or null.
    const void* GetData() const { return m_data; }
    /// The flag word (see the file comment).
    std::uint32_t GetFlags() const { return m_flags; }
    /// Run before destruction; nothing to do for G1A data.
    void OnRelease() {}

protected:
    CG1AAnimationDataObjectBase() = default;
    ~CG1AAnimationDataObjectBase() = default;

    const void* m_data = nullptr;
    std::uint32_t m_flags = 0;
};

/// Animation of a model's bones.
class CG1AModelAnimationDataObject : public CG1AAnimationDataObjectBase {
public:
    /// Stores `option` in bits 0..30 of the flag word.
    void SetOptionFlag(std::uint32_t option) { m_flags = (m_flags & kAnimationFlagA) | (option & ~kAnimationFlagA); }
    /// Attaches `data` (null detaches) with flag A.
    void Bind(const void* data, bool flagA) { Bind(data, flagA, (m_flags & kAnimationFlagB) != 0); }
    /// Attaches `data` (null detaches) with both flags.
    void Bind(const void* data, bool flagA, bool flagB);
};

/// Animation of a camera.
class CG1ACameraAnimationDataObject : public CG1AAnimationDataObjectBase {
public:
    /// Camera data keeps no option flag.
    void SetOptionFlag(std::uint32_t) {}
    /// Attaches `data` (null detaches); the flag is not kept.
    void Bind(const void* data, bool /*flagA*/) { m_data = data; }
};

/// Animation of a shape's blend weights.
class CG1AShapeAnimationDataObject : public CG1AAnimationDataObjectBase {
public:
    void SetOptionFlag(std::uint32_t option) { m_flags = (m_flags & kAnimationFlagA) | (option & ~kAnimationFlagA); }
    void Bind(const void* data, bool flagA) { Bind(data, flagA, (m_flags & kAnimationFlagB) != 0); }
    void Bind(const void* data, bool flagA, bool flagB);
};

} // namespace impl_jxgl
} // namespace quon
