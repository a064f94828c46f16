// Height grid point queries over a patch of 4 × 4 samples.
#include "engine/physics/grid/height_grid_patch.h"

#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/primitive_setup.h"
#include "engine/physics/geometry/segment_capsule_pairs.h"
#include "engine/physics/grid/height_grid_data.h"

#include <cmath>

namespace jxgl {

namespace height_grid_patch {

// Lattice offsets of each selector's vertices within a cell, in stored order.
const int kSelectorVertices[4][3][2] = {{{0, 0}, {0, 1}, {1, 0}},
                                        {{1, 1}, {1, 0}, {0, 1}},
                                        {{0, 1}, {1, 1}, {0, 0}},
                                        {{1, 0}, {0, 0}, {1, 1}}};

S_FLOAT_VECTOR4 Unit(const S_FLOAT_VECTOR4& v) { return GeoWithW(GeoScale(v, 1.0f / GeoLength(v)), 0.0f); }

// World height of patch sample (i, j).
float Height(const HeightGridPatch& p, int i, int j) {
    const HeightGridData& d = *p.data;
    return float(p.samples[j * 4 + i] >> 8) * d.heightScale + (d.Header().minHeight - d.offsetY);
}

// World position of patch lattice point (i, j).
S_FLOAT_VECTOR4 Point(const HeightGridPatch& p, int i, int j) {
    return {p.cornerX + float(i) * p.cellSize, Height(p, i, j), p.cornerZ + float(j) * p.cellSize, 0.0f};
}

uint8_t CellFlag(const HeightGridPatch& p, int i, int j) { return uint8_t(p.samples[j * 4 + i] & 0xFF); }

// Triangle `selector` of patch cell (i, j), placed with its lattice point (0, 0) at `origin`.
Triangle CellTriangle(const HeightGridPatch& p, int i, int j, int selector, float originX, float originZ) {
    S_FLOAT_VECTOR4 v[3];
    for (int k = 0; k < 3; ++k) {
        const int di = kSelectorVertices[selector][k][0], dj = kSelectorVertices[selector][k][1];
        v[k] = {originX + float(di) * p.cellSize, Height(p, i + di, j + dj), originZ + float(dj) * p.cellSize, 0.0f};
    }
    return TriangleFromPoints(v[0], v[1], v[2]);
}

S_FLOAT_VECTOR4 PlaneNormalOf(const Triangle& t) { return PlaneNormal(t.plane); }

S_FLOAT_VECTOR4 VertexNormal(const HeightGridPatch& p, int i, int j) {
    const S_FLOAT_VECTOR4 V = Point(p, i, j);
    const S_FLOAT_VECTOR4 t1 = Unit(GeoSub(V, Point(p, i - 1, j))), t2 = Unit(GeoSub(Point(p, i + 1, j), V));
    const S_FLOAT_VECTOR4 t3 = Unit(GeoSub(V, Point(p, i, j - 1))), t4 = Unit(GeoSub(Point(p, i, j + 1), V));
    const S_FLOAT_VECTOR4 tx = t1.y * t2.y >= 0.0f ? Unit(GeoAdd(t1, t2)) : S_FLOAT_VECTOR4{1, 0, 0, 0};
    const S_FLOAT_VECTOR4 tz = t3.y * t4.y >= 0.0f ? Unit(GeoAdd(t3, t4)) : S_FLOAT_VECTOR4{0, 0, 1, 0};
    return GeoCross(tz, tx);
}

S_FLOAT_VECTOR4 CombineNormals(const S_FLOAT_VECTOR4& nA, const S_FLOAT_VECTOR4& nB, const S_FLOAT_VECTOR4& across,
                               const S_FLOAT_VECTOR4& edge) {
    if (GeoDot(across, nA) * GeoDot(across, nB) >= 0.0f) return Unit(GeoAdd(nA, nB));
    return GeoCross(across, edge);
}

S_FLOAT_VECTOR4 EdgeDirection(const HeightGridPatch& p, int ai, int aj, int bi, int bj) {
    return Unit(GeoSub(Point(p, bi, bj), Point(p, ai, aj)));
}

Triangle UnderTriangle(const HeightGridPatch& p) { return TriangleFromPoints(p.triangle[0], p.triangle[1], p.triangle[2]); }

// The triangle of patch cell (i, j) that holds the given edge of it.
S_FLOAT_VECTOR4 NeighbourNormal(const HeightGridPatch& p, int i, int j, int selectorClear, int selectorSet) {
    const int selector = CellFlag(p, i, j) != 0 ? selectorSet : selectorClear;
    return PlaneNormalOf(CellTriangle(p, i, j, selector, p.cornerX + float(i) * p.cellSize,
                                      p.cornerZ + float(j) * p.cellSize));
}

S_FLOAT_VECTOR4 DiagonalNormal(const HeightGridPatch& p) {
    Triangle t[2];
    const int first = p.diagonalFlag != 0 ? 2 : 0;
    for (int k = 0; k < 2; ++k) t[k] = CellTriangle(p, 1, 1, first + k, p.cornerX + p.cellSize, p.cornerZ + p.cellSize);
    const float h = 0.70710677f;
    if (p.diagonalFlag != 0) {
        return CombineNormals(PlaneNormalOf(t[0]), PlaneNormalOf(t[1]), {-h, 0, h, 0}, EdgeDirection(p, 1, 1, 2, 2));
    }
    return CombineNormals(PlaneNormalOf(t[0]), PlaneNormalOf(t[1]), {h, 0, h, 0}, EdgeDirection(p, 1, 2, 2, 1));
}

S_FLOAT_VECTOR4 RowEdgeNormal(const HeightGridPatch& p) {
    const S_FLOAT_VECTOR4 nA = PlaneNormalOf(UnderTriangle(p));
    const S_FLOAT_VECTOR4 across{0, 0, 1, 0};
    if (std::fabs(p.vTri - p.v) > GeometryTolerance) {  // the upper edge, shared with cell (1, 2)
        return CombineNormals(nA, NeighbourNormal(p, 1, 2, 0, 3), across, EdgeDirection(p, 1, 2, 2, 2));
    }
    return CombineNormals(nA, NeighbourNormal(p, 1, 0, 1, 2), across, EdgeDirection(p, 1, 1, 2, 1));
}

S_FLOAT_VECTOR4 ColumnEdgeNormal(const HeightGridPatch& p) {
    const S_FLOAT_VECTOR4 nA = PlaneNormalOf(UnderTriangle(p));
    const S_FLOAT_VECTOR4 across{-1, 0, 0, 0};
    if (p.selector == 1 || p.selector == 3) {  // the right edge, shared with cell (2, 1)
        return CombineNormals(nA, NeighbourNormal(p, 2, 1, 0, 2), across, EdgeDirection(p, 2, 1, 2, 2));
    }
    return CombineNormals(nA, NeighbourNormal(p, 0, 1, 1, 3), across, EdgeDirection(p, 1, 1, 1, 2));
}

// ⌊g / cellSize⌋ inside 0..count − 1 (NaN is outside).
bool InsideAlong(float g, float cellSize, int count) {
    const float q = std::floor(g / cellSize);
    return q >= 0.0f && q < float(count);
}

bool InsideGrid(const HeightGridData& data, float x, float z) {
    const HeightGridImageHeader& h = data.Header();
    return InsideAlong(x + data.offsetX, h.cellSize, h.columns) && InsideAlong(z + data.offsetZ, h.cellSize, h.rows);
}

} // namespace height_grid_patch

void HeightGridPatchLoadSamples(HeightGridPatch& patch, int c, int r) {
    const HeightGridImageHeader& h = patch.data->Header();
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            int column = c - 1 + i, row = r - 1 + j;
            column = column < 0 ? 0 : (column > h.columns ? h.columns : column);
            row = row < 0 ? 0 : (row > h.rows ? h.rows : row);
            patch.samples[j * 4 + i] = patch.data->SampleWord(column, row);
        }
    }
}

void HeightGridPatchSetup(HeightGridPatch& patch, const HeightGridData& data, float x, float z) {
    patch.data = &data;
    const float s = data.Header().cellSize;
    patch.cellSize = s;
    const float gx = x + data.offsetX, gz = z + data.offsetZ;
    int c = 0, r = 0;
    HeightGridCellOfPoint(data, gx, gz, &c, &r);
    patch.c = c;
    patch.r = r;
    HeightGridPatchLoadSamples(patch, c, r);
    patch.diagonalFlag = uint8_t(data.SampleWord(c, r) & 0xFF);
    patch.u = std::fmod(gx, s);
    patch.v = std::fmod(gz, s);
    patch.uTri = patch.u;
    patch.vTri = patch.v;
    if (patch.u == 0.0f && gx > float(c) * s) patch.uTri = s;
    if (patch.v == 0.0f && gz > float(r) * s) patch.vTri = s;
    patch.cornerX = x - patch.u - s;
    patch.cornerZ = z - patch.v - s;
    static const int kPatchVertices[4][3][2] = {{{1, 1}, {1, 2}, {2, 1}},
                                                {{2, 2}, {2, 1}, {1, 2}},
                                                {{1, 2}, {2, 2}, {1, 1}},
                                                {{2, 1}, {1, 1}, {2, 2}}};
    if (patch.diagonalFlag != 0 && patch.uTri <= patch.vTri) {
        patch.selector = 2;
        patch.vTri = s - patch.vTri;
    } else if (patch.diagonalFlag != 0) {
        patch.selector = 3;
        patch.uTri = s - patch.uTri;
    } else if (patch.uTri + patch.vTri >= s) {
        patch.selector = 1;
        patch.uTri = s - patch.uTri;
        patch.vTri = s - patch.vTri;
    } else {
        patch.selector = 0;
    }
    for (int k = 0; k < 3; ++k) {
        patch.triangle[k] = height_grid_patch::Point(patch, kPatchVertices[patch.selector][k][0],
                                                     kPatchVertices[patch.selector][k][1]);
    }
}

float HeightGridPatchHeight(const HeightGridPatch& patch) {
    const float h0 = patch.triangle[0].y, h1 = patch.triangle[1].y, h2 = patch.triangle[2].y;
    const float s = patch.cellSize;
    if (patch.diagonalFlag != 0) return h0 + (patch.uTri / s) * (h1 - h0) + (patch.vTri / s) * (h2 - h0);
    return h0 + (patch.uTri / s) * (h2 - h0) + (patch.vTri / s) * (h1 - h0);
}

S_FLOAT_VECTOR4 HeightGridPatchNormal(const HeightGridPatch& patch) {
    using namespace height_grid_patch;
    const float m = 0.05f * patch.cellSize, far = patch.cellSize - m;
    const float u = patch.u, v = patch.v;
    S_FLOAT_VECTOR4 n;
    if (u < m && v < m) {
        n = VertexNormal(patch, 1, 1);
    } else if (u < m && v > far) {
        n = VertexNormal(patch, 1, 2);
    } else if (u > far && v < m) {
        n = VertexNormal(patch, 2, 1);
    } else if (u > far && v > far) {
        n = VertexNormal(patch, 2, 2);
    } else if (patch.uTri + patch.vTri > far) {
        n = DiagonalNormal(patch);
    } else if (patch.uTri < m) {
        n = ColumnEdgeNormal(patch);
    } else if (patch.vTri < m) {
        n = RowEdgeNormal(patch);
    } else {
        n = PlaneNormalOf(UnderTriangle(patch));
    }
    return Unit(n);
}

void HeightGridPatchAllTriangles(const HeightGridPatch& patch, Triangle out[18]) {
    int count = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int first = height_grid_patch::CellFlag(patch, i, j) != 0 ? 2 : 0;
            for (int k = 0; k < 2; ++k) {
                out[count++] = height_grid_patch::CellTriangle(patch, i, j, first + k,
                                                               patch.cornerX + float(i) * patch.cellSize,
                                                               patch.cornerZ + float(j) * patch.cellSize);
            }
        }
    }
}

int HeightGridPatchGridTriangles(const HeightGridPatch& patch, Triangle out[18], float x, float z) {
    const HeightGridData& data = *patch.data;
    const HeightGridImageHeader& h = data.Header();
    const float s = patch.cellSize;
    const bool insideX = height_grid_patch::InsideAlong(x + data.offsetX, s, h.columns);
    const bool insideZ = height_grid_patch::InsideAlong(z + data.offsetZ, s, h.rows);
    int count = 0;
    for (int j = 0; j < 3; ++j) {
        const int row = patch.r - 1 + j;
        if (row < 0 || row >= h.rows || (!insideZ && j != 1)) continue;
        for (int i = 0; i < 3; ++i) {
            const int column = patch.c - 1 + i;
            if (column < 0 || column >= h.columns || (!insideX && i != 1)) continue;
            const int first = height_grid_patch::CellFlag(patch, i, j) != 0 ? 2 : 0;
            const float originX = float(column) * s - data.offsetX, originZ = float(row) * s - data.offsetZ;
            for (int k = 0; k < 2; ++k) {
                out[count++] = height_grid_patch::CellTriangle(patch, i, j, first + k, originX, originZ);
            }
        }
    }
    return count;
}

float HeightGridSurfaceNormalAndHeight(const HeightGridData& data, S_FLOAT_VECTOR4* normal, float x, float z) {
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, x, z);
    *normal = HeightGridPatchNormal(patch);
    return HeightGridPatchHeight(patch);
}

void HeightGridSurfaceNormal(const HeightGridData& data, S_FLOAT_VECTOR4* normal, float x, float z) {
    HeightGridSurfaceNormalAndHeight(data, normal, x, z);
}

int HeightGridTrianglesAround(const HeightGridData& data, Triangle out[18], float x, float z) {
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, x, z);
    return HeightGridPatchGridTriangles(patch, out, x, z);
}

void HeightGridPatchTriangles(const HeightGridData& data, Triangle out[18], float x, float z) {
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, x, z);
    HeightGridPatchAllTriangles(patch, out);
}

void HeightGridTriangleUnder(const HeightGridData& data, Triangle* out, float x, float z) {
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, x, z);
    *out = height_grid_patch::UnderTriangle(patch);
}

bool HeightGridTriangleAndHeight(const HeightGridData& data, float* height, Triangle* out, float x, float z) {
    if (!height_grid_patch::InsideGrid(data, x, z)) return false;
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, x, z);
    *out = height_grid_patch::UnderTriangle(patch);
    *height = HeightGridPatchHeight(patch);
    return true;
}

bool HeightGridQueryPoint(const HeightGridData& data, HeightGridPointQuery& query) {
    if (!height_grid_patch::InsideGrid(data, query.x, query.z)) return false;
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, query.x, query.z);
    query.normal = HeightGridPatchNormal(patch);
    query.height = HeightGridPatchHeight(patch);
    query.cellIndex = uint64_t(patch.c) + uint64_t(patch.r) * data.Header().columns;
    query.selector = patch.selector;
    query.diagonalFlag = patch.diagonalFlag;
    return true;
}

bool HeightGridSweepCapsule(const HeightGridData& data, float* fraction, S_FLOAT_VECTOR4* normal,
                            const Capsule& capsule, const S_FLOAT_VECTOR4& displacement) {
    *fraction = 1.0f;
    const float length = GeoLength(displacement);
    if (!(length > 0.0f)) return false;  // no motion, no first contact
    const S_FLOAT_VECTOR4 direction = GeoScale(displacement, 1.0f / length);
    HeightGridPatch patch;
    HeightGridPatchSetup(patch, data, capsule.centre.x, capsule.centre.z);
    Triangle triangles[18];
    HeightGridPatchAllTriangles(patch, triangles);
    const S_FLOAT_VECTOR4 offset = GeoWithW(GeoNegate3(capsule.centre), 0.0f);
    bool found = false;
    for (Triangle& tri : triangles) {
        tri = TriangleFromPoints(GeoAdd(tri.a, offset), GeoAdd(tri.b, offset), GeoAdd(tri.c, offset));
        if (!(GeoDot(PlaneNormal(tri.plane), direction) <= -GeometryTolerance)) continue;
        Capsule moving = capsule;
        moving.centre = {0, 0, 0, 0};
        float t = 0.0f;
        bool stopped = false;
        S_FLOAT_VECTOR4 contact{};
        for (int step = 0; step < 5 && !stopped; ++step) {
            moving.centre = GeoScale(displacement, t);
            S_FLOAT_VECTOR4 onTriangle, onCapsule;
            if (!TriangleCapsuleClosestPoints(&onTriangle, &onCapsule, tri, moving)) {
                if (TriangleCapsulePenetration(&onTriangle, &onCapsule, tri, moving, nullptr)) contact = onCapsule;
                else contact = onTriangle;
                stopped = true;
                break;
            }
            const S_FLOAT_VECTOR4 gap = GeoWithW(GeoSub(onTriangle, onCapsule), 0.0f);
            const float K = GeoLength(gap);
            if (K < GeometryTolerance) {
                contact = onCapsule;
                stopped = true;
                break;
            }
            const float w = GeoDot(displacement, GeoScale(gap, 1.0f / K));
            if (!(w >= 0.04f * length + GeometryTolerance)) break;
            t += K / w;
            if (t > 1.0f) break;
        }
        if (!stopped) continue;
        moving.centre = GeoScale(displacement, t);
        const S_FLOAT_VECTOR4 axisPoint = SegmentClosestPoint(CapsuleGetSegment(moving), contact);
        const S_FLOAT_VECTOR4 n = height_grid_patch::Unit(GeoSub(axisPoint, contact));
        if (t < *fraction && GeoDot(n, direction) < -GeometryTolerance) {
            *fraction = t;
            *normal = n;
            found = true;
        }
    }
    if (found) *normal = height_grid_patch::Unit(*normal);
    return found;
}

} // namespace jxgl
