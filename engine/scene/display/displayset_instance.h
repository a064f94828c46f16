#pragma once
// quon::DisplaysetInstance: the base of every displayset instance, the object that owns the
// drawable data of one thing and hands its draw items to the views by category. Placeables
// never draw themselves: they name a displayset object and ask its instance at draw time.
//
//   const quon::DrawItem* items = nullptr;
//   std::uint32_t count = 0;
//   instance->GetDrawItems(quon::DrawCategoryOpaque, 0.0f, &items, &count);
//   quon::DrawItem copies[8];
//   std::uint32_t n = instance->CopyDrawItems(quon::DrawCategoryBlended, 0.0f, copies, 8);
//
// Operations keep this order; types add theirs behind.

#include "engine/scene/display/draw_item.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
struct SDisplaysetSetupMembers;

/// The lowest float: "no forced register distance".
inline constexpr float kNoForceRegisterNormalZDistance = -3.4028235e38f;

class DisplaysetInstance {
public:
    /// Releases nothing itself: the type's destroy operation has run its release routine.
    virtual ~DisplaysetInstance() = default;
    /// 0 in every type (part views forward it).
    virtual float GetReservedValue() { return 0.0f; }
    /// The instance's own items of a category and their count; `variant` selects a level of
    /// detail where the type has levels. Null and 0 when it has none.
    virtual void GetDrawItems(std::uint32_t category, float variant, const DrawItem** items, std::uint32_t* count) = 0;
    /// Copies min(count, capacity) items of a category into `out` and answers that number.
    virtual std::uint32_t CopyDrawItems(std::uint32_t category, float variant, DrawItem* out, std::uint32_t capacity);
    /// The local bounding box; false when the instance has none.
    virtual bool GetLocalBounds(float* /*outMin*/, float* /*outMax*/) { return false; }
    /// The distance below which the model's normals register whatever their direction.
    virtual float GetForceRegisterNormalZDistance() { return kNoForceRegisterNormalZDistance; }
    /// The bias of that distance.
    virtual float GetRegisterNormalZDistanceBias() { return 0.0f; }
    /// True only for the level-of-detail group, whose own items are its children's.
    virtual bool IsLevelOfDetailGroup() { return false; }

    // Operations types add behind the eight above.

    /// The loaded data of the type's primary resource (a Model's render set), null while not
    /// loaded or for types without one.
    virtual void* GetPrimaryResource(CQuonSystem* /*system*/) { return nullptr; }
    /// The members the set-up steps read and fill; null for a type that keeps none.
    virtual SDisplaysetSetupMembers* GetSetupMembers() { return nullptr; }
};

} // namespace quon
