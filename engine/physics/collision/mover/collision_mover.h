#pragma once
// The collision mover: moves one capsule through a collision world the way a walking body
// moves. It takes a desired displacement, gathers the surfaces the capsule touches, slides
// along them (creases between two of them), refuses slopes steeper than its limit, pushes
// itself out of penetration and stops at the first impact. It owns its capsule but does not
// put it into the world; it tests it against every member, honouring the shapes' masks.
//
//   jxgl::CCollisionMover* mover = jxgl::CreateCollisionMover(capsule);
//   mover->world = world;
//   mover->displacement = {0.1f, 0, 0, 0};
//   mover->Update(false);   // afterwards displacement holds the move actually made
//
// Contact planes persist from one update to the next while they are seen again.

#include "engine/core/services/resource_base.h"
#include "engine/physics/geometry/primitive_records.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace jxgl {

class CCollisionShape;
class CCollisionWorld;

/// One surface the mover touches.
struct ContactPlane {
    S_FLOAT_VECTOR4 normal;  ///< unit, from the surface towards the capsule, w 0
    float depth;             ///< negative: penetration; else the impact distance
    float approach;          ///< scratch of the slide
    uint8_t cleared;
    uint8_t seen;            ///< seen in this gather
};

/// The kinematic capsule mover.
class CCollisionMover final : public CResource {
public:
    /// Builds a mover around a new capsule shape of the global collision system.
    static CCollisionMover* Create(const Capsule& capsule);
    /// Releases the capsule and frees the mover.
    void OnFinalRelease() override;

    /// Stores the position and moves the capsule there.
    void SetPosition(const S_FLOAT_VECTOR4& point);
    void SetScale(const S_FLOAT_VECTOR4& scale);
    /// (radius, half length, radius).
    S_FLOAT_VECTOR4 GetScale() const;
    uint64_t GetIgnoreBits() const;
    void SetIgnoreBits(uint64_t bits);
    /// One move by `displacement`; nothing happens without a world.
    void Update(bool parallel);

    /// Steps of Update, public for tests.
    void GatherContacts();
    void ResolveMotion();
    void CollectContacts(CCollisionShape& shape);
    float SweepAgainst(CCollisionShape& shape);

    S_FLOAT_VECTOR4 displacement{0.0f, 0.0f, 0.0f, 0.0f};
    S_FLOAT_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
    S_FLOAT_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    uint8_t grounded = 0;
    uint64_t sweepIterations = 5;
    CCollisionShape* shape = nullptr;
    CCollisionWorld* world = nullptr;
    float tolerance = GeometryTolerance;
    float skin = 0.005f;
    float slopeLimit = 90.0f;   ///< degrees
    float groundAngle = 90.0f;  ///< degrees
    std::vector<ContactPlane> planes;
    struct {
        S_FLOAT_VECTOR4 normal;
        float depth;
        uint8_t isNew;
    } bestContact{}, bestImpact{};

private:
    CCollisionMover() = default;
    ~CCollisionMover() override;
    S_FLOAT_VECTOR4 ComputeSlide(const S_FLOAT_VECTOR4& motion);
    bool MatchPlane(const S_FLOAT_VECTOR4& normal, float depth, bool keepSmaller);
    void MoveCapsule(const S_FLOAT_VECTOR4& centre);

    std::atomic<uint32_t> m_lock{0};
};

/// A mover carrying one reference, or null.
CCollisionMover* CreateCollisionMover(const Capsule& capsule);

} // namespace jxgl
