// The following step: target clearing along the opening, sliding around an obstacle, or
// planning a detour on either side and taking the shorter one.

#include "engine/ai/nav/world/nav_follow_step.h"

#include "engine/ai/nav/world/nav_obstacle.h"
#include "engine/ai/nav/world/nav_world.h"

#include <cmath>

namespace jxgl {

namespace nav_follow_step {

constexpr float kSmall = kNavTolerance;
constexpr float kMargin = 0.1f;

float Length2(const NavPoint2& v) { return v.x * v.x + v.z * v.z; }
NavPoint2 Sub(const NavPoint2& a, const NavPoint2& b) { return {a.x - b.x, a.z - b.z}; }

// First obstacle of the list (within the mask, other than `exclude`) containing p.
NavObstacle* FirstContaining(const NavPolygonObstacleList* list, const NavPoint2& p, float r, uint16_t mask,
                             const NavObstacle* exclude = nullptr) {
    if (list == nullptr) return nullptr;
    for (const NavPolygonObstacleList::Node* n = list->first; n != nullptr; n = n->next)
        if (n->obstacle != exclude && n->obstacle->Visible(mask) && n->obstacle->ContainsPoint(p, r))
            return n->obstacle;
    return nullptr;
}

NavObstacle* FirstHit(const NavPolygonObstacleList* list, const NavSegment& s, float r, uint16_t mask) {
    if (list == nullptr) return nullptr;
    for (const NavPolygonObstacleList::Node* n = list->first; n != nullptr; n = n->next)
        if (n->obstacle->Visible(mask) && n->obstacle->SegmentHits(s, r)) return n->obstacle;
    return nullptr;
}

uint32_t Count(const NavPolygonObstacleList* list) { return list == nullptr ? 0 : list->count; }

} // namespace nav_follow_step

using namespace nav_follow_step;

bool NavWorld::PushPointClear(NavPoint2& out, const NavPoint2& start, const NavPoint2& direction, int32_t floor,
                              float r, const NavPolygonObstacleList* list, uint16_t mask) const {
    const float length = std::sqrt(Length2(direction));
    if (length <= kSmall) return false;
    const float far = m_mesh.Header().extentX + m_mesh.Header().extentZ;
    const NavPoint2 target{start.x + direction.x * far / length, start.z + direction.z * far / length};
    NavPoint2 p = start;
    for (uint32_t i = 0; i < Count(list); ++i) {
        NavObstacle* o = FirstContaining(list, p, r, mask);
        if (o == nullptr) break;
        if (Length2(Sub(p, target)) <= kSmall) continue;
        NavPoint2 pushed;
        if (!o->PushOut(p, pushed, target, r, kMargin)) return false;
        p = pushed;
    }
    if (m_mesh.LocatePolygon(p, floor) == 0xFFFF) return false;
    out = p;
    return true;
}

const NavObstacle* NavWorld::NearestCircleObstacleAhead(const NavPoint2& from, const NavPoint2& toward, float r,
                                                        float ahead) const {
    const NavPoint2 d = Sub(toward, from);
    const float length = std::sqrt(Length2(d));
    const NavPoint2 u = length > 0.0f ? NavPoint2{d.x / length, d.z / length} : NavPoint2{};
    const float reach = std::fmax(ahead, 1.0f);
    const NavSegment probe{from, {from.x + u.x * reach, from.z + u.z * reach}};
    const NavObstacle* best = nullptr;
    float bestDistance = FLT_MAX;
    for (const NavObstacle* o = m_obstacleHead; o != nullptr; o = o->next) {
        if (o->Kind() != 1) continue;
        const float limit = static_cast<const NavCircleObstacle*>(o)->radius + r;
        const float distance = NavDistanceToSegment(probe, o->position);
        if (!(distance < limit - std::fabs(std::fmax(distance * kNavTolerance, limit * kNavTolerance)))) continue;
        const float toCentre = NavDistance(from, o->position);
        if (toCentre < bestDistance) {
            bestDistance = toCentre;
            best = o;
        }
    }
    return best;
}

void NavWorld::FollowStep(NavFollowStep& s) const {
    const NavPoint2 pos = *s.position;
    NavPathPoint* cur = s.cursor;
    NavPathPoint* next = cur->next;
    s.reached = cur;
    s.newPosition = pos;
    if (s.step <= 0.0f) {
        s.result = kNavStepNoLength;
        return;
    }
    if (next == nullptr) {
        s.result = kNavStepAtEnd;
        return;
    }
    const NavPoint2 nextPos{next->x, next->z};
    if (cur->polygon == kNavNone) {
        if (s.searched != 0) {
            s.result = kNavStepJumped;
            s.reached = next;
            s.newPosition = nextPos;
            return;
        }
        NavPoint2 moved = pos;
        if (NavStepToward(moved, nextPos, s.step)) s.reached = next;
        s.newPosition = moved;
        s.result = kNavStepMoved;
        return;
    }
    const NavPolygonObstacleList* list = PolygonObstacleList(cur->polygon);
    NavPoint2 target = nextPos;
    const float far = m_mesh.Header().extentX + m_mesh.Header().extentZ;

    // Clear the target: slide it along the opening until no obstacle covers it.
    NavSegment side;
    if (m_mesh.NearestSide(side, cur->polygon, nextPos, next->polygon != kNavNone) &&
        NavDistance(side.a, side.b) > 2.0f * s.radius) {
        NavPoint2 ends[2] = {side.a, side.b};
        NavStepToward(ends[0], side.b, s.radius);
        NavStepToward(ends[1], side.a, s.radius);
        NavPoint2 candidates[2] = {target, target};
        bool free[2] = {true, true};
        for (int i = 0; i < 2; ++i) {
            for (uint32_t k = 0; k < Count(list); ++k) {
                NavObstacle* o = FirstContaining(list, candidates[i], s.radius, s.mask);
                if (o == nullptr) break;
                if (Length2(Sub(candidates[i], ends[i])) <= kSmall) continue;
                NavPoint2 pushed;
                if (!o->PushOut(candidates[i], pushed, ends[i], s.radius, kMargin)) {
                    free[i] = false;
                    break;
                }
                candidates[i] = pushed;
            }
        }
        const auto way = [&](const NavPoint2& c) {
            float w = NavDistance(c, pos);
            if (next->next != nullptr) w += NavDistance({next->next->x, next->next->z}, c);
            return w;
        };
        if (free[0] && free[1])
            target = way(candidates[1]) < way(candidates[0]) ? candidates[1] : candidates[0];
        else if (free[0])
            target = candidates[0];
        else if (free[1])
            target = candidates[1];
    }

    NavPoint2 result = pos;
    NavPathPoint* reached = cur;
    if (s.avoid == 0) {
        result = pos;
        NavStepToward(result, target, s.step);
        reached = Length2(Sub(target, pos)) <= s.step * s.step ? next : cur;
        NavObstacle* o = FirstContaining(list, result, s.radius, s.mask);
        if (o == nullptr) {
            s.result = kNavStepMoved;
            s.reached = reached;
            s.newPosition = result;
            return;
        }
        NavPoint2 c = o->position;
        NavPoint2 d = Sub(result, c);
        if (std::sqrt(Length2(d)) < kSmall) d = Sub(pos, c);
        const float dl = std::sqrt(Length2(d));
        if (dl < kSmall) {
            s.result = kNavStepBlocked;
            return;
        }
        const NavPoint2 farPoint{c.x + d.x * far / dl, c.z + d.z * far / dl};
        if (Length2(Sub(farPoint, c)) > kSmall) {
            NavPoint2 exit;
            if (!o->PushOut(c, exit, farPoint, s.radius, 0.0f)) {
                s.result = kNavStepBlocked;
                return;
            }
            c = exit;
        }
        NavPoint2 e = Sub(c, pos);
        if (std::sqrt(Length2(e)) < kSmall) e = {result.z - pos.z, pos.x - result.x};
        const float el = std::sqrt(Length2(e));
        if (el < kSmall) {
            s.result = kNavStepBlocked;
            return;
        }
        result = {pos.x + e.x * s.step / el, pos.z + e.z * s.step / el};
        if (FirstContaining(list, result, s.radius, s.mask, o) != nullptr) {
            s.result = kNavStepBlocked;
            return;
        }
    } else {
        // Two detours, one on either side; each list lives in the world's scratch.
        NavDetourEntry* firsts[2] = {nullptr, nullptr};
        float lengths[2] = {FLT_MAX, FLT_MAX};
        bool ok[2] = {false, false};
        auto& scratch = const_cast<NavWorld*>(this)->detourScratch;
        for (int li = 0; li < 2; ++li) {
            NavDetourEntry* entries = scratch[li];
            int32_t used = 2;
            entries[0] = {nullptr, &entries[1], pos.x, pos.z};
            entries[1] = {&entries[0], nullptr, target.x, target.z};
            NavDetourEntry* current = &entries[0];
            ok[li] = true;
            while (current->next != nullptr && used <= 31) {
                const NavSegment seg{{current->x, current->z}, {current->next->x, current->next->z}};
                NavObstacle* o = FirstHit(list, seg, s.radius, s.mask);
                if (o == nullptr) {
                    current = current->next;
                    continue;
                }
                NavPoint2 foot;
                const bool within = NavProjectOnSegment(seg, o->position, &foot);
                if (!within || Length2(Sub(foot, seg.a)) <= 1.0f || Length2(Sub(foot, seg.b)) <= 1.0f)
                    foot = {(seg.a.x + seg.b.x) * 0.5f, (seg.a.z + seg.b.z) * 0.5f};
                const NavPoint2 d = Sub(seg.b, seg.a);
                const NavPoint2 direction = li == 0 ? NavPoint2{d.z, -d.x} : NavPoint2{-d.z, d.x};
                NavPoint2 clear;
                if (!PushPointClear(clear, foot, direction, cur->floor, s.radius, list, s.mask)) {
                    ok[li] = false;
                    break;
                }
                NavDetourEntry* inserted = &entries[used++];
                *inserted = {current, current->next, clear.x, clear.z};
                current->next->prev = inserted;
                current->next = inserted;
            }
            if (!ok[li]) continue;
            for (NavDetourEntry* e = &entries[0]; e->next != nullptr && e->next->next != nullptr;) {
                const NavSegment shortcut{{e->x, e->z}, {e->next->next->x, e->next->next->z}};
                if (FirstHit(list, shortcut, s.radius, s.mask) == nullptr) {
                    NavDetourEntry* removed = e->next;
                    e->next = removed->next;
                    removed->next->prev = e;
                } else {
                    e = e->next;
                }
            }
            float total = 0.0f;
            for (NavDetourEntry* e = &entries[0]; e->next != nullptr; e = e->next)
                total += NavDistance({e->x, e->z}, {e->next->x, e->next->z});
            lengths[li] = total;
            firsts[li] = &entries[0];
        }
        int chosen = -1;
        if (ok[0] && (!ok[1] || !(lengths[1] < lengths[0])))
            chosen = 0;
        else if (ok[1])
            chosen = 1;
        if (chosen < 0) {
            s.result = kNavStepBlocked;
            return;
        }
        float remaining = s.step;
        result = pos;
        NavDetourEntry* e = firsts[chosen];
        bool ranOut = true;
        while (e->next != nullptr) {
            const NavPoint2 to{e->next->x, e->next->z};
            const float segment = NavDistance(result, to);
            if (segment <= remaining)
                result = to;
            else
                NavStepToward(result, to, remaining);
            remaining -= segment;
            e = e->next;
            if (remaining < 0.0f) {
                ranOut = false;
                break;
            }
        }
        reached = ranOut ? next : cur;
    }
    if (s.searched != 0 && m_mesh.LocatePolygon(result, cur->floor) == 0xFFFF && reached->polygon != kNavNone) {
        s.result = kNavStepBlocked;
        s.reached = cur;
        s.newPosition = pos;
        return;
    }
    s.result = kNavStepMovedAround;
    s.reached = reached;
    s.newPosition = result;
}

} // namespace jxgl
