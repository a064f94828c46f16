// The collision mover; see collision_mover.h.

#include "engine/physics/collision/mover/collision_mover.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/collision/world/collision_world.h"
#include "engine/physics/collision/world/shape_pair_dispatch.h"
#include "engine/physics/geometry/box_overlap.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/grid/height_grid_patch.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace jxgl {

namespace collision_mover {

constexpr float kSamePlane = 0.9988079f;  // cosine of about 2.8 degrees
constexpr float kSmall = 1.1920929e-5f;
constexpr float kDegrees = 3.14159265f / 180.0f;

S_FLOAT_VECTOR4 Normalised(const S_FLOAT_VECTOR4& v) {
    const float length = GeoLength(v);
    return length > 0.0f ? GeoWithW(GeoScale(v, 1.0f / length), 0.0f) : S_FLOAT_VECTOR4{0, 0, 0, 0};
}

// D without its component along n; zero when nothing is left or the rest points against D.
S_FLOAT_VECTOR4 ProjectOntoContactPlane(const S_FLOAT_VECTOR4& motion, const S_FLOAT_VECTOR4& n) {
    const S_FLOAT_VECTOR4 projected = GeoWithW(GeoSub(motion, GeoScale(n, GeoDot(n, motion))), 0.0f);
    if (GeoLength(projected) < kSmall || GeoDot(projected, motion) < 0.0f) return {0, 0, 0, 0};
    return projected;
}

bool MasksSkip(const CCollisionShape& mover, const CCollisionShape& other) {
    return &mover == &other || !ShapeMasksAllowPair(mover, other);
}

} // namespace collision_mover

namespace cm = collision_mover;

CCollisionMover* CreateCollisionMover(const Capsule& capsule) { return CCollisionMover::Create(capsule); }

CCollisionMover* CCollisionMover::Create(const Capsule& capsule) {
    CCollisionSystem* system = GetCollisionSystem();
    if (system == nullptr) return nullptr;
    void* memory = system->Allocator()->AllocateAligned(sizeof(CCollisionMover), 128, SAllocTag{17, 0, nullptr});
    if (memory == nullptr) return nullptr;
    auto* mover = new (memory) CCollisionMover();
    mover->shape = system->CreateCapsuleShape(capsule);
    if (mover->shape == nullptr) {
        mover->~CCollisionMover();
        system->Allocator()->Free(memory);
        return nullptr;
    }
    mover->m_refCount = 1;
    mover->position = GeoWithW(capsule.centre, 1.0f);
    return mover;
}

CCollisionMover::~CCollisionMover() {
    if (shape != nullptr) shape->Release();
}

void CCollisionMover::OnFinalRelease() {
    IMemoryAllocator* allocator = GetCollisionSystem()->Allocator();
    this->~CCollisionMover();
    allocator->Free(this);
}

void CCollisionMover::MoveCapsule(const S_FLOAT_VECTOR4& centre) { shape->SetPosition(GeoWithW(centre, 0.0f)); }

void CCollisionMover::SetPosition(const S_FLOAT_VECTOR4& point) {
    position = GeoWithW(point, 1.0f);
    MoveCapsule(point);
}

void CCollisionMover::SetScale(const S_FLOAT_VECTOR4& scale) { shape->SetScale(scale); }

S_FLOAT_VECTOR4 CCollisionMover::GetScale() const {
    const Capsule& c = shape->Data<Capsule>();
    return {c.radius, c.halfLength, c.radius, 0.0f};
}

uint64_t CCollisionMover::GetIgnoreBits() const { return shape->ignoreBits; }

void CCollisionMover::SetIgnoreBits(uint64_t bits) {
    CSpinLockScope guard(shape->lock);
    shape->ignoreBits = bits;
}

void CCollisionMover::Update(bool) {
    // Without a world there is nothing to move through: the owner sets it first.
    if (world == nullptr) return;
    GatherContacts();
    if (!planes.empty())
        ResolveMotion();
    else
        grounded = 0;
    position = GeoAdd(position, displacement);
    position.w = 1.0f;
    MoveCapsule(position);
}

bool CCollisionMover::MatchPlane(const S_FLOAT_VECTOR4& normal, float depth, bool keepSmaller) {
    for (ContactPlane& plane : planes) {
        if (GeoDot(plane.normal, normal) <= cm::kSamePlane) continue;
        plane.normal = normal;
        plane.depth = (keepSmaller && plane.seen != 0) ? std::fmin(plane.depth, depth) : depth;
        plane.seen = 1;
        return true;
    }
    return false;
}

void CCollisionMover::GatherContacts() {
    for (ContactPlane& plane : planes) plane.seen = 0;
    bestContact = {{0, 0, 0, 0}, FLT_MAX, 0};
    bestImpact = {{0, 0, 0, 0}, FLT_MAX, 0};
    Capsule& capsule = shape->Data<Capsule>();
    const float radius = capsule.radius;
    capsule.radius = radius * (1.0f + skin);
    for (uint64_t i = 0; i < world->MemberCount(); ++i) CollectContacts(*world->Member(i));
    capsule.radius = radius;
    for (uint64_t i = 0; i < world->MemberCount(); ++i) SweepAgainst(*world->Member(i));
    std::vector<ContactPlane> kept;
    for (const ContactPlane& plane : planes)
        if (plane.seen != 0) kept.push_back(plane);
    planes.swap(kept);
    if (bestContact.isNew) planes.push_back({bestContact.normal, bestContact.depth, 0.0f, 0, 1});
    if (bestImpact.isNew) planes.push_back({bestImpact.normal, bestImpact.depth, 0.0f, 0, 1});
}

void CCollisionMover::CollectContacts(CCollisionShape& other) {
    if (cm::MasksSkip(*shape, other)) return;
    CSpinLockScope guard(m_lock);
    const Capsule& capsule = shape->Data<Capsule>();
    struct Contact {
        S_FLOAT_VECTOR4 normal;
        float depth;
    };
    Contact contacts[16];
    int count = 0;
    if (!AabbOverlaps(shape->GetWorldAabb(), other.GetWorldAabb())) return;
    if (other.kind == kShapeHeightGrid) {
        const HeightGridData* data = other.Data<HeightGrid>().data;
        if (data == nullptr) return;
        Triangle triangles[18];
        HeightGridPatchTriangles(*data, triangles, capsule.centre.x, capsule.centre.z);
        const Segment segment = CapsuleGetSegment(capsule);
        for (Triangle& t : triangles) {
            if (count == 16) break;
            TriangleUpdatePlane(t);
            S_FLOAT_VECTOR4 onTriangle{}, onSegment{};
            TriangleSegmentClosestPoints(&onTriangle, &onSegment, t, segment);
            const S_FLOAT_VECTOR4 gap = GeoSub(onSegment, onTriangle);
            const float distance = GeoLength(gap);
            if (distance >= capsule.radius) continue;
            const S_FLOAT_VECTOR4 normal = distance > tolerance ? cm::Normalised(gap) : PlaneNormal(t.plane);
            contacts[count++] = {normal, -(capsule.radius - distance)};
        }
    } else {
        S_FLOAT_VECTOR4 onOther{}, onCapsule{}, normal{};
        if (ComputeShapePenetration(&onOther, &onCapsule, other, *shape, &normal)) {
            const float distance = GeoLength(GeoSub(onCapsule, onOther));
            S_FLOAT_VECTOR4 n = cm::Normalised(normal);
            if (GeoLength(n) == 0.0f) {
                const S_FLOAT_VECTOR4 axisPoint = SegmentClosestPoint(CapsuleGetSegment(capsule), onOther);
                n = cm::Normalised(GeoSub(axisPoint, onOther));
            }
            contacts[count++] = {n, -distance};
        }
    }
    for (int i = 0; i < count; ++i) {
        const bool matched = MatchPlane(contacts[i].normal, contacts[i].depth, true);
        if (contacts[i].depth < bestContact.depth) bestContact = {contacts[i].normal, contacts[i].depth, uint8_t(!matched)};
    }
}

float CCollisionMover::SweepAgainst(CCollisionShape& other) {
    if (cm::MasksSkip(*shape, other)) return 1.0f;
    CSpinLockScope guard(m_lock);
    const float length = GeoLength(displacement);
    if (length < cm::kSmall) return 1.0f;
    float fraction = 1.0f;
    S_FLOAT_VECTOR4 normal{};
    const S_FLOAT_VECTOR4 start = shape->Data<Capsule>().centre;
    if (other.kind == kShapeHeightGrid) {
        const HeightGridData* data = other.Data<HeightGrid>().data;
        if (data == nullptr || !HeightGridSweepCapsule(*data, &fraction, &normal, shape->Data<Capsule>(), displacement))
            return 1.0f;
    } else {
        fraction = 0.0f;
        S_FLOAT_VECTOR4 contact{};
        bool found = false;
        // The mover's shape is a capsule: against boxes, spheres, cylinders, capsules and
        // triangles the capsule pairs answer the exact distance, which the advance below needs.
        for (uint64_t iteration = 0; iteration <= sweepIterations; ++iteration) {
            S_FLOAT_VECTOR4 onCapsule{}, onOther{};
            if (!ComputeShapeClosestPoints(&onCapsule, &onOther, *shape, other)) {
                S_FLOAT_VECTOR4 n{};
                if (!ComputeShapePenetration(&onCapsule, &onOther, *shape, other, &n)) break;
                contact = onOther;
                found = true;
                break;
            }
            const S_FLOAT_VECTOR4 v = GeoSub(onOther, onCapsule);
            const float d = GeoLength(v);
            contact = onOther;
            if (d < tolerance || iteration == sweepIterations) {
                found = true;
                break;
            }
            const float u = GeoDot(GeoScale(v, 1.0f / d), displacement);
            if (u < 0.04f * length + tolerance) break;  // not closing in
            fraction += d / u;
            if (fraction > 1.0f) break;
            shape->SetPosition(GeoMulAdd(start, displacement, fraction));
        }
        if (found) {
            const S_FLOAT_VECTOR4 axisPoint = SegmentClosestPoint(CapsuleGetSegment(shape->Data<Capsule>()), contact);
            normal = GeoNegate3(cm::Normalised(GeoSub(contact, axisPoint)));
        }
        shape->SetPosition(start);
        if (!found) return 1.0f;
    }
    normal = GeoWithW(normal, 0.0f);
    if (GeoDot(normal, displacement) > -cm::kSmall) return 1.0f;
    const float distance = length * fraction;
    bool matched = false;
    for (ContactPlane& plane : planes) {
        if (plane.seen != 0 && GeoDot(plane.normal, normal) > cm::kSamePlane) {
            plane.normal = normal;
            matched = true;
            break;
        }
    }
    if (!matched && bestContact.depth != FLT_MAX && GeoDot(bestContact.normal, normal) > cm::kSamePlane) {
        bestContact.normal = normal;
        matched = true;
    }
    if (matched) {
        if (distance < bestImpact.depth) bestImpact = {normal, distance, 0};
    } else if (distance < bestImpact.depth) {
        bestImpact = {normal, distance, 1};
    }
    return fraction;
}

S_FLOAT_VECTOR4 CCollisionMover::ComputeSlide(const S_FLOAT_VECTOR4& motion) {
    const float cosGround = std::cos(groundAngle * cm::kDegrees);
    grounded = 0;
    ContactPlane* lowest = nullptr;
    for (ContactPlane& plane : planes) {
        if (GeoDot(plane.normal, up) > cosGround) grounded = 1;
        plane.approach = GeoDot(plane.normal, motion);
        plane.cleared = 0;
        if (lowest == nullptr || plane.approach < lowest->approach) lowest = &plane;
    }
    if (lowest == nullptr || lowest->approach > -tolerance) return motion;
    const S_FLOAT_VECTOR4 projected = cm::ProjectOntoContactPlane(motion, lowest->normal);
    for (ContactPlane& plane : planes) {
        if (&plane == lowest || GeoDot(plane.normal, projected) > -tolerance) continue;
        // A crease: only motion along the line where the two planes meet is left.
        const S_FLOAT_VECTOR4 crease = cm::Normalised(GeoCross(lowest->normal, plane.normal));
        const S_FLOAT_VECTOR4 along = GeoScale(crease, GeoDot(projected, crease));
        return GeoDot(along, motion) < 0.0f || GeoLength(crease) == 0.0f ? S_FLOAT_VECTOR4{0, 0, 0, 0} : along;
    }
    return projected;
}

void CCollisionMover::ResolveMotion() {
    const S_FLOAT_VECTOR4 desired = GeoWithW(displacement, 0.0f);
    const float length = GeoLength(desired);
    if (length < cm::kSmall) {
        displacement = {0, 0, 0, 0};
        grounded = 0;
        for (const ContactPlane& plane : planes)
            if (GeoDot(plane.normal, up) > std::cos(groundAngle * cm::kDegrees)) grounded = 1;
    }
    const S_FLOAT_VECTOR4 d = length >= cm::kSmall ? GeoScale(desired, 1.0f / length) : S_FLOAT_VECTOR4{0, 0, 0, 0};
    const float cosSlope = std::cos(slopeLimit * cm::kDegrees);
    S_FLOAT_VECTOR4 motion = length >= cm::kSmall ? ComputeSlide(desired) : S_FLOAT_VECTOR4{0, 0, 0, 0};
    if (GeoLength(motion) > cm::kSmall && GeoDot(cm::Normalised(motion), d) < cosSlope && grounded) motion = {0, 0, 0, 0};

    // Push out of penetration, all planes at once.
    S_FLOAT_VECTOR4 push{0, 0, 0, 0};
    for (const ContactPlane& plane : planes) {
        if (!(plane.depth < -tolerance)) continue;
        const float amount = plane.depth >= -skin ? -plane.depth * 0.8f : -(plane.depth + 0.2f * skin);
        push = GeoMulAdd(push, plane.normal, amount);
    }
    if (GeoLength(push) > 0.0f) {
        position = GeoAdd(position, GeoWithW(push, 0.0f));
        MoveCapsule(position);
    }

    // Sweep the slid motion; stop at the first impact, sliding once more when it is near.
    const auto sweepAll = [&] {
        float f = 1.0f;
        for (uint64_t i = 0; i < world->MemberCount(); ++i) f = std::fmin(f, SweepAgainst(*world->Member(i)));
        return f;
    };
    displacement = motion;
    float f = GeoLength(motion) < cm::kSmall ? 1.0f : sweepAll();
    if (f < 0.2f) {
        if (bestImpact.isNew) {
            planes.push_back({bestImpact.normal, bestImpact.depth, 0.0f, 0, 1});
            bestImpact.isNew = 0;
        }
        const S_FLOAT_VECTOR4 again = ComputeSlide(motion);
        if (GeoDot(again, d) > 0.0f) {
            motion = GeoAdd(GeoScale(motion, f), GeoScale(again, 1.0f - f));
            const S_FLOAT_VECTOR4 direction = cm::Normalised(motion);
            if (GeoDot(direction, d) < cosSlope && GeoDot(direction, up) > std::cos((90.0f - slopeLimit) * cm::kDegrees) &&
                grounded)
                motion = {0, 0, 0, 0};
            displacement = motion;
            f = GeoLength(motion) < cm::kSmall ? 1.0f : sweepAll();
        }
    }
    displacement = GeoWithW(GeoScale(motion, f), 0.0f);
}

} // namespace jxgl
