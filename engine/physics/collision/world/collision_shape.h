#pragma once
// A pooled, reference-counted collision shape of one of eight kinds. The kind data is the
// kind's primitive record, kept in world space; everything that depends on the kind goes
// through the handler table (CCollisionShapeHandlers), one entry per operation and kind.
//
//   jxgl::CCollisionShape* ball = system->CreateSphereShape(sphere);   // one reference
//   ball->SetPosition({0, 2, 0, 1});    // locked, and queued for its world's broad phase
//   world->AddShape(ball);              // the world takes its own reference
//   ball->Release();
//
// Kinds: 0 box (Obb), 1 sphere, 2 cylinder, 3 capsule, 4 triangle, 5 convex, 6 mesh,
// 7 height grid. Shapes come only from a CCollisionSystem and go back to its pool on their
// final release.

#include "engine/core/math/float_matrix44.h"
#include "engine/core/services/resource_base.h"
#include "engine/physics/geometry/primitive_records.h"
#include "engine/physics/grid/height_grid_data.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace jxgl {

class CCollisionSystem;
class CCollisionWorld;

/// The eight shape kinds (the kind byte of a shape).
enum CollisionShapeKind : uint8_t {
    kShapeBox = 0,
    kShapeSphere = 1,
    kShapeCylinder = 2,
    kShapeCapsule = 3,
    kShapeTriangle = 4,
    kShapeConvex = 5,
    kShapeMesh = 6,
    kShapeHeightGrid = 7,
};

/// Number of shape kinds.
inline constexpr int kShapeKindCount = 8;

/// Room for the largest kind record (convex and mesh: a transform, a box, a scale and a
/// data reference).
inline constexpr size_t kShapeKindDataRoom = 128;

/// One collision shape (a pool item).
class CCollisionShape final : public CResource {
public:
    /// Hands the record back to its system's pool (after the destructor).
    void OnFinalRelease() override;

    /// Moves the kind data so its centre is at `point`. Locked; marks the shape dirty.
    void SetPosition(const S_FLOAT_VECTOR4& point);
    /// Stores and applies a rotation quaternion. Locked; marks dirty.
    void SetRotation(const S_FLOAT_VECTOR4& rotation);
    /// Sets the size parameters from a vector (per kind). Locked; marks dirty.
    void SetScale(const S_FLOAT_VECTOR4& scale);
    /// Multiplies the size parameters by `factor`. Locked; marks dirty.
    void ScaleUniform(float factor);
    /// Sets the dirty byte; setting it queues the shape in its world once.
    void SetDirty(bool dirty);

    /// Centre of the kind data, w 1.
    S_FLOAT_VECTOR4 GetCenter() const;
    /// Size vector, w 0.
    S_FLOAT_VECTOR4 GetScale() const;
    /// World box of the kind data.
    Aabb GetWorldAabb() const;
    /// Oriented box enclosing the kind data.
    Obb GetBoundingObb() const;
    /// Box of the data about its own centre.
    Aabb GetLocalAabb() const;
    /// True when the point lies inside the shape.
    bool ContainsPoint(const S_FLOAT_VECTOR4& point) const;
    /// Unit scale, the stored rotation and the centre as a matrix.
    S_FLOAT_MATRIX44 GetWorldMatrix() const;
    /// Nearest hit of the ray (point w 1, surface normal); false when none.
    bool RayCast(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Ray& ray, uint8_t flags) const;

    /// The kind record, typed by the caller (Obb for boxes, Sphere for spheres, ...).
    template <class T>
    T& Data() {
        return *std::launder(reinterpret_cast<T*>(m_kindData));
    }
    template <class T>
    const T& Data() const {
        return *std::launder(reinterpret_cast<const T*>(m_kindData));
    }
    /// Size of the kind's primitive record.
    static size_t GetKindDataSize(uint8_t kind);

    uint64_t categoryBits = 0;      ///< what the shape is, for pair rejection and query masks
    uint64_t ignoreBits = 0;        ///< no pair when these meet the other shape's categoryBits
    uint32_t groupBits = 0;         ///< bit g: member of collision group g of its world
    uint32_t groupSideBits = 0;     ///< bit g: on side 1 of group g
    uint32_t groupAnySideBits = 0;  ///< bit g: pairs with both sides of group g
    int32_t exclusiveGroupTag = 0;  ///< not 0: may be in no other group
    S_FLOAT_VECTOR4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  ///< last rotation given
    std::atomic<uint32_t> lock{0};  ///< spin lock of the transform operations
    void* physicsOwner = nullptr;   ///< back reference of rigid-body physics and fluids
    void* userOwner = nullptr;      ///< back reference of the owning object
    uint16_t listenerBits = 1;      ///< bit n: listener id n sees this shape's pairs
    uint8_t kind = 0;
    uint8_t dirty = 1;              ///< moved since its world's broad phase last saw it
    CCollisionWorld* world = nullptr;
    int64_t index = -1;             ///< position in the world's member array
    CCollisionSystem* system = nullptr;

private:
    friend class CCollisionSystem;
    CCollisionShape() { m_refCount = 1; }
    ~CCollisionShape() override;
    void MarkDirty();

    alignas(16) unsigned char m_kindData[kShapeKindDataRoom] = {};
};

/// The handler table: eleven operations by eight kinds. A null entry (kinds whose records
/// this build has no routines for) answers the operation's neutral result.
struct CCollisionShapeHandlers {
    using GetCenterFn = S_FLOAT_VECTOR4 (*)(const CCollisionShape&);
    using SetPositionFn = void (*)(CCollisionShape&, const S_FLOAT_VECTOR4&);
    using GetScaleFn = S_FLOAT_VECTOR4 (*)(const CCollisionShape&);
    using SetScaleFn = void (*)(CCollisionShape&, const S_FLOAT_VECTOR4&);
    using GetAabbFn = Aabb (*)(const CCollisionShape&);
    using GetObbFn = Obb (*)(const CCollisionShape&);
    using SetRotationFn = void (*)(CCollisionShape&, const S_FLOAT_VECTOR4&);
    using ContainsPointFn = bool (*)(const S_FLOAT_VECTOR4&, const CCollisionShape&);
    using RayCastFn = bool (*)(S_FLOAT_VECTOR4*, S_FLOAT_VECTOR4*, const CCollisionShape&, const Ray&, uint8_t);

    static const GetCenterFn GetCenter[kShapeKindCount];
    static const SetPositionFn SetPosition[kShapeKindCount];
    static const GetScaleFn GetScale[kShapeKindCount];
    static const SetScaleFn SetScale[kShapeKindCount];
    static const GetAabbFn GetLocalAabb[kShapeKindCount];
    static const GetObbFn GetBoundingObb[kShapeKindCount];
    static const SetScaleFn ScaleBy[kShapeKindCount];
    static const SetRotationFn SetRotation[kShapeKindCount];
    static const ContainsPointFn ContainsPoint[kShapeKindCount];
    static const GetAabbFn GetWorldAabb[kShapeKindCount];
    static const RayCastFn RayCast[kShapeKindCount];
};

} // namespace jxgl
