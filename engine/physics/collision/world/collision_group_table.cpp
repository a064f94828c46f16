// The collision group table; see collision_group_table.h.

#include "engine/physics/collision/world/collision_group_table.h"

#include "engine/core/services/engine_primitives.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/world/collision_shape.h"

#include <algorithm>
#include <functional>
#include <new>

namespace jxgl {

namespace collision_group_table {

bool AddressLess(const CCollisionShape* a, const CCollisionShape* b) { return std::less<const CCollisionShape*>()(a, b); }

void OrderByAddress(CCollisionShape*& a, CCollisionShape*& b) {
    if (AddressLess(b, a)) std::swap(a, b);
}

// Drops every state of `map` that names `shape`, so an end report never reaches a shape that
// left the group (and may be gone).
void DropPairStatesOf(PairStateMap& map, const CCollisionShape* shape) {
    for (auto& bucket : map.buckets) {
        if (bucket.key == shape) {
            bucket.states.clear();
            continue;
        }
        bucket.states.erase(std::remove_if(bucket.states.begin(), bucket.states.end(),
                                           [shape](const PairState& s) { return s.shapeB == shape; }),
                            bucket.states.end());
    }
    map.buckets.erase(std::remove_if(map.buckets.begin(), map.buckets.end(),
                                     [](const PairStateMap::Bucket& b) { return b.states.empty(); }),
                      map.buckets.end());
}

void ReleaseMembers(CollisionGroupTable& table, uint32_t g) {
    CollisionGroup& group = table.groups[g];
    const uint32_t bit = 1u << g;
    for (CCollisionShape* member : group.members) {
        member->groupBits &= ~bit;
        member->groupAnySideBits &= ~bit;
        member->exclusiveGroupTag = 0;
        DropPairStatesOf(table.pairMaps[group.pairMapIndex & 31], member);
        member->Release();
    }
    group.members.clear();
    group.members.shrink_to_fit();
}

} // namespace collision_group_table

using namespace collision_group_table;

void InitCollisionGroupTable(CollisionGroupTable& table) {
    table.activeMask = 0;
    table.activeCount = 0;
    table.frameOpen.store(0);
    for (CollisionGroup& group : table.groups) group = CollisionGroup{};
    for (PairStateMap& map : table.pairMaps) map.buckets.clear();
}

void DestroyCollisionGroupTable(CollisionGroupTable& table) {
    UnregisterAllCollisionGroups(table);
    for (PairStateMap& map : table.pairMaps) {
        map.buckets.clear();
        map.buckets.shrink_to_fit();
    }
}

int RegisterCollisionGroup(CollisionGroupTable& table, const CollisionGroupDesc& desc, ICollisionGroupHandler* handler) {
    CSpinLockScope guard(table.lock);
    for (uint32_t g = 0; g < 32; ++g) {
        if (table.activeMask & (1u << g)) continue;
        table.activeMask |= 1u << g;
        CollisionGroup& group = table.groups[g];
        group.pairMapIndex = desc.pairMapIndex & 31;
        group.sealed = desc.sealed;
        group.threshold = desc.threshold;
        group.flags = desc.flags;
        group.userWord0 = desc.userWord0;
        group.userWord1 = desc.userWord1;
        group.handler = handler;
        ++table.activeCount;
        return int(g);
    }
    return -1;
}

bool UnregisterCollisionGroup(CollisionGroupTable& table, uint32_t g) {
    if (g >= 32) return false;
    CSpinLockScope guard(table.lock);
    if ((table.activeMask & (1u << g)) == 0) return false;
    table.activeMask &= ~(1u << g);
    --table.activeCount;
    ReleaseMembers(table, g);
    return true;
}

void UnregisterAllCollisionGroups(CollisionGroupTable& table) {
    if (table.activeCount == 0) return;
    for (uint32_t g = 0; g < 32; ++g) UnregisterCollisionGroup(table, g);
}

bool AddShapeToCollisionGroup(CollisionGroupTable& table, uint32_t g, CCollisionShape* shape, int side, int8_t anySide,
                              int8_t exclusiveTag) {
    if (g >= 32 || shape == nullptr) return false;
    CSpinLockScope guard(table.lock);
    if ((table.activeMask & (1u << g)) == 0) return false;
    if (shape->exclusiveGroupTag != 0) return false;
    if (exclusiveTag != 0 && shape->groupBits != 0) return false;
    CollisionGroup& group = table.groups[g];
    try {
        if (group.members.size() == group.members.capacity()) group.members.reserve(group.members.size() + 64);
        group.members.push_back(shape);
    } catch (const std::bad_alloc&) {
        return false;  // nothing was changed yet
    }
    if (exclusiveTag != 0) shape->exclusiveGroupTag = exclusiveTag;
    const uint32_t bit = 1u << g;
    shape->groupBits |= bit;
    if (side == 1)
        shape->groupSideBits |= bit;
    else
        shape->groupSideBits &= ~bit;
    shape->groupAnySideBits |= uint32_t(uint8_t(anySide)) << g;
    shape->IncrementRefCount();
    return true;
}

bool RemoveShapeFromCollisionGroup(CollisionGroupTable& table, uint32_t g, CCollisionShape* shape) {
    if (g >= 32) return false;
    CSpinLockScope guard(table.lock);
    CollisionGroup& group = table.groups[g];
    auto it = std::find(group.members.begin(), group.members.end(), shape);
    if (it == group.members.end()) return false;
    group.members.erase(it);
    shape->exclusiveGroupTag = 0;
    shape->groupBits &= ~(1u << g);
    shape->groupAnySideBits &= ~(1u << g);
    DropPairStatesOf(table.pairMaps[group.pairMapIndex & 31], shape);
    shape->Release();
    return true;
}

void BeginCollisionGroupFrame(CollisionGroupTable& table) {
    AcquireSpinLock(table.lock);
    for (PairStateMap& map : table.pairMaps)
        for (auto& bucket : map.buckets)
            for (PairState& state : bucket.states) state.seen = 0;
    uint32_t closed = 0;
    table.frameOpen.compare_exchange_strong(closed, 1);
}

void EndCollisionGroupFrame(CollisionGroupTable& table) {
    for (PairStateMap& map : table.pairMaps) {
        for (auto& bucket : map.buckets) {
            auto& states = bucket.states;
            for (const PairState& state : states) {
                if (state.seen != 0) continue;
                CollisionGroup* group = state.group;
                if ((group->threshold == ~uint64_t(0) || (group->flags & GroupReportEnd) != 0) && group->handler != nullptr)
                    group->handler->OnGroupPair(*group, state.shapeA, state.shapeB, -1, nullptr);
            }
            states.erase(std::remove_if(states.begin(), states.end(), [](const PairState& s) { return s.seen == 0; }),
                         states.end());
        }
        map.buckets.erase(std::remove_if(map.buckets.begin(), map.buckets.end(),
                                         [](const PairStateMap::Bucket& b) { return b.states.empty(); }),
                          map.buckets.end());
    }
    uint32_t open = 1;
    table.frameOpen.compare_exchange_strong(open, 0);
    ReleaseSpinLock(table.lock);
}

bool DispatchGroupPair(CollisionGroupTable& table, CCollisionShape* a, CCollisionShape* b, void* userData) {
    uint32_t m = 0;
    const bool tagA = a->exclusiveGroupTag != 0;
    const bool tagB = b->exclusiveGroupTag != 0;
    if (!tagA && !tagB) {
        const uint32_t c = a->groupBits & b->groupBits;
        if (c == 0) return false;
        const bool eligible = (a->groupAnySideBits & c) != 0 || ((a->groupSideBits ^ b->groupSideBits) & c) != 0;
        if (!eligible) return false;
        m = c;
    } else if (!tagA) {
        m = b->groupBits;
    } else if (!tagB) {
        m = a->groupBits;
    } else {
        if (a->groupBits == b->groupBits) return false;
        m = a->groupBits;
    }
    bool consumed = false;
    for (uint32_t g = 0; g < 32; ++g)
        if (m & (1u << g)) consumed |= DispatchGroupPairToGroup(table, g, a, b, userData);
    return consumed;
}

bool DispatchGroupPairToGroup(CollisionGroupTable& table, uint32_t g, CCollisionShape* a, CCollisionShape* b,
                              void* userData) {
    if (g >= 32) return false;
    CollisionGroup& group = table.groups[g];
    if (group.handler == nullptr) return false;
    int64_t framesBefore = 0;
    if (UpdatePairState(table, &framesBefore, a, b, group)) group.handler->OnGroupPair(group, a, b, framesBefore, userData);
    return (group.flags & GroupPassOn) == 0;
}

bool UpdatePairState(CollisionGroupTable& table, int64_t* framesBefore, CCollisionShape* a, CCollisionShape* b,
                     CollisionGroup& group) {
    PairStateMap& map = table.pairMaps[group.pairMapIndex & 31];
    CCollisionShape* lower = a;
    CCollisionShape* higher = b;
    OrderByAddress(lower, higher);
    PairState* state = FindPairState(map, lower, higher);
    if (state == nullptr) state = CreatePairState(map, lower, higher, &group);
    if (state == nullptr || state->seen == 1) return false;
    const uint64_t c = state->frames;
    bool report = c == group.threshold;
    if (!report && (group.flags & GroupRepeat) != 0)
        report = (group.flags & GroupFromThreshold) != 0 ? c > group.threshold : c < group.threshold;
    state->seen = 1;
    *framesBefore = int64_t(c);
    state->frames = c + 1;
    return report;
}

PairState* FindPairState(PairStateMap& map, CCollisionShape* a, CCollisionShape* b) {
    OrderByAddress(a, b);
    auto bucket = std::lower_bound(map.buckets.begin(), map.buckets.end(), a,
                                   [](const PairStateMap::Bucket& x, CCollisionShape* key) { return AddressLess(x.key, key); });
    if (bucket == map.buckets.end() || bucket->key != a) return nullptr;
    auto state = std::lower_bound(bucket->states.begin(), bucket->states.end(), b,
                                  [](const PairState& s, CCollisionShape* key) { return AddressLess(s.shapeB, key); });
    if (state == bucket->states.end() || state->shapeB != b) return nullptr;
    return &*state;
}

PairState* CreatePairState(PairStateMap& map, CCollisionShape* lower, CCollisionShape* higher, CollisionGroup* group) {
    try {
        auto bucket = std::lower_bound(map.buckets.begin(), map.buckets.end(), lower,
                                       [](const PairStateMap::Bucket& x, CCollisionShape* key) { return AddressLess(x.key, key); });
        if (bucket == map.buckets.end() || bucket->key != lower) {
            if (map.buckets.size() == map.buckets.capacity()) {
                const auto offset = bucket - map.buckets.begin();
                map.buckets.reserve(map.buckets.size() + 64);
                bucket = map.buckets.begin() + offset;
            }
            bucket = map.buckets.insert(bucket, PairStateMap::Bucket{lower, {}});
        }
        auto& states = bucket->states;
        auto at = std::lower_bound(states.begin(), states.end(), higher,
                                   [](const PairState& s, CCollisionShape* key) { return AddressLess(s.shapeB, key); });
        if (states.size() == states.capacity()) {
            const auto offset = at - states.begin();
            states.reserve(states.size() + 8);
            at = states.begin() + offset;
        }
        return &*states.insert(at, PairState{lower, higher, group, 0, 0});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace jxgl
