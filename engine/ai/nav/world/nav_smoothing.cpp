// Path smoothing: a string pulled through the corridor of sides a searched path crosses,
// piece by piece between port crossings, with corners optionally moved off the walls by a
// radius. Nothing half built is ever handed out: any failure answers no path.

#include "engine/ai/nav/world/nav_world.h"

#include "engine/core/memory/memory_allocator.h"

#include <cmath>

namespace jxgl {

namespace nav_smoothing {

constexpr float kPi = 3.14159265358979f;

// One portal per point of a piece (24 bytes).
struct Portal {
    NavPoint2 a;
    NavPoint2 b;
    uint8_t floor;
    int16_t polygon;
    int16_t edge;
};
static_assert(sizeof(Portal) == 24);

bool SamePoint(const NavPoint2& u, const NavPoint2& v) { return NavNearlyEqual(u.x, v.x) && NavNearlyEqual(u.z, v.z); }

float Cross(const NavPoint2& apex, const NavPoint2& u, const NavPoint2& v) {
    return (u.x - apex.x) * (v.z - apex.z) - (u.z - apex.z) * (v.x - apex.x);
}

// Copies every point of `from` to the end of `to`.
bool AppendAll(NavWorld& world, NavPath* to, const NavPath* from) {
    for (const NavPathPoint* p = from->first; p != nullptr; p = p->next)
        if (!world.AppendPoint(to, {p->x, p->z}, p->floor, p->polygon, p->edge)) return false;
    return true;
}

} // namespace nav_smoothing

using namespace nav_smoothing;

NavPath* NavWorld::SmoothSubPath(const NavPath* piece, float radius) {
    const int32_t n = piece->count;
    NavPath* out = NewPath();
    if (out == nullptr) return nullptr;
    out->owner = piece->owner;
    out->searched = piece->searched;
    if (n <= 2) {
        if (!AppendAll(*this, out, piece)) {
            FreePath(out);
            return nullptr;
        }
        return out;
    }
    auto* portals = static_cast<Portal*>(
        m_allocator->Allocate(sizeof(Portal) * uint64_t(n), SAllocTag{kNavAllocRequester, 0, nullptr}));
    if (portals == nullptr) {
        FreePath(out);
        return nullptr;
    }
    int32_t i = 0;
    for (const NavPathPoint* p = piece->first; p != nullptr && i < n; p = p->next, ++i) {
        Portal& portal = portals[i];
        portal = {{p->x, p->z}, {p->x, p->z}, p->floor, p->polygon, p->edge};
        if (i == 0 || i == n - 1) continue;
        NavSegment side;
        if (p->polygon >= 0 && m_mesh.NearestSide(side, p->polygon, {p->x, p->z}, false)) {
            portal.a = side.a;
            portal.b = side.b;
        } else {
            portal.a = portal.b = {0.0f, 0.0f};
        }
    }
    NavPoint2 apex = portals[0].a;
    bool ok = AppendPoint(out, apex, portals[0].floor, portals[0].polygon, portals[0].edge);

    const auto addCorner = [&](int32_t k, bool sideB) {
        const NavPoint2 v = sideB ? portals[k].b : portals[k].a;
        const auto sidePoint = [&](int32_t j) { return sideB ? portals[j].b : portals[j].a; };
        if (k == n - 1) {
            apex = v;
            return;
        }
        const Portal& portal = portals[k];
        if (radius <= 0.0f) {
            ok = ok && AppendPoint(out, v, portal.floor, portal.polygon, portal.edge);
            apex = v;
            return;
        }
        int32_t back = k;
        while (back > 0 && SamePoint(sidePoint(back), v)) --back;
        const NavPoint2 prev = SamePoint(sidePoint(back), v) ? v : sidePoint(back);
        int32_t ahead = k;
        while (ahead < n - 1 && SamePoint(sidePoint(ahead), v)) ++ahead;
        const NavPoint2 next = SamePoint(sidePoint(ahead), v) ? v : sidePoint(ahead);
        const float in = std::atan2(v.z - prev.z, v.x - prev.x);
        const float outAngle = std::atan2(next.z - v.z, next.x - v.x);
        float d = outAngle - in;
        if (std::fabs(d) > kPi) d -= d > 0.0f ? 2.0f * kPi : -2.0f * kPi;
        const float angle = in + d / 2.0f + kPi / 2.0f;
        const float sign = sideB ? 1.0f : -1.0f;
        const NavPoint2 offset{v.x + sign * radius * std::cos(angle), v.z + sign * radius * std::sin(angle)};
        if (m_mesh.CanWalkStraightBetween(apex, offset, portal.floor)) {
            int16_t polygon = static_cast<int16_t>(m_mesh.LocatePolygon(offset, portal.floor));
            const NavPathPoint* last = out->Last();
            if (polygon == kNavNone ||
                !m_mesh.WalkBetweenPolygons({last->x, last->z}, offset, last->polygon, polygon))
                polygon = portal.polygon;
            ok = ok && AppendPoint(out, offset, portal.floor, polygon, portal.edge);
            apex = offset;
        } else {
            ok = ok && AppendPoint(out, v, portal.floor, portal.polygon, portal.edge);
            apex = v;
        }
    };

    int32_t a = 1, b = 1, sa = 2, sb = 2;
    while (ok) {
        if (sa < n) {
            const NavPoint2 q = portals[sa].a;
            bool restarted = false;
            if (Cross(apex, portals[a].a, q) <= 0.0f) {
                a = sa;
                if (Cross(apex, q, portals[b].b) > 0.0f) {
                    const int32_t corner = b;
                    addCorner(corner, true);
                    a = b = corner + 1;
                    sa = sb = corner + 2;
                    restarted = true;
                }
            }
            if (!restarted) ++sa;
        } else if (sb >= n) {
            break;
        }
        if (sb < n) {
            const NavPoint2 q = portals[sb].b;
            bool restarted = false;
            if (Cross(apex, portals[b].b, q) >= 0.0f) {
                b = sb;
                if (Cross(apex, q, portals[a].a) < 0.0f) {
                    const int32_t corner = a;
                    addCorner(corner, false);
                    a = b = corner + 1;
                    sa = sb = corner + 2;
                    restarted = true;
                }
            }
            if (!restarted) ++sb;
        }
    }
    const Portal& last = portals[n - 1];
    ok = ok && AppendPoint(out, last.a, last.floor, last.polygon, last.edge);
    m_allocator->Free(portals);
    if (!ok) {
        FreePath(out);
        return nullptr;
    }
    return out;
}

NavPath* NavWorld::SmoothPath(const NavPath* path, float radius) {
    if (path == nullptr) return nullptr;
    NavPath* out = NewPath();
    NavPath* piece = NewPath();
    bool ok = out != nullptr && piece != nullptr;
    if (ok) {
        out->owner = path->owner;
        out->searched = path->searched;
        piece->owner = path->owner;
        piece->searched = path->searched;
    }
    const auto flush = [&]() {
        NavPath* smoothed = SmoothSubPath(piece, radius);
        ok = smoothed != nullptr && AppendAll(*this, out, smoothed);
        if (smoothed != nullptr) FreePath(smoothed);
        FreePath(piece);
        piece = nullptr;
    };
    for (const NavPathPoint* p = path->first; ok && p != nullptr; p = p->next) {
        ok = AppendPoint(piece, {p->x, p->z}, p->floor, p->polygon, p->edge);
        if (ok && p->next != nullptr && p->polygon == kNavNone) {
            flush();
            if (ok) {
                piece = NewPath();
                ok = piece != nullptr;
                if (ok) {
                    piece->owner = path->owner;
                    piece->searched = path->searched;
                }
            }
        }
    }
    if (ok && piece != nullptr) flush();
    if (piece != nullptr) FreePath(piece);
    if (!ok) {
        FreePath(out);
        return nullptr;
    }
    float length = 0.0f;
    for (const NavPathPoint* p = out->first; p != nullptr && p->next != nullptr; p = p->next)
        length += NavDistance({p->x, p->z}, {p->next->x, p->next->z});
    out->length = length;
    out->cost = length;
    return out;
}

} // namespace jxgl
