#pragma once
// The placeable interface: every object with a place in the 3D world derives from
// IPlaceable, whose 130 operations keep a fixed slot order (derived families append theirs
// after slot 129). Generic code (script host functions, task nodes, the octree, the view
// passes) moves, queries, attaches, bounds, hit-tests, updates and draws any placeable
// through it. Most operations have neutral defaults; the model-family operations (hooks)
// answer false, 0 or nothing on every other placeable.
//
//   quon::IPlaceable* placeable = static_cast<quon::IPlaceable*>(record->instance);
//   jxgl::S_FLOAT_VECTOR4 position{0, 0, 0, 1};
//   placeable->GetWorldPosition(&position);
//
// Positions come back with w = 1, scales with w = 0, rotations as unit quaternions
// (x, y, z, w); a ⊗ b rotates by b first.

#include "engine/core/base/float_vector4.h"
#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
struct Frustum;
struct Ray;
} // namespace jxgl

namespace quon {

class CQuonSystem;
class IRenderJob;
struct CObjectRecord;
struct RenderContext;

/// TypeInfo::Object::3D::Placeable.
inline constexpr std::uint32_t kPlaceableTypeHash = 0x3390F7D7u;
/// TypeInfo::Object::3D, the placeable type's parent.
inline constexpr std::uint32_t kObject3DTypeHash = 0x0E63FCF8u;
/// Smallest half extent and scale component the bounds, ray and create paths use.
inline constexpr float kPlaceableMinExtent = 1.1920929e-5f;


/// Ten floats: scale x, y, z; rotation x, y, z, w; position x, y, z (what GetNodeSRT writes).
/// The default value is scale (1, 1, 1), identity rotation, zero position.
struct PlaceableSRT {
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(PlaceableSRT) == 40, "ten floats");

/// The placeable interface (slot numbers in the comments).
class IPlaceable {
public:
    /// 0: destruction; the memory goes back through the type's allocator.
    virtual ~IPlaceable() = default;
    /// 1: follow a fixed parent transform; false when the type cannot follow a parent.
    virtual bool Attach(CQuonSystem* system, std::int32_t attachmentId, std::uint32_t objectId,
                        const VectorSRT* parent, bool needReset);
    /// 2: stop following the parent.
    virtual bool Detach(CQuonSystem* system, std::uint32_t, std::uint32_t);
    /// 3: the box of the skeleton's joints from node `firstNode` on, in the space of the
    /// reference joint (joint 1); an empty range answers true with an empty box (min above
    /// max). False for a placeable without a skeleton.
    virtual bool GetBoneSpaceBounds(CQuonSystem* /*system*/, std::int32_t /*firstNode*/, Vector4* /*min*/,
                                    Vector4* /*max*/) {
        return false;
    }
    /// 4: moves the world position by `delta` (x, y, z).
    virtual void AddWorldPosition(const Vector4& delta) = 0;
    /// 5: turns the world rotation by `rotation` (applied after the current one).
    virtual void AddWorldRotation(const Quaternion& rotation) = 0;
    /// 6: draws into the views of the masks.
    virtual void Draw(IRenderJob* job, CQuonSystem* system, RenderContext* context, CObjectRecord* own,
                      std::uint32_t maskA, std::uint32_t maskB, std::uint32_t maskC) = 0;
    /// 7: debug drawing.
    virtual void DrawDebug(CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a,
                           std::uint32_t b, std::uint32_t c) = 0;
    /// 8: further drawing.
    virtual void DrawExtra(std::uint32_t word, CQuonSystem* system, RenderContext* context, CObjectRecord* own,
                           std::uint32_t a, std::uint32_t b, std::uint32_t c, const void* extra) = 0;
    /// 9: draws the placeable's shape.
    virtual void DrawShape(CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a,
                           std::uint32_t b, std::uint32_t c, const void* extra) = 0;
    /// 10: ready to be used.
    virtual bool IsReady() = 0;
    /// 11: true keeps the object out of an octree's behaviour walk.
    virtual bool Flag11() { return false; }
    /// 12: per-frame behaviour.
    virtual void UpdateBehavior(CQuonSystem* /*system*/, CObjectRecord* /*own*/, float /*elapsed*/) {}
    /// 13
    virtual void SetWorldPosition(const Vector4& position) = 0;
    /// 14
    virtual void SetWorldRotation(const Quaternion& rotation) = 0;
    /// 15
    virtual void SetWorldScale(const Vector4& /*scale*/) {}
    /// 16
    virtual void GetWorldPosition(Vector4* out) = 0;
    /// 17
    virtual void GetWorldRotation(Quaternion* out) = 0;
    /// 18: (1, 1, 1) by default; w is left as it was.
    virtual void GetWorldScale(Vector4* out) {
        out->x = 1.0f;
        out->y = 1.0f;
        out->z = 1.0f;
    }
    /// 19-24: local transform; by default the world one.
    virtual void SetLocalPosition(const Vector4& v) { SetWorldPosition(v); }
    virtual void SetLocalRotation(const Quaternion& q) { SetWorldRotation(q); }
    virtual void SetLocalScale(const Vector4& v) { SetWorldScale(v); }
    virtual void GetLocalPosition(Vector4* out) { GetWorldPosition(out); }
    virtual void GetLocalRotation(Quaternion* out) { GetWorldRotation(out); }
    virtual void GetLocalScale(Vector4* out) { GetWorldScale(out); }
    /// 25-27: the parent transform; none by default.
    virtual void GetParentPosition(Vector4* out) { *out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual void GetParentRotation(Quaternion* out) { *out = Quaternion{0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual void GetParentScale(Vector4* out) {
        out->x = 1.0f;
        out->y = 1.0f;
        out->z = 1.0f;
    }
    /// 28: the local bounding box.
    virtual bool GetLocalBounds(CQuonSystem* system, Vector4* min, Vector4* max) = 0;
    /// 29: the world axis-aligned bounds of the rotated local box (node -1 only).
    virtual bool GetWorldBounds(CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node);
    /// 30: world scale (or 1 when scale is disabled), rotation and position of node -1.
    virtual bool GetNodeSRT(std::int32_t node, PlaceableSRT* out, std::uint32_t word);
    /// 31
    virtual bool GetNodeSRT2(std::int32_t node, PlaceableSRT* out, std::uint32_t word) {
        return IPlaceable::GetNodeSRT(node, out, word);
    }
    /// 32: forwards to slot 30.
    virtual bool GetNodeSRTForward(std::int32_t node, PlaceableSRT* out, std::uint32_t word) {
        return GetNodeSRT(node, out, word);
    }
    /// 33: ray against the world box; flags bit 0 refuses a start inside the box.
    virtual bool IsHitRay(CQuonSystem* system, Vector4* hitPoint, std::uint32_t word, const jxgl::Ray& ray,
                          std::uint32_t flags, const Vector4* scale);
    /// 34
    virtual int* PickCorner(int* result, const void* /*pick*/) {
        *result = 0;
        return result;
    }
    /// 35
    virtual bool Hook35() { return false; }
    /// 36: whether the world box may be seen through the frustum.
    virtual bool IsInFrustum(CQuonSystem* system, const jxgl::Frustum& frustum);
    /// 37-38
    virtual void SetFlag37(bool) {}
    virtual bool GetFlag37() { return false; }
    /// 39: when false, callers use the scale (1, 1, 1) instead of GetWorldScale.
    virtual bool IsScaleEnabled() { return false; }
    /// 40
    virtual bool Flag40() { return false; }
    /// 41: keeps `child` (a reference of its own) as the spawned child `key`; false when the
    /// placeable keeps no children of that kind.
    virtual bool AttachSpawnedChild(CQuonSystem* /*system*/, CObjectRecord* /*child*/, std::int32_t /*key*/) {
        return false;
    }
    /// 42: lets go of the spawned child `key` of the list `kindHash` selects.
    virtual void DetachSpawnedChild(CQuonSystem* /*system*/, std::uint32_t /*kindHash*/, std::int32_t /*key*/) {}
    /// 43: the spawned child `key` of the list `kindHash` selects, or null.
    virtual CObjectRecord* FindSpawnedChild(CQuonSystem* /*system*/, std::uint32_t /*kindHash*/, std::int32_t /*key*/) {
        return nullptr;
    }
    /// 44-45
    virtual int Hook44() { return 0; }
    virtual bool Hook45() { return false; }
    /// 46: the counterpart of GetNodeSRT.
    virtual void SetNodeSRT(const PlaceableSRT* /*srt*/, std::int32_t /*node*/) {}
    /// 47: shows or hides the render part named `partHash`.
    virtual void SetPartVisible(CQuonSystem* /*system*/, std::uint32_t /*partHash*/, bool /*visible*/) {}
    /// 48-49
    virtual bool Flag48() { return false; }
    virtual void Hook49() {}
    /// 50-51: switches a motion-sound generator on or off at `time`.
    virtual void StartMotionSoundGenerator(CQuonSystem* /*system*/, CObjectRecord* /*generator*/, float /*time*/) {}
    virtual void StopMotionSoundGenerator(CQuonSystem* /*system*/, CObjectRecord* /*generator*/, float /*time*/) {}
    /// 52-121: model-family and reserved operations with neutral defaults.
    virtual bool Hook52() { return false; }
    virtual bool Hook53() { return false; }
    virtual bool Hook54() { return false; }
    virtual bool Hook55() { return false; }
    virtual bool Hook56() { return false; }
    virtual bool Hook57() { return false; }
    virtual void Hook58() {}
    virtual void Hook59() {}
    virtual void Hook60() {}
    virtual void Hook61() {}
    virtual void Hook62() {}
    virtual void Hook63() {}
    virtual void Hook64() {}
    virtual void Hook65() {}
    virtual void Hook66() {}
    virtual void Hook67() {}
    virtual void Hook68() {}
    virtual void Hook69() {}
    virtual void Hook70() {}
    virtual void Hook71() {}
    virtual void Hook72() {}
    virtual void Hook73() {}
    virtual void Hook74() {}
    virtual void Hook75() {}
    virtual void Hook76() {}
    virtual void Hook77() {}
    virtual void Hook78() {}
    virtual void Hook79() {}
    virtual void Hook80() {}
    virtual void Hook81() {}
    virtual void Hook82() {}
    virtual void Hook83() {}
    virtual void Hook84() {}
    virtual void Hook85() {}
    virtual void Hook86() {}
    virtual void Hook87() {}
    virtual void Hook88() {}
    virtual void Hook89() {}
    virtual void Hook90() {}
    virtual void Hook91() {}
    virtual void Hook92() {}
    virtual void Hook93() {}
    virtual void Hook94() {}
    virtual void Hook95() {}
    virtual void Hook96() {}
    virtual void Hook97() {}
    virtual void Hook98() {}
    virtual void Hook99() {}
    virtual void Hook100() {}
    virtual void Hook101() {}
    virtual void Hook102() {}
    virtual void Hook103() {}
    virtual bool Hook104() { return false; }
    virtual bool Hook105() { return false; }
    virtual bool Hook106() { return false; }
    virtual bool Hook107() { return false; }
    virtual bool Hook108() { return false; }
    virtual bool Hook109() { return false; }
    virtual bool Hook110() { return false; }
    virtual bool Hook111() { return false; }
    virtual bool Hook112() { return false; }
    virtual void Hook113() {}
    virtual void Hook114() {}
    virtual void Hook115() {}
    virtual void Hook116() {}
    virtual void Hook117() {}
    virtual bool Hook118() { return false; }
    virtual bool Hook119() { return false; }
    virtual bool Hook120() { return false; }
    virtual bool Hook121() { return false; }
    /// 122-126
    virtual int Hook122() { return 0; }
    virtual void Hook123() {}
    virtual void Hook124() {}
    virtual bool Hook125() { return false; }
    virtual bool Hook126() { return false; }
    /// 127: elapsed timer ticks of the last Draw.
    virtual void SetDrawTime(std::int64_t /*ticks*/) {}
    /// 128
    virtual std::int64_t GetDrawTime() { return 0; }
    /// 129
    virtual bool IsActive129() { return true; }

    /// The oriented world box of the local bounds (half extents at least kPlaceableMinExtent,
    /// each first multiplied by `scale` when given); false when there are no local bounds.
    bool GetWorldBox(CQuonSystem* system, const Vector4* scale, struct WorldBox* out);
};

/// What GetWorldBox gives: centre, rotation and half extents.
struct WorldBox {
    Vector4 centre;
    Quaternion rotation;
    Vector4 halfExtents;
};

/// Draws `record`'s placeable with the context's layer masks ORed into the three masks and
/// hands the elapsed ticks to its SetDrawTime; nothing for a record without an instance.
void InvokeViewHookTimed(RenderContext* context, IRenderJob* job, CQuonSystem* system, CObjectRecord* record,
                         std::uint32_t maskA, std::uint32_t maskB, std::uint32_t maskC);

} // namespace quon
