#pragma once
// quon::DrawItem: one draw record of a displayset, fourteen shared renderer values that the
// views submit as they stand. Items of one draw category lie back to back in an array and are
// copied as plain 112-byte records; the displayset that built them releases them.
//
//   quon::DrawItem item{};
//   item.indexBuffer = cache.Acquire(context, indexValue);
//   ...
//   quon::ReleaseDrawItem(&item, &cache, context);   // shader and textures are borrowed

#include <cstdint>

namespace quon {

struct RenderValue;
class CRenderResourceCache;
class CTaskContext;

/// Draw categories of a displayset's items.
enum E_DrawCategory : std::uint32_t {
    DrawCategoryOpaque = 0,
    DrawCategoryBlended = 1,
    DrawCategoryModelExtra = 2,  ///< filled only by the model displaysets
};
/// Categories a displayset answers.
inline constexpr std::uint32_t kDrawCategoryCount = 3;

/// The fourteen entries in order; null where a draw has none.
struct DrawItem {
    RenderValue* indexBuffer;
    RenderValue* vertexDeclaration;
    RenderValue* vertexStreams;
    RenderValue* shader;          ///< borrowed from the shader object: not released with the item
    RenderValue* extraBuffer;
    RenderValue* material;
    RenderValue* renderState;
    RenderValue* textures;        ///< borrowed from the textures render-state object
    RenderValue* parameters;
    RenderValue* transformRows;
    RenderValue* unused10;        ///< stays null
    RenderValue* drawRange;
    RenderValue* primitive;
    RenderValue* unused13;        ///< stays null
};
static_assert(sizeof(DrawItem) == 112, "draw items are 112-byte records");

/// Releases the item's own entries to the cache (all but `shader` and `textures`) and
/// clears the item.
void ReleaseDrawItem(DrawItem* item, CRenderResourceCache* cache, CTaskContext* context);

} // namespace quon
