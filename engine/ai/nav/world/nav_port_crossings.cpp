// Placing the two ends of each port jump of a followed path on one straight line through
// the points before and after the jump, kept the radius away from the port's ends.

#include "engine/ai/nav/world/nav_path.h"
#include "engine/ai/nav/world/nav_path_follower.h"
#include "engine/ai/nav/world/nav_world.h"

#include <cmath>

namespace jxgl {

namespace nav_port_crossings {

void EdgePoint(const NavMesh& mesh, int32_t edge, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (edge < 0 || edge >= mesh.EdgeCount()) return;
    const NavEdge& e = mesh.Edge(edge);
    if (e.polygon0 == kNavNone) return;
    out[0] = e.x;
    out[1] = mesh.PolygonHeightAt(e.polygon0, e.x, e.z);
    out[2] = e.z;
    out[3] = 1.0f;
}

const void* EdgeRecord(const NavMesh& mesh, int32_t edge) {
    if (edge < 0 || edge >= mesh.EdgeCount()) return nullptr;
    return mesh.AttributeRecord(mesh.PolygonAttribute(mesh.Edge(edge).polygon0));
}

// Where the shortest way from `before` to `after` touches the edge v0-v1; false to leave
// the point alone.
bool TouchPoint(const NavPoint2& v0, const NavPoint2& v1, NavPoint2 before, const NavPoint2& after, NavPoint2& out) {
    const NavPoint2 d{v1.x - v0.x, v1.z - v0.z};
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length == 0.0f) return false;
    const NavPoint2 n{-d.z / length, d.x / length};
    const float offset = n.x * v0.x + n.z * v0.z;  // the line's signed distance from (0, 0)
    const float sb = n.x * before.x + n.z * before.z - offset;
    const float sa = n.x * after.x + n.z * after.z - offset;
    const float tolerance = kNavTolerance * std::fabs(offset);
    if (std::fabs(sb) <= tolerance && std::fabs(sa) <= tolerance) {
        out = after;
        return true;
    }
    if ((sb > 0.0f) == (sa > 0.0f)) before = {before.x - 2.0f * sb * n.x, before.z - 2.0f * sb * n.z};
    return NavLineMeetingPoint(out, before, after, v0, v1);
}

} // namespace nav_port_crossings

using namespace nav_port_crossings;

void NavPathFollower::PlacePortCrossings(NavPortCallback callback) {
    NavWorld* world = path == nullptr ? nullptr : path->owner;
    if (world == nullptr || path->searched == 0) return;
    const NavMesh& mesh = world->Mesh();
    for (NavPathPoint* p = cursor; p != nullptr && p->next != nullptr; p = p->next) {
        NavPathPoint *jump, *land;
        if (p->polygon == kNavNone) {
            jump = p;
            land = p->next;
        } else if (p->prev != nullptr && p->prev->polygon == kNavNone) {
            jump = p->prev;
            land = p;
        } else {
            continue;
        }
        const NavPathPoint* before = jump->prev;
        const NavPathPoint* after = land->next;
        if (before == nullptr || after == nullptr || p->edge < 0 || p->edge >= mesh.EdgeCount()) continue;
        if (callback != nullptr) {
            NavPortRecord record{};
            EdgePoint(mesh, jump->edge, record.jumpPoint);
            EdgePoint(mesh, land->edge, record.landPoint);
            record.jumpAttribute = EdgeRecord(mesh, jump->edge);
            record.landAttribute = EdgeRecord(mesh, land->edge);
            const int32_t landAttribute =
                land->edge >= 0 && land->edge < mesh.EdgeCount() ? mesh.PolygonAttribute(mesh.Edge(land->edge).polygon0)
                                                                 : -1;
            if (callback(record, userValue, landAttribute)) continue;
        }
        const NavEdge& edge = mesh.Edge(p->edge);
        const NavPoint2 v0{mesh.Vertex(edge.vertexA).x, mesh.Vertex(edge.vertexA).z};
        const NavPoint2 v1{mesh.Vertex(edge.vertexB).x, mesh.Vertex(edge.vertexB).z};
        NavPoint2 candidate;
        if (!TouchPoint(v0, v1, {before->x, before->z}, {after->x, after->z}, candidate)) continue;
        NavPoint2 lo = v0, hi = v1;
        if (!NavPointInBox(lo, candidate, hi))
            candidate = NavDistance(candidate, v0) <= NavDistance(candidate, v1) ? v0 : v1;
        const float length = NavDistance(v0, v1);
        if (NavDistance(candidate, v0) < radius)
            candidate = {v0.x + (v1.x - v0.x) / length * radius, v0.z + (v1.z - v0.z) / length * radius};
        else if (NavDistance(candidate, v1) < radius)
            candidate = {v1.x + (v0.x - v1.x) / length * radius, v1.z + (v0.z - v1.z) / length * radius};
        p->x = candidate.x;
        p->z = candidate.z;
    }
}

} // namespace jxgl
