#pragma once
// G1MX model sets: one file bundling several G1M models, read back to back with the model
// buffer factory (each model gets its own buffers while the shared model buffer builder is
// not available), kept in one model set object; SplitOffLeadingModels moves the first models
// out for a displayable that draws them apart.
//
//   auto* set = static_cast<quon::SModelSetObject*>(GetResourceIfReady(entry, system));
//   for (std::int32_t m = 0; m < set->modelCount; ++m) use(set->models[m]);
//
// File: an optional prefix ("M1GJ", u32, u32, u32 size S, then S bytes raised to a multiple
// of 16), the header ("XM1G", version, 8 bytes), then for version "0000" the u32 model count
// N, otherwise a 20-byte "FXMG" block (shared vertex and index bytes at 12 and 16) and a
// 16-byte "MXMG" block (N at 12); then N u32 words and the N models.

#include "engine/scene/resource/model_draw_records.h"

#include <cstdint>

namespace jxgl {
class CModelData;
class IInputStream;
class IMemoryAllocator;
}

namespace quon {

class CEngineResourceTypeInfo;
struct SResourceLoadRequest;

/// The loaded model set with one table of draw records for all models: model m owns the
/// slots m x F .. m x F + F - 1 (F = drawSlotsPerModel), group g of model m its triple of
/// class counts at 3 x (g x tripleStride + m).
struct SModelSetObject {
    std::int32_t modelCount = 0;
    std::int32_t splitOffCount = 0;
    std::uint32_t groupCount = 0;
    std::uint32_t pieceIdCount = 0;
    std::uint32_t drawSlotsPerModel = 0;
    jxgl::CModelData** models = nullptr;          ///< modelCount models, one reference each; then the text area
    DrawItem* drawRecords = nullptr;              ///< N x F records, one block with the tables below
    std::uint32_t* groupTriples = nullptr;
    std::uint32_t* pieceIds = nullptr;
    std::uint32_t* firstModelTriples = nullptr;
    jxgl::CModelData** splitOffModels = nullptr;  ///< splitOffCount models, one reference each
    char* textArea = nullptr;                     ///< prefix-size bytes, the first 0 (null without a prefix)
    std::uint32_t tripleStride = 0;               ///< the model count the triples were laid out for
    std::uint32_t slotModels = 0;                 ///< models the draw slots were made for
    SModelDrawContext draw;                       ///< the cache the records hold references on
};

/// "M1GJ", "XM1G", "FXMG" and "MXMG" as little-endian words.
inline constexpr std::uint32_t kModelSetPrefixMagic = 0x4A47314Du;
inline constexpr std::uint32_t kModelSetMagic = 0x47314D58u;
inline constexpr std::uint32_t kModelSetBufferMagic = 0x474D5846u;
inline constexpr std::uint32_t kModelSetCountMagic = 0x474D584Du;

/// Sizes and allocates the draw tables of a set whose models are read (largest list-0 group
/// count, draw slots per model, distinct piece ids of the list-0 meshes); false when memory is
/// short or the tables would not fit their counts.
bool BuildModelSetTables(SModelSetObject* set, jxgl::IMemoryAllocator* allocator);
/// Counts and builds every draw record (at most F per model); false when the cache is short.
bool BuildModelSetDraws(SModelSetObject* set);
/// The render resource cache model sets take their references on: an override when set (tests
/// and tools), else the current renderer's (null without one).
CRenderResourceCache* ModelSetRenderCache();
void SetModelSetRenderCacheOverride(CRenderResourceCache* cache);

/// Moves the first `n` models (clamped to the count) into the split-off array, gives back
/// their draw records and moves the rest down; a set that already split or a negative n
/// changes nothing. False when memory is short.
bool SplitOffLeadingModels(SModelSetObject* set, jxgl::IMemoryAllocator* allocator, std::int32_t n);

/// The G1MXFile kind's load and release.
void* LoadModelSetResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream);
void ReleaseModelSetResource(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data);

} // namespace quon
