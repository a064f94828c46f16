#pragma once
// The swing set of a model pose: the section that keeps the swing-bone records the swing
// solver drives. Each record starts with its creation defaults; the set scales with the model
// and is checked against the skeleton it is bound to.
//
//   quon::impl_jxgl::InitSwingSet(set, sectionBytes, swingCount);
//   quon::impl_jxgl::ScaleSwingPoints(set, 2.0f);
//   quon::impl_jxgl::ValidateSwingSetForSkeleton(set, skeleton);

#include <cstdint>

namespace jxgl {
struct SkeletonHeader;
}

namespace quon::impl_jxgl {

/// Points a swing record keeps.
inline constexpr std::uint32_t kSwingPointCapacity = 27;

/// One swing's runtime record (480 bytes).
struct alignas(16) SSwingRecord {
    float weight = 1.0f;
    float limit = 100.0f;
    std::int32_t parentIndex = -1;
    std::uint16_t enabled = 1;
    std::uint16_t pointCount = 0;
    std::int32_t jointId = -1;
    std::uint32_t reserved[3] = {};
    float extent[4] = {};
    float points[kSwingPointCapacity][4] = {};
};
static_assert(sizeof(SSwingRecord) == 480, "swing records are 480 bytes");

/// The start of a swing set: per-part flags and reset bytes, the reset index (-1: none), the
/// validity byte, the solver's weight and the accumulated warp count, then the records.
struct SSwingSetSection {
    std::uint8_t partFlags[512] = {};
    std::uint8_t resetBytes[512] = {};
    std::uint32_t value = 256;
    float weight = 1.0f;
    std::uint32_t warpCount = 0;
    void* solver = nullptr;
    std::uint8_t cleared[512] = {};
    std::int32_t index = -1;
    std::uint8_t valid = 1;
    SSwingRecord* swings = nullptr;  ///< 16-byte aligned, behind these members
    std::uint32_t swingCount = 0;
};

/// Fills a placed swing set of `sectionBytes` with `swingCount` records at their creation
/// defaults (weight 1, limit 100, no parent, enabled). The count is cut to what the section
/// holds. Answers the records made.
std::uint32_t InitSwingSet(SSwingSetSection* set, std::uint64_t sectionBytes, std::uint32_t swingCount);
/// Multiplies x, y, z (w kept) of every swing's points and extent vector by `scale`.
void ScaleSwingPoints(SSwingSetSection* set, float scale);
/// Sets the valid byte, cleared when a swing's joint id is not in the skeleton's index table.
/// Answers the valid byte.
bool ValidateSwingSetForSkeleton(SSwingSetSection* set, const jxgl::SkeletonHeader* skeleton);

} // namespace quon::impl_jxgl
