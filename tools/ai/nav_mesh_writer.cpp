// Navigation mesh images from convex polygons per floor (see nav_mesh_writer.h).

#include "tools/ai/nav_mesh_writer.h"

#include "tools/base/binary_writer.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <map>
#include <set>
#include <stdexcept>

namespace tools {

namespace nav_mesh_writer {

constexpr uint32_t kVersionStored = 0x2020000u;
constexpr uint32_t kVersionCompact = 0x2010000u;

struct Point {
    float x, z;
};

struct EdgeRecord {
    int32_t polygon0 = -1, polygon1 = -1, linked = -1;
    int32_t vertexA = 0, vertexB = 0;
    Point crossing{0, 0};
    int32_t floor = 0;
};

struct RegionRecord {
    int32_t first = 0, count = 1, firstPoint = 0, firstRef = 0, refCount = 0;
    int16_t attribute = -1;
};

struct LinkRecord {
    int32_t lower, higher, region;
    float clearance, distance;
};

Point Mid(Point a, Point b) { return {(a.x + b.x) * 0.5f, (a.z + b.z) * 0.5f}; }
float Dist(Point a, Point b) { return std::hypot(b.x - a.x, b.z - a.z); }

// Everything derived from the mesh description, with global indices.
struct Built {
    std::vector<Point> vertices;
    std::vector<int32_t> vertexBase, polygonBase, regionBase, edgeBase;
    std::vector<int32_t> indices, neighbours;
    std::vector<const NavSpecPolygon*> polygons;
    std::vector<int32_t> polygonFirstIndex, polygonRegion;
    std::vector<RegionRecord> regions;
    std::vector<Point> regionPoints;
    std::vector<EdgeRecord> edges;
    std::vector<std::pair<int32_t, int32_t>> edgeRefs;  // edge, side
    std::vector<LinkRecord> links;
    std::vector<int32_t> floorRegions, floorEdges;

    Point Corner(int32_t polygon, int32_t corner) const {
        return vertices[indices[polygonFirstIndex[polygon] + corner]];
    }
    int32_t Corners(int32_t polygon) const { return int32_t(polygons[polygon]->corners.size()); }
    Point SharedMid(int32_t p, int32_t q) const {
        const int32_t n = Corners(p);
        for (int32_t i = 0; i < n; ++i)
            if (neighbours[polygonFirstIndex[p] + i] == q) return Mid(Corner(p, i), Corner(p, (i + 1) % n));
        return Mid(Corner(p, 0), Corner(q, 0));
    }
};

void BuildPolygons(const NavMeshSpec& spec, Built& b) {
    for (const NavSpecFloor& floor : spec.floors) {
        const int32_t vbase = int32_t(b.vertices.size());
        b.vertexBase.push_back(vbase);
        b.polygonBase.push_back(int32_t(b.polygons.size()));
        for (auto [x, z] : floor.vertices) b.vertices.push_back({x, z});
        // Sides by their directed vertex pair, to find the polygon across each side.
        std::map<std::pair<int32_t, int32_t>, int32_t> sideOwner;
        const int32_t pbase = int32_t(b.polygons.size());
        for (size_t p = 0; p < floor.polygons.size(); ++p) {
            const auto& corners = floor.polygons[p].corners;
            for (size_t i = 0; i < corners.size(); ++i)
                sideOwner[{corners[i], corners[(i + 1) % corners.size()]}] = pbase + int32_t(p);
        }
        for (size_t p = 0; p < floor.polygons.size(); ++p) {
            const NavSpecPolygon& poly = floor.polygons[p];
            b.polygons.push_back(&poly);
            b.polygonFirstIndex.push_back(int32_t(b.indices.size()));
            for (size_t i = 0; i < poly.corners.size(); ++i) {
                b.indices.push_back(vbase + poly.corners[i]);
                auto across = sideOwner.find({poly.corners[(i + 1) % poly.corners.size()], poly.corners[i]});
                b.neighbours.push_back(across == sideOwner.end() ? -1 : across->second);
            }
        }
    }
}

void BuildRegions(const NavMeshSpec& spec, Built& b) {
    b.polygonRegion.assign(b.polygons.size(), -1);
    for (size_t f = 0; f < spec.floors.size(); ++f) {
        const NavSpecFloor& floor = spec.floors[f];
        b.regionBase.push_back(int32_t(b.regions.size()));
        std::vector<NavSpecRegion> regions = floor.regions;
        if (regions.empty())
            for (size_t p = 0; p < floor.polygons.size(); ++p)
                regions.push_back({int32_t(p), 1, floor.polygons[p].attribute});
        for (const NavSpecRegion& r : regions) {
            RegionRecord rec;
            rec.first = b.polygonBase[f] + r.first;
            rec.count = r.count;
            rec.attribute = r.attribute;
            rec.firstPoint = int32_t(b.regionPoints.size());
            for (int32_t k = 0; k + 1 < r.count; ++k) b.regionPoints.push_back(b.SharedMid(rec.first + k, rec.first + k + 1));
            for (int32_t k = 0; k < r.count; ++k) b.polygonRegion[rec.first + k] = int32_t(b.regions.size());
            b.regions.push_back(rec);
        }
        b.floorRegions.push_back(int32_t(regions.size()));
    }
}

void BuildEdges(const NavMeshSpec& spec, Built& b) {
    std::map<std::tuple<int32_t, int32_t>, int32_t> portEdge;  // (global polygon, side) -> edge
    for (size_t f = 0; f < spec.floors.size(); ++f) {
        b.edgeBase.push_back(int32_t(b.edges.size()));
        std::set<std::pair<int32_t, int32_t>> portSides;
        for (const NavSpecPort& port : spec.ports) {
            if (port.floorA == int32_t(f)) portSides.insert({b.polygonBase[f] + port.polygonA, port.sideA});
            if (port.floorB == int32_t(f)) portSides.insert({b.polygonBase[f] + port.polygonB, port.sideB});
        }
        const int32_t first = b.polygonBase[f];
        const int32_t last = first + int32_t(spec.floors[f].polygons.size());
        for (int32_t p = first; p < last; ++p) {
            const int32_t n = b.Corners(p);
            for (int32_t i = 0; i < n; ++i) {
                const int32_t q = b.neighbours[b.polygonFirstIndex[p] + i];
                const bool port = portSides.count({p, i}) != 0;
                const bool between = q > p && b.polygonRegion[q] != b.polygonRegion[p];
                if (!port && !between) continue;
                EdgeRecord e;
                e.polygon0 = p;
                e.polygon1 = port ? -1 : q;
                e.vertexA = b.indices[b.polygonFirstIndex[p] + i];
                e.vertexB = b.indices[b.polygonFirstIndex[p] + (i + 1) % n];
                e.crossing = Mid(b.Corner(p, i), b.Corner(p, (i + 1) % n));
                e.floor = int32_t(f);
                if (port) portEdge[{p, i}] = int32_t(b.edges.size());
                b.edges.push_back(e);
            }
        }
        b.floorEdges.push_back(int32_t(b.edges.size()) - b.edgeBase.back());
    }
    for (const NavSpecPort& port : spec.ports) {
        const int32_t a = portEdge.at({b.polygonBase[port.floorA] + port.polygonA, port.sideA});
        const int32_t c = portEdge.at({b.polygonBase[port.floorB] + port.polygonB, port.sideB});
        b.edges[a].linked = c;
        b.edges[c].linked = a;
    }
}

// Chain distance inside a region between the crossing points of two edges, and the least
// clearance of the polygons passed.
void ChainBetween(const Built& b, int32_t region, int32_t fromPolygon, Point from, int32_t toPolygon, Point to,
                  float& distance, float& clearance) {
    const RegionRecord& r = b.regions[region];
    distance = 0.0f;
    clearance = FLT_MAX;
    Point current = from;
    const int32_t step = fromPolygon <= toPolygon ? 1 : -1;
    for (int32_t i = fromPolygon; i != toPolygon; i += step) {
        clearance = std::min(clearance, b.polygons[i]->clearance);
        const Point q = b.regionPoints[r.firstPoint + (step > 0 ? i - r.first : i - r.first - 1)];
        distance += Dist(current, q);
        current = q;
    }
    clearance = std::min(clearance, b.polygons[toPolygon]->clearance);
    distance += Dist(current, to);
}

void BuildLinks(Built& b) {
    std::set<std::pair<int32_t, int32_t>> seen;
    for (size_t r = 0; r < b.regions.size(); ++r) {
        RegionRecord& reg = b.regions[r];
        reg.firstRef = int32_t(b.edgeRefs.size());
        std::vector<std::pair<int32_t, int32_t>> refs;  // edge, side
        for (size_t e = 0; e < b.edges.size(); ++e) {
            const EdgeRecord& edge = b.edges[e];
            if (edge.polygon0 >= 0 && b.polygonRegion[edge.polygon0] == int32_t(r)) refs.push_back({int32_t(e), 0});
            if (edge.polygon1 >= 0 && b.polygonRegion[edge.polygon1] == int32_t(r)) refs.push_back({int32_t(e), 1});
        }
        reg.refCount = int32_t(refs.size());
        for (auto ref : refs) b.edgeRefs.push_back(ref);
        for (size_t i = 0; i < refs.size(); ++i) {
            for (size_t j = i + 1; j < refs.size(); ++j) {
                const int32_t e1 = std::min(refs[i].first, refs[j].first), e2 = std::max(refs[i].first, refs[j].first);
                if (e1 == e2 || !seen.insert({e1, e2}).second) continue;
                const auto sidePolygon = [&](std::pair<int32_t, int32_t> ref) {
                    return ref.second ? b.edges[ref.first].polygon1 : b.edges[ref.first].polygon0;
                };
                float distance, clearance;
                ChainBetween(b, int32_t(r), sidePolygon(refs[i]), b.edges[refs[i].first].crossing, sidePolygon(refs[j]),
                             b.edges[refs[j].first].crossing, distance, clearance);
                b.links.push_back({e1, e2, int32_t(r), clearance, distance});
            }
        }
    }
    for (size_t e = 0; e < b.edges.size(); ++e) {
        const int32_t other = b.edges[e].linked;
        if (other < 0 || other < int32_t(e)) continue;
        if (!seen.insert({int32_t(e), other}).second) continue;
        b.links.push_back({int32_t(e), other, -1, FLT_MAX, Dist(b.edges[e].crossing, b.edges[other].crossing)});
    }
    std::stable_sort(b.links.begin(), b.links.end(),
                     [](const LinkRecord& x, const LinkRecord& y) { return x.lower < y.lower; });
}

int32_t GridCount(int32_t given, float extent, float cell) {
    if (given > 0) return given;
    return std::max(1, int32_t(std::ceil(extent / cell)));
}

int32_t ClampCell(float v, float cell, int32_t count) {
    return std::clamp(int32_t(std::floor(v / cell)), 0, count - 1);
}

// The column and row sets of a floor: `columns + rows` sets of words-per-set words.
std::vector<uint32_t> GridSets(const Built& b, const NavSpecFloor& floor, int32_t polygonBase, int32_t columns,
                               int32_t rows) {
    const int32_t polygons = int32_t(floor.polygons.size());
    const int32_t wps = (polygons + 31) / 32;
    std::vector<uint32_t> words(size_t(columns + rows) * wps, 0);
    for (int32_t k = 0; k < polygons; ++k) {
        float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
        for (int32_t c = 0; c < b.Corners(polygonBase + k); ++c) {
            const Point v = b.Corner(polygonBase + k, c);
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minZ = std::min(minZ, v.z);
            maxZ = std::max(maxZ, v.z);
        }
        for (int32_t c = ClampCell(minX, floor.cellWidth, columns); c <= ClampCell(maxX, floor.cellWidth, columns); ++c)
            words[size_t(c) * wps + k / 32] |= 1u << (k % 32);
        for (int32_t r = ClampCell(minZ, floor.cellDepth, rows); r <= ClampCell(maxZ, floor.cellDepth, rows); ++r)
            words[size_t(columns + r) * wps + k / 32] |= 1u << (k % 32);
    }
    return words;
}

void WriteGridBlock(BinaryWriter& w, const NavMeshSpec& spec, const Built& b, size_t f) {
    const NavSpecFloor& floor = spec.floors[f];
    const int32_t columns = GridCount(floor.columns, spec.extentX, floor.cellWidth);
    const int32_t rows = GridCount(floor.rows, spec.extentZ, floor.cellDepth);
    const int32_t polygons = int32_t(floor.polygons.size());
    const int32_t wps = (polygons + 31) / 32;
    const std::vector<uint32_t> words = GridSets(b, floor, b.polygonBase[f], columns, rows);
    w.I32(columns);
    w.I32(rows);
    w.F32(floor.cellWidth);
    w.F32(floor.cellDepth);
    if (!spec.stored) {
        for (uint32_t word : words) w.U32(word);
        return;
    }
    const int32_t sets = columns + rows;
    const uint32_t blockBytes = uint32_t((sets * 4 + (sets + 2) * wps + 20) * 4);
    for (int i = 0; i < 3; ++i) w.U64(0);            // column, row and self pointers
    for (int i = 0; i < 2; ++i) {                     // spare descriptors
        w.U64(0);
        w.U16(uint16_t(polygons));
        w.U16(uint16_t(wps));
        w.U32(0);
    }
    w.I32(wps);
    w.U32(blockBytes);
    for (uint32_t word : words) w.U32(word);
    for (int32_t i = 0; i < 2 * wps; ++i) w.U32(0);   // the spare sets
    for (int32_t s = 0; s < sets; ++s) {
        w.U64(0);
        w.U16(uint16_t(polygons));
        w.U16(uint16_t(wps));
        w.U32(0);
    }
}

uint32_t GridBlockWords(const NavMeshSpec& spec, size_t f) {
    const NavSpecFloor& floor = spec.floors[f];
    const int32_t sets = GridCount(floor.columns, spec.extentX, floor.cellWidth) +
                         GridCount(floor.rows, spec.extentZ, floor.cellDepth);
    const int32_t wps = (int32_t(floor.polygons.size()) + 31) / 32;
    if (spec.stored) return uint32_t(sets * 4 + (sets + 2) * wps + 20);
    return uint32_t(sets * wps + 4);
}

} // namespace nav_mesh_writer

using namespace nav_mesh_writer;

std::vector<uint8_t> BuildNavMeshImage(const NavMeshSpec& spec) {
    Built b;
    BuildPolygons(spec, b);
    BuildRegions(spec, b);
    BuildEdges(spec, b);
    BuildLinks(b);

    BinaryWriter w;
    w.U32(0);
    w.U32(spec.stored ? kVersionStored : kVersionCompact);
    w.U32(0);
    const size_t totalAt = w.U32(0);
    w.F32(spec.extentX);
    w.F32(spec.extentZ);
    w.I32(int32_t(spec.floors.size()));
    w.I32(int32_t(b.vertices.size()));
    w.I32(int32_t(b.indices.size()));
    w.I32(int32_t(b.neighbours.size()));
    w.I32(int32_t(b.polygons.size()));
    w.I32(int32_t(b.regions.size()));
    w.I32(int32_t(b.regionPoints.size()));
    w.I32(int32_t(b.edges.size()));
    w.I32(int32_t(b.edgeRefs.size()));
    w.I32(int32_t(b.links.size()));
    uint32_t gridWords = 0;
    for (size_t f = 0; f < spec.floors.size(); ++f) gridWords += GridBlockWords(spec, f);
    w.U32(gridWords);
    w.U32(spec.attributeWords);
    w.I32(spec.attributeWords == 0 ? 0 : int32_t(spec.attributes.size()));

    for (size_t f = 0; f < spec.floors.size(); ++f) {
        const NavSpecFloor& floor = spec.floors[f];
        int32_t indexCount = 0;
        for (const NavSpecPolygon& p : floor.polygons) indexCount += int32_t(p.corners.size());
        w.I32(int32_t(floor.vertices.size()));
        w.I32(indexCount);
        w.U32(0);
        w.I32(int32_t(floor.polygons.size()));
        w.I32(b.floorRegions[f]);
        w.U32(0);
        w.I32(b.floorEdges[f]);
        w.U32(0);
        w.U32(GridBlockWords(spec, f));
    }
    for (const Point& v : b.vertices) {
        w.F32(v.x);
        w.F32(v.z);
    }
    for (int32_t i : b.indices) w.I32(i);
    for (int32_t n : b.neighbours) w.I32(n);
    for (size_t p = 0; p < b.polygons.size(); ++p) {
        const NavSpecPolygon& poly = *b.polygons[p];
        w.I32(b.polygonFirstIndex[p]);
        w.U8(uint8_t(poly.corners.size()));
        w.U8(0);
        w.U16(0);
        w.I32(b.polygonFirstIndex[p]);
        w.U16(uint16_t(int16_t(b.polygonRegion[p])));
        w.U16(0);
        w.F32(poly.clearance);
        w.F32(poly.nx);
        w.F32(poly.ny);
        w.F32(poly.nz);
        w.F32(poly.height);
    }
    for (const RegionRecord& r : b.regions) {
        w.U16(uint16_t(int16_t(r.first)));
        w.U16(0);
        w.U8(uint8_t(r.count));
        w.U8(0);
        w.U16(0);
        w.I32(r.firstPoint);
        w.U32(0);
        w.I32(r.firstRef);
        w.U8(uint8_t(r.refCount));
        w.U8(0);
        w.U16(0);
        w.U16(uint16_t(r.attribute));
        w.U16(0);
    }
    for (const Point& p : b.regionPoints) {
        w.F32(p.x);
        w.F32(p.z);
    }
    size_t link = 0;
    for (size_t e = 0; e < b.edges.size(); ++e) {
        const EdgeRecord& edge = b.edges[e];
        while (link < b.links.size() && b.links[link].lower < int32_t(e)) ++link;
        w.U16(uint16_t(int16_t(edge.polygon0)));
        w.U16(0);
        w.U16(uint16_t(int16_t(edge.polygon1)));
        w.U16(0);
        w.U16(uint16_t(int16_t(edge.linked)));
        w.U16(0);
        w.I32(int32_t(link));
        w.I32(edge.vertexA);
        w.I32(edge.vertexB);
        w.F32(edge.crossing.x);
        w.F32(edge.crossing.z);
    }
    for (auto [edge, side] : b.edgeRefs) {
        w.U16(uint16_t(int16_t(edge)));
        w.U16(0);
        w.U8(uint8_t(side));
        w.U8(0);
        w.U16(0);
    }
    for (const LinkRecord& l : b.links) {
        w.U16(uint16_t(int16_t(l.region)));
        w.U16(0);
        w.U32(0);
        w.I32(l.higher);
        w.F32(l.clearance);
        w.F32(l.distance);
    }
    for (size_t f = 0; f < spec.floors.size(); ++f) WriteGridBlock(w, spec, b, f);
    if (spec.attributeWords != 0)
        for (const auto& record : spec.attributes)
            for (uint32_t i = 0; i < spec.attributeWords; ++i) w.U32(i < record.size() ? record[i] : 0);
    w.PatchU32(totalAt, uint32_t(w.Size()));
    return w.Data();
}

NavSpecFloor MakeNavGridFloor(int32_t columns, int32_t rows, float size, int32_t chain) {
    NavSpecFloor floor;
    for (int32_t r = 0; r <= rows; ++r)
        for (int32_t c = 0; c <= columns; ++c) floor.vertices.push_back({c * size, r * size});
    const auto at = [&](int32_t c, int32_t r) { return r * (columns + 1) + c; };
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            NavSpecPolygon p;
            p.corners = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            floor.polygons.push_back(p);
        }
        for (int32_t c = 0; c < columns; c += chain)
            floor.regions.push_back({r * columns + c, std::min(chain, columns - c), -1});
    }
    return floor;
}

uint64_t NavImageTableOffset(const std::vector<uint8_t>& image, int tableIndex) {
    auto u32 = [&](size_t at) {
        return uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16 |
               uint32_t(image[at + 3]) << 24;
    };
    static constexpr uint64_t kRecord[] = {0, 36, 8, 4, 4, 36, 28, 8, 32, 8, 20};
    static constexpr size_t kCountAt[] = {0, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60};
    uint64_t offset = 76;
    for (int t = 1; t < tableIndex && t <= 10; ++t) {
        const uint32_t count = t == 1 ? uint32_t(int8_t(u32(kCountAt[t]) & 0xFF)) : u32(kCountAt[t]);
        offset += kRecord[t] * count;
    }
    return tableIndex == 0 ? 0 : offset;
}

} // namespace tools
