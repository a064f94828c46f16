#pragma once
// CEmptyObject: a placeable with a local position, rotation and scale and an optional fixed
// parent transform. It is the base of most generic scene objects. There is no cached world
// matrix: every world query is recomputed from the local values and the attachment.
//
//   quon::CEmptyObject empty(position, rotation, scale);
//   empty.Attach(&system, -1, 0, &parent, false);   // follow a fixed parent transform
//   quon::Vector4 world{0, 0, 0, 1};
//   empty.GetWorldPosition(&world);                 // P + rotate(R, S∘Ls∘L)

#include "engine/scene/placeable/placeable.h"

#include <cstdint>

namespace quon {

class CSrtModelAttachment;

/// The rotation a create uses when none is given, and what a zero quaternion becomes.
inline constexpr Quaternion kDefaultPlaceableRotation{0.0f, 0.0f, -1.0f, 0.0f};

/// `q` divided by its length; a zero or non-finite quaternion gives kDefaultPlaceableRotation.
Quaternion NormalizeRotationOrDefault(const Quaternion& q);

/// The placeable with a local transform and an optional parent attachment.
class CEmptyObject : public IPlaceable {
public:
    /// Position (3 floats), rotation (4) and scale (3) stored as given; no attachment.
    CEmptyObject(const float position[3], const float rotation[4], const float scale[3]);
    /// Runs only the placeable destructor: the type info's destroy frees the attachment
    /// through the system's allocator first (ReleaseAttachment).
    ~CEmptyObject() override = default;

    bool Attach(CQuonSystem* system, std::int32_t attachmentId, std::uint32_t objectId, const VectorSRT* parent,
                bool needReset) override;
    bool Detach(CQuonSystem* system, std::uint32_t, std::uint32_t) override;
    void AddWorldPosition(const Vector4& delta) override;
    void AddWorldRotation(const Quaternion& rotation) override;
    /// Nothing.
    void Draw(IRenderJob*, CQuonSystem*, RenderContext*, CObjectRecord*, std::uint32_t, std::uint32_t,
              std::uint32_t) override {}
    /// An axis gizmo at the world position and rotation when the axis display is on.
    void DrawDebug(CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a, std::uint32_t b,
                   std::uint32_t c) override;
    /// Nothing.
    void DrawExtra(std::uint32_t, CQuonSystem*, RenderContext*, CObjectRecord*, std::uint32_t, std::uint32_t,
                   std::uint32_t, const void*) override {}
    /// The world box (world scale as half extents) through the render hook, unless the scale is
    /// below 0.0011920929 on every axis.
    void DrawShape(CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a, std::uint32_t b,
                   std::uint32_t c, const void* extra) override;
    bool IsReady() override { return true; }
    void SetWorldPosition(const Vector4& position) override;
    void SetWorldRotation(const Quaternion& rotation) override;
    void SetWorldScale(const Vector4& scale) override;
    void GetWorldPosition(Vector4* out) override;
    void GetWorldRotation(Quaternion* out) override;
    void GetWorldScale(Vector4* out) override;
    void SetLocalPosition(const Vector4& v) override;
    void SetLocalRotation(const Quaternion& q) override;
    void SetLocalScale(const Vector4& v) override;
    void GetLocalPosition(Vector4* out) override;
    void GetLocalRotation(Quaternion* out) override;
    void GetLocalScale(Vector4* out) override;
    void GetParentPosition(Vector4* out) override;
    void GetParentRotation(Quaternion* out) override;
    void GetParentScale(Vector4* out) override;
    /// (-100, -100, -100) to (100, 100, 100).
    bool GetLocalBounds(CQuonSystem* system, Vector4* min, Vector4* max) override;
    bool IsScaleEnabled() override { return true; }
    bool Flag40() override { return true; }

    /// Destroys and frees the attachment through the system's allocator (the destroy path).
    void ReleaseAttachment(CQuonSystem* system);
    /// The attachment, or null.
    CSrtModelAttachment* GetAttachment() const { return m_attachment; }

    float m_position[3];
    float m_rotation[4];
    float m_scale[3];
    CSrtModelAttachment* m_attachment = nullptr;  ///< from the system's shared allocator

private:
    bool IsAttached() const;
};

/// "Coordinate": an empty that draws its axes (world position, rotation and scale) in the
/// normal draw while the axis display is on.
class CCoordinateObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    void Draw(IRenderJob* job, CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a,
              std::uint32_t b, std::uint32_t c) override;
};

/// Byte offsets of the three base fields, what the member property descriptors hold.
std::uint32_t EmptyObjectPositionOffset();
std::uint32_t EmptyObjectRotationOffset();
std::uint32_t EmptyObjectScaleOffset();

} // namespace quon
