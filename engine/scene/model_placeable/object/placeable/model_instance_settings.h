#pragma once
// What a model drawn as many instances hands its destruction displayset: the world placement
// of every instance per level of detail, a quantised volume fitted around the instances, the
// flag and vector settings, and a scale and position taken from a named placeable.
//
//   quon::impl_jxgl::ComputeInstancePlacements(&table, source, levels - 1, allocator, position, rotation);
//   SInstanceVolumeFit fit;
//   if (quon::impl_jxgl::FitInstanceVolume(input, &fit)) ...
//
// The records below are the settings block the displayset keeps; the model only fills them.

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {
class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

namespace impl_jxgl {

/// Where the instances of a container lie (local to the model).
struct SInstanceSource {
    static constexpr std::uint32_t kOwnPositions = 0x10u;
    std::uint32_t flags = 0;                           ///< kOwnPositions: `ownPositions`, identity rotations
    const Vector4* ownPositions = nullptr;
    std::uint32_t ownCount = 0;
    const Vector4* sourcePositions = nullptr;
    const Quaternion* sourceRotations = nullptr;
    std::uint32_t sourceCount = 0;
};

/// Per level, one world position (w = 1) and rotation per instance, and a ready byte; one
/// zeroed block of (count x 32 + 1) x levels bytes.
struct SInstancePlacementTable {
    void* block = nullptr;
    Vector4* positions = nullptr;     ///< levels x count
    Quaternion* rotations = nullptr;  ///< levels x count
    std::uint8_t* ready = nullptr;
    std::uint32_t count = 0;
    std::uint32_t levels = 0;
};

/// Fills `table` once (a table already made is kept): levels = `lastLevel` + 1, every level
/// with each instance's local position turned by `rotation` plus `position` and the rotation
/// `rotation` x local rotation. False when memory is short.
bool ComputeInstancePlacements(SInstancePlacementTable* table, const SInstanceSource& source, std::uint32_t lastLevel,
                               jxgl::IMemoryAllocator* allocator, const Vector4& position, const Quaternion& rotation);
/// Frees the table's block.
void ReleaseInstancePlacements(SInstancePlacementTable* table, jxgl::IMemoryAllocator* allocator);

/// One instance of a fitted volume: the part whose box it shows (-1: none) and its place.
struct SVolumeInstance {
    std::int32_t part = -1;
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 offset{0.0f, 0.0f, 0.0f, 0.0f};
};
/// The local box of a part.
struct SVolumePart {
    Vector4 min;
    Vector4 max;
};
struct SInstanceVolumeInput {
    const SVolumeInstance* instances = nullptr;
    std::uint32_t count = 0;
    const SVolumePart* parts = nullptr;
    std::uint32_t partCount = 0;
    float rangeMin[3] = {0.0f, 0.0f, 0.0f};  ///< the quantised range the volume maps onto
    float rangeMax[3] = {1.0f, 1.0f, 1.0f};
};
struct SInstanceVolumeFit {
    float offset[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    std::int32_t zero[3] = {0, 0, 0};
};
/// The offset and scale that map the range onto the world box of every instance with a part
/// (each part box's two corners turned and moved by its instance), padded 3 % away from the
/// box centre and scaled by 1.01. False, with the identity fit, when no instance has a valid
/// part or the range is empty on an axis.
bool FitInstanceVolume(const SInstanceVolumeInput& input, SInstanceVolumeFit* out);

/// The settings block of the destruction displayset that the model fills.
struct SDestructionInstanceSettings {
    static constexpr std::uint32_t kFlagVolume = 0x8u;
    static constexpr std::uint32_t kFlagsOfVectors = 0x2u | 0x1000u | 0x2000u | 0x8000u;
    static constexpr std::uint32_t kFlagVectorsCleared = 0x40000u;
    static constexpr std::uint32_t kFlagsSecond = 0x800u | 0x10000u;
    std::uint32_t flags = 0;
    std::uint32_t volumeWords[8] = {};
    float volumeBase[3] = {0.0f, 0.0f, 0.0f};
    float volumeFourth = 0.0f;
    Vector4 vectorA{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 vectorB{0.0f, 0.0f, 0.0f, 1.0f};  ///< w is always 1; the given w moves to `vectorBExtra`
    float vectorBExtra = 0.0f;
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t transformSourceHash = 0;
    Vector4 sourceScale{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4 sourcePosition{0.0f, 0.0f, 0.0f, 1.0f};
    CObjectRecord* pendingSource = nullptr;  ///< one lookup reference while its set-up runs
};
/// Volume: flag 0x8 from `on`, the eight words (the fourth and eighth forced to 0), base =
/// `base` + (x, y, z), the fourth value from base.w.
void SetInstanceVolume(SDestructionInstanceSettings* s, bool on, float x, float y, float z, const std::uint32_t words[8],
                       const Vector4& base);
/// Flags 0x2, 0x1000, 0x2000, 0x8000 from the four switches (0x40000 cleared), the two
/// vectors and three values.
void SetDisplaysetFlagsAndVectors(SDestructionInstanceSettings* s, const bool flags[4], float a, float b,
                                  const Vector4& vectorA, const Vector4& vectorB, float c);
/// Flags 0x800 and 0x10000 from the two switches.
void SetDisplaysetFlags2(SDestructionInstanceSettings* s, bool first, bool second);
/// Stores the name and runs the named object's set-up: false while it is not ready; once
/// ready the scale and position of its placeable are copied ((1, 1, 1, 1) and (0, 0, 0, 1)
/// when it has none, or when the name is unknown) and the object is let go. A call with
/// another name lets the pending object go first.
bool SetTransformSourceObject(SDestructionInstanceSettings* s, CQuonSystem* system, CTaskContext* context,
                              std::uint32_t nameHash);

} // namespace impl_jxgl
} // namespace quon
