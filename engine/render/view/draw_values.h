#pragma once
// Draw value slots and their per-frame copy-on-write. A placeable's draw entries (DrawItem:
// fourteen value slots) point at shared source data (form 0x40); an operation here replaces
// one slot by a private copy carved from the frame arena (form 0x80), hands the caller the old
// and the new data and never writes the source. A slot is copied at most once per frame: a
// second call finds the private copy and refuses.
//
//   quon::DrawValueRecord record{&frameContext, groups, groupCount};
//   if (quon::OverrideMaterialColour(&record, 0, rgba)) ...        // the first entry recoloured
//
// Every failure answers false with every out pointer and count cleared.

#include "engine/render/view/frame_arena.h"

#include <cstdint>

namespace jxgl {
struct S_FLOAT_MATRIX44;
}

namespace quon {

struct DrawItem;

/// Fixed slots of a draw entry.
enum EDrawSlot : std::uint32_t {
    E_SlotIndexBuffer = 0,    ///< type 13
    E_SlotVertexStreams = 2,  ///< type 15
    E_SlotMaterial = 5,       ///< type 18
    E_SlotNested = 8,         ///< type 21: sub-array k is nested element k + 2
    E_SlotMatrices = 9,       ///< type 4: three rows per 3x4 matrix
};

/// A GPU buffer as far as the slots need it.
struct SDrawBuffer {
    std::uint64_t bytes = 0;
    std::uint32_t format = 0;  ///< index buffers: 57 = 16-bit indices
};

/// A vertex stream binding (type 15, 24 bytes).
struct SVertexStreamBinding {
    SDrawBuffer* buffer;
    std::uint32_t stride;
    std::uint32_t offset;
    std::uint32_t count;
    std::uint32_t pad;
};
static_assert(sizeof(SVertexStreamBinding) == 24, "bindings are 24 bytes");

/// The material state record (type 18, 80 bytes).
struct SMaterialStateRecord {
    float primary[4];
    std::uint32_t stateBlock[4];  ///< the last word holds flag bits
    std::uint32_t block[4];
    float secondary[4];
    std::uint8_t state0;
    std::uint8_t state1;          ///< bit 7 cleared on copy
    std::uint16_t zero;
    std::uint32_t hash;
    std::uint64_t zero2;
};
static_assert(sizeof(SMaterialStateRecord) == 80, "material records are 80 bytes");

/// The frame side of a draw value record: the arena and the shared dynamic buffers.
struct SDrawFrameContext {
    FrameArena* arena = nullptr;
    SDrawBuffer* dynamicVertexBuffers[2] = {};
    FrameArena* dynamicVertices[2] = {};  ///< reservations of the two dynamic vertex buffers
    SDrawBuffer* dynamicIndexBuffers[2] = {};  ///< 16-bit, 32-bit
    FrameArena* dynamicIndices = nullptr;
};

/// One draw group: its entries.
struct SDrawGroup {
    std::uint32_t unused = 0;
    std::uint32_t entryCount = 0;
    DrawItem* entries = nullptr;
};

struct DrawValueRecord {
    SDrawFrameContext* context = nullptr;
    SDrawGroup* groups = nullptr;
    std::uint32_t groupCount = 0;
};

/// The slot `index` (0..13) of a draw entry.
ValueHeader*& DrawSlot(DrawItem* entry, std::uint32_t index);

/// Makes slot `slotIndex` of `entry` writable with a changed count: see the file comment.
bool CloneDrawValueArray(DrawValueRecord* record, DrawItem* entry, std::uint32_t slotIndex, std::uint32_t elementType,
                         std::uint32_t* count, std::int32_t delta, void** newData, const void** oldData);
/// The same for sub-array k of the entry's nested slot.
bool CloneDrawSubArray(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex, std::uint32_t subArray,
                       std::uint32_t elementType, std::uint32_t* count, std::int32_t delta, void** newData,
                       const void** oldData);
/// Moves one vertex stream of a draw into per-frame dynamic vertex memory.
bool RedirectVertexStream(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex,
                          std::uint32_t stream, std::uint32_t* stride, std::uint32_t* vertexCount, std::int32_t delta,
                          void** vertexData, bool secondBuffer);
/// Moves the index buffer of a draw into per-frame dynamic index memory.
bool RedirectIndexBuffer(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex, std::uint32_t* kind,
                         std::uint32_t* indexCount, std::int32_t delta, void** indexData, const void** oldBinding,
                         std::uint32_t* firstIndex);
/// Replaces the material record of the group's first entry (primary colour; flags | 0x1001;
/// secondary RGB replaced, its fourth value kept).
bool OverrideMaterialColours(DrawValueRecord* record, std::uint32_t group, const std::uint8_t primary[4],
                             const std::uint8_t secondary[3]);
/// The same with the primary colour only (flags | 0x1).
bool OverrideMaterialColour(DrawValueRecord* record, std::uint32_t group, const std::uint8_t primary[4]);
/// The content hash of a material record: the type path hash of its bytes up to the first
/// zero byte, at most 66.
std::uint32_t MaterialContentHash(const SMaterialStateRecord& record);
/// Replaces the matrix palette of one entry by its product with `m` (whole matrices only).
bool TransformDrawMatrices(DrawValueRecord* record, std::uint32_t group, std::uint32_t entryIndex,
                           const jxgl::S_FLOAT_MATRIX44& m);

} // namespace quon
