// "HLP_" convex hull blob writer.
#include "tools/physics/hull_writer.h"

#include "tools/base/binary_writer.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tools {

namespace hull_writer {

struct P {
    double x, y, z;
};
P Sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P Cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
P Scale(P a, double s) { return {a.x * s, a.y * s, a.z * s}; }

struct Face {
    std::array<uint32_t, 3> v;
    P normal;
};

// Counter-clockwise corners (seen from the normal's tip) of coplanar points.
std::vector<uint32_t> PlaneHull(const std::vector<P>& pts, const std::vector<uint32_t>& on, P n) {
    P u = Sub(pts[on[1]], pts[on[0]]);
    u = Scale(u, 1.0 / std::sqrt(Dot(u, u)));
    const P v = Cross(n, u);
    std::vector<std::pair<std::pair<double, double>, uint32_t>> q;
    for (uint32_t i : on) q.push_back({{Dot(pts[i], u), Dot(pts[i], v)}, i});
    std::sort(q.begin(), q.end());
    const auto turn = [](auto a, auto b, auto c) {
        return (b.first.first - a.first.first) * (c.first.second - a.first.second) -
               (b.first.second - a.first.second) * (c.first.first - a.first.first);
    };
    std::vector<std::pair<std::pair<double, double>, uint32_t>> h(2 * q.size());
    size_t k = 0;
    for (size_t i = 0; i < q.size(); ++i) {
        while (k >= 2 && turn(h[k - 2], h[k - 1], q[i]) <= 1e-12) --k;
        h[k++] = q[i];
    }
    for (size_t i = q.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(h[k - 2], h[k - 1], q[i - 1]) <= 1e-12) --k;
        h[k++] = q[i - 1];
    }
    std::vector<uint32_t> corners;
    for (size_t i = 0; i + 1 < k; ++i) corners.push_back(h[i].second);
    return corners;
}

std::vector<Face> Hull(const std::vector<P>& pts) {
    double extent = 0;
    for (const P& p : pts) extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    const double eps = 1e-6 * std::max(extent, 1.0);
    std::set<std::vector<uint32_t>> seen;
    std::vector<Face> faces;
    const uint32_t n = uint32_t(pts.size());
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
            for (uint32_t k = j + 1; k < n; ++k) {
                P normal = Cross(Sub(pts[j], pts[i]), Sub(pts[k], pts[i]));
                const double length = std::sqrt(Dot(normal, normal));
                if (length < eps * eps) continue;
                normal = Scale(normal, 1.0 / length);
                double lo = 0, hi = 0;
                for (const P& p : pts) {
                    const double s = Dot(normal, Sub(p, pts[i]));
                    lo = std::min(lo, s), hi = std::max(hi, s);
                }
                if (hi > eps && lo < -eps) continue;
                if (hi > eps) normal = Scale(normal, -1.0);
                std::vector<uint32_t> on;
                for (uint32_t m = 0; m < n; ++m)
                    if (std::fabs(Dot(normal, Sub(pts[m], pts[i]))) <= eps) on.push_back(m);
                if (!seen.insert(on).second) continue;
                const std::vector<uint32_t> corners = PlaneHull(pts, on, normal);
                for (size_t c = 1; c + 1 < corners.size(); ++c)
                    faces.push_back({{corners[0], corners[c], corners[c + 1]}, normal});
            }
    return faces;
}

// Bit 0 x > 0, bit 1 y > 0, bit 2 z > 0: the sign of each axis in the octant.
double Sign(uint32_t octant, int axis) { return (octant >> axis & 1) ? 1.0 : -1.0; }
double Axis(const P& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

// Vertex i is left out when some vertex j is at least as far on every axis direction of the
// octant and strictly farther on one whose direction component is never 0 there (a set bit),
// or on all three: j then beats i for every direction of the octant.
std::vector<uint16_t> VertexList(const std::vector<P>& v, uint32_t octant) {
    std::vector<uint16_t> list;
    for (uint32_t i = 0; i < v.size(); ++i) {
        bool dominated = false;
        for (uint32_t j = 0; j < v.size() && !dominated; ++j) {
            bool weak = true, strictSet = false, strictAll = true;
            for (int a = 0; a < 3; ++a) {
                const double gain = Sign(octant, a) * (Axis(v[j], a) - Axis(v[i], a));
                weak = weak && gain >= 0;
                strictAll = strictAll && gain > 0;
                strictSet = strictSet || ((octant >> a & 1) && gain > 0);
            }
            dominated = weak && (strictSet || strictAll);
        }
        if (!dominated) list.push_back(uint16_t(i));
    }
    return list;
}

std::vector<uint16_t> FaceList(const std::vector<P>& v, const std::vector<Face>& faces, uint32_t octant) {
    std::vector<uint16_t> list;
    for (uint32_t f = 0; f < faces.size(); ++f) {
        bool reaches = true, points = true;
        for (int a = 0; a < 3; ++a) {
            double hi = -1e300;
            for (uint32_t i : faces[f].v) hi = std::max(hi, Sign(octant, a) * Axis(v[i], a));
            reaches = reaches && hi >= 0;
            const double n = Axis(faces[f].normal, a);
            points = points && ((octant >> a & 1) ? n > 0 : n <= 0);
        }
        if (reaches || points) list.push_back(uint16_t(f));
    }
    return list;
}

} // namespace hull_writer

std::vector<uint8_t> BuildHullBlob(const HullSpec& spec, HullBlobOffsets* offsets) {
    using namespace hull_writer;
    std::vector<P> pts;
    for (const auto& p : spec.points) pts.push_back({p[0], p[1], p[2]});
    std::vector<Face> faces = Hull(pts);
    // Keep the points that are face corners, in input order.
    std::vector<int> remap(pts.size(), -1);
    for (const Face& f : faces)
        for (uint32_t i : f.v) remap[i] = 0;
    std::vector<P> vertices;
    for (size_t i = 0; i < pts.size(); ++i)
        if (remap[i] == 0) remap[i] = int(vertices.size()), vertices.push_back(pts[i]);
    for (Face& f : faces)
        for (uint32_t& i : f.v) i = uint32_t(remap[i]);

    std::vector<std::vector<uint16_t>> vertexLists(8), faceLists(8);
    if (spec.directories)
        for (uint32_t o = 0; o < 8; ++o) vertexLists[o] = VertexList(vertices, o), faceLists[o] = FaceList(vertices, faces, o);

    BinaryWriter w;
    w.FourCC("HLP_");
    w.U32(spec.version);
    w.U32(0);
    const size_t sizeAt = w.U32(0);
    w.U32(uint32_t(faces.size()));
    const size_t faceTableAt = w.U32(0);
    w.U32(uint32_t(vertices.size()));
    const size_t tablesAt = w.U16(0);
    w.U16(0);
    const size_t vertexDirectoryAt = w.Size();
    for (int i = 0; i < 16; ++i) w.U16(0);
    HullBlobOffsets layout;
    if (spec.directories) {
        layout.faceDirectory = uint32_t(w.Size());
        const size_t directory = w.Size();
        for (int i = 0; i < 16; ++i) w.U16(0);
        for (uint32_t o = 0; o < 8; ++o) {
            const uint32_t at = uint32_t(w.Size() - directory);
            for (uint16_t f : faceLists[o]) w.U16(f);
            w.PatchU32(directory + 4 * o, at | uint32_t(faceLists[o].size()) << 16);
        }
        for (uint32_t o = 0; o < 8; ++o) {
            const uint32_t at = uint32_t(w.Size());
            for (uint16_t v : vertexLists[o]) w.U16(v);
            w.PatchU32(vertexDirectoryAt + 4 * o, at | uint32_t(vertexLists[o].size()) << 16);
        }
    }
    w.Align(16);
    layout.vertices = uint32_t(w.Size());
    for (const P& p : vertices) {
        w.F32(float(p.x)), w.F32(float(p.y)), w.F32(float(p.z)), w.F32(0.0f);
    }
    layout.faces = uint32_t(w.Size());
    for (const Face& f : faces)
        for (uint32_t i : f.v) w.U16(uint16_t(i));
    layout.faceCount = uint32_t(faces.size());
    layout.vertexCount = uint32_t(vertices.size());
    w.PatchU32(sizeAt, uint32_t(w.Size()));
    w.PatchU32(faceTableAt, layout.faces);
    w.PatchU32(tablesAt, layout.vertices | layout.faceDirectory << 16);
    if (offsets != nullptr) *offsets = layout;
    return w.Data();
}

} // namespace tools
