#pragma once
// The 32 collision groups of a collision world. A group has a handler, member shapes on two
// sides and a reporting policy; inside a table frame every touching pair the world finds is
// offered to the groups it concerns, which count the consecutive frames the pair touched,
// call their handler on the frames the policy selects and report pairs that stopped touching.
//
//   int g = RegisterCollisionGroup(table, {0, 0, 0, 0, GroupRepeat | GroupFromThreshold | GroupPassOn}, &handler);
//   AddShapeToCollisionGroup(table, g, body, 0, 0, 0);
//   AddShapeToCollisionGroup(table, g, wall, 1, 0, 0);
//   BeginCollisionGroupFrame(table);
//   DispatchGroupPair(table, body, wall, hitRecord);   // handler.OnGroupPair(..., framesBefore 0, ...)
//   EndCollisionGroupFrame(table);
//
// The table's spin lock is held from BeginCollisionGroupFrame to EndCollisionGroupFrame, so
// handlers must not call the table's locking operations.

#include <atomic>
#include <cstdint>
#include <vector>

namespace jxgl {

class CCollisionShape;
struct CollisionGroup;

/// Policy flags of a group.
enum CollisionGroupFlags : uint64_t {
    GroupRepeat = 1,         ///< report on other frames than the threshold frame too
    GroupFromThreshold = 2,  ///< with GroupRepeat: frames above the threshold (else below)
    GroupPassOn = 4,         ///< the group does not consume its pairs
    GroupReportEnd = 8,      ///< report a pair that was not seen in a frame, with −1
};

/// The handler a registrant gives its group.
class ICollisionGroupHandler {
public:
    virtual ~ICollisionGroupHandler() = default;
    /// A pair of the group: framesBefore counts earlier consecutive frames (0 on the first),
    /// −1 when the pair ended; userData is what the world passed with the hit (null for ends).
    virtual void OnGroupPair(const CollisionGroup& group, CCollisionShape* a, CCollisionShape* b, int64_t framesBefore,
                             void* userData) = 0;
};

/// What a registrant passes.
struct CollisionGroupDesc {
    uint64_t pairMapIndex = 0;
    uint32_t sealed = 0;
    uint64_t threshold = 0;  ///< all ones: only ends are reported
    uint64_t flags = 0;
    uint64_t userWord0 = 0;
    uint64_t userWord1 = 0;
};

/// One group slot.
struct CollisionGroup {
    ICollisionGroupHandler* handler = nullptr;
    uint64_t pairMapIndex = 0;
    uint32_t sealed = 0;
    uint64_t threshold = 0;
    uint64_t flags = GroupPassOn;
    uint64_t userWord0 = 0;
    uint64_t userWord1 = 0;
    std::vector<CCollisionShape*> members;  ///< insertion order; each holds a reference
};

/// A pair's frame count (shapes ordered by address).
struct PairState {
    CCollisionShape* shapeA;
    CCollisionShape* shapeB;
    CollisionGroup* group;
    uint64_t frames;
    uint64_t seen;
};

/// Pair states by lower shape, then higher shape, both sorted by address.
struct PairStateMap {
    struct Bucket {
        CCollisionShape* key;
        std::vector<PairState> states;
    };
    std::vector<Bucket> buckets;
};

/// The table of a world's 32 groups.
struct CollisionGroupTable {
    std::atomic<uint32_t> lock{0};
    uint32_t activeMask = 0;
    uint64_t activeCount = 0;
    std::atomic<uint32_t> frameOpen{0};
    CollisionGroup groups[32];
    PairStateMap pairMaps[32];
};

void InitCollisionGroupTable(CollisionGroupTable& table);
/// Unregisters every group and frees the pair maps.
void DestroyCollisionGroupTable(CollisionGroupTable& table);
/// The lowest free slot, or −1 when all 32 are taken.
int RegisterCollisionGroup(CollisionGroupTable& table, const CollisionGroupDesc& desc, ICollisionGroupHandler* handler);
/// False for g ≥ 32 or a free slot; members are released and their pair states dropped.
bool UnregisterCollisionGroup(CollisionGroupTable& table, uint32_t g);
void UnregisterAllCollisionGroups(CollisionGroupTable& table);
/// Adds a member on side 1 (side == 1) or 0; false for an exclusive-tagged shape, a tagged add
/// of a shape already in a group, a free slot, or memory exhaustion (then nothing changes).
bool AddShapeToCollisionGroup(CollisionGroupTable& table, uint32_t g, CCollisionShape* shape, int side, int8_t anySide,
                              int8_t exclusiveTag);
/// Removes a member (false when it is not one); its pair states in the group's map go too.
bool RemoveShapeFromCollisionGroup(CollisionGroupTable& table, uint32_t g, CCollisionShape* shape);
/// Takes the lock and clears every pair's seen flag.
void BeginCollisionGroupFrame(CollisionGroupTable& table);
/// Reports and drops pairs not seen in the frame, then releases the lock.
void EndCollisionGroupFrame(CollisionGroupTable& table);
/// Offers a touching pair to the groups it concerns; true when one consumed it.
bool DispatchGroupPair(CollisionGroupTable& table, CCollisionShape* a, CCollisionShape* b, void* userData);
/// The per-group step of DispatchGroupPair.
bool DispatchGroupPairToGroup(CollisionGroupTable& table, uint32_t g, CCollisionShape* a, CCollisionShape* b,
                              void* userData);
/// Counts the pair's frame in the group's map; true when the group reports now.
bool UpdatePairState(CollisionGroupTable& table, int64_t* framesBefore, CCollisionShape* a, CCollisionShape* b,
                     CollisionGroup& group);
/// The state of the pair (either order) or null.
PairState* FindPairState(PairStateMap& map, CCollisionShape* a, CCollisionShape* b);
/// A new state at its sorted place, or null when memory runs out.
PairState* CreatePairState(PairStateMap& map, CCollisionShape* lower, CCollisionShape* higher, CollisionGroup* group);

} // namespace jxgl
