#pragma once
// The navigation mesh image: the records of a "G1PFile" path-finding data file, read whole
// and used in place. All fields are little-endian; every table starts where the previous one
// ends, in this order: header, floors, vertices, polygon vertex indices, neighbour entries,
// polygons, regions, region points, edges, region edge references, edge links, one cell-grid
// block per floor, the attribute table. Every record is a multiple of 4 bytes, so each table
// of an image that starts on a 4-byte boundary is 4-byte aligned.
//
// Polygon, region and edge indices are signed 16-bit with -1 (kNavNone) for none; floors are
// signed 8-bit. The horizontal plane is x-z; heights come only from polygon planes.

#include <cstdint>

namespace jxgl {

/// None, for polygon, region and edge indices.
inline constexpr int16_t kNavNone = -1;
/// Version word of images whose cell-grid blocks carry their bit-set descriptors.
inline constexpr uint32_t kNavVersionStored = 0x2020000u;
/// Requester id of every allocation of the navigation library.
inline constexpr uint32_t kNavAllocRequester = 23;
/// The relative tolerance of the navigation code (100 times the single-precision epsilon).
inline constexpr float kNavTolerance = 1.1920929e-5f;
/// Most edges an image may carry: the search keeps E + 2 entries in signed 16-bit indices.
inline constexpr int32_t kNavMaxEdges = 32765;
/// Most polygons or regions an image may carry.
inline constexpr int32_t kNavMaxIndex = 32767;

/// The 76-byte image header.
struct NavMeshHeader {
    uint32_t reserved0;
    uint32_t version;             ///< kNavVersionStored: stored grid blocks; else compact
    uint32_t reserved8;
    uint32_t totalSize;           ///< bytes of the whole image, header included
    float extentX;                ///< valid positions have 0 <= x <= extentX
    float extentZ;
    int32_t floorCount;           ///< its low byte, signed, is the count
    int32_t vertexCount;
    int32_t indexCount;
    int32_t neighbourCount;
    int32_t polygonCount;
    int32_t regionCount;
    int32_t regionPointCount;
    int32_t edgeCount;
    int32_t edgeRefCount;
    int32_t edgeLinkCount;
    uint32_t attributeStart;      ///< 32-bit words from the first cell-grid block
    uint32_t attributeRecordWords;
    int32_t attributeRecordCount;
};
static_assert(sizeof(NavMeshHeader) == 76);

/// Per-floor counts (36 bytes); indices of each kind are grouped floor after floor.
struct NavFloor {
    int32_t vertexCount;
    int32_t indexCount;
    int32_t reserved8;
    int32_t polygonCount;         ///< low 16 bits, signed
    int32_t regionCount;
    int32_t reserved20;
    int32_t edgeCount;
    int32_t reserved28;
    int32_t gridWords;            ///< size of the floor's cell-grid block in 32-bit words
};
static_assert(sizeof(NavFloor) == 36);

/// A mesh vertex in the horizontal plane.
struct NavVertex {
    float x;
    float z;
};
static_assert(sizeof(NavVertex) == 8);

/// A convex polygon (36 bytes), wound so that inside points see every side with a side
/// value >= 0.
struct NavPolygon {
    int32_t firstIndex;           ///< first entry in the polygon vertex indices
    int8_t cornerCount;
    uint8_t reserved5[3];
    int32_t firstNeighbour;       ///< first entry in the neighbour entries
    int16_t region;               ///< -1 for none
    uint16_t reserved14;
    float clearance;              ///< widest agent that may pass
    float nx, ny, nz;             ///< plane normal
    float height;                 ///< plane height at the first corner
};
static_assert(sizeof(NavPolygon) == 36);

/// A chain of polygons with consecutive indices (28 bytes).
struct NavRegion {
    int16_t firstPolygon;
    uint16_t reserved2;
    int8_t polygonCount;
    uint8_t reserved5[3];
    int32_t firstPoint;           ///< point k: crossing from polygon first+k to first+k+1
    uint32_t reserved12;
    int32_t firstEdgeRef;
    int8_t edgeRefCount;
    uint8_t reserved21[3];
    int16_t attribute;            ///< -1 for none
    uint16_t reserved26;
};
static_assert(sizeof(NavRegion) == 28);

/// A crossing point between two polygons of a region chain.
struct NavRegionPoint {
    float x;
    float z;
};
static_assert(sizeof(NavRegionPoint) == 8);

/// A search node: a polygon side through which a region is entered or left (32 bytes).
struct NavEdge {
    int16_t polygon0;             ///< polygon on side 0, -1 none
    uint16_t reserved2;
    int16_t polygon1;             ///< polygon on side 1, -1 none (a port)
    uint16_t reserved6;
    int16_t linkedEdge;           ///< the edge a port joins on another floor, -1 none
    uint16_t reserved10;
    int32_t firstLink;            ///< links run up to the next edge's first link
    int32_t vertexA;
    int32_t vertexB;
    float x;                      ///< crossing point
    float z;
};
static_assert(sizeof(NavEdge) == 32);

/// One edge of a region's outline (8 bytes).
struct NavRegionEdgeRef {
    int16_t edge;
    uint16_t reserved2;
    uint8_t side;                 ///< bit 0: the edge side on which the region lies
    uint8_t reserved5[3];
};
static_assert(sizeof(NavRegionEdgeRef) == 8);

/// An arc of the search graph between two edges of one region (20 bytes), stored with the
/// lower-numbered edge.
struct NavEdgeLink {
    int16_t region;
    uint8_t reserved2[6];
    int32_t otherEdge;            ///< low 16 bits, signed
    float clearance;
    float distance;
};
static_assert(sizeof(NavEdgeLink) == 20);

/// Head of a compact cell-grid block (the column sets, then the row sets, follow).
struct NavCompactGridHead {
    int32_t columns;
    int32_t rows;
    float cellWidth;
    float cellDepth;
};
static_assert(sizeof(NavCompactGridHead) == 16);

/// Bytes of the head of a stored cell-grid block; the set words follow it.
inline constexpr uint32_t kNavStoredGridHeadBytes = 80;
/// Offsets in a stored block head.
inline constexpr uint32_t kNavStoredColumnsPointer = 16;
inline constexpr uint32_t kNavStoredRowsPointer = 24;
inline constexpr uint32_t kNavStoredSelfPointer = 32;
inline constexpr uint32_t kNavStoredSpareSets = 40;
inline constexpr uint32_t kNavStoredWordsPerSet = 72;
inline constexpr uint32_t kNavStoredBlockBytes = 76;
/// Bytes of one bit-set descriptor in a stored block.
inline constexpr uint32_t kNavStoredDescriptorBytes = 16;

/// Byte size of a compact cell-grid block.
uint64_t NavGridBlockSize(int32_t columns, int32_t rows, int32_t polygonCount);
/// Byte size of a stored cell-grid block.
uint64_t NavStoredGridBlockSize(int32_t columns, int32_t rows, int32_t polygonCount);
/// Lays out an empty stored block in `block`: descriptors point at zeroed word ranges
/// (columns, rows, then the two spare sets), with the self pointer, words per set and
/// block size filled in.
void NavBuildGridBlock(void* block, int32_t columns, int32_t rows, float cellWidth, float cellDepth,
                       int32_t polygonCount);

} // namespace jxgl
