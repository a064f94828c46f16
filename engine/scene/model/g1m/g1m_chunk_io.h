#pragma once
// What the G1M chunk readers share: the forward-only stream with all-or-nothing reads and
// skips, the two-ended model block, the skeleton slot table and the chunk readers' entry
// points (g1m_reader.cpp calls them in file order).
//
// Every placement checks that the front cursor stays at or below the back cursor, so a file
// whose chunks need more room than its G1MF record announced fails instead of writing past
// the block.

#include "engine/file/stream/input_stream.h"

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class CModelData;
class IModelLoadCallbacks;
struct SkeletonHeader;
struct JointRecord;

namespace g1m {

/// A stream read strictly forward: each read or skip moves all its bytes or fails.
struct ChunkStream {
    IInputStream* stream;
    bool Read(void* out, uint64_t bytes) const { return bytes == 0 || stream->ReadBytes(out, 0, bytes) == bytes; }
    bool Skip(uint64_t bytes) const { return bytes == 0 || stream->Skip(bytes) == bytes; }
    template <class T>
    bool Value(T* out) const { return Read(out, sizeof(T)); }
};

/// The model block between its two cursors.
struct ModelBlock {
    uint8_t* front;
    uint8_t* back;
    /// `bytes` from the front, its start rounded up to `alignment`; null when it would pass
    /// the back cursor. The bytes are zero.
    void* TakeFront(uint64_t bytes, uint64_t alignment = 1);
    /// `bytes` from the back, its start rounded down to `alignment`; null when it would pass
    /// the front cursor. The bytes are zero.
    void* TakeBack(uint64_t bytes, uint64_t alignment = 16);
};

/// The loader's eight skeleton slots, filled in file order by G1MS chunks.
struct SkeletonSlots {
    static constexpr uint32_t kCount = 8;
    const SkeletonHeader* headers[kCount] = {};
    const JointRecord* joints[kCount] = {};
    uint32_t count = 0;
};

/// The value region of the material parameters (G1MF word 9 rounded up to 16 bytes), taken
/// from the back once; values of types 4 and 7 fill it from the top, the others from the bottom.
struct ParamValueRegion {
    uint8_t* base = nullptr;
    uint64_t size = 0;
    uint64_t bottom = 0;  ///< bytes used from the bottom
    uint64_t top = 0;     ///< bytes used from the top
};

/// Everything a chunk reader may touch.
struct LoadContext {
    ChunkStream in;
    ModelBlock block;
    CModelData* model;
    SkeletonSlots skeletons;
    ParamValueRegion values;
    uint32_t paramValueBytes;   ///< G1MF word 9
    uint32_t geometryVersion;   ///< of the last G1MG chunk, 0 before one
    CGraphicsDevice* graphicsContext;
    IModelLoadCallbacks* callbacks;
};

/// G1MS: one skeleton into the next slot; false on a short read, a ninth skeleton, a joint
/// offset below the index tables or no room.
bool ReadSkeletonChunk(LoadContext& context, uint32_t chunkSize);
/// G1MM: the matrix table.
bool ReadMatrixChunk(LoadContext& context, uint32_t chunkSize);
/// G1MG after its 36-byte header: `sectionCount` sections.
bool ReadGeometryChunk(LoadContext& context, uint32_t version, uint32_t sectionCount);
/// After the last chunk: palette bases and totals of the mesh groups; false on a palette or
/// submesh index past its table or a kind-1 group without its kind-0 twin.
bool FinishMeshGroups(LoadContext& context);
/// COLL, EXTR, HAIR, NUNO, NUNS, NUNV and SOFT: the sub-section framing and the handlers.
bool ReadSimulationChunk(LoadContext& context, uint32_t id, uint32_t version, uint32_t chunkSize);

} // namespace g1m
} // namespace jxgl
