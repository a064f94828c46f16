#pragma once
// A collision world: a set of collision shapes tested against each other once per frame. A
// frame is Step (broad phase, pair filtering, narrow-phase tests queued in two work streams
// and run) followed by DispatchContacts (the collision groups and the contact listeners).
//
//   jxgl::CCollisionWorld* world = system->CreateWorld(64, nullptr);
//   world->AddShape(a);  world->AddShape(b);
//   world->RegisterListener(5, 1, 1, &contactListener);   // list 1: contacts, mode 1: either
//   world->Step(jxgl::kStepPlain, nullptr, nullptr, 0, false);
//   world->DispatchContacts(false, nullptr);
//
// The broad phase is the grid (default) or, when the parameters ask for it, the rebuilt
// bounding-volume tree. Member order is not stable: removal moves the last member into the
// hole.

#include "engine/core/services/resource_base.h"
#include "engine/physics/collision/work/work_stream.h"
#include "engine/physics/collision/world/broad_phase.h"
#include "engine/physics/collision/world/collision_group_table.h"
#include "engine/physics/geometry/contact_records.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace gp {
class LazyFunctionoid;
}

namespace jxgl {

class CCollisionShape;
class CCollisionSystem;
class IMemoryAllocator;
class JobGroup;

/// The world's parameters; zero fields take the defaults.
struct WorldParameters {
    uint64_t memberCapacity = 32;
    uint64_t memberGrowthStep = 0;        ///< default: member capacity
    uint64_t streamCapacity = 0;          ///< default: member capacity
    uint64_t streamGrowthStep = 0;        ///< default: stream capacity
    IMemoryAllocator* broadPhaseAllocator = nullptr;
    IMemoryAllocator* streamAllocator = nullptr;
    uint64_t cellsMajor = 8;              ///< grid: clamped to 1..64
    uint64_t cellsMinor = 4;              ///< grid: clamped to 1..64 and to the major count
    uint32_t words[4] = {3, 3, 0, 0};     ///< stored, not read
    uint8_t useBvh = 0;                   ///< the bounding-volume tree instead of the grid
};

/// The argument of pair filters.
struct CCollisionBpPair {
    CCollisionShape* shapeA;
    CCollisionShape* shapeB;
    uint64_t userWord;
    int64_t response;  ///< −1 unset, 0 overlap test only, 1 contact test, other: no test
};

/// A stream 0 record: the pair, then the test's output.
struct PairTestRecord {
    CCollisionBpPair pair;
    S_FLOAT_VECTOR4 pointA;
    S_FLOAT_VECTOR4 pointB;
    int32_t hit;
    float normal[3];
};

/// A stream 1 record: the pair, then its contacts.
struct ManifoldRecord {
    CCollisionBpPair pair;
    ContactManifold manifold;
};

/// One listener of a list.
struct ListenerEntry {
    gp::LazyFunctionoid* functor;
    int32_t mode;     ///< 0 both shapes, 1 either, 2 exactly one carries the id
    int16_t id;
    uint64_t mask;    ///< 1 << id
};

/// Bits of Step's switch word.
enum CollisionStepSwitches : uint32_t {
    kStepParallelStream0 = 1,
    kStepParallelStream1 = 2,
    kStepParallelBroadPhase = 4,
    kStepClearStreams = 8,
    kStepParallelFiltering = 16,
    kStepPlain = kStepClearStreams,
};

/// A collision world.
class CCollisionWorld final : public CResource {
public:
    /// Builds a world; the system's CreateWorld is the public way in.
    static CCollisionWorld* Create(CCollisionSystem* system, uint64_t minimumCapacity, const WorldParameters* parameters);
    /// Destructs and frees the world (and unregisters it).
    void OnFinalRelease() override;
    /// The system's destruction: drop the list's reference and destroy.
    void DestroyFromSystem();

    /// Adds a member (taking a reference); false for null, a duplicate, a full world
    /// (65536 members) or when growing fails.
    bool AddShape(CCollisionShape* shape);
    /// Removes a member (the last member takes its index); nothing for a non-member.
    void RemoveShape(CCollisionShape* shape);
    bool Contains(const CCollisionShape* shape);
    /// Releases every member and empties the groups and streams.
    void Clear();
    /// Called by a member's dirty marking.
    void QueueDirtyShape(CCollisionShape* shape);

    /// Adds or replaces (same id in the same list) a listener; false for an id above 15, a
    /// list other than 0 and 1, or when growing fails.
    bool RegisterListener(uint32_t id, int list, int32_t mode, gp::LazyFunctionoid* functor);

    int CreateGroup(const CollisionGroupDesc& desc, ICollisionGroupHandler* handler);
    bool DestroyGroup(uint32_t index);
    /// False when the group is sealed.
    bool AddToGroup(uint32_t index, CCollisionShape* shape, int side);
    bool RemoveFromGroup(uint32_t index, CCollisionShape* shape);

    /// One step; `switches` holds CollisionStepSwitches bits. True when the broad phase and
    /// every request succeeded.
    bool Step(uint32_t switches, JobGroup* jobs, const Aabb* regions, uint64_t regionCount, bool excludeOutsideRegions);
    /// The broad phase alone (does not clear the dirty state).
    bool UpdateBroadPhase(bool parallel, JobGroup* jobs, const Aabb* regions, uint64_t regionCount,
                          bool excludeOutsideRegions);
    /// Hands the step's hits to the groups and the contact listeners.
    bool DispatchContacts(bool parallel, JobGroup* jobs);
    /// Queues a manifold test of the pair in stream 1.
    bool RequestContactManifold(const CCollisionBpPair& pair);
    /// For a pair filter during a serial step.
    void OverrideCurrentPair(const CCollisionBpPair& pair);

    /// Nearest hit of the query, or null.
    CCollisionShape* RayCast(RayCastQuery& query);
    /// Nearest hit of a ray with no mask and no visitor.
    CCollisionShape* RayCastWithResult(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Ray& ray, float maxDistance);

    uint64_t MemberCount() const { return m_members.size(); }
    CCollisionShape* Member(uint64_t i) const { return m_members[i]; }
    const WorldParameters& Parameters() const { return m_parameters; }
    IBroadPhase* BroadPhase() const { return m_broadPhase; }
    CollisionGroupTable& Groups() { return m_groups; }
    WorkStream& Stream(int i) { return m_streams[i & 1]; }
    /// The candidate pairs of the last broad-phase run (pair values).
    const std::vector<uint32_t>& CandidatePairs() const { return m_candidates; }
    bool Changed() const { return m_changed != 0; }

private:
    CCollisionWorld() = default;
    ~CCollisionWorld() override;
    bool RequestNarrowPhase(const CCollisionBpPair& pair);
    bool RunBroadPhase(bool parallel, JobGroup* jobs, const Aabb* regions, uint64_t regionCount, bool exclude);
    void DispatchRecord(const CCollisionBpPair& pair, void* output, bool hit);

    CCollisionSystem* m_system = nullptr;
    IMemoryAllocator* m_allocator = nullptr;
    IMemoryAllocator* m_secondAllocator = nullptr;
    IBroadPhase* m_broadPhase = nullptr;
    std::recursive_mutex m_criticalSection;
    std::vector<CCollisionShape*> m_members;
    std::atomic<uint32_t> m_stepLock{0};
    CollisionGroupTable m_groups;
    WorkStream m_streams[2];
    std::vector<ListenerEntry> m_lists[2];
    WorldParameters m_parameters;
    CCollisionBpPair m_currentPair{};
    std::atomic<uint32_t> m_memberLock{0};
    uint8_t m_changed = 1;
    std::vector<uint32_t> m_candidates;
};

} // namespace jxgl
