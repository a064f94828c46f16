#pragma once
// Keeping a model's attached-object lists consistent when attachments go away: releasing the
// attached objects of chosen kinds, and clearing the slot of an object that was removed
// (the list's count then shrinks over trailing empty slots). Also the model's point lists
// (eight rows of keyed or free direction points) and the settings it hands to its display
// proxy, the destruction displayset that draws it while it breaks.
//
//   quon::impl_jxgl::ReleaseAttachedObjectsByKind(model, context, system, kAttachedKindEffect | kAttachedKindModel);
//   quon::impl_jxgl::SetPointListEntry(&lists, allocator, 30.0f, 90.0f, 2.0f, row, true, key, false, rotation);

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
class CModelPlaceable;

/// Filter bits of ReleaseAttachedObjectsByKind, by the kind of the attached object.
inline constexpr std::uint32_t kAttachedKindEffect = 0x1u;
inline constexpr std::uint32_t kAttachedKindModel = 0x4u;
inline constexpr std::uint32_t kAttachedKindPointLight = 0x8u;
inline constexpr std::uint32_t kAttachedKindSpotLight = 0x10u;
inline constexpr std::uint32_t kAttachedKindPointWind = 0x20u;
inline constexpr std::uint32_t kAttachedKindSpotWind = 0x40u;
inline constexpr std::uint32_t kAttachedKindAreaWind = 0x80u;
inline constexpr std::uint32_t kAttachedKindEmpty = 0x200u;
/// Every attached object of both lists.
inline constexpr std::uint32_t kAttachedKindAll = 0xFFFFFFFFu;

/// The filter bit of an object type, 0 for a kind no filter names.
std::uint32_t AttachedKindBit(std::uint32_t typeHash);
/// Releases the attached objects (of `attachedObjects` and `indexedAttachments`) whose kind
/// bit is in `filter`, clearing their slots; kAttachedKindAll empties both lists. The effect
/// bit also empties the lingering effects.
void ReleaseAttachedObjectsByKind(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system,
                                  std::uint32_t filter);
/// An indexed attachment of kind `typeHash` went away from slot `index`: ActiveHandles clear
/// their slot of `indexedHandles`; effects, models and point and spot lights theirs of
/// `indexedAttachments`; other kinds are ignored.
void OnAttachedObjectRemovedA(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, std::uint32_t index,
                              std::uint32_t typeHash);
/// The same for the attached lists: effects, models, lights, winds and empties clear their
/// slot of `attachedObjects`; ActiveHandles theirs of `animationObjects`.
void OnAttachedObjectRemovedB(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, std::uint32_t index,
                              std::uint32_t typeHash);

/// One point of a point list row: a direction vector, its key and flags (bit 0: keyed).
struct SPointListEntry {
    float x, y, z;
    std::uint32_t key;
    std::uint32_t flags;
};
static_assert(sizeof(SPointListEntry) == 20, "20-byte point entries");
/// A model's point lists: eight rows, each grown 16 entries at a time.
struct SPointLists {
    static constexpr std::uint32_t kRows = 8;
    static constexpr std::uint32_t kGrowth = 16;
    struct Row {
        SPointListEntry* entries = nullptr;
        std::uint32_t count = 0;
        std::uint32_t capacity = 0;
    };
    Row rows[kRows];
};
/// The unit direction of an elevation and an azimuth in degrees: (cos e sin a, sin e, cos e cos a).
Vector4 DirectionFromAngles(float elevationDegrees, float azimuthDegrees);
/// Sets a point of row `row`: the direction of the two angles times `length`, turned by
/// `rotation`. Keyed calls look for the keyed entry of `key`, others for the first free one;
/// a found entry takes the value (or adds it, with `add`), else one is appended. False for a
/// row outside 0-7 or when memory is short (a failed growth empties the row).
bool SetPointListEntry(SPointLists* lists, jxgl::IMemoryAllocator* allocator, float angle1, float angle2, float length,
                       std::int32_t row, bool keyed, std::uint32_t key, bool add, const Quaternion& rotation);
/// Frees every row.
void ReleasePointLists(SPointLists* lists, jxgl::IMemoryAllocator* allocator);

/// A setting a model hands to its display proxy.
struct SDisplayProxySetting {
    enum class Kind : std::uint32_t {
        ThreeValues,        ///< words[0..2]
        DestructionParams,  ///< values[0..10]
        ElementParams,      ///< element, values[0..6]
        TimeRange,          ///< values: every element's first start and length, second start and length
        ElementBit,         ///< element, words[0] 1 sets bit 2 of its flags, 0 clears it
        ElementFlag,        ///< element, words[0] enable byte, values[1]
        Scalar,             ///< values[0]
    };
    Kind kind = Kind::Scalar;
    std::uint32_t element = 0;
    union {
        std::uint32_t words[11];
        float values[11];
    };
    SDisplayProxySetting() : words{} {}
};
/// Applies a setting to a display proxy (the destruction displayset record).
using DisplayProxySink = void (*)(CObjectRecord* proxy, CQuonSystem* system, const SDisplayProxySetting& setting);
/// Installs the sink (null: settings go nowhere); returns the one it replaces.
DisplayProxySink SetDisplayProxySink(DisplayProxySink sink);
/// Hands `setting` to the model's display proxy; false (nothing done) when the model has none
/// (`stateFlags` bit 0 clear or no record) or without a sink.
bool ForwardDisplayProxySetting(CModelPlaceable* model, CQuonSystem* system, const SDisplayProxySetting& setting);
/// The display-proxy operations, each a ForwardDisplayProxySetting of its kind.
bool ProxySetThreeValues(CModelPlaceable* model, CQuonSystem* system, std::uint32_t a, std::uint32_t b, std::uint32_t c);
bool ProxySetDestructionParams(CModelPlaceable* model, CQuonSystem* system, const float values[11]);
bool ProxySetElementParams(CModelPlaceable* model, CQuonSystem* system, std::uint32_t element, const float values[7]);
/// Every element runs from `a` to `b`, then from `c` to `d` (handed on as starts and lengths).
bool ProxySetTimeRange(CModelPlaceable* model, CQuonSystem* system, float a, float b, float c, float d);
bool ProxySetElementBit(CModelPlaceable* model, CQuonSystem* system, std::uint32_t element, bool on);
bool ProxySetElementFlag(CModelPlaceable* model, CQuonSystem* system, std::uint32_t element, std::uint8_t enable,
                         float value);
bool ProxySetScalar(CModelPlaceable* model, CQuonSystem* system, float value);

} // namespace impl_jxgl
} // namespace quon
